// Placeholder bodies: being written.
#include "framework/graphics/DisplayFormatDraw.h"

namespace Vell::DisplayFormat {

void Blt(const SurfaceDesc&, const NativeDisplay&, MemoryImage*, int, int, const Rect&,
         const Color&, int, bool) {}
void BltRotated(const SurfaceDesc&, const NativeDisplay&, MemoryImage*, float, float, const Rect&,
                const Rect&, const Color&, int, double, float, float) {}
void StretchBlt(const SurfaceDesc&, const NativeDisplay&, MemoryImage*, const Rect&, const Rect&,
                const Rect&, const Color&, int, bool, bool) {}

} // namespace Vell::DisplayFormat

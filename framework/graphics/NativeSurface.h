#pragma once
// A display surface: pixels in the display's native format with a pitch, as
// the display back end keeps them (the platform uploads finished frames, so a
// surface is memory; "video memory" is a placement hint kept for the
// decisions that depend on it). A surface can be marked lost, as a display
// change loses surfaces; then locks and blits fail until it is restored.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/PixelFormat.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class NativeSurface {
  public:
    // Zeroed pixels; width and height above 0 (a refused size leaves no pixels).
    NativeSurface(int width, int height, const PixelFormat& format, bool videoMemory);

    int width = 0, height = 0, pitch = 0;
    PixelFormat format;
    bool videoMemory = false;
    bool lost = false;
    bool hasColorKey = false;
    uint32_t colorKey = 0; // native value of the transparent pixels

    bool Valid() const { return pixels != nullptr; }
    // False when lost or without pixels.
    bool Lock(SurfaceDesc* out);
    void Unlock();
    int LockCount() const { return lockCount; }
    // Copies src's rectangle to x, y (clipped to both), skipping colour-keyed
    // pixels when useColorKey; false when either surface is lost or the formats differ.
    bool Blt(int x, int y, NativeSurface& src, const Rect& srcRect, bool useColorKey);
    uint8_t* Row(int y) { return pixels.get() + static_cast<ptrdiff_t>(y) * pitch; }

    // What changed since the last TakeChanges, so that a present can send only
    // that. Writers report the area they may have touched (Blt does itself);
    // anything outside the surface is dropped. A few rectangles are kept;
    // beyond that they become their bounding box.
    void MarkChanged(const Rect& area);
    void MarkAllChanged() { MarkChanged(Rect(0, 0, width, height)); }
    // The rectangles changed since the last call (none overlapping another
    // wholly), and forgets them.
    std::vector<Rect> TakeChanges();

    static constexpr int kMaxChanges = 16;

  private:
    std::unique_ptr<uint8_t[]> pixels;
    int lockCount = 0;
    std::vector<Rect> changes;
};

} // namespace Vell

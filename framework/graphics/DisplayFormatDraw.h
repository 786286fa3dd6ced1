#pragma once
// Drawing straight into a locked display surface, in the screen's native
// format (16 or 32 bits per pixel, any channel masks). Colours are converted
// and blended per channel using only the masks, shifts and tables of the
// NativeDisplay, so one code path serves 5-6-5, 5-5-5 and 8-8-8 layouts.
// Every routine clips to the surface and draws nothing on an empty one.
#include <cstdint>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class MemoryImage;
class NativeDisplay;

// A locked surface: rows of native pixels pitch bytes apart.
struct SurfaceDesc {
    uint8_t* pixels = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
};

namespace DisplayFormat {

// Normal (premultiplied blend when alpha < 255) or additive (saturating) fill.
void FillRect(const SurfaceDesc& s, const NativeDisplay& d, const Rect& rect, const Color& color,
              int drawMode);
// Horizontal and vertical lines become one-pixel FillRects from the smaller to
// the larger end inclusive; others are a Bresenham walk without anti-aliasing.
void DrawLine(const SurfaceDesc& s, const NativeDisplay& d, double x1, double y1, double x2,
              double y2, const Color& color, int drawMode);
// The source's bits are committed first. Normal mode takes the exact path
// (source keepBits, destHasOwnPixels, White), the alpha path (source alpha or a
// colour) or the plain copy of native pixels; additive mode adds through the
// saturation tables. Surface-to-surface blits are the caller's business.
void Blt(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src, int x, int y,
         const Rect& srcRect, const Color& color, int drawMode, bool destHasOwnPixels);
// Rotation (and BltF with angle 0) from a 32-bit source with bilinear weights.
void BltRotated(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src, float x, float y,
                const Rect& srcRect, const Rect& clip, const Color& color, int drawMode,
                double angle, float centerX, float centerY);
// Filtered (or nearest when fastStretch) stretch of the clipped region through a
// temporary MemoryImage, then Blt of that image; mirror flips it horizontally.
void StretchBlt(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src,
                const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                int drawMode, bool fastStretch, bool mirror);

// The 8-8-8 screen (and 16-bit screens for fills) have vector loops of their
// own, bit for bit the same as the per-channel ones; tests switch them off to
// compare. Returns the old setting.
bool UseFastPaths(bool on);

} // namespace DisplayFormat

} // namespace Vell

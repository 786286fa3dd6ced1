/*
 * Gives the base Image its default behaviour: every pixel operation does nothing, except DrawRect
 * and FillScanLines, which are built from FillRect, so a subclass that implements FillRect gets
 * both. PolyFill returns false. The copy constructor copies size, cel grid and flags and
 * deep-copies animInfo, but no pixels.
 */
#include "framework/graphics/Image.h"

namespace Vell {

Image::Image(const Image& other)
    : width(other.width), height(other.height), numRows(other.numRows), numCols(other.numCols),
      animInfo(other.animInfo ? std::make_unique<AnimInfo>(*other.animInfo) : nullptr),
      imageFlags(other.imageFlags) {}

Image::~Image() = default;

bool Image::PolyFill(const Point*, int, const Rect&, const Color&, int, int, int) { return false; }
void Image::FillRect(const Rect&, const Color&, int) {}

// Lays the outline out as four fills that meet without overlap, covering (width + 1) by (height +
// 1) pixels.
void Image::DrawRect(const Rect& r, const Color& color, int drawMode) {
    FillRect(Rect(r.x, r.y, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + r.height, r.width + 1, 1), color, drawMode);
    FillRect(Rect(r.x, r.y + 1, 1, r.height - 1), color, drawMode);
    FillRect(Rect(r.x + r.width, r.y + 1, 1, r.height - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}

void Image::FillScanLines(const Span* spans, int count, const Color& color, int drawMode) {
    // Each span becomes a one-pixel-tall FillRect.
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}
void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double,
                       float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltMirror(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                             bool) {}

} // namespace Vell

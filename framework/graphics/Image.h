/*
 * Declares the base Image: its size, cel grid, animation info and texture flags, and the virtual
 * drawing operations that Graphics calls with rectangles that are already translated, plus a
 * colour and a draw mode. A copy is made only through the copy constructor, since assignment is
 * deleted; animInfo is owned through unique_ptr.
 */
#pragma once
// Base of every drawable image. The base operations draw nothing; MemoryImage
// (software pixels) and DDImage (display surfaces) do the pixel work.
#include <memory>

#include "framework/graphics/AnimInfo.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

enum DrawMode { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1 };

// Bits of Image::imageFlags: texture hints for the display.
enum : int { IMAGE_FLAG_MINSUBDIVIDE = 1, IMAGE_FLAG_A4R4G4B4 = 4, IMAGE_FLAG_A8R8G8B8 = 8 };

// One horizontal run for FillScanLines.
struct Span {
    // Fields are in y, x, width order, which brace initialisation follows.
    int y, x, width;
};

class Image {
public:
    int width = 0;
    int height = 0;
    // numRows and numCols split the image into a grid of equal cels.
    int numRows = 1; // the image is a grid of numRows by numCols equal cels
    int numCols = 1;
    std::unique_ptr<AnimInfo> animInfo;
    int imageFlags = 0; // IMAGE_FLAG_* from the resource manifest

    Image() = default;
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    virtual bool PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                          int drawMode, int offsetX, int offsetY);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double startX, double startY, double endX, double endY, const Color& color,
                          int drawMode);
    virtual void FillScanLines(const Span* spans, int count, const Color& color, int drawMode);
    virtual void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                      const Color& color, int drawMode);
    virtual void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX,
                            float centerY);
    virtual void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch);
    virtual void BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                           int drawMode);
    virtual void StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect,
                                  const Rect& clip, const Color& color, int drawMode,
                                  bool fastStretch);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    // Cel size uses integer division, so leftover pixels at the right or bottom belong to no cel.
    // Example: width 100 with 3 columns gives cels 33 wide at x 0, 33 and 66. A count of zero or
    // less falls back to the whole size.
    int GetCelWidth() const { return numCols > 0 ? width / numCols : width; }
    int GetCelHeight() const { return numRows > 0 ? height / numRows : height; }
    // No range check here; Graphics::DrawImageCel checks column and row before calling.
    Rect GetCelRect(int col, int row) const {
        return Rect(col * GetCelWidth(), row * GetCelHeight(), GetCelWidth(), GetCelHeight());
    }
};

} // namespace Vell

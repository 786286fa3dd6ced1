#pragma once
// A picture being painted: straight colours with premultiplied storage in
// floats, so that layers of soft ink and paper mix without banding. It turns
// into the framework's 0xAARRGGBB image at the end.
#include <memory>
#include <vector>

#include "Mask.h"
#include "framework/imagelib/ImageLib.h"

namespace AssetGen {

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
    static Rgba Bytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
};

class Canvas {
public:
    Canvas(int width, int height); // transparent

    int Width() const { return width; }
    int Height() const { return height; }

    void Fill(const Rgba& c);
    // The colour laid over the picture through the mask's coverage, placed
    // with its top left at (dx, dy).
    void Paint(const Mask& mask, const Rgba& c, int dx = 0, int dy = 0);
    // The same with a colour that varies per pixel (canvas coordinates).
    template <class ColorAt>
    void PaintWith(const Mask& mask, int dx, int dy, ColorAt colorAt) {
        for (int y = 0; y < mask.Height(); ++y)
            for (int x = 0; x < mask.Width(); ++x) {
                const float m = mask.At(x, y);
                const int tx = x + dx, ty = y + dy;
                if (m <= 0.f || tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
                Over(tx, ty, colorAt(tx, ty), m);
            }
    }
    void Over(int x, int y, const Rgba& c, float coverage);
    // Another canvas laid over this one at (dx, dy).
    void Composite(const Canvas& top, int dx, int dy);
    // Straight colour of one pixel.
    Rgba Get(int x, int y) const;
    void Set(int x, int y, const Rgba& c);
    // Alpha of every pixel multiplied by the mask.
    void MultiplyAlpha(const Mask& mask);
    Mask Alpha() const;

    std::unique_ptr<ImageLib::Image> ToImage() const;
    // Colour only, alpha forced opaque; transparent pixels take the colour
    // given, so that a format without alpha shows no fringe where a
    // companion file later cuts the shape out.
    std::unique_ptr<ImageLib::Image> ToOpaqueImage(const Rgba& under) const;

private:
    int width, height;
    std::vector<float> px; // premultiplied r, g, b, a
};

// One grey image whose blue channel carries the mask (for alpha companions).
std::unique_ptr<ImageLib::Image> GreyImage(const Mask& mask);
// Stacks cels side by side and row under row.
std::unique_ptr<ImageLib::Image> Grid(const std::vector<const ImageLib::Image*>& cels, int cols);

} // namespace AssetGen

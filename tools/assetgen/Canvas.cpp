/*
 * Keeps pixels as premultiplied r, g, b, a floats, row by row. Straight colours go in through
 * Fill, Set and Over by multiplying with alpha, and come out of Get and ToImage by dividing by it.
 * Painting and compositing use the source-over rule on the premultiplied values, and masks scale
 * coverage or alpha. The output steps round everything to 8-bit 0xAARRGGBB images, and GreyImage
 * and Grid build images from masks and finished cels.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace AssetGen {

namespace {

// Clamps to 0..1 and rounds to the nearest of 0..255; 0.5 gives 127.5, which lround takes away
// from zero to 128.
uint32_t Byte(float f) {
    return static_cast<uint32_t>(std::lround(std::clamp(f, 0.f, 1.f) * 255.f));
}

} // namespace

// The size is computed in size_t, and the zeroed floats make every pixel transparent black.
Canvas::Canvas(int width, int height)
    : width(width), height(height), px(static_cast<size_t>(width) * height * 4, 0.f) {}

// Replaces every pixel rather than blending over it.
void Canvas::Fill(const Rgba& c) {
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = c.r * c.a;
        px[i + 1] = c.g * c.a;
        px[i + 2] = c.b * c.a;
        px[i + 3] = c.a;
    }
}

void Canvas::Over(int x, int y, const Rgba& c, float coverage) {
    float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    const float a = std::clamp(c.a * coverage, 0.f, 1.f);
    p[0] = c.r * a + p[0] * (1 - a);
    p[1] = c.g * a + p[1] * (1 - a);
    p[2] = c.b * a + p[2] * (1 - a);
    p[3] = a + p[3] * (1 - a);
}

void Canvas::Paint(const Mask& mask, const Rgba& c, int dx, int dy) {
    PaintWith(mask, dx, dy, [&](int, int) { return c; });
}

// The top canvas is already premultiplied, so its values are added as they are, with the pixel
// below scaled by one minus the top's alpha. Parts outside this canvas are skipped.
void Canvas::Composite(const Canvas& top, int dx, int dy) {
    for (int y = 0; y < top.height; ++y)
        for (int x = 0; x < top.width; ++x) {
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            const float* s = &top.px[(static_cast<size_t>(y) * top.width + x) * 4];
            float* p = &px[(static_cast<size_t>(ty) * width + tx) * 4];
            for (int k = 0; k < 4; ++k) p[k] = s[k] + p[k] * (1 - s[3]);
        }
}

Rgba Canvas::Get(int x, int y) const {
    const float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    // Zero alpha has no colour to recover and would divide by zero.
    if (p[3] <= 0.f) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

void Canvas::Set(int x, int y, const Rgba& c) {
    float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = c.r * c.a;
    p[1] = c.g * c.a;
    p[2] = c.b * c.a;
    p[3] = c.a;
}

// Scaling all four channels leaves the straight colour unchanged and lowers only the opacity.
void Canvas::MultiplyAlpha(const Mask& mask) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            const float m = mask.Get(x, y);
            for (int k = 0; k < 4; ++k) p[k] *= m;
        }
}

Mask Canvas::Alpha() const {
    Mask m(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m.At(x, y) = px[(static_cast<size_t>(y) * width + x) * 4 + 3];
    return m;
}

std::unique_ptr<ImageLib::Image> Canvas::ToImage() const {
    auto img = ImageLib::Image::Create(width, height);
    uint32_t* out = img->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Get un-premultiplies, so each channel is rounded as a straight colour.
            const Rgba c = Get(x, y);
            const uint32_t a = Byte(c.a);
            // Fully transparent pixels are stored as zero so that equal
            // pictures always give equal bytes.
            out[static_cast<size_t>(y) * width + x] =
                a == 0 ? 0u : (a << 24) | (Byte(c.r) << 16) | (Byte(c.g) << 8) | Byte(c.b);
        }
    return img;
}

std::unique_ptr<ImageLib::Image> Canvas::ToOpaqueImage(const Rgba& under) const {
    auto img = ImageLib::Image::Create(width, height);
    uint32_t* out = img->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const float* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            // The colour is un-premultiplied where there is enough alpha to
            // trust it and blended towards the backing colour where there is not.
            const float a = p[3];
            // Alpha at or above 0.25 keeps the pixel's own colour; alpha 0.1 gives k=0.4, so the
            // result is 40% own colour and 60% the backing colour.
            const float k = std::clamp(a * 4.f, 0.f, 1.f);
            Rgba c = a > 0 ? Rgba{p[0] / a, p[1] / a, p[2] / a, 1} : under;
            c.r = c.r * k + under.r * (1 - k);
            c.g = c.g * k + under.g * (1 - k);
            c.b = c.b * k + under.b * (1 - k);
            out[static_cast<size_t>(y) * width + x] =
                0xFF000000u | (Byte(c.r) << 16) | (Byte(c.g) << 8) | Byte(c.b);
        }
    return img;
}

// Puts the same mask byte in red, green and blue with full alpha.
std::unique_ptr<ImageLib::Image> GreyImage(const Mask& mask) {
    auto img = ImageLib::Image::Create(mask.Width(), mask.Height());
    uint32_t* out = img->GetBits();
    for (int y = 0; y < mask.Height(); ++y)
        for (int x = 0; x < mask.Width(); ++x) {
            const uint32_t g = Byte(mask.At(x, y));
            out[static_cast<size_t>(y) * mask.Width() + x] = 0xFF000000u | (g << 16) | (g << 8) | g;
        }
    return img;
}

// Needs at least one cel, and takes the first one's size for every cell. The rows are rounded up,
// so 5 cels in 3 columns make 2 rows, and each cel is copied row by row, cw*4 bytes at a time.
std::unique_ptr<ImageLib::Image> Grid(const std::vector<const ImageLib::Image*>& cels, int cols) {
    const int cw = cels.front()->width, ch = cels.front()->height;
    const int rows = (static_cast<int>(cels.size()) + cols - 1) / cols;
    auto img = ImageLib::Image::Create(cw * cols, ch * rows);
    for (size_t i = 0; i < cels.size(); ++i) {
        const int ox = static_cast<int>(i % cols) * cw, oy = static_cast<int>(i / cols) * ch;
        for (int y = 0; y < ch; ++y)
            std::memcpy(img->GetBits() + static_cast<size_t>(oy + y) * img->width + ox,
                        cels[i]->GetBits() + static_cast<size_t>(y) * cw, static_cast<size_t>(cw) * 4);
    }
    return img;
}

} // namespace AssetGen

// Filling, clearing, plain and rotated blits of MemoryImage.
#include <algorithm>
#include <cmath>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelKernels.h"
#include "framework/graphics/RotationGeometry.h"
#include "framework/graphics/SaturationTables.h"

namespace Vell {

using PixelKernels::Rgba;

namespace {

// Pins a component to 0..255: -3 becomes 0 and 300 becomes 255.
int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Colours are meant to be 0..255 per component; anything else is pinned
// there so that no formula can carry into a neighbouring channel.
Color Clamped(const Color& c) {
    return Color(Clamp255(c.red), Clamp255(c.green), Clamp255(c.blue), Clamp255(c.alpha));
}

// Premultiplies each colour channel by alpha with truncating integer division, so red 200 at alpha
// 128 gives 200*128/255 = 100. The alpha slot is left 0. Callers pass colours already run through
// Clamped, so each result fits a byte.
Rgba ScaledByAlpha(const Color& c) {
    return Rgba{c.red * c.alpha / 255, c.green * c.alpha / 255, c.blue * c.alpha / 255, 0};
}

} // namespace

// The draw mode is ignored. The rectangle is clipped to the image first, so an off-image fill
// costs nothing.
void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
    const Rect r = rect.Intersection(Rect(0, 0, width, height));
    if (r.width <= 0 || r.height <= 0) return;
    const Color c = Clamped(color);
    // A fully transparent colour returns before GetBits, so no pixels are created and BitsChanged
    // is not called.
    if (c.alpha == 0) return;
    uint32_t* p = GetBits();
    if (!p) return;
    const uint32_t packed = static_cast<uint32_t>(c.ToInt());
    PixelKernels::FillRect(p + static_cast<size_t>(r.y) * static_cast<size_t>(width) + r.x, r.width,
                           r.height, width, packed);
    BitsChanged();
}

// Unlike FillRect, this always reaches GetBits, so clearing an image that has no pixels yet
// creates zeroed ones. Each row of the clipped area is set to 0, which is alpha 0 with black
// colour.
void MemoryImage::ClearRect(const Rect& rect) {
    const Rect r = rect.Intersection(Rect(0, 0, width, height));
    if (r.width <= 0 || r.height <= 0) return;
    uint32_t* p = GetBits();
    if (!p) return;
    for (int y = r.y; y < r.y + r.height; ++y)
        PixelKernels::FillOpaque(p + static_cast<size_t>(y) * static_cast<size_t>(width) + r.x,
                                 r.width, 0);
    BitsChanged();
}

// Sources that are not MemoryImage, and any draw mode other than normal or additive, are ignored
// silently.
void MemoryImage::Blt(Image* srcImage, int x, int y, const Rect& srcRect, const Color& color,
                      int drawMode) {
    auto* src = dynamic_cast<MemoryImage*>(srcImage);
    if (!src || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE)) return;
    // The caller clipped already; clipping again here only protects memory.
    Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    // Places the clipped source rectangle in destination space and clips it there. For example,
    // srcRect x -5 and width 20 drawn at x 10 gives sr.x 0 and width 15, which lands at
    // destination x 15.
    const Rect dr = Rect(x + sr.x - srcRect.x, y + sr.y - srcRect.y, sr.width, sr.height)
                        .Intersection(Rect(0, 0, width, height));
    // Shifts the source rectangle by as much as destination clipping moved dr. A destination x of
    // -3 clipped to 0 moves sr.x on by 3 and takes dr's width.
    sr = Rect(sr.x + dr.x - (x + sr.x - srcRect.x), sr.y + dr.y - (y + sr.y - srcRect.y), dr.width,
              dr.height);
    // An empty overlap skips drawing but still reaches BitsChanged below.
    if (sr.width > 0 && sr.height > 0) {
        if (src == this) {
            // Drawing an image onto itself reads a copy, never pixels already written.
            MemoryImage copy;
            std::vector<uint32_t> pixels(static_cast<size_t>(sr.width) *
                                         static_cast<size_t>(sr.height));
            std::vector<uint32_t> scratch(static_cast<size_t>(sr.width));
            // Both forms of pixels must exist before SourceRow reads this image's rows into the
            // copy.
            if (!EnsurePixels()) return;
            for (int j = 0; j < sr.height; ++j) {
                const uint32_t* row = SourceRow(sr.y + j, scratch.data(), sr.x, sr.width);
                std::copy(row, row + sr.width,
                          pixels.begin() + static_cast<ptrdiff_t>(j) * sr.width);
            }
            copy.SetBits(pixels.data(), sr.width, sr.height);
            // The copy takes this image's mode flags, so the recursive draw chooses the same
            // kernels. Because the copy is a different object, the recursion runs only once.
            copy.forcedMode = forcedMode;
            copy.hasAlpha = hasAlpha;
            copy.hasTrans = hasTrans;
            copy.bitsChanged = false;
            Blt(&copy, dr.x, dr.y, Rect(0, 0, sr.width, sr.height), color, drawMode);
            return;
        }
        if (drawMode == DRAWMODE_NORMAL)
            NormalBlt(src, dr.x, dr.y, sr, Clamped(color));
        else
            AdditiveBlt(src, dr.x, dr.y, sr, Clamped(color));
    }
    BitsChanged();
}

// The kernel choice looks at this destination's hasAlpha and hasTrans flags and at the tint, not
// at the source's flags. BlendOpaqueDest is used only when the destination has neither flag and
// the colour is white.
void MemoryImage::NormalBlt(MemoryImage* src, int x, int y, const Rect& sr, const Color& color) {
    uint32_t* dst = GetBits();
    if (!dst || !src->EnsurePixels()) return;
    const bool white = color == Color::White;
    const bool general = hasAlpha || hasTrans || !white;
    const Rgba c{color.red, color.green, color.blue, color.alpha};
    // Only palettized sources are expanded row by row into scratch.
    std::vector<uint32_t> scratch(src->bits ? 0 : static_cast<size_t>(sr.width));
    for (int j = 0; j < sr.height; ++j) {
        const uint32_t* s = src->SourceRow(sr.y + j, scratch.data(), sr.x, sr.width);
        uint32_t* d = dst + static_cast<size_t>(y + j) * static_cast<size_t>(width) + x;
        if (!general)
            PixelKernels::BlendOpaqueDest(d, s, sr.width);
        else if (white)
            PixelKernels::BlendWhite(d, s, sr.width);
        else
            PixelKernels::BlendColorized(d, s, sr.width, c);
    }
}

void MemoryImage::AdditiveBlt(MemoryImage* src, int x, int y, const Rect& sr, const Color& color) {
    uint32_t* dst = GetBits();
    if (!dst || !src->EnsurePixels()) return;
    // The source's hasAlpha is read only after CommitBits has run.
    src->CommitBits();
    const bool srcAlpha = src->hasAlpha;
    const bool white = color == Color::White;
    const Rgba k = ScaledByAlpha(color);
    // There are four variants: 0 is white with a source without partial alpha, 1 is white with
    // partial alpha, 2 is tinted without partial alpha, and 3 is tinted with partial alpha.
    const int variant = white ? (srcAlpha ? 1 : 0) : (srcAlpha ? 3 : 2);
    if (variant != 0) {
        // Packs the variant into the top byte and the premultiplied tint into the low three bytes.
        // Variant 3 with k = (100, 50, 0) gives 0x03643200.
        const uint32_t key = (static_cast<uint32_t>(variant) << 24) |
                             (static_cast<uint32_t>(k.r) << 16) |
                             (static_cast<uint32_t>(k.g) << 8) | static_cast<uint32_t>(k.b);
        // A null result, as on the first draw with a key, falls through to the per-row kernels
        // below. The amounts cover the whole source, so rows are indexed with the source's width.
        if (const uint32_t* amounts = src->AdditiveAmountsFor(key, variant, k.r, k.g, k.b)) {
            for (int j = 0; j < sr.height; ++j) {
                const uint32_t* s =
                    amounts + static_cast<size_t>(sr.y + j) * static_cast<size_t>(src->width) +
                    sr.x;
                PixelKernels::AddPlain(
                    dst + static_cast<size_t>(y + j) * static_cast<size_t>(width) + x, s, sr.width);
            }
            return;
        }
    }
    std::vector<uint32_t> scratch(src->bits ? 0 : static_cast<size_t>(sr.width));
    for (int j = 0; j < sr.height; ++j) {
        const uint32_t* s = src->SourceRow(sr.y + j, scratch.data(), sr.x, sr.width);
        uint32_t* d = dst + static_cast<size_t>(y + j) * static_cast<size_t>(width) + x;
        if (variant == 0)
            PixelKernels::AddPlain(d, s, sr.width);
        else if (variant == 1)
            PixelKernels::AddAlpha(d, s, sr.width);
        else if (variant == 2)
            PixelKernels::AddColorPlain(d, s, sr.width, k);
        else
            PixelKernels::AddColorAlpha(d, s, sr.width, k);
    }
}

// This forwards to BltRotated with angle 0, so a fractional position is drawn bilinearly. A tinted
// normal draw through this path draws nothing.
void MemoryImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode) {
    BltRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void MemoryImage::BltRotated(Image* srcImage, float x, float y, const Rect& srcRect,
                             const Rect& clip, const Color& colorIn, int drawMode, double angle,
                             float cx, float cy) {
    auto* src = dynamic_cast<MemoryImage*>(srcImage);
    if (!src || (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE)) return;
    const Color color = Clamped(colorIn);
    const bool white = color == Color::White;
    if (drawMode == DRAWMODE_NORMAL && !white) return; // a tinted normal rotation draws nothing
    // A position or angle that is not a number places nothing anywhere.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(cx) || !std::isfinite(cy) ||
        !std::isfinite(angle) || std::fabs(x) > 1e7f || std::fabs(y) > 1e7f)
        return;
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    uint32_t* dst = GetBits();
    if (!dst || !src->EnsurePixels()) return;

    RotationGeometry geo;
    // When the geometry reports nothing to draw, the function returns without calling BitsChanged.
    if (!geo.SetUp(sr, x, y, clip, width, height, angle, cx, cy)) return;
    const Rgba k = ScaledByAlpha(color);
    const auto& add = kAddSaturation;

    // Coordinates are relative to the clipped source rectangle. Palettized pixels are looked up
    // through the palette one at a time.
    auto pixelAt = [src, &sr](int px, int py) -> uint32_t {
        const size_t i =
            static_cast<size_t>(sr.y + py) * static_cast<size_t>(src->width) + (sr.x + px);
        return src->bits ? src->bits[i] : src->palette[src->colorIndices[i]];
    };

    for (int yy = geo.y0; yy < geo.y1 && !geo.Empty(); ++yy) {
        int64_t u0, v0;
        int k0, k1;
        // Gives the 16.16 source position at column 0 of this row and the span k0..k1 of columns,
        // counted from geo.x0, that are drawn.
        geo.RowSpan(yy, u0, v0, k0, k1);
        uint32_t* row = dst + static_cast<size_t>(yy) * static_cast<size_t>(width) + geo.x0;
        for (int kk = k0; kk < k1; ++kk) {
            const int64_t u = u0 + kk * geo.du, v = v0 + kk * geo.dv;
            const int ix = static_cast<int>(u >> 16), iy = static_cast<int>(v >> 16);
            // The fraction is forced odd, into 1..0xFFFF: fraction 0 becomes 1 and 0x8000 becomes
            // 0x8001. This keeps 0xFFFF - fx and each product of two weights inside 32 bits.
            const uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFE) + 1;
            const uint32_t fy = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
            const uint32_t p00 = pixelAt(ix, iy), p10 = pixelAt(ix + 1, iy);
            const uint32_t p01 = pixelAt(ix, iy + 1), p11 = pixelAt(ix + 1, iy + 1);
            // Each neighbour's bilinear weight is multiplied by its alpha and scaled back to
            // 0..255. At the midpoint with four opaque neighbours, each term is 63, so a totals
            // 252.
            const uint32_t a00 = ((0xFFFF - fx) * (0xFFFF - fy) >> 16) * (p00 >> 24) >> 16;
            const uint32_t a10 = ((0xFFFF - fy) * fx >> 16) * (p10 >> 24) >> 16;
            const uint32_t a01 = ((0xFFFF - fx) * fy >> 16) * (p01 >> 24) >> 16;
            const uint32_t a11 = (fx * fy >> 16) * (p11 >> 24) >> 16;
            const int a = static_cast<int>(a00 + a10 + a01 + a11);
            // Sums colour weighted by alpha. After >> 8, each channel is the colour scaled by
            // coverage.
            auto sum = [&](int shift) {
                return static_cast<int>(
                    a00 * ((p00 >> shift) & 0xFF) + a10 * ((p10 >> shift) & 0xFF) +
                    a01 * ((p01 >> shift) & 0xFF) + a11 * ((p11 >> shift) & 0xFF));
            };
            const int sR = sum(16), sG = sum(8), sB = sum(0);
            uint32_t& d = row[kk];
            // The additive path keeps the destination alpha. It adds the coverage-scaled colour
            // through the saturation table, tinted by k / 256 when the colour is not white.
            if (drawMode == DRAWMODE_ADDITIVE) {
                int r = sR >> 8, g = sG >> 8, b = sB >> 8;
                if (!white) {
                    r = r * k.r >> 8;
                    g = g * k.g >> 8;
                    b = b * k.b >> 8;
                }
                d = (d & 0xFF000000u) |
                    PixelKernels::Pack(0, add[static_cast<size_t>(PixelKernels::R(d) + r)],
                                       add[static_cast<size_t>(PixelKernels::G(d) + g)],
                                       add[static_cast<size_t>(PixelKernels::B(d) + b)]);
                continue;
            }
            // A sample with no coverage leaves the destination pixel as it was.
            if (a == 0) continue;
            // Rounding keeps an opaque sample below 255; the midpoint example above gives 252. A
            // threshold of 251 therefore writes such samples as opaque without blending.
            if (a >= 251) {
                d = PixelKernels::Pack(255, std::min(sR >> 8, 255), std::min(sG >> 8, 255),
                                       std::min(sB >> 8, 255));
                continue;
            }
            // This is "over" compositing on straight alpha. kk2 is the product of both
            // transparencies and becomes the result's transparency. Since a is at least 1, kk2 is
            // at most 255 and den is at least 1. For example, dA 255 and a 128 give kk2 0 and den
            // 256.
            const int dA = PixelKernels::A(d);
            const int kk2 = ((256 - dA) * (256 - a)) >> 8;
            const int den = 256 - kk2;
            // The destination colour is weighted by its own alpha and by what the source leaves
            // uncovered, then added to the source sum with its low byte dropped. Dividing by den
            // turns the total back into straight alpha.
            auto channel = [&](int dX, int sX) {
                return std::min((((dX * dA) >> 8) * (256 - a) + (sX & ~0xFF)) / den, 255);
            };
            d = PixelKernels::Pack(255 - kk2, channel(PixelKernels::R(d), sR),
                                   channel(PixelKernels::G(d), sG),
                                   channel(PixelKernels::B(d), sB));
        }
    }
    // Reached after any drawn span, so the cached tables of this destination image are dropped.
    BitsChanged();
}

} // namespace Vell

// Rotated (and sub-pixel placed) blits of a MemoryImage straight into a locked
// display surface, with bilinear weights; the box, spans and 16.16 stepping
// are the memory rotation's.
#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/DisplayFormatPixels.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelKernels.h"
#include "framework/graphics/RotationGeometry.h"

namespace Vell::DisplayFormat {

namespace {

using namespace Detail;

// Both depths share this loop. P is the native pixel word and W its double-width type, so a
// channel mask times a weight up to 256 cannot overflow.
template <typename P>
void RotateIn(const SurfaceDesc& s, const NativeDisplay& disp, MemoryImage* src, const Rect& sr,
              const RotationGeometry& geo, const Color& c, int drawMode) {
    using W = typename WideOf<P>::type;
    Layout<W> L;
    // A layout the per-channel arithmetic cannot serve draws nothing.
    if (!MakeLayout(disp, L)) return;
    const bool white = c == Color::White;
    const uint32_t cA = static_cast<uint32_t>(c.alpha);
    // Each colour channel plus one scales a channel sum, so 255 becomes 256 and sum * 256 >> 8
    // leaves a white channel unchanged.
    const uint32_t cMul[3] = {static_cast<uint32_t>(c.red) + 1, static_cast<uint32_t>(c.green) + 1,
                              static_cast<uint32_t>(c.blue) + 1};
    const bool additive = drawMode == DRAWMODE_ADDITIVE;
    // The packed 8-8-8 arithmetic below handles only untinted, normal-mode drawing; every other
    // case goes through the per-channel loop.
    const bool fast888 = white && !additive && FastPathsOn() && Is888(disp);
    const PixelKernels::Rgba tint{c.red, c.green, c.blue, c.alpha};
    const uint32_t* bits = src->bits.get();
    const uint32_t* palette = src->palette.get();
    const uint8_t* indices = src->colorIndices.get();
    const size_t stride = static_cast<size_t>(src->width);
    // Whole rows of gathers need every source offset within 32 bits.
    const bool vectorRows =
        !additive && FastPathsOn() && Is888(disp) && bits && sr.width < 32768 &&
        sr.height < 32768 &&
        static_cast<int64_t>(sr.y + sr.height) * src->width < (int64_t{1} << 31);
    // Samples come from the clipped source rectangle's origin, either from 32-bit pixels or
    // through the palette.
    auto pixelAt = [&](int px, int py) -> uint32_t {
        const size_t i = static_cast<size_t>(sr.y + py) * stride + static_cast<size_t>(sr.x + px);
        return bits ? bits[i] : palette[indices[i]];
    };

    for (int yy = geo.y0; yy < geo.y1 && !geo.Empty(); ++yy) {
        int64_t u0, v0;
        int k0, k1;
        geo.RowSpan(yy, u0, v0, k0, k1);
        // Row pointer at the geometry box's left edge; k0 and k1 from RowSpan index from there.
        P* row = Row<P>(s, yy) + geo.x0;
        if constexpr (sizeof(P) == 4) {
            // A whole row goes to the vector kernel. When it returns false, the row falls through
            // to the per-pixel loop, which gives the same bits.
            if (vectorRows && k1 > k0 &&
                PixelKernels::Rotate888(
                    row + k0, k1 - k0, u0 + k0 * geo.du, v0 + k0 * geo.dv, geo.du, geo.dv,
                    bits + static_cast<size_t>(sr.y) * stride + static_cast<size_t>(sr.x),
                    static_cast<int>(stride), white ? nullptr : &tint))
                continue;
        }
        for (int kk = k0; kk < k1; ++kk) {
            const int64_t u = u0 + kk * geo.du, v = v0 + kk * geo.dv;
            const int ix = static_cast<int>(u >> 16), iy = static_cast<int>(v >> 16);
            // The fraction is forced odd, into 1..0xFFFF, so each weight stays below 0x10000. For
            // example, a zero fraction gives fx = 1, w00 = 0xFFFE and w10 = 0.
            const uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFE) + 1;
            const uint32_t fy = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
            const uint32_t p00 = pixelAt(ix, iy), p10 = pixelAt(ix + 1, iy);
            const uint32_t p01 = pixelAt(ix, iy + 1), p11 = pixelAt(ix + 1, iy + 1);
            // Four transparent samples weigh nothing (the sprite's empty corners).
            if (((p00 | p10 | p01 | p11) >> 24) == 0) continue;
            const uint32_t w00 = (0x10000 - fx) * (0x10000 - fy) >> 16;
            const uint32_t w10 = (0x10000 - fy) * fx >> 16;
            const uint32_t w01 = (0x10000 - fx) * fy >> 16;
            // The four floored weights sum to at most 0x10000, so a can be at most 255 and 256 - a
            // is always at least 1. An opaque sample on a whole pixel gives a = 0xFFFE * 255 >> 16
            // = 254.
            const uint32_t w11 = fx * fy >> 16;
            uint32_t a00, a10, a01, a11;
            if (white) {
                a00 = w00 * (p00 >> 24) >> 16;
                a10 = w10 * (p10 >> 24) >> 16;
                a01 = w01 * (p01 >> 24) >> 16;
                a11 = w11 * (p11 >> 24) >> 16;
            } else {
                // At most 0xFFFF * 255 * 255: fits 32 bits.
                a00 = w00 * (p00 >> 24) * cA >> 24;
                a10 = w10 * (p10 >> 24) * cA >> 24;
                a01 = w01 * (p01 >> 24) * cA >> 24;
                a11 = w11 * (p11 >> 24) * cA >> 24;
            }
            const uint32_t a = a00 + a10 + a01 + a11;
            if (a == 0) continue;
            if constexpr (sizeof(P) == 4) {
                if (fast888) {
                    // 8-8-8: red and blue summed in one word; each sum is at most
                    // 255 * 255, so blue never reaches bit 16.
                    const uint32_t rb = a00 * (p00 & 0xFF00FFu) + a10 * (p10 & 0xFF00FFu) +
                                        a01 * (p01 & 0xFF00FFu) + a11 * (p11 & 0xFF00FFu);
                    const uint32_t g = a00 * ((p00 >> 8) & 0xFF) + a10 * ((p10 >> 8) & 0xFF) +
                                       a01 * ((p01 >> 8) & 0xFF) + a11 * ((p11 >> 8) & 0xFF);
                    const uint32_t d = row[kk], inv = 256 - a;
                    const uint32_t keep = ((((d & 0xFF00FFu) * inv) >> 8) & 0xFF00FFu) +
                                          ((((d & 0xFF00u) * inv) >> 8) & 0xFF00u);
                    // The destination's alpha byte is kept. rb >> 24 is the red sum divided by
                    // 256, moved to bit 16; (rb & 0xFFFF) >> 8 is blue.
                    row[kk] = (d & 0xFF000000u) +
                              (((rb >> 24) << 16) | ((rb & 0xFFFF) >> 8) | ((g >> 8) << 8)) + keep;
                    continue;
                }
            }
            const W d = row[kk];
            // Bits outside the three channel masks keep the destination's value.
            W out = d & ~L.colorMask;
            for (int i = 0; i < 3; ++i) {
                const Channel<W>& ch = L.ch[i];
                // Red, green and blue sit at bits 16, 8 and 0 of the source's 32-bit pixel.
                const int sh = 16 - 8 * i;
                uint32_t sum = a00 * ((p00 >> sh) & 0xFF) + a10 * ((p10 >> sh) & 0xFF) +
                               a01 * ((p01 >> sh) & 0xFF) + a11 * ((p11 >> sh) & 0xFF);
                if (!white) sum = sum * cMul[i] >> 8;
                // sum is on a 255 * 255 scale, so it is shifted down by 8 for an 8-bit channel and
                // by 11 for a 5-bit one.
                const uint32_t v8 = sum >> (16 - ch.bits);
                // Additive mode indexes the saturation table with the new value plus the
                // destination's channel, at most 2 * max. MakeLayout checked that the table has
                // that many entries.
                if (additive)
                    out |= static_cast<W>(
                               ch.sat[v8 + static_cast<uint32_t>((d & ch.mask) >> ch.shift)])
                           << ch.shift;
                else
                    out |= (static_cast<W>(v8) << ch.shift) +
                           (((d & ch.mask) * (256 - a)) >> 8 & ch.mask);
            }
            row[kk] = static_cast<P>(out);
        }
    }
}

} // namespace

void BltRotated(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src, float x, float y,
                const Rect& srcRect, const Rect& clip, const Color& color, int drawMode,
                double angle, float centerX, float centerY) {
    // No source, an unusable surface or an unknown draw mode draws nothing.
    if (!src || !Usable(s, d)) return;
    if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) return;
    const Rect sr = ClipTo(srcRect, src->width, src->height);
    // The source rectangle is clipped to the image, and pixels are made available before any
    // sample is read.
    if (sr.IsEmpty() || !src->EnsurePixels()) return;
    RotationGeometry geo;
    if (!geo.SetUp(sr, x, y, clip, s.width, s.height, angle, centerX, centerY)) return;
    // Colour components are pinned to 0..255, so the tint products cannot carry into a
    // neighbouring channel.
    const Color c = Clamped(color);
    // Usable has already limited the depth to 16 or 32 bits.
    if (d.bitsPerPixel == 16)
        RotateIn<uint16_t>(s, d, src, sr, geo, c, drawMode);
    else
        RotateIn<uint32_t>(s, d, src, sr, geo, c, drawMode);
}

} // namespace Vell::DisplayFormat

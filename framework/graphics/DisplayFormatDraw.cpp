// Rectangle fills and lines straight into a locked display surface.
#include "framework/graphics/DisplayFormatDraw.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

#include "framework/graphics/DisplayFormatPixels.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/PixelKernels.h"

namespace Vell::DisplayFormat {

namespace Detail {

namespace {
// Process-wide switch between the register-wide kernels and the per-pixel formulas. Relaxed
// ordering is enough because it is a lone flag and the shown code publishes no other data with it.
std::atomic<bool> fastPaths{true};
}

// Each fill and line call reads the switch once, when its layout is chosen, so a change affects
// only later calls.
bool FastPathsOn() {
    return fastPaths.load(std::memory_order_relaxed);
}

} // namespace Detail

// Returns the previous setting, so a caller can turn the fast paths off for a while and then put
// back what was there.
bool UseFastPaths(bool on) {
    return Detail::fastPaths.exchange(on, std::memory_order_relaxed);
}

namespace {

using namespace Detail;

// ---- fills ----

template <typename P> void FillOpaqueRows(const SurfaceDesc& s, const Rect& r, P value) {
    // The rectangle has already been clipped by FillRect; each row is found through Row, so the
    // surface pitch is respected.
    for (int y = r.y; y < r.y + r.height; ++y)
        std::fill_n(Row<P>(s, y) + r.x, r.width, value);
}

// Translucent fill, any layout: the premultiplied colour t plus the destination
// scaled by 256 - a. For 8-bit channels the two rounded terms can reach 256
// (a = 1, c = 128 over 255), which would carry into the next channel, so each
// channel sum is held at its mask.
template <typename P>
void FillBlendRows(const SurfaceDesc& s, const Layout<typename WideOf<P>::type>& L, const Rect& r,
                   const Color& c) {
    using W = typename WideOf<P>::type;
    // The alpha is kept in the wide type so that products with a full channel mask cannot overflow
    // the pixel type.
    const W a = static_cast<W>(c.alpha);
    const W k = 256 - a;
    W t[3];
    for (int i = 0; i < 3; ++i) {
        // Premultiplied channel, rounded to nearest, then widened to the channel's mask. For an
        // 8-bit channel at shift 16 with a = 128 and c = 255: pm = (32640 + 128) >> 8 = 128, and
        // 0xFF0000 * 129 >> 8 & 0xFF0000 = 0x800000, which is 128 in that byte.
        const W pm = (a * static_cast<W>(ColorChannel(c, i)) + 128) >> 8;
        t[i] = (L.ch[i].mask * (pm + 1)) >> 8 & L.ch[i].mask;
    }
    const W m0 = L.ch[0].mask, m1 = L.ch[1].mask, m2 = L.ch[2].mask;
    for (int y = r.y; y < r.y + r.height; ++y) {
        P* d = Row<P>(s, y) + r.x;
        for (int x = 0; x < r.width; ++x) {
            const W v = d[x];
            // The shift moves part of the product below the channel's lowest bit, and the & m0
            // cuts those bits off. Adding the mask before the shift rounds the scaled destination
            // up.
            const W c0 = std::min<W>(t[0] + ((m0 + (v & m0) * k) >> 8 & m0), m0);
            const W c1 = std::min<W>(t[1] + ((m1 + (v & m1) * k) >> 8 & m1), m1);
            const W c2 = std::min<W>(t[2] + ((m2 + (v & m2) * k) >> 8 & m2), m2);
            d[x] = static_cast<P>(c0 | c1 | c2);
        }
    }
}

// Additive colour amount per channel, already reduced to the channel's width.
template <typename W> void AdditiveAmounts(const Layout<W>& L, const Color& c, uint32_t out[3]) {
    // Alpha times channel is truncated over 255, so a = 128 and red = 255 give 128, which is then
    // reduced to the channel's bit width.
    for (int i = 0; i < 3; ++i)
        out[i] = Reduce(static_cast<uint32_t>(c.alpha * ColorChannel(c, i) / 255), L.ch[i].bits);
}

// Each channel's sum of amount and current value indexes that channel's sat table, and the entry
// is put back at the channel's shift. Bits outside the three colour channels are copied unchanged.
template <typename W> inline W AddPixel(W v, const Layout<W>& L, const uint32_t add[3]) {
    W out = v & ~L.colorMask;
    for (int i = 0; i < 3; ++i) {
        const Channel<W>& ch = L.ch[i];
        out |= static_cast<W>(ch.sat[add[i] + static_cast<uint32_t>((v & ch.mask) >> ch.shift)])
               << ch.shift;
    }
    return out;
}

// Generic additive fill, and also the one-row tail for the 16-bit vector fill.
template <typename P>
void FillAddRows(const SurfaceDesc& s, const Layout<typename WideOf<P>::type>& L, const Rect& r,
                 const Color& c) {
    uint32_t add[3];
    AdditiveAmounts(L, c, add);
    for (int y = r.y; y < r.y + r.height; ++y) {
        P* d = Row<P>(s, y) + r.x;
        for (int x = 0; x < r.width; ++x)
            d[x] = static_cast<P>(AddPixel<typename WideOf<P>::type>(d[x], L, add));
    }
}

// 8-8-8: the same translucent fill a register at a time. The saturating
// byte add is the per-channel hold at 255.
void FillBlendRows888(const SurfaceDesc& s, const Rect& r, const Color& c) {
    // For 8-bit channels the scaling is 255 * (pm + 1) >> 8. With pm = 128 this gives 32895 >> 8 =
    // 128, the same value the generic path puts in the byte.
    const int a = c.alpha, k = 256 - a;
    uint32_t t = 0;
    for (int i = 0; i < 3; ++i) {
        const int pm = (a * ColorChannel(c, i) + 128) >> 8;
        t |= static_cast<uint32_t>((255 * (pm + 1)) >> 8) << (16 - 8 * i);
    }
    for (int y = r.y; y < r.y + r.height; ++y)
        PixelKernels::FillBlend888(Row<uint32_t>(s, y) + r.x, r.width, t, k);
}

void FillAddRows888(const SurfaceDesc& s, const Rect& r, const Color& c) {
    // Each byte is at most 255, so the three amounts never spill into one another. The top byte is
    // left zero.
    const uint32_t add = static_cast<uint32_t>(c.alpha * c.red / 255) << 16 |
                         static_cast<uint32_t>(c.alpha * c.green / 255) << 8 |
                         static_cast<uint32_t>(c.alpha * c.blue / 255);
    for (int y = r.y; y < r.y + r.height; ++y)
        PixelKernels::AddConstant(Row<uint32_t>(s, y) + r.x, r.width, add);
}

// 16 bits, any layout: the same two fills eight pixels at a time, each
// channel moved down to the bottom of a 16-bit lane. There the destination
// term is ((max + v * k) >> 8), the same bits as the in-place
// (mask + (d & mask) * k) >> 8 & mask, and the products stay below 65536.
void FillBlendRows16(const SurfaceDesc& s, const Layout<uint32_t>& L, const Rect& r,
                     const Color& c) {
    // The per-channel constants are built once per fill. The shifts are held in registers because
    // _mm_srl_epi16 takes its count from a register.
    const int a = c.alpha;
    __m128i shift[3], max[3], t[3];
    for (int i = 0; i < 3; ++i) {
        const Channel<uint32_t>& ch = L.ch[i];
        const uint32_t pm = static_cast<uint32_t>((a * ColorChannel(c, i) + 128) >> 8);
        // This is the same t as the generic path, moved down to bit 0 of a lane.
        const uint32_t tc = ((ch.mask * (pm + 1)) >> 8 & ch.mask) >> ch.shift;
        shift[i] = _mm_cvtsi32_si128(ch.shift);
        max[i] = _mm_set1_epi16(static_cast<short>(ch.max));
        t[i] = _mm_set1_epi16(static_cast<short>(tc));
    }
    const __m128i kv = _mm_set1_epi16(static_cast<short>(256 - a));
    for (int y = r.y; y < r.y + r.height; ++y) {
        uint16_t* d = Row<uint16_t>(s, y) + r.x;
        int x = 0;
        // Eight 16-bit pixels per unaligned load, since a row can start at any pixel.
        for (; x + 8 <= r.width; x += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            // The result starts at zero, so bits outside the colour channels are dropped, as the
            // generic path's c0 | c1 | c2 drops them.
            __m128i out = _mm_setzero_si128();
            for (int i = 0; i < 3; ++i) {
                const __m128i ch = _mm_and_si128(_mm_srl_epi16(v, shift[i]), max[i]);
                __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(ch, kv), max[i]), 8);
                sum = _mm_min_epi16(_mm_add_epi16(sum, t[i]), max[i]);
                out = _mm_or_si128(out, _mm_sll_epi16(sum, shift[i]));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
        }
        // Fewer than eight pixels are left; they go through the generic formula as a one-row
        // rectangle so the result matches it.
        if (x < r.width) FillBlendRows<uint16_t>(s, L, Rect(r.x + x, y, r.width - x, 1), c);
    }
}

void FillAddRows16(const SurfaceDesc& s, const Layout<uint32_t>& L, const Rect& r, const Color& c) {
    uint32_t add[3];
    AdditiveAmounts(L, c, add);
    __m128i shift[3], max[3], amount[3];
    for (int i = 0; i < 3; ++i) {
        shift[i] = _mm_cvtsi32_si128(L.ch[i].shift);
        max[i] = _mm_set1_epi16(static_cast<short>(L.ch[i].max));
        amount[i] = _mm_set1_epi16(static_cast<short>(add[i]));
    }
    // These are the bits outside the colour channels, kept as AddPixel keeps them.
    const __m128i other = _mm_set1_epi16(static_cast<short>(~L.colorMask & 0xFFFF));
    for (int y = r.y; y < r.y + r.height; ++y) {
        uint16_t* d = Row<uint16_t>(s, y) + r.x;
        int x = 0;
        for (; x + 8 <= r.width; x += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            __m128i out = _mm_and_si128(v, other);
            for (int i = 0; i < 3; ++i) {
                const __m128i ch = _mm_and_si128(_mm_srl_epi16(v, shift[i]), max[i]);
                // Both operands are at most the channel's max, so their sum fits a lane and the
                // signed minimum holds it at max.
                const __m128i sum = _mm_min_epi16(_mm_add_epi16(ch, amount[i]), max[i]);
                out = _mm_or_si128(out, _mm_sll_epi16(sum, shift[i]));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), out);
        }
        if (x < r.width) FillAddRows<uint16_t>(s, L, Rect(r.x + x, y, r.width - x, 1), c);
    }
}

template <typename P>
void FillRectIn(const SurfaceDesc& s, const NativeDisplay& disp, const Rect& r, const Color& c,
                int drawMode) {
    using W = typename WideOf<P>::type;
    Layout<W> L;
    if (!MakeLayout(disp, L)) return;
    // The 16-bit kernels handle any layout; for 32 bits only 8-8-8 has a kernel.
    const bool fast = FastPathsOn() && (sizeof(P) == 2 || Is888(disp));
    // Additive mode is checked before opacity, so a fully opaque additive fill still adds rather
    // than overwrites.
    if (drawMode == DRAWMODE_ADDITIVE) {
        if (fast) {
            if constexpr (sizeof(P) == 4)
                return FillAddRows888(s, r, c);
            else
                return FillAddRows16(s, L, r, c);
        }
        return FillAddRows<P>(s, L, r, c);
    }
    if (c.alpha == 255) {
        W value = 0;
        // Opaque channel scaled as mask * (c + 1) >> 8. For a 5-bit channel with mask 0xF800: c =
        // 255 gives 0xF800, c = 0 gives 0, and c = 128 gives 0x7CF8 & 0xF800 = 0x7800, which is
        // 15.
        for (int i = 0; i < 3; ++i)
            value |= (L.ch[i].mask * static_cast<W>(ColorChannel(c, i) + 1)) >> 8 & L.ch[i].mask;
        return FillOpaqueRows<P>(s, r, static_cast<P>(value));
    }
    if (fast) {
        if constexpr (sizeof(P) == 4)
            return FillBlendRows888(s, r, c);
        else
            return FillBlendRows16(s, L, r, c);
    }
    FillBlendRows<P>(s, L, r, c);
}

// ---- lines ----

// Coordinates beyond this are pulled in: far outside any surface, and small
// enough that the walk's products stay exact in a double.
constexpr double kMaxCoord = 16777216.0;

// Calls plot(x, y) for each pixel of the walk that lies on the surface.
template <typename Plot>
void WalkLine(int width, int height, double x1, double y1, double x2, double y2, Plot plot) {
    // When the two deltas are equal the line is walked along y.
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);
    double a1 = xMajor ? x1 : y1, b1 = xMajor ? y1 : x1;
    double a2 = xMajor ? x2 : y2, b2 = xMajor ? y2 : x2;
    // The points are ordered so that the walk always moves forward along the major axis.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    const double ad = a2 - a1, bd = std::fabs(b2 - b1);
    // This returns when both points coincide, and also for NaN.
    if (!(ad > 0)) return;
    const int step = b2 < b1 ? -1 : 1;
    // The casts truncate toward zero, and Pinned keeps them in int range.
    const int as = static_cast<int>(a1), ae = static_cast<int>(a2);
    const int bs = static_cast<int>(b1), be = static_cast<int>(b2);
    const int bLo = std::min(bs, be), bHi = std::max(bs, be);
    // The error term starts at the start point's fractional position; it
    // gains bd / ad per step and moves the minor axis each time it passes a
    // whole number. Counting the passes directly lets the walk begin at the
    // surface edge and keeps integer end points exact.
    const double e0 = (b1 - bs) * ad;
    const int aLimit = xMajor ? width : height, bLimit = xMajor ? height : width;
    // Steps before the surface edge are skipped without walking them, and the walk stops at the
    // end point or the last row or column.
    const int n0 = std::max(0, -as);
    const int n1 = std::min(ae, aLimit - 1) - as;
    for (int n = n0; n <= n1; ++n) {
        const double passes = std::floor((e0 + n * bd) / ad);
        const int b = bs + step * (passes > 0 ? static_cast<int>(passes) : 0);
        // The minor coordinate moves only one way, so once it leaves the span between the end
        // points no later step can return.
        if (b < bLo || b > bHi) break;
        // A minor coordinate off the surface skips this pixel only; later steps may enter the
        // surface.
        if (b < 0 || b >= bLimit) continue;
        if (xMajor)
            plot(as + n, b);
        else
            plot(b, as + n);
    }
}

template <typename P>
void DrawLineIn(const SurfaceDesc& s, const NativeDisplay& disp, double x1, double y1, double x2,
                double y2, const Color& c, int drawMode) {
    using W = typename WideOf<P>::type;
    Layout<W> L;
    if (!MakeLayout(disp, L)) return;
    if (drawMode == DRAWMODE_ADDITIVE) {
        uint32_t add[3];
        AdditiveAmounts(L, c, add);
        WalkLine(s.width, s.height, x1, y1, x2, y2, [&](int x, int y) {
            P& d = Row<P>(s, y)[x];
            d = static_cast<P>(AddPixel<W>(d, L, add));
        });
        return;
    }
    const W a = static_cast<W>(c.alpha);
    // The opaque value is rounded through each channel's half and written directly, with no
    // blending.
    if (c.alpha == 255) {
        W value = 0;
        for (int i = 0; i < 3; ++i)
            value |= (L.ch[i].half + L.ch[i].mask * static_cast<W>(ColorChannel(c, i))) >> 8 &
                     L.ch[i].mask;
        WalkLine(s.width, s.height, x1, y1, x2, y2,
                 [&](int x, int y) { Row<P>(s, y)[x] = static_cast<P>(value); });
        return;
    }
    W t = 0;
    for (int i = 0; i < 3; ++i) {
        const W pm = (a * static_cast<W>(ColorChannel(c, i)) + 128) >> 8;
        t |= (L.ch[i].half + L.ch[i].mask * pm) >> 8 & L.ch[i].mask;
    }
    const W k = 256 - a;
    WalkLine(s.width, s.height, x1, y1, x2, y2, [&](int x, int y) {
        P& d = Row<P>(s, y)[x];
        const W v = d;
        // Channels are summed onto t rather than masked in, so bits outside the colour channels
        // are not carried over.
        W out = t;
        // Both terms round to nearest, so a channel's sum never passes its mask.
        for (int i = 0; i < 3; ++i)
            out += L.ch[i].mask & ((L.ch[i].half + k * (v & L.ch[i].mask)) >> 8);
        d = static_cast<P>(out);
    });
}

// Clamps to ±2^24 so that the int casts in DrawLine and WalkLine stay in range.
double Pinned(double v) {
    return std::clamp(v, -kMaxCoord, kMaxCoord);
}

} // namespace

void FillRect(const SurfaceDesc& s, const NativeDisplay& d, const Rect& rect, const Color& color,
              int drawMode) {
    if (!Usable(s, d)) return;
    const Rect r = ClipTo(rect, s.width, s.height);
    if (r.IsEmpty()) return;
    const Color c = Clamped(color);
    // With zero alpha a blend leaves the surface as it is and the additive amounts are all zero,
    // so nothing is drawn.
    if (c.alpha == 0) return;
    if (d.bitsPerPixel == 16)
        FillRectIn<uint16_t>(s, d, r, c, drawMode);
    else
        FillRectIn<uint32_t>(s, d, r, c, drawMode);
}

void DrawLine(const SurfaceDesc& s, const NativeDisplay& d, double x1, double y1, double x2,
              double y2, const Color& color, int drawMode) {
    if (!Usable(s, d)) return;
    // NaN is rejected first because std::clamp would pass it through unchanged.
    if (std::isnan(x1) || std::isnan(y1) || std::isnan(x2) || std::isnan(y2)) return;
    x1 = Pinned(x1);
    y1 = Pinned(y1);
    x2 = Pinned(x2);
    y2 = Pinned(y2);
    const Color c = Clamped(color);
    if (c.alpha == 0) return;
    // A horizontal line becomes a one-row rectangle that includes both end columns. For x from 2.7
    // to 5.2 that gives lo = 2, hi = 5 and width 4, and FillRect then clips it.
    if (y1 == y2) {
        const int lo = static_cast<int>(std::min(x1, x2)), hi = static_cast<int>(std::max(x1, x2));
        FillRect(s, d, Rect(lo, static_cast<int>(y1), hi - lo + 1, 1), c, drawMode);
        return;
    }
    // A vertical line becomes a one-column rectangle, built the same way.
    if (x1 == x2) {
        const int lo = static_cast<int>(std::min(y1, y2)), hi = static_cast<int>(std::max(y1, y2));
        FillRect(s, d, Rect(static_cast<int>(x1), lo, 1, hi - lo + 1), c, drawMode);
        return;
    }
    if (d.bitsPerPixel == 16)
        DrawLineIn<uint16_t>(s, d, x1, y1, x2, y2, c, drawMode);
    else
        DrawLineIn<uint32_t>(s, d, x1, y1, x2, y2, c, drawMode);
}

} // namespace Vell::DisplayFormat

#include "framework/graphics/StretchFilter.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace Vell {

bool ComputeStretchGeometry(const Rect& dest, const Rect& srcRect, const Rect& clip, int srcWidth,
                            int srcHeight, StretchGeometry& out) {
    if (dest.width <= 0 || dest.height <= 0 || srcRect.width <= 0 || srcRect.height <= 0) return false;
    const Rect cd = dest.Intersection(clip);
    if (cd.width <= 0 || cd.height <= 0) return false;
    const double sx = static_cast<double>(srcRect.width) / dest.width;
    const double sy = static_cast<double>(srcRect.height) / dest.height;
    out.clipped = cd;
    out.srcX0 = sx * (cd.x - dest.x) + srcRect.x;
    out.srcY0 = sy * (cd.y - dest.y) + srcRect.y;
    out.su = srcRect.width + sx * (cd.width - dest.width);
    out.sv = srcRect.height + sy * (cd.height - dest.height);
    if (!(out.su > 0) || !(out.sv > 0)) return false;
    out.xa = std::max(0, static_cast<int>(std::floor(out.srcX0)));
    out.xb = std::min(srcWidth, static_cast<int>(std::ceil(out.srcX0 + out.su)));
    out.ya = std::max(0, static_cast<int>(std::floor(out.srcY0)));
    out.yb = std::min(srcHeight, static_cast<int>(std::ceil(out.srcY0 + out.sv)));
    return out.xa < out.xb && out.ya < out.yb;
}

FilterTaps BuildFilterTaps(double start, double extent, int outCount, int a, int b, int scale) {
    FilterTaps t;
    t.first.assign(static_cast<size_t>(outCount), a);
    t.count.assign(static_cast<size_t>(outCount), 0);
    t.offset.assign(static_cast<size_t>(outCount), 0);
    auto add = [&](int out, int src, int w) {
        // Output column out - 1 of the margin-padded accumulator row; the
        // margins themselves are not drawn.
        const int j = out - 1;
        if (j < 0 || j >= outCount || w == 0) return;
        const size_t sj = static_cast<size_t>(j);
        if (t.count[sj] == 0) {
            t.first[sj] = src;
            t.offset[sj] = static_cast<int>(t.weight.size());
        }
        // Sources arrive in increasing order; fill any gap with zero weights.
        while (t.first[sj] + t.count[sj] < src) {
            t.weight.push_back(0);
            ++t.count[sj];
        }
        if (t.first[sj] + t.count[sj] == src + 1) {
            t.weight.back() += w;
            return;
        }
        t.weight.push_back(w);
        ++t.count[sj];
    };
    if (outCount <= extent) {
        const double g = outCount / extent;
        const double h0 = g * (a - start) + 1;
        for (int i = 0; i < b - a; ++i) {
            const double h = h0 + g * i;
            const int k = static_cast<int>(g + h);
            const int col = static_cast<int>(h);
            if (k == col) {
                add(col, a + i, static_cast<int>(g * scale));
            } else {
                add(k - 1, a + i, static_cast<int>((k - h) * scale));
                add(k, a + i, static_cast<int>((g + h - k) * scale));
            }
        }
    } else {
        const double step = outCount > 1 ? (extent - 1) / (outCount - 1) : 0.0;
        for (int j = 0; j < outCount; ++j) {
            const double o = step * j + start;
            const double fl = std::floor(o);
            const int f = static_cast<int>((1 - (o - fl)) * scale);
            const int c0 = std::clamp(static_cast<int>(fl), a, b - 1);
            const int c1 = std::clamp(static_cast<int>(fl) + 1, a, b - 1);
            // Taps added in source order so that a clamped pair merges.
            add(j + 1, c0, f);
            add(j + 1, c1, scale - f);
        }
    }
    // An output index without any weight reads nothing and stays transparent.
    return t;
}

void RunStretchFilter(const StretchGeometry& g, const uint32_t* const* rows, uint32_t* out) {
    const int cw = g.clipped.width, ch = g.clipped.height;
    const FilterTaps ht = BuildFilterTaps(g.srcX0, g.su, cw, g.xa, g.xb, 257);
    const FilterTaps vt = BuildFilterTaps(g.srcY0, g.sv, ch, g.ya, g.yb, 256);
    const int nx = g.xb - g.xa;
    // Vertical sums per source column: 4 channels of 16 bits, each at most
    // 256 * 255; one spare pixel so that taps can be read in pairs.
    std::vector<uint16_t> vsum(static_cast<size_t>(nx + 2) * 4, 0);
    const __m128i zero = _mm_setzero_si128();

    for (int k = 0; k < ch; ++k) {
        const size_t sk = static_cast<size_t>(k);
        uint16_t* vs = vsum.data();
        std::fill(vs, vs + static_cast<size_t>(nx) * 4, 0);
        for (int t = 0; t < vt.count[sk]; ++t) {
            const int w = vt.weight[static_cast<size_t>(vt.offset[sk] + t)];
            if (w == 0) continue;
            const uint32_t* row = rows[vt.first[sk] + t - g.ya];
            const __m128i w16 = _mm_set1_epi16(static_cast<short>(w));
            int c = 0;
            for (; c + 4 <= nx; c += 4) {
                const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + c));
                __m128i* dst = reinterpret_cast<__m128i*>(vs + c * 4);
                _mm_storeu_si128(dst, _mm_add_epi16(_mm_loadu_si128(dst), _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), w16)));
                _mm_storeu_si128(dst + 1, _mm_add_epi16(_mm_loadu_si128(dst + 1),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), w16)));
            }
            for (; c < nx; ++c) {
                const uint32_t p = row[c];
                for (int q = 0; q < 4; ++q)
                    vs[c * 4 + q] = static_cast<uint16_t>(vs[c * 4 + q] + w * static_cast<int>((p >> (8 * q)) & 0xFF));
            }
        }
        uint32_t* o = out + sk * static_cast<size_t>(cw);
        for (int j = 0; j < cw; ++j) {
            const size_t sj = static_cast<size_t>(j);
            const int n = ht.count[sj];
            const int* w = ht.weight.data() + ht.offset[sj];
            const uint16_t* v = vs + (ht.first[sj] - g.xa) * 4;
            __m128i acc = zero;
            int t = 0;
            for (; t + 2 <= n; t += 2) {
                const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + t * 4));
                const __m128i ww = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(w[t])),
                                                      _mm_set1_epi16(static_cast<short>(w[t + 1])));
                const __m128i lo = _mm_mullo_epi16(vv, ww), hi = _mm_mulhi_epu16(vv, ww);
                acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_unpacklo_epi16(lo, hi), _mm_unpackhi_epi16(lo, hi)));
            }
            if (t < n) {
                const __m128i vv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + t * 4));
                const __m128i ww = _mm_set1_epi16(static_cast<short>(w[t]));
                const __m128i lo = _mm_mullo_epi16(vv, ww), hi = _mm_mulhi_epu16(vv, ww);
                acc = _mm_add_epi32(acc, _mm_unpacklo_epi16(lo, hi));
            }
            const __m128i c32 = _mm_srli_epi32(acc, 16);
            const __m128i c16 = _mm_packs_epi32(c32, c32);
            o[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(c16, c16)));
        }
    }
}

} // namespace Vell

#include "framework/graphics/StretchFilter.h"

#include "framework/graphics/PixelKernels.h"

#include <emmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Vell {

bool ComputeStretchGeometry(const Rect& dest, const Rect& srcRect, const Rect& clip, int srcWidth,
                            int srcHeight, StretchGeometry& out) {
    if (dest.width <= 0 || dest.height <= 0 || srcRect.width <= 0 || srcRect.height <= 0)
        return false;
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
    // Clamped before conversion: a rectangle far outside the source must not
    // overflow the int.
    auto clampTo = [](double v, int hi) {
        return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(std::max(hi, 0))));
    };
    out.xa = clampTo(std::floor(out.srcX0), srcWidth);
    out.xb = clampTo(std::ceil(out.srcX0 + out.su), srcWidth);
    out.ya = clampTo(std::floor(out.srcY0), srcHeight);
    out.yb = clampTo(std::ceil(out.srcY0 + out.sv), srcHeight);
    return out.xa < out.xb && out.ya < out.yb;
}

void BuildFilterTaps(double start, double extent, int outCount, int a, int b, int scale,
                     FilterTaps& t) {
    t.first.assign(static_cast<size_t>(outCount), a);
    t.count.assign(static_cast<size_t>(outCount), 0);
    t.offset.assign(static_cast<size_t>(outCount), 0);
    t.weight.clear();
    t.weight.reserve(static_cast<size_t>(std::max(b - a, outCount)) * 2 + 2);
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
        // Every output index interpolates two neighbours (one where they are
        // clamped together or one weight is 0): written straight out, as the
        // general adding above would leave them.
        const double step = outCount > 1 ? (extent - 1) / (outCount - 1) : 0.0;
        t.weight.resize(static_cast<size_t>(outCount) * 2);
        int* w = t.weight.data();
        int used = 0;
        for (int j = 0; j < outCount; ++j) {
            const double o = step * j + start;
            const double fl = std::floor(o);
            const int f = static_cast<int>((1 - (o - fl)) * scale);
            const int c0 = std::clamp(static_cast<int>(fl), a, b - 1);
            const int c1 = std::clamp(static_cast<int>(fl) + 1, a, b - 1);
            const size_t sj = static_cast<size_t>(j);
            t.offset[sj] = used;
            if (c0 == c1 || f == scale) {
                t.first[sj] = c0;
                t.count[sj] = 1;
                w[used++] = scale;
            } else if (f == 0) {
                t.first[sj] = c1;
                t.count[sj] = 1;
                w[used++] = scale;
            } else {
                t.first[sj] = c0;
                t.count[sj] = 2;
                w[used++] = f;
                w[used++] = scale - f;
            }
        }
        t.weight.resize(static_cast<size_t>(used));
    }
    // An output index without any weight reads nothing and stays transparent.
}

namespace {

// Half-open range of indices; empty when lo >= hi.
struct Span {
    int lo = INT_MAX, hi = INT_MIN;
    bool Empty() const { return lo >= hi; }
    void Widen(const Span& o) {
        if (o.Empty()) return;
        lo = std::min(lo, o.lo);
        hi = std::max(hi, o.hi);
    }
};

// Whether all n (a multiple of 4) pixels from p have alpha 0.
inline bool AllClear(const uint32_t* p, int n) {
    __m128i any = _mm_setzero_si128();
    for (int i = 0; i < n; i += 4)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    const __m128i alpha = _mm_srli_epi32(any, 24);
    return _mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF;
}

// The columns [s, e) of a row that hold every pixel with alpha above 0.
void AlphaSpan(const uint32_t* row, int n, int& s, int& e) {
    s = 0;
    e = n;
    while (s + 16 <= e && AllClear(row + s, 16))
        s += 16;
    while (s + 4 <= e && AllClear(row + s, 4))
        s += 4;
    while (s < e && (row[s] >> 24) == 0)
        ++s;
    while (e - 16 >= s && AllClear(row + e - 16, 16))
        e -= 16;
    while (e - 4 >= s && AllClear(row + e - 4, 4))
        e -= 4;
    while (e > s && (row[e - 1] >> 24) == 0)
        --e;
}

// Rows of the destination fetched ahead of the one being blended.
constexpr int kPrefetchRows = 3;

// Working storage of RunStretchFilter, kept per thread between calls: a
// stretch allocates nothing once the buffers have grown.
struct Scratch {
    FilterTaps ht, vt;
    std::vector<int> pairFirst, pairSrc, colLo, colHi, tapWeights;
    std::vector<uint16_t> pairWeight, hsum;
    std::vector<Span> reach, rowSpan, need;
    std::vector<char> scanned;
    std::vector<const uint16_t*> tapRows;
};

} // namespace

void RunStretchFilter(const StretchGeometry& g, const uint32_t* const* rows,
                      const AlphaEdges* edges, const StretchTarget& target) {
    thread_local Scratch scratch;
    Scratch& S = scratch;
    const int cw = g.clipped.width, ch = g.clipped.height;
    BuildFilterTaps(g.srcX0, g.su, cw, g.xa, g.xb, 257, S.ht);
    BuildFilterTaps(g.srcY0, g.sv, ch, g.ya, g.yb, 256, S.vt);
    const FilterTaps& ht = S.ht;
    const FilterTaps& vt = S.vt;
    const int nx = g.xb - g.xa, ny = g.yb - g.ya;

    // Horizontal taps in pairs of neighbouring source pixels, each pair with
    // its weights laid out for one 16-bit multiply of two widened pixels: at
    // most one pair per two taps plus one per column, and eight spare columns
    // for the whole-register loop. Per window column, the output columns its
    // weight reaches.
    const size_t maxPairs = ht.weight.size() / 2 + static_cast<size_t>(cw) + 8;
    S.pairFirst.resize(static_cast<size_t>(cw) + 1);
    S.pairSrc.resize(maxPairs);
    S.pairWeight.resize(maxPairs * 8);
    S.colLo.assign(static_cast<size_t>(nx), INT_MAX);
    S.colHi.assign(static_cast<size_t>(nx), INT_MIN);
    int* pfirst = S.pairFirst.data();
    int* psrc = S.pairSrc.data();
    uint16_t* pweight = S.pairWeight.data();
    int* colLo = S.colLo.data();
    int* colHi = S.colHi.data();
    int pairs = 0;
    auto addPair = [&](int src, int w0, int w1) {
        psrc[pairs] = src;
        uint16_t* w = pweight + static_cast<size_t>(pairs) * 8;
        for (int q = 0; q < 4; ++q) {
            w[q] = static_cast<uint16_t>(w0);
            w[q + 4] = static_cast<uint16_t>(w1);
        }
        ++pairs;
    };
    for (int j = 0; j < cw; ++j) {
        const size_t sj = static_cast<size_t>(j);
        pfirst[j] = pairs;
        const int count = ht.count[sj], first = ht.first[sj] - g.xa;
        const int* w = ht.weight.data() + ht.offset[sj];
        if (count == 0) addPair(0, 0, 0);
        for (int t = 0; t < count; ++t) {
            if (w[t] == 0) continue;
            colLo[first + t] = std::min(colLo[first + t], j);
            colHi[first + t] = std::max(colHi[first + t], j + 1);
        }
        for (int t = 0; t < count; t += 2)
            addPair(first + t, w[t], t + 1 < count ? w[t + 1] : 0);
    }
    pfirst[cw] = pairs;
    // Every output column with exactly one pair (columns without taps get a
    // zero-weight pair) allows the straight loop below, which runs in whole
    // registers: eight more columns with the last source and weights 0.
    const bool onePair = pairs == cw;
    if (onePair) {
        for (int e = 0; e < 8; ++e) {
            psrc[pairs + e] = psrc[pairs - 1];
            std::fill_n(pweight + static_cast<size_t>(pairs + e) * 8, 8, uint16_t{0});
        }
    }
    // Running bounds, so that any run of window columns maps to a range of
    // output columns at once (at worst a little wider than it needs to be).
    for (int c = nx - 2; c >= 0; --c)
        colLo[c] = std::min(colLo[c], colLo[c + 1]);
    for (int c = 1; c < nx; ++c)
        colHi[c] = std::max(colHi[c], colHi[c - 1]);

    // Which output columns each window row can give alpha to (reach), which
    // each output row can have alpha in (its taps' reaches together), and
    // which each window row must be filtered for (the output rows it feeds).
    // An output pixel outside these has alpha 0: it is never drawn.
    S.reach.assign(static_cast<size_t>(ny), Span{});
    S.rowSpan.assign(static_cast<size_t>(ch), Span{});
    S.need.assign(static_cast<size_t>(ny), Span{});
    S.scanned.assign(static_cast<size_t>(ny), 0);
    Span* reach = S.reach.data();
    Span* rowSpan = S.rowSpan.data();
    Span* need = S.need.data();
    char* scanned = S.scanned.data();
    for (int k = 0; k < ch; ++k) {
        const size_t sk = static_cast<size_t>(k);
        const int* w = vt.weight.data() + vt.offset[sk];
        for (int t = 0; t < vt.count[sk]; ++t) {
            if (w[t] == 0) continue;
            const int r = vt.first[sk] + t - g.ya;
            if (!scanned[r]) {
                scanned[r] = 1;
                int s, e;
                if (edges) {
                    const size_t at = (static_cast<size_t>(g.ya) + static_cast<size_t>(r)) *
                                      static_cast<size_t>(edges->stride);
                    s = std::min<int>(edges->next[at + static_cast<size_t>(g.xa)], g.xb) - g.xa;
                    e = std::max<int>(edges->prevEnd[at + static_cast<size_t>(g.xb) - 1], g.xa) -
                        g.xa;
                } else {
                    AlphaSpan(rows[r], nx, s, e);
                }
                if (s < e) {
                    reach[r].lo = colLo[s];
                    reach[r].hi = colHi[e - 1];
                }
            }
            rowSpan[k].Widen(reach[r]);
        }
    }
    for (int k = 0; k < ch; ++k) {
        if (rowSpan[k].Empty()) continue;
        const size_t sk = static_cast<size_t>(k);
        const int* w = vt.weight.data() + vt.offset[sk];
        for (int t = 0; t < vt.count[sk]; ++t)
            if (w[t] != 0) need[vt.first[sk] + t - g.ya].Widen(rowSpan[k]);
    }

    // Horizontal pass: per source row and output column, 16-bit channel sums
    // (weights add up to at most 257, so 257 * 255 still fits). Rows nobody
    // needs are never written nor read, so no clearing is needed. The
    // vertical pass works in whole registers and reads past a row's ends.
    const size_t hStride = (static_cast<size_t>(cw) + PixelKernels::kMaxOverrun) * 4;
    if (S.hsum.size() < hStride * static_cast<size_t>(ny))
        S.hsum.resize(hStride * static_cast<size_t>(ny));
    uint16_t* hsum = S.hsum.data();
    const __m128i zero = _mm_setzero_si128();
    for (int r = 0; r < ny; ++r) {
        const Span span = need[r];
        if (span.Empty()) continue;
        const uint32_t* src = rows[r];
        uint16_t* h = hsum + hStride * static_cast<size_t>(r);
        if (onePair) {
            // Enlarging (and most shrinking): one pair per output column.
            PixelKernels::HorizontalPairs(src, nx + 1, psrc, pweight, span.lo, span.hi, h);
            continue;
        }
        for (int j = span.lo; j < span.hi; ++j) {
            __m128i acc = zero;
            for (int p = pfirst[j]; p < pfirst[j + 1]; ++p) {
                const __m128i px =
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + psrc[p]));
                const __m128i w = _mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(pweight + static_cast<size_t>(p) * 8));
                acc = _mm_add_epi16(acc, _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), w));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(h + j * 4),
                             _mm_add_epi16(acc, _mm_srli_si128(acc, 8)));
        }
    }

    // Vertical pass and blend per output row, while the row is in the cache.
    S.tapRows.resize(static_cast<size_t>(ny));
    S.tapWeights.resize(static_cast<size_t>(ny));
    const uint16_t** tapRows = S.tapRows.data();
    int* tapWeights = S.tapWeights.data();
    for (int k = 0; k < ch; ++k) {
        const size_t sk = static_cast<size_t>(k);
        int* spans = target.spans + sk * 4;
        const Span span = rowSpan[k];
        if (span.Empty()) {
            spans[0] = spans[1] = spans[2] = spans[3] = 0;
            continue;
        }
        spans[0] = spans[2] = spans[3] = span.lo;
        spans[1] = span.hi;
        int taps = 0;
        const int* w = vt.weight.data() + vt.offset[sk];
        for (int t = 0; t < vt.count[sk]; ++t) {
            if (w[t] == 0) continue;
            tapRows[taps] = hsum + hStride * static_cast<size_t>(vt.first[sk] + t - g.ya);
            tapWeights[taps++] = w[t];
        }
        uint32_t* dst = target.dst + sk * target.dstStride;
        // The destination rows a few ahead are asked for now (about where this
        // one lies): filtering a row takes less time than fetching one.
        if (k + kPrefetchRows < ch) {
            const uint32_t* ahead = dst + kPrefetchRows * target.dstStride;
            for (int x = span.lo; x < std::min(span.hi + 16, cw); x += 16)
                _mm_prefetch(reinterpret_cast<const char*>(ahead + x), _MM_HINT_T0);
        }
        PixelKernels::VerticalBlendRow(tapRows, tapWeights, taps, span.lo, span.hi, dst,
                                       target.keep + sk * target.keepStride);
    }
    _mm_sfence();
}

} // namespace Vell

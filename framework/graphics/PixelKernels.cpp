#include "framework/graphics/PixelKernels.h"

#include <emmintrin.h>

#include <cstring>

namespace Vell::PixelKernels {

namespace {

// Lanes of one pixel widened to 16 bits: 0 blue, 1 green, 2 red, 3 alpha.
const __m128i kBlueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
const __m128i kAlphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
const __m128i k256 = _mm_set1_epi16(256);

inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

inline __m128i BroadcastAlpha(__m128i px16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// Two pixels, 16-bit lanes: red and green (d*(256-a) + s*a) >> 8, blue
// (d*(256-a) >> 8) + (s*a >> 8). The alpha lane is garbage; callers set it.
inline __m128i BlendLanes(__m128i d16, __m128i s16, __m128i a16) {
    const __m128i x = _mm_mullo_epi16(d16, _mm_sub_epi16(k256, a16));
    const __m128i y = _mm_mullo_epi16(s16, a16);
    const __m128i rg = _mm_srli_epi16(_mm_add_epi16(x, y), 8);
    const __m128i b = _mm_add_epi16(_mm_srli_epi16(x, 8), _mm_srli_epi16(y, 8));
    return _mm_or_si128(_mm_and_si128(kBlueLanes, b), _mm_andnot_si128(kBlueLanes, rg));
}

// Four pixels over four opaque destination pixels, per-pixel weight sA.
inline __m128i Blend4OverOpaque(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
    const __m128i lo = BlendLanes(_mm_unpacklo_epi8(d, zero), slo, BroadcastAlpha(slo));
    const __m128i hi = BlendLanes(_mm_unpackhi_epi8(d, zero), shi, BroadcastAlpha(shi));
    return _mm_or_si128(_mm_packus_epi16(lo, hi), kAlphaBytes);
}

// Stretch output over opaque pixels: every channel (d*(256-a) >> 8) + (s*a >> 8).
inline __m128i StretchLanes(__m128i d16, __m128i s16, __m128i a16) {
    const __m128i x = _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(k256, a16)), 8);
    return _mm_add_epi16(x, _mm_srli_epi16(_mm_mullo_epi16(s16, a16), 8));
}

inline bool AllOpaque(__m128i d) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, kAlphaBytes), kAlphaBytes)) == 0xFFFF;
}

} // namespace

void FillOpaque(uint32_t* d, int n, uint32_t color) {
    int i = 0;
    const __m128i c = _mm_set1_epi32(static_cast<int>(color));
    for (; i + 4 <= n; i += 4) Store(d + i, c);
    for (; i < n; ++i) d[i] = color;
}

void FillBlend(uint32_t* d, int n, uint32_t color) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(color)), zero);
    const __m128i a16 = BroadcastAlpha(s16);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = Load(d + i);
        if (AllOpaque(dv)) {
            // Over an opaque pixel the new alpha is 255 and the weight is cA.
            const __m128i lo = BlendLanes(_mm_unpacklo_epi8(dv, zero), s16, a16);
            const __m128i hi = BlendLanes(_mm_unpackhi_epi8(dv, zero), s16, a16);
            Store(d + i, _mm_or_si128(_mm_packus_epi16(lo, hi), kAlphaBytes));
        } else {
            for (int k = 0; k < 4; ++k) d[i + k] = BlendWhitePixel(d[i + k], color);
        }
    }
    for (; i < n; ++i) d[i] = BlendWhitePixel(d[i], color);
}

void BlendWhite(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, kAlphaBytes), _mm_setzero_si128())) == 0xFFFF)
            continue;
        const __m128i dv = Load(d + i);
        if (AllOpaque(dv)) {
            // Opaque destination: new alpha 255, weight sA, and sA = 0 leaves
            // the pixel as it was, so no selection is needed.
            Store(d + i, Blend4OverOpaque(dv, sv));
        } else {
            for (int k = 0; k < 4; ++k) d[i + k] = BlendWhitePixel(d[i + k], s[i + k]);
        }
    }
    for (; i < n; ++i) d[i] = BlendWhitePixel(d[i], s[i]);
}

void BlendColorized(uint32_t* d, const uint32_t* s, int n, const Rgba& c) {
    for (int i = 0; i < n; ++i) d[i] = BlendColorizedPixel(d[i], s[i], c);
}

void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        const __m128i sa = _mm_and_si128(sv, kAlphaBytes);
        const int clear = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
        if (clear == 0xFFFF) continue;
        const __m128i opaqueMask = _mm_cmpeq_epi32(sa, kAlphaBytes);
        if (_mm_movemask_epi8(opaqueMask) == 0xFFFF) {
            Store(d + i, sv);
            continue;
        }
        const __m128i dv = Load(d + i);
        __m128i out = Blend4OverOpaque(dv, sv);
        // Opaque source pixels are copied, transparent ones keep the destination.
        const __m128i clearMask = _mm_cmpeq_epi32(sa, zero);
        out = _mm_or_si128(_mm_and_si128(opaqueMask, sv), _mm_andnot_si128(opaqueMask, out));
        out = _mm_or_si128(_mm_and_si128(clearMask, dv), _mm_andnot_si128(clearMask, out));
        Store(d + i, out);
    }
    for (; i < n; ++i) d[i] = BlendOpaqueDestPixel(d[i], s[i]);
}

void BlendStretch(uint32_t* d, const uint32_t* s, int n) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(sv, kAlphaBytes), zero)) == 0xFFFF) continue;
        const __m128i dv = Load(d + i);
        if (AllOpaque(dv)) {
            const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
            const __m128i lo = StretchLanes(_mm_unpacklo_epi8(dv, zero), slo, BroadcastAlpha(slo));
            const __m128i hi = StretchLanes(_mm_unpackhi_epi8(dv, zero), shi, BroadcastAlpha(shi));
            Store(d + i, _mm_or_si128(_mm_packus_epi16(lo, hi), kAlphaBytes));
        } else {
            for (int k = 0; k < 4; ++k) d[i + k] = BlendStretchPixel(d[i + k], s[i + k]);
        }
    }
    for (; i < n; ++i) d[i] = BlendStretchPixel(d[i], s[i]);
}

void AddPlain(uint32_t* d, const uint32_t* s, int n) {
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= n; i += 4) Store(d + i, _mm_adds_epu8(Load(d + i), _mm_and_si128(Load(s + i), rgb)));
    for (; i < n; ++i) d[i] = AddPlainPixel(d[i], s[i]);
}

void AddAlpha(uint32_t* d, const uint32_t* s, int n) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(slo, BroadcastAlpha(slo)), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(shi, BroadcastAlpha(shi)), 8);
        const __m128i add = _mm_and_si128(_mm_packus_epi16(lo, hi), rgb);
        Store(d + i, _mm_adds_epu8(Load(d + i), add));
    }
    for (; i < n; ++i) d[i] = AddAlphaPixel(d[i], s[i]);
}

void AddColorPlain(uint32_t* d, const uint32_t* s, int n, const Rgba& k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k16 = _mm_set_epi16(0, static_cast<short>(k.r), static_cast<short>(k.g), static_cast<short>(k.b),
                                      0, static_cast<short>(k.r), static_cast<short>(k.g), static_cast<short>(k.b));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), k16), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), k16), 8);
        Store(d + i, _mm_adds_epu8(Load(d + i), _mm_packus_epi16(lo, hi)));
    }
    for (; i < n; ++i) d[i] = AddColorPlainPixel(d[i], s[i], k);
}

void AddColorAlpha(uint32_t* d, const uint32_t* s, int n, const Rgba& k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k16 = _mm_set_epi16(0, static_cast<short>(k.r), static_cast<short>(k.g), static_cast<short>(k.b),
                                      0, static_cast<short>(k.r), static_cast<short>(k.g), static_cast<short>(k.b));
    // Red and green: k*s*a >> 16 in one high multiply; blue: a*(k*s >> 8) >> 8.
    auto lanes = [&](__m128i s16) {
        const __m128i a16 = BroadcastAlpha(s16);
        const __m128i t = _mm_mullo_epi16(s16, k16);
        const __m128i rg = _mm_mulhi_epu16(t, a16);
        const __m128i b = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(t, 8), a16), 8);
        return _mm_or_si128(_mm_and_si128(kBlueLanes, b), _mm_andnot_si128(kBlueLanes, rg));
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = Load(s + i);
        const __m128i add = _mm_packus_epi16(lanes(_mm_unpacklo_epi8(sv, zero)), lanes(_mm_unpackhi_epi8(sv, zero)));
        Store(d + i, _mm_adds_epu8(Load(d + i), add));
    }
    for (; i < n; ++i) d[i] = AddColorAlphaPixel(d[i], s[i], k);
}

} // namespace Vell::PixelKernels

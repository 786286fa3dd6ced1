// Compiled for AVX-512 (F and BW) by the pragma below; only called after
// Available() said yes. Every header is included before the pragma so that no
// shared inline function is ever emitted here in an AVX-512 form. Processors
// of other families get stand-ins that are never reached.
#include "framework/graphics/PixelKernelsAvx512.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "framework/graphics/PixelKernels.h"

namespace Vell::PixelKernels::Avx512 {

bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

} // namespace Vell::PixelKernels::Avx512

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
// GCC 12 takes the deliberately undefined inputs of its own AVX-512
// intrinsics for uninitialised variables.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace {

struct Avx512Regs {
    using R = __m512i;
    static constexpr int kPixels = 16;
    static R Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, R v) { _mm512_storeu_si512(p, v); }
    // Past the caches, to an address aligned to the register.
    static void Stream(uint32_t* p, R v) { _mm512_stream_si512(reinterpret_cast<__m512i*>(p), v); }
    // The first n < 16 pixels, the rest pad; the masked lanes are never touched.
    static R LoadPartial(const uint32_t* p, int n, uint32_t pad) {
        const __mmask16 m = static_cast<__mmask16>((1u << n) - 1);
        return _mm512_mask_loadu_epi32(_mm512_set1_epi32(static_cast<int>(pad)), m, p);
    }
    static void StorePartial(uint32_t* p, R v, int n) {
        _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << n) - 1), v);
    }
    // Lanes [a, b) all ones, the rest 0; loads and stores of only those lanes.
    static __mmask16 Bits(int a, int b) {
        return static_cast<__mmask16>(((1u << b) - 1) & ~((1u << a) - 1));
    }
    static R LaneMask(int a, int b) {
        return _mm512_maskz_mov_epi32(Bits(a, b), _mm512_set1_epi32(-1));
    }
    static R LoadLanes(const uint32_t* p, int a, int b, uint32_t pad) {
        return _mm512_mask_loadu_epi32(_mm512_set1_epi32(static_cast<int>(pad)), Bits(a, b), p);
    }
    static void StoreLanes(uint32_t* p, R v, int a, int b) {
        _mm512_mask_storeu_epi32(p, Bits(a, b), v);
    }
    static R Zero() { return _mm512_setzero_si512(); }
    static R Set32(uint32_t v) { return _mm512_set1_epi32(static_cast<int>(v)); }
    static R Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
    static R Set16x4(int b, int g, int r, int a) {
        auto lane = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
        return _mm512_set1_epi64(
            static_cast<long long>(lane(b) | lane(g) << 16 | lane(r) << 32 | lane(a) << 48));
    }
    static R And(R a, R b) { return _mm512_and_si512(a, b); }
    static R Or(R a, R b) { return _mm512_or_si512(a, b); }
    static R AndNot(R a, R b) { return _mm512_andnot_si512(a, b); }
    // Comparisons give lanes of all ones, as the narrower registers do.
    static R CmpEq32(R a, R b) {
        return _mm512_maskz_mov_epi32(_mm512_cmpeq_epi32_mask(a, b), _mm512_set1_epi32(-1));
    }
    static bool AllOnes(R a) { return _mm512_cmpneq_epi32_mask(a, _mm512_set1_epi32(-1)) == 0; }
    static R Add16(R a, R b) { return _mm512_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm512_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm512_mullo_epi16(a, b); }
    static R Mulhi16u(R a, R b) { return _mm512_mulhi_epu16(a, b); }
    static R Srli16(R a, int n) { return _mm512_srli_epi16(a, static_cast<unsigned>(n)); }
    static R AddsU8(R a, R b) { return _mm512_adds_epu8(a, b); }
    // Unpacking and packing work within each 128-bit quarter; a pack after an
    // unpack restores the pixel order.
    static R Unpacklo8(R a, R b) { return _mm512_unpacklo_epi8(a, b); }
    static R Unpackhi8(R a, R b) { return _mm512_unpackhi_epi8(a, b); }
    static R Packus16(R a, R b) { return _mm512_packus_epi16(a, b); }
    static R Slli16(R a, int n) { return _mm512_slli_epi16(a, static_cast<unsigned>(n)); }
    static R AddsU16(R a, R b) { return _mm512_adds_epu16(a, b); }
    static R Widen16(const uint16_t* p) {
        return _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static void StoreNarrow16(uint16_t* p, R v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm512_cvtepi32_epi16(v));
    }
    static R Xor(R a, R b) { return _mm512_xor_si512(a, b); }
    static R CmpGt16(R a, R b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
    // Each pixel's alpha in all four 16-bit lanes of pixels 0-1 (Lo) or 2-3
    // (Hi) of each 128-bit quarter, in one byte shuffle.
    static R AlphaLo16(R s) {
        return _mm512_shuffle_epi8(s, _mm512_broadcast_i32x4(_mm_setr_epi8(
                                          3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1)));
    }
    static R AlphaHi16(R s) {
        return _mm512_shuffle_epi8(
            s, _mm512_broadcast_i32x4(
                   _mm_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1)));
    }
    static R Add32(R a, R b) { return _mm512_add_epi32(a, b); }
    static R Srli32(R a, int n) { return _mm512_srli_epi32(a, static_cast<unsigned>(n)); }
    // For the rotation rows: 32-bit lane arithmetic, gathers and stores of
    // the lanes whose mask is all ones (the others read nothing, write nothing).
    static R Sub32(R a, R b) { return _mm512_sub_epi32(a, b); }
    static R Mullo32(R a, R b) { return _mm512_mullo_epi32(a, b); }
    static R Srai32(R a, int n) { return _mm512_srai_epi32(a, static_cast<unsigned>(n)); }
    static R Slli32(R a, int n) { return _mm512_slli_epi32(a, static_cast<unsigned>(n)); }
    static R LaneIndex() {
        return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }
    static R NonZero(R a) {
        return _mm512_maskz_mov_epi32(_mm512_test_epi32_mask(a, a), Set32(~0u));
    }
    static R GatherLanes(const uint32_t* base, R index, R lanes) {
        return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(),
                                           _mm512_test_epi32_mask(lanes, lanes), index, base, 4);
    }
    static void StoreSelected(uint32_t* p, R v, R lanes) {
        _mm512_mask_storeu_epi32(p, _mm512_test_epi32_mask(lanes, lanes), v);
    }
    static R Unpacklo16(R a, R b) { return _mm512_unpacklo_epi16(a, b); }
    static R Unpackhi16(R a, R b) { return _mm512_unpackhi_epi16(a, b); }
    static R Packs32(R a, R b) { return _mm512_packs_epi32(a, b); }
    // Packs two registers of 16-bit channels (pixels 0..7 and 8..15) to bytes
    // in pixel order: the pack interleaves the two by 64-bit quarters.
    static R PackPixels16(R a, R b) {
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7),
                                        _mm512_packus_epi16(a, b));
    }
    static R BroadcastAlpha(R a) {
        return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    }
};

} // namespace

#include "framework/graphics/PixelKernelsWide.h"
// The display loops build on the Wide<> loops above.
#include "framework/graphics/DisplayKernelsWide.h"

namespace Vell::PixelKernels::Avx512 {

using W = Wide<Avx512Regs>;
using D = DisplayWide<Avx512Regs>;

void BlendPremultiplied888(uint32_t* d, const uint32_t* p, int n) {
    D::BlendPremultiplied888(d, p, n);
}
void BlendNative888(uint32_t* d, const uint32_t* p, int n) {
    D::BlendNative888(d, p, n);
}
void BlendDirect888(uint32_t* d, const uint32_t* s, int n) {
    D::BlendDirect888(d, s, n);
}
void FillBlend888(uint32_t* d, int n, uint32_t t, int k) {
    D::FillBlend888(d, n, t, k);
}
void AddConstant(uint32_t* d, int n, uint32_t add) {
    D::AddConstant(d, n, add);
}
void BlendColorized888(uint32_t* d, const uint32_t* s, int n, const Rgba& c) {
    D::BlendColorized888(d, s, n, c);
}
void Add565(uint16_t* d, const uint32_t* p, int n) {
    D::Add565(d, p, n);
}
void Rotate888(uint32_t* d, int n, int32_t u, int32_t v, int32_t du, int32_t dv,
               const uint32_t* src, int32_t stride, const Rgba* tint) {
    D::Rotate888(d, n, u, v, du, dv, src, stride, tint);
}

void FillOpaque(uint32_t* d, int n, uint32_t color) {
    W::FillOpaque(d, n, color);
}
void FillRect(uint32_t* d, int w, int h, int stride, uint32_t color) {
    W::FillRect(d, w, h, stride, color);
}
void FillBlend(uint32_t* d, int n, uint32_t color) {
    W::FillBlend(d, n, color);
}
void BlendWhite(uint32_t* d, const uint32_t* s, int n) {
    W::BlendWhite(d, s, n);
}
void BlendColorized(uint32_t* d, const uint32_t* s, int n, const Rgba& c) {
    W::BlendColorized(d, s, n, c);
}
void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n) {
    W::BlendOpaqueDest(d, s, n);
}
void BlendStretch(uint32_t* d, const uint32_t* s, int n) {
    W::BlendStretch(d, s, n);
}
void AddPlain(uint32_t* d, const uint32_t* s, int n) {
    W::AddPlain(d, s, n);
}
void AddAmounts(uint32_t* d, const uint32_t* s, int n, int variant, const Rgba& k) {
    W::AddAmounts(d, s, n, variant, k);
}
void Amounts(uint32_t* out, const uint32_t* s, int n, int variant, const Rgba& k) {
    W::Amounts(out, s, n, variant, k);
}
void VerticalRow(const uint16_t* const* rows, const int* weight, int taps, int n, uint32_t* out) {
    W::VerticalRow(rows, weight, taps, n, out);
}
void VerticalBlendRow(const uint16_t* const* rows, const int* weight, int taps, int lo, int hi,
                      uint32_t* dst, uint32_t* keep) {
    W::VerticalBlendRow(rows, weight, taps, lo, hi, dst, keep);
}

// Eight columns per register where their pairs lie within 16 neighbouring
// source pixels (always when enlarging): one load of those pixels and one
// permutation into pair order; columns further apart go two at a time.
void HorizontalPairs(const uint32_t* src, int srcEnd, const int* pairSrc,
                     const uint16_t* pairWeight, int lo, int hi, uint16_t* h) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi64(1);
    for (int j = lo; j < hi; j += 8) {
        const int base = pairSrc[j];
        const __m512i w0 = _mm512_loadu_si512(pairWeight + static_cast<size_t>(j) * 8);
        const __m512i w1 = _mm512_loadu_si512(pairWeight + static_cast<size_t>(j) * 8 + 32);
        if (pairSrc[j + 7] + 1 - base < 16) {
            const __m512i first = _mm512_cvtepu32_epi64(
                _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pairSrc + j)),
                                 _mm256_set1_epi32(base)));
            const __m512i index =
                _mm512_or_si512(first, _mm512_slli_epi64(_mm512_add_epi64(first, one), 32));
            const int avail = srcEnd - base;
            const __mmask16 m = avail >= 16 ? static_cast<__mmask16>(0xFFFF)
                                            : static_cast<__mmask16>((1u << avail) - 1);
            const __m512i pairs =
                _mm512_permutexvar_epi32(index, _mm512_maskz_loadu_epi32(m, src + base));
            // Quarter q holds the pairs of columns 2q and 2q + 1.
            const __m512i a = _mm512_mullo_epi16(_mm512_unpacklo_epi8(pairs, zero),
                                                 _mm512_shuffle_i64x2(w0, w1, 0x88));
            const __m512i b = _mm512_mullo_epi16(_mm512_unpackhi_epi8(pairs, zero),
                                                 _mm512_shuffle_i64x2(w0, w1, 0xDD));
            _mm512_storeu_si512(h + j * 4, _mm512_add_epi16(_mm512_unpacklo_epi64(a, b),
                                                            _mm512_unpackhi_epi64(a, b)));
            continue;
        }
        const __m128i z = _mm_setzero_si128();
        for (int c = j; c < j + 8; c += 2) {
            const __m128i px = _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + pairSrc[c])),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + pairSrc[c + 1])));
            const __m128i* w =
                reinterpret_cast<const __m128i*>(pairWeight + static_cast<size_t>(c) * 8);
            const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(px, z), _mm_loadu_si128(w));
            const __m128i b = _mm_mullo_epi16(_mm_unpackhi_epi8(px, z), _mm_loadu_si128(w + 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(h + c * 4),
                             _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
        }
    }
}

} // namespace Vell::PixelKernels::Avx512

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#else // not x86

#include <cstdlib>

namespace Vell::PixelKernels::Avx512 {

#include "framework/graphics/PixelKernelsStandIns.inc"
// Only the AVX-512 set has this one.
void HorizontalPairs(const uint32_t*, int, const int*, const uint16_t*, int, int, uint16_t*) {
    std::abort();
}

} // namespace Vell::PixelKernels::Avx512

#endif

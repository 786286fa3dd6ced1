// Compiled for AVX2 by the pragma below; only called after Available() said
// yes. Every header is included before the pragma so that no shared inline
// function is ever emitted here in an AVX2 form.
#include "framework/graphics/PixelKernelsAvx2.h"

// Processors of other families (WebAssembly's among them) have no AVX2: their
// stand-in is PixelKernelsAvx2None.cpp.
#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include <cstdint>

#include "framework/graphics/PixelKernels.h"

namespace Vell::PixelKernels::Avx2 {

bool Available() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

} // namespace Vell::PixelKernels::Avx2

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

struct Avx2Regs {
    using R = __m256i;
    static constexpr int kPixels = 8;
    static bool AllOnes(R a) { return _mm256_movemask_epi8(a) == -1; }
    static R Load(const uint32_t* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static void Store(uint32_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    // Past the caches, to an address aligned to the register.
    static void Stream(uint32_t* p, R v) { _mm256_stream_si256(reinterpret_cast<__m256i*>(p), v); }
    // The first n < 8 pixels, the rest pad; the masked lanes are never touched.
    static R Lanes(int n) {
        return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static R LoadPartial(const uint32_t* p, int n, uint32_t pad) {
        const R m = Lanes(n);
        const R v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m);
        return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(pad)), v, m);
    }
    static void StorePartial(uint32_t* p, R v, int n) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), Lanes(n), v);
    }
    // Lanes [a, b) all ones, the rest 0; loads and stores of only those lanes.
    static R LaneMask(int a, int b) { return _mm256_andnot_si256(Lanes(a), Lanes(b)); }
    static R LoadLanes(const uint32_t* p, int a, int b, uint32_t pad) {
        const R m = LaneMask(a, b);
        const R v = _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m);
        return _mm256_blendv_epi8(_mm256_set1_epi32(static_cast<int>(pad)), v, m);
    }
    static void StoreLanes(uint32_t* p, R v, int a, int b) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), LaneMask(a, b), v);
    }
    static R Zero() { return _mm256_setzero_si256(); }
    static R Set32(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
    static R Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
    static R Set16x4(int b, int g, int r, int a) {
        const short sb = static_cast<short>(b), sg = static_cast<short>(g),
                    sr = static_cast<short>(r), sa = static_cast<short>(a);
        return _mm256_set_epi16(sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb, sa, sr, sg, sb);
    }
    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
    static R CmpEq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R Mulhi16u(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R Srli16(R a, int n) { return _mm256_srli_epi16(a, n); }
    static R AddsU8(R a, R b) { return _mm256_adds_epu8(a, b); }
    // Unpacking and packing work within each 128-bit half; a pack after an
    // unpack restores the pixel order.
    static R Unpacklo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
    static R Unpackhi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
    static R Packus16(R a, R b) { return _mm256_packus_epi16(a, b); }
    // Reorders 64-bit quarters so that the unpacked halves hold pixels 0..3 and 4..7.
    static R Slli16(R a, int n) { return _mm256_slli_epi16(a, n); }
    static R AddsU16(R a, R b) { return _mm256_adds_epu16(a, b); }
    static R Widen16(const uint16_t* p) {
        return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    // The lanes hold at most 0xFFFF, so the saturating pack is exact.
    static void StoreNarrow16(uint16_t* p, R v) {
        const R packed =
            _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
    }
    static R Xor(R a, R b) { return _mm256_xor_si256(a, b); }
    static R CmpGt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }
    // Each pixel's alpha in all four 16-bit lanes of pixels 0-1 (Lo) or 2-3
    // (Hi) of each 128-bit half, in one byte shuffle.
    static R AlphaLo16(R s) {
        const R ctrl = _mm256_setr_epi8(3, -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1, 3,
                                        -1, 3, -1, 3, -1, 3, -1, 7, -1, 7, -1, 7, -1, 7, -1);
        return _mm256_shuffle_epi8(s, ctrl);
    }
    static R AlphaHi16(R s) {
        const R ctrl =
            _mm256_setr_epi8(11, -1, 11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1, 11, -1,
                             11, -1, 11, -1, 11, -1, 15, -1, 15, -1, 15, -1, 15, -1);
        return _mm256_shuffle_epi8(s, ctrl);
    }
    static R Add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R Srli32(R a, int n) { return _mm256_srli_epi32(a, n); }
    // For the rotation rows: 32-bit lane arithmetic, gathers and stores of
    // the lanes whose mask is all ones (the others read nothing, write nothing).
    static R Sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R Mullo32(R a, R b) { return _mm256_mullo_epi32(a, b); }
    static R Srai32(R a, int n) { return _mm256_srai_epi32(a, n); }
    static R Slli32(R a, int n) { return _mm256_slli_epi32(a, n); }
    static R LaneIndex() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    static R NonZero(R a) {
        return _mm256_xor_si256(_mm256_cmpeq_epi32(a, _mm256_setzero_si256()),
                                _mm256_set1_epi32(-1));
    }
    static R GatherLanes(const uint32_t* base, R index, R lanes) {
        return _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                           reinterpret_cast<const int*>(base), index, lanes, 4);
    }
    static void StoreSelected(uint32_t* p, R v, R lanes) {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(p), lanes, v);
    }
    static R Unpacklo16(R a, R b) { return _mm256_unpacklo_epi16(a, b); }
    static R Unpackhi16(R a, R b) { return _mm256_unpackhi_epi16(a, b); }
    static R Packs32(R a, R b) { return _mm256_packs_epi32(a, b); }
    // Packs two registers of 16-bit channels (pixels 0..3 and 4..7) to bytes in pixel order.
    static R PackPixels16(R a, R b) {
        return _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), 0xD8);
    }
    static R BroadcastAlpha(R a) {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)),
                                      _MM_SHUFFLE(3, 3, 3, 3));
    }
};

} // namespace

#include "framework/graphics/PixelKernelsWide.h"
// The display loops build on the Wide<> loops above.
#include "framework/graphics/DisplayKernelsWide.h"

namespace Vell::PixelKernels::Avx2 {

using W = Wide<Avx2Regs>;
using D = DisplayWide<Avx2Regs>;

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

} // namespace Vell::PixelKernels::Avx2

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif // x86

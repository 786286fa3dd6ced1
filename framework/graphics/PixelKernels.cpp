/*
 * Supplies the SSE2 register operations that the Wide<> and DisplayWide<> row-loop templates are
 * instantiated with, and routes each public row function to the AVX-512, AVX2 or SSE2 version. The
 * version is picked by the global active value, which starts at the widest one the processor
 * reports and can be changed with UseIsa. HorizontalPairs has its own SSE2 body, which also serves
 * AVX2. Rotate888 has no SSE2 form and returns false to let the caller draw the row.
 */
#include "framework/graphics/PixelKernels.h"

#include <emmintrin.h>

#include <cstdint>

#include "framework/graphics/PixelKernelsAvx2.h"
#include "framework/graphics/PixelKernelsAvx512.h"

namespace Vell::PixelKernels {

namespace {

// Four 32-bit pixels per register. The templates call only these static members, so a wider ISA
// can offer the same names.
struct Sse2 {
    using R = __m128i;
    static constexpr int kPixels = 4;
    // movemask collects the top bit of each of the 16 bytes, so 0xFFFF means every byte is set.
    static bool AllOnes(R a) { return _mm_movemask_epi8(a) == 0xFFFF; }
    static R Load(const uint32_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static void Store(uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // Past the caches, to an address aligned to the register.
    static void Stream(uint32_t* p, R v) { _mm_stream_si128(reinterpret_cast<__m128i*>(p), v); }
    // The first n < 4 pixels, the rest pad.
    static R LoadPartial(const uint32_t* p, int n, uint32_t pad) {
        // The lanes past n hold pad, and the copy goes through an aligned temporary, so nothing
        // beyond p[n - 1] is read.
        alignas(16) uint32_t t[4] = {pad, pad, pad, pad};
        for (int k = 0; k < n; ++k)
            t[k] = p[k];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    }
    static void StorePartial(uint32_t* p, R v, int n) {
        alignas(16) uint32_t t[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), v);
        // Only the first n pixels are written back; the rest of p is left alone.
        for (int k = 0; k < n; ++k)
            p[k] = t[k];
    }
    // Lanes [a, b) all ones, the rest 0; loads and stores of only those lanes.
    static R LaneMask(int a, int b) {
        const R index = _mm_setr_epi32(0, 1, 2, 3);
        // cmpgt(b, index) sets the lanes below b, and cmpgt(a, index) sets the lanes below a.
        // andnot keeps a <= index < b. For a = 1 and b = 3 that is lanes 1 and 2.
        return _mm_andnot_si128(_mm_cmpgt_epi32(_mm_set1_epi32(a), index),
                                _mm_cmpgt_epi32(_mm_set1_epi32(b), index));
    }
    static R LoadLanes(const uint32_t* p, int a, int b, uint32_t pad) {
        alignas(16) uint32_t t[4] = {pad, pad, pad, pad};
        // Only lanes a to b - 1 are read from p; the others stay pad.
        for (int k = a; k < b; ++k)
            t[k] = p[k];
        return _mm_load_si128(reinterpret_cast<const __m128i*>(t));
    }
    static void StoreLanes(uint32_t* p, R v, int a, int b) {
        alignas(16) uint32_t t[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(t), v);
        for (int k = a; k < b; ++k)
            p[k] = t[k];
    }
    static R Zero() { return _mm_setzero_si128(); }
    static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
    static R Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
    // _mm_set_epi16 takes its arguments highest lane first, so each pixel's four 16-bit lanes run
    // b, g, r, a from the bottom. That is the order of an ARGB pixel's bytes once widened.
    static R Set16x4(int b, int g, int r, int a) {
        return _mm_set_epi16(static_cast<short>(a), static_cast<short>(r), static_cast<short>(g),
                             static_cast<short>(b), static_cast<short>(a), static_cast<short>(r),
                             static_cast<short>(g), static_cast<short>(b));
    }
    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }
    static R CmpEq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    // The upper 16 bits of each unsigned 16-bit product, that is (a * b) >> 16.
    static R Mulhi16u(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R Srli16(R a, int n) { return _mm_srli_epi16(a, n); }
    static R AddsU8(R a, R b) { return _mm_adds_epu8(a, b); }
    static R Unpacklo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
    static R Unpackhi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
    // Saturates signed 16-bit lanes to 0..255 bytes.
    static R Packus16(R a, R b) { return _mm_packus_epi16(a, b); }
    static R Slli16(R a, int n) { return _mm_slli_epi16(a, n); }
    static R Xor(R a, R b) { return _mm_xor_si128(a, b); }
    static R CmpGt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }
    // Each pixel's alpha in all four 16-bit lanes of pixels 0-1 (Lo) or 2-3 (Hi).
    static R AlphaLo16(R s) { return BroadcastAlpha(_mm_unpacklo_epi8(s, _mm_setzero_si128())); }
    static R AlphaHi16(R s) { return BroadcastAlpha(_mm_unpackhi_epi8(s, _mm_setzero_si128())); }
    static R Add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R Srli32(R a, int n) { return _mm_srli_epi32(a, n); }
    static R Unpacklo16(R a, R b) { return _mm_unpacklo_epi16(a, b); }
    static R Unpackhi16(R a, R b) { return _mm_unpackhi_epi16(a, b); }
    static R Packs32(R a, R b) { return _mm_packs_epi32(a, b); }
    static R AddsU16(R a, R b) { return _mm_adds_epu16(a, b); }
    // kPixels 16-bit pixels into the low halves of the 32-bit lanes, and back.
    static R Widen16(const uint16_t* p) {
        // loadl reads eight bytes (four 16-bit pixels), and the unpack with zero puts each one in
        // the low half of its own 32-bit lane.
        return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                  _mm_setzero_si128());
    }
    static void StoreNarrow16(uint16_t* p, R v) {
        // shufflelo and shufflehi move words 0 and 2 of each 64-bit half down, so each half starts
        // with the low halves of its two 32-bit lanes. The 32-bit shuffle then joins dwords 0 and
        // 2, and the eight bytes stored are the truncated low halves.
        const R words = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 2, 0)),
                                            _MM_SHUFFLE(3, 3, 2, 0));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p),
                         _mm_shuffle_epi32(words, _MM_SHUFFLE(3, 3, 2, 0)));
    }
    static R PackPixels16(R a, R b) { return _mm_packus_epi16(a, b); }
    // Within each group of four 16-bit lanes, lane 3 (alpha after widening) is copied to all four.
    static R BroadcastAlpha(R a) {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)),
                                   _MM_SHUFFLE(3, 3, 3, 3));
    }
};

} // namespace

#include "framework/graphics/PixelKernelsWide.h"
// The display loops build on the Wide<> loops above.
#include "framework/graphics/DisplayKernelsWide.h"

namespace {

using W = Wide<Sse2>;
using D = DisplayWide<Sse2>;

// Prefers AVX-512, then AVX2, and falls back to SSE2.
Isa Widest() {
    if (Avx512::Available()) return Isa::Avx512;
    if (Avx2::Available()) return Isa::Avx2;
    return Isa::Sse2;
}

// Set once during static initialisation. UseIsa may replace it, and every dispatcher below reads
// it on each call.
Isa active = Widest();

} // namespace

// Each case returns the call to that ISA's version. SSE2 breaks out to the Wide<Sse2> loops.
// Returning a void call is allowed, so one macro serves void functions too.
#define VELL_DISPATCH(name, ...)                                                                   \
    switch (active) {                                                                              \
    case Isa::Avx512:                                                                              \
        return Avx512::name(__VA_ARGS__);                                                          \
    case Isa::Avx2:                                                                                \
        return Avx2::name(__VA_ARGS__);                                                            \
    case Isa::Sse2:                                                                                \
        break;                                                                                     \
    }                                                                                              \
    return W::name(__VA_ARGS__)

std::vector<Isa> AvailableIsas() {
    // SSE2 is listed without a check because this file uses it unconditionally.
    std::vector<Isa> out{Isa::Sse2};
    if (Avx2::Available()) out.push_back(Isa::Avx2);
    if (Avx512::Available()) out.push_back(Isa::Avx512);
    return out;
}

Isa UseIsa(Isa isa) {
    // The downgrade goes one step at a time. AVX-512 without support becomes AVX2, which the next
    // line turns into SSE2 if that is missing too.
    if (isa == Isa::Avx512 && !Avx512::Available()) isa = Isa::Avx2;
    if (isa == Isa::Avx2 && !Avx2::Available()) isa = Isa::Sse2;
    active = isa;
    return active;
}

const char* IsaName(Isa isa) {
    switch (isa) {
    case Isa::Avx512:
        return "Avx512";
    case Isa::Avx2:
        return "Avx2";
    case Isa::Sse2:
        break;
    }
    // Any value not named above also reads as "Sse2".
    return "Sse2";
}

void FillOpaque(uint32_t* d, int n, uint32_t color) {
    VELL_DISPATCH(FillOpaque, d, n, color);
}
void FillRect(uint32_t* d, int w, int h, int stride, uint32_t color) {
    VELL_DISPATCH(FillRect, d, w, h, stride, color);
}
void FillBlend(uint32_t* d, int n, uint32_t color) {
    VELL_DISPATCH(FillBlend, d, n, color);
}
void BlendWhite(uint32_t* d, const uint32_t* s, int n) {
    VELL_DISPATCH(BlendWhite, d, s, n);
}
void BlendColorized(uint32_t* d, const uint32_t* s, int n, const Rgba& c) {
    VELL_DISPATCH(BlendColorized, d, s, n, c);
}
void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n) {
    VELL_DISPATCH(BlendOpaqueDest, d, s, n);
}
void BlendStretch(uint32_t* d, const uint32_t* s, int n) {
    VELL_DISPATCH(BlendStretch, d, s, n);
}
void AddPlain(uint32_t* d, const uint32_t* s, int n) {
    VELL_DISPATCH(AddPlain, d, s, n);
}
void AddAlpha(uint32_t* d, const uint32_t* s, int n) {
    // AddAlpha, AddColorPlain and AddColorAlpha share AddAmounts, with variants 1, 2 and 3 as
    // AdditiveAmounts numbers them. Variant 1 gets a zeroed colour.
    VELL_DISPATCH(AddAmounts, d, s, n, 1, Rgba{});
}
void AddColorPlain(uint32_t* d, const uint32_t* s, int n, const Rgba& k) {
    VELL_DISPATCH(AddAmounts, d, s, n, 2, k);
}
void AddColorAlpha(uint32_t* d, const uint32_t* s, int n, const Rgba& k) {
    VELL_DISPATCH(AddAmounts, d, s, n, 3, k);
}
void AdditiveAmounts(uint32_t* out, const uint32_t* s, int n, int variant, const Rgba& k) {
    VELL_DISPATCH(Amounts, out, s, n, variant, k);
}
void VerticalRow(const uint16_t* const* rows, const int* weight, int taps, int n, uint32_t* out) {
    VELL_DISPATCH(VerticalRow, rows, weight, taps, n, out);
}

void HorizontalPairs(const uint32_t* src, int srcEnd, const int* pairSrc,
                     const uint16_t* pairWeight, int lo, int hi, uint16_t* h) {
    // Only AVX-512 has its own version. Both SSE2 and AVX2 use the loop below.
    if (active == Isa::Avx512)
        return Avx512::HorizontalPairs(src, srcEnd, pairSrc, pairWeight, lo, hi, h);
    // Two columns per register.
    const __m128i zero = _mm_setzero_si128();
    // j steps by two, so when hi - lo is odd one column past hi is computed as well.
    for (int j = lo; j < hi; j += 2) {
        // Two pixels (eight bytes) per column: column j's pair fills the low half of px and column
        // j + 1's pair the high half.
        const __m128i px = _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + pairSrc[j])),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + pairSrc[j + 1])));
        // Eight 16-bit weights per column. w covers column j, and w + 1 covers column j + 1.
        const __m128i* w =
            reinterpret_cast<const __m128i*>(pairWeight + static_cast<size_t>(j) * 8);
        // a holds column j's two pixels, widened to 16-bit channels and weighted; b holds the same
        // for column j + 1.
        const __m128i a = _mm_mullo_epi16(_mm_unpacklo_epi8(px, zero), _mm_loadu_si128(w));
        const __m128i b = _mm_mullo_epi16(_mm_unpackhi_epi8(px, zero), _mm_loadu_si128(w + 1));
        // The two 64-bit unpacks line up each column's first and second weighted pixel, so their
        // sum gives four channel sums per column, stored at h[j * 4].
        _mm_storeu_si128(reinterpret_cast<__m128i*>(h + j * 4),
                         _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b)));
    }
}

void VerticalBlendRow(const uint16_t* const* rows, const int* weight, int taps, int lo, int hi,
                      uint32_t* dst, uint32_t* keep) {
    VELL_DISPATCH(VerticalBlendRow, rows, weight, taps, lo, hi, dst, keep);
}

// The same as VELL_DISPATCH, except that SSE2 goes to the DisplayWide<Sse2> loops.
#define VELL_DISPATCH_D(name, ...)                                                                 \
    switch (active) {                                                                              \
    case Isa::Avx512:                                                                              \
        return Avx512::name(__VA_ARGS__);                                                          \
    case Isa::Avx2:                                                                                \
        return Avx2::name(__VA_ARGS__);                                                            \
    case Isa::Sse2:                                                                                \
        break;                                                                                     \
    }                                                                                              \
    return D::name(__VA_ARGS__)

void BlendPremultiplied888(uint32_t* d, const uint32_t* p, int n) {
    VELL_DISPATCH_D(BlendPremultiplied888, d, p, n);
}
void BlendNative888(uint32_t* d, const uint32_t* p, int n) {
    VELL_DISPATCH_D(BlendNative888, d, p, n);
}
void BlendDirect888(uint32_t* d, const uint32_t* s, int n) {
    VELL_DISPATCH_D(BlendDirect888, d, s, n);
}
void FillBlend888(uint32_t* d, int n, uint32_t t, int k) {
    VELL_DISPATCH_D(FillBlend888, d, n, t, k);
}
void AddConstant(uint32_t* d, int n, uint32_t add) {
    VELL_DISPATCH_D(AddConstant, d, n, add);
}
void BlendColorized888(uint32_t* d, const uint32_t* s, int n, const Rgba& c) {
    VELL_DISPATCH_D(BlendColorized888, d, s, n, c);
}
void Add565(uint16_t* d, const uint32_t* p, int n) {
    VELL_DISPATCH_D(Add565, d, p, n);
}
bool Rotate888(uint32_t* d, int n, int64_t u, int64_t v, int64_t du, int64_t dv,
               const uint32_t* src, int stride, const Rgba* tint) {
    // Coordinates and steps are cut to 32 bits, which the header requires them to fit.
    const auto u32 = static_cast<int32_t>(u), v32 = static_cast<int32_t>(v);
    const auto du32 = static_cast<int32_t>(du), dv32 = static_cast<int32_t>(dv);
    switch (active) {
    case Isa::Avx512:
        Avx512::Rotate888(d, n, u32, v32, du32, dv32, src, stride, tint);
        return true;
    case Isa::Avx2:
        Avx2::Rotate888(d, n, u32, v32, du32, dv32, src, stride, tint);
        return true;
    case Isa::Sse2:
        break;
    }
    // SSE2 has no version here, so the row is left undrawn and false tells the caller to draw it.
    return false;
}

#undef VELL_DISPATCH_D
#undef VELL_DISPATCH

} // namespace Vell::PixelKernels

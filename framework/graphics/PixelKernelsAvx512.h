#pragma once
// The AVX-512 build of the PixelKernels row loops (16 pixels per register),
// chosen at run time on processors that have AVX-512 F and BW. Same results
// as the SSE2 loops, bit for bit.
#include <cstdint>

#include "framework/graphics/PixelKernels.h"

namespace Vell::PixelKernels::Avx512 {

bool Available();
void FillOpaque(uint32_t* d, int n, uint32_t color);
// Each of the h rows, stride pixels apart, is filled opaquely when the colour's alpha is 255 and
// blended otherwise.
void FillRect(uint32_t* d, int w, int h, int stride, uint32_t color);
void FillBlend(uint32_t* d, int n, uint32_t color);
void BlendWhite(uint32_t* d, const uint32_t* s, int n);
void BlendColorized(uint32_t* d, const uint32_t* s, int n, const Rgba& c);
void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n);
void BlendStretch(uint32_t* d, const uint32_t* s, int n);
void AddPlain(uint32_t* d, const uint32_t* s, int n);
void AddAmounts(uint32_t* d, const uint32_t* s, int n, int variant, const Rgba& k);
void Amounts(uint32_t* out, const uint32_t* s, int n, int variant, const Rgba& k);
void BlendPremultiplied888(uint32_t* d, const uint32_t* p, int n);
void BlendNative888(uint32_t* d, const uint32_t* p, int n);
void BlendDirect888(uint32_t* d, const uint32_t* s, int n);
void FillBlend888(uint32_t* d, int n, uint32_t t, int k);
void AddConstant(uint32_t* d, int n, uint32_t add);
void BlendColorized888(uint32_t* d, const uint32_t* s, int n, const Rgba& c);
void Add565(uint16_t* d, const uint32_t* p, int n);
void Rotate888(uint32_t* d, int n, int32_t u, int32_t v, int32_t du, int32_t dv,
               const uint32_t* src, int32_t stride, const Rgba* tint);
// Works in whole 16-pixel registers, so out and rows may be touched up to 15 pixels past n.
void VerticalRow(const uint16_t* const* rows, const int* weight, int taps, int n, uint32_t* out);
// keep takes streaming stores from the 16-pixel boundary at or below lo, so it must be 64-byte
// aligned.
void VerticalBlendRow(const uint16_t* const* rows, const int* weight, int taps, int lo, int hi,
                      uint32_t* dst, uint32_t* keep);
// Goes eight columns at a time from lo; if pairSrc[j] is 10 and pairSrc[j + 7] is 20, then 20 + 1
// - 10 = 11 < 16, and one masked 16-pixel load from src + 10 serves all eight columns.
void HorizontalPairs(const uint32_t* src, int srcEnd, const int* pairSrc,
                     const uint16_t* pairWeight, int lo, int hi, uint16_t* h);

} // namespace Vell::PixelKernels::Avx512

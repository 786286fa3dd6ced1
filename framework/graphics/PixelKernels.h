#pragma once
// Per-row pixel loops of the software blitters. Each function applies one of
// the MemoryImage blending formulas to n pixels, bit for bit the same as the
// per-pixel formula written out in the *Pixel helpers, using SSE2 where the
// arithmetic allows it to stay exact (AVX2 and AVX-512 on processors that have them) (16-bit
// products never overflow: every channel product and sum below is at most 255 * 256).
#include <cstdint>
#include <vector>

namespace Vell::PixelKernels {

struct Rgba {
    int r, g, b, a;
};

inline int A(uint32_t p) {
    return static_cast<int>(p >> 24);
}
inline int R(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
inline int G(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
inline int B(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}
inline uint32_t Pack(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Normal blend of s over d, composited over the destination alpha (White
// colour). Also the translucent FillRect formula with s the packed colour.
inline uint32_t BlendWhitePixel(uint32_t d, uint32_t s) {
    const int sA = A(s);
    if (sA == 0) return d;
    const int dA = A(d);
    const int newA = dA + (255 - dA) * sA / 255;
    const int w = sA * 255 / newA;
    const int r = (R(d) * (256 - w) + R(s) * w) >> 8;
    const int b = (B(d) * (256 - w) >> 8) + (B(s) * w >> 8);
    const int g = (G(s) * w + G(d) * (256 - w)) >> 8;
    return Pack(newA, r, g, b);
}

// Normal blend tinted by colour c.
inline uint32_t BlendColorizedPixel(uint32_t d, uint32_t s, const Rgba& c) {
    const int u = c.a * A(s) / 255;
    if (u == 0) return d;
    const int dA = A(d);
    const int newA = dA + (255 - dA) * u / 255;
    const int w = u * 255 / newA;
    const int r = (R(s) * w * c.r + R(d) * (256 - w) * 256) >> 16;
    const int g = ((w * G(s) * c.g >> 8) + (256 - w) * G(d)) >> 8;
    const int b = (w * B(s) * c.b >> 16) + ((256 - w) * B(d) >> 8);
    return Pack(newA, r, g, b);
}

// Opaque-destination path: opaque pixels copied, transparent ones skipped,
// translucent ones blended with weight sA; alpha becomes 255.
inline uint32_t BlendOpaqueDestPixel(uint32_t d, uint32_t s) {
    const int c = A(s);
    if (c == 255) return s;
    if (c == 0) return d;
    const int r = (R(s) * c + R(d) * (256 - c)) >> 8;
    const int g = (G(s) * c + G(d) * (256 - c)) >> 8;
    const int b = (B(d) * (256 - c) >> 8) + (B(s) * c / 256);
    return Pack(255, r, g, b);
}

// Output blend of the filtered stretch: every term truncated on its own.
inline uint32_t BlendStretchPixel(uint32_t d, uint32_t s) {
    const int sA = A(s);
    if (sA == 0) return d;
    const int dA = A(d);
    const int newA = dA + (255 - dA) * sA / 255;
    const int w = sA * 255 / newA;
    const int r = (R(d) * (256 - w) >> 8) + (w * R(s) >> 8);
    const int g = (G(d) * (256 - w) >> 8) + (w * G(s) >> 8);
    const int b = (B(d) * (256 - w) >> 8) + (w * B(s) >> 8);
    return Pack(newA, r, g, b);
}

inline int Sat(int v) {
    return v > 255 ? 255 : v;
}

inline uint32_t AddPlainPixel(uint32_t d, uint32_t s) {
    return (d & 0xFF000000u) | Pack(0, Sat(R(d) + R(s)), Sat(G(d) + G(s)), Sat(B(d) + B(s)));
}
inline uint32_t AddAlphaPixel(uint32_t d, uint32_t s) {
    const int a = A(s);
    return (d & 0xFF000000u) | Pack(0, Sat(R(d) + (R(s) * a >> 8)), Sat(G(d) + (G(s) * a >> 8)),
                                    Sat(B(d) + B(s) * a / 256));
}
// k holds the colour channels pre-scaled by its alpha (c * cA / 255).
inline uint32_t AddColorPlainPixel(uint32_t d, uint32_t s, const Rgba& k) {
    return (d & 0xFF000000u) | Pack(0, Sat(R(d) + k.r * R(s) / 256), Sat(G(d) + (k.g * G(s) >> 8)),
                                    Sat(B(d) + (k.b * B(s) >> 8)));
}
inline uint32_t AddColorAlphaPixel(uint32_t d, uint32_t s, const Rgba& k) {
    const int a = A(s);
    return (d & 0xFF000000u) |
           Pack(0, Sat(R(d) + (k.r * R(s) * a >> 16)), Sat(G(d) + (k.g * G(s) * a >> 16)),
                Sat(B(d) + (a * (k.b * B(s) >> 8) >> 8)));
}

// Row loops.
void FillOpaque(uint32_t* d, int n, uint32_t color);
void FillBlend(uint32_t* d, int n, uint32_t color); // color alpha 1..254
// h rows of w pixels, stride pixels apart: FillOpaque for an opaque colour,
// FillBlend otherwise (so never with alpha 0).
void FillRect(uint32_t* d, int w, int h, int stride, uint32_t color);
void BlendWhite(uint32_t* d, const uint32_t* s, int n);
void BlendColorized(uint32_t* d, const uint32_t* s, int n, const Rgba& c);
void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n);
void BlendStretch(uint32_t* d, const uint32_t* s, int n);
void AddPlain(uint32_t* d, const uint32_t* s, int n);
void AddAlpha(uint32_t* d, const uint32_t* s, int n);
void AddColorPlain(uint32_t* d, const uint32_t* s, int n, const Rgba& k);
void AddColorAlpha(uint32_t* d, const uint32_t* s, int n, const Rgba& k);
// What an additive blit adds per source pixel (variant 1: source alpha, 2:
// colour k, 3: colour k and source alpha), as pixels with alpha 0, so that a
// source drawn again and again can be added with AddPlain.
void AdditiveAmounts(uint32_t* out, const uint32_t* s, int n, int variant, const Rgba& k);
// Vertical pass of the filtered stretch (after the horizontal one): out[j] = (sum over the
// taps of weight[t] * rows[t][j*4 + q]) >> 16 per channel q (at most 255). Works in
// whole registers: rows are read and out written up to kMaxOverrun pixels past n.
constexpr int kMaxOverrun = 16;
// Horizontal pass of the filtered stretch over one source row, for output
// columns from lo up to at least hi (whole registers: up to 7 more): column j
// reads the pixel pair at pairSrc[j] with the weights pairWeight[j*8..j*8+7]
// (the first pixel's four times, then the second's) and gets the four 16-bit
// channel sums h[j*4..j*4+3]. src must be readable below srcEnd; pairSrc and
// pairWeight must go on 8 columns past hi (the same source, weights 0).
void HorizontalPairs(const uint32_t* src, int srcEnd, const int* pairSrc,
                     const uint16_t* pairWeight, int lo, int hi, uint16_t* h);
// The vertical pass and the output blend of the filtered stretch in one, for
// the output columns [lo, hi) of one row; rows, dst and keep all start at
// column 0. The filtered pixels are blended into dst[lo, hi) as BlendStretch
// does, and written to keep past the caches in whole registers from the
// 16-pixel boundary at or below lo (keep must be 64-byte aligned with room up
// to the 16-pixel boundary at or above hi); kept pixels outside [lo, hi) mean
// nothing. Rows are read from that lower boundary to kMaxOverrun pixels past hi.
void VerticalBlendRow(const uint16_t* const* rows, const int* weight, int taps, int lo, int hi,
                      uint32_t* dst, uint32_t* keep);
void VerticalRow(const uint16_t* const* rows, const int* weight, int taps, int n, uint32_t* out);

// Row loops of the display-format blitters on the 8-8-8 layout (32-bit
// native pixels 0x??RRGGBB), the same bits as their per-channel forms.
// p: premultiplied native pixels, alpha byte on top, every alpha above 0.
void BlendPremultiplied888(uint32_t* d, const uint32_t* p, int n);
// p: premultiplied native pixels of any alpha (0 leaves d as it was).
void BlendNative888(uint32_t* d, const uint32_t* p, int n);
// s: straight ARGB pixels, premultiplied on the way; alpha 0 leaves d as it was.
void BlendDirect888(uint32_t* d, const uint32_t* s, int n);
// Per channel ((255 + d * k) >> 8) + t's channel, held at 255; alpha byte 0.
void FillBlend888(uint32_t* d, int n, uint32_t t, int k);
// Saturating add of add's bytes to every pixel.
void AddConstant(uint32_t* d, int n, uint32_t add);
// s tinted by c: u = cA * sA / 255, each channel (s * c / 255) * (u + 1) >> 8
// plus d * (256 - u) >> 8, alpha byte u; u = 0 leaves d as it was.
void BlendColorized888(uint32_t* d, const uint32_t* s, int n, const Rgba& c);
// The 5-6-5 layout (red 11..15, green 5..10, blue 0..4): each channel of the
// native pixel p (5-6-5 in its low 16 bits) added to d's, held at the
// channel's maximum.
void Add565(uint16_t* d, const uint32_t* p, int n);
// One row of an 8-8-8 bilinear rotation in normal mode, tinted by the colour
// tint (null: white): pixel k of
// d[0, n) samples the source at (u, v) + k * (du, dv) in 16.16 (every 2x2
// neighbourhood inside the source); src is the source rectangle's first pixel,
// rows stride pixels apart; coordinates and offsets must fit 32 bits. False
// (nothing drawn) where the processor has no gathers: the caller draws the row.
bool Rotate888(uint32_t* d, int n, int64_t u, int64_t v, int64_t du, int64_t dv,
               const uint32_t* src, int stride, const Rgba* tint);

// Register widths of the row loops, chosen at run time: the widest the
// processor has, unless a test asks for a narrower one to check it too.
enum class Isa { Sse2, Avx2, Avx512 };
// Every width this processor can run, narrowest first.
std::vector<Isa> AvailableIsas();
// Switches to isa, or to the widest available below it; returns the one now in use.
Isa UseIsa(Isa isa);
const char* IsaName(Isa isa);

} // namespace Vell::PixelKernels

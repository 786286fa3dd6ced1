// Row loops of PixelKernels written once over a vector-register trait (SSE2:
// 4 pixels, AVX2: 8, AVX-512: 16 pixels per register). Included by PixelKernels.cpp and,
// compiled for AVX2, by PixelKernelsAvx2.cpp; everything here has internal
// linkage so that the two compilations never stand in for each other.
// Channel products are at most 255 * 256 and fit 16-bit lanes exactly.
// Needs PixelKernels.h and the intrinsics headers included before it.

namespace {

template <typename V> struct Wide {
    using R = typename V::R;

    static R BlueLanes() { return V::Set16x4(-1, 0, 0, 0); }

    // Two pixels per 128-bit half, 16-bit lanes: red and green
    // (d*(256-a) + s*a) >> 8, blue (d*(256-a) >> 8) + (s*a >> 8). The blue
    // form is computed as (d*(256-a) + (s*a & ~0xFF)) >> 8: adding a multiple
    // of 256 commutes with the truncating shift, so no lane selection is needed.
    static R BlendLanes(R d16, R s16, R a16) {
        const R x = V::Mullo16(d16, V::Sub16(V::Set16(256), a16));
        const R y = V::And(V::Mullo16(s16, a16), V::Set16x4(0xFF00, 0xFFFF, 0xFFFF, 0xFFFF));
        return V::Srli16(V::Add16(x, y), 8);
    }
    static R OverOpaque(R d, R s) {
        const R z = V::Zero();
        const R slo = V::Unpacklo8(s, z), shi = V::Unpackhi8(s, z);
        const R lo = BlendLanes(V::Unpacklo8(d, z), slo, V::BroadcastAlpha(slo));
        const R hi = BlendLanes(V::Unpackhi8(d, z), shi, V::BroadcastAlpha(shi));
        return V::Or(V::Packus16(lo, hi), V::Set32(0xFF000000u));
    }
    // Every channel (d*(256-a) >> 8) + (s*a >> 8): with the channel in the
    // high byte of its lane, a high multiply by a weight is (c*w) >> 8.
    static R StretchLanes(R d8, R s8, R a16) {
        return V::Add16(V::Mulhi16u(d8, V::Sub16(V::Set16(256), a16)), V::Mulhi16u(s8, a16));
    }
    static R AlphaOf(R v) { return V::And(v, V::Set32(0xFF000000u)); }
    static bool AllOpaque(R d) { return V::AllOnes(V::CmpEq32(AlphaOf(d), V::Set32(0xFF000000u))); }
    static bool AllClear(R s) { return V::AllOnes(V::CmpEq32(AlphaOf(s), V::Zero())); }

    // The last n < kPixels pixels: run the wide loop once on a padded copy
    // (opaque black destination, transparent source in the padding; lanes
    // never affect each other) and copy the real pixels back. The copies are
    // whole registers, so that the loop's loads take them straight from the
    // stores.
    template <typename Loop>
    static void PaddedTail(uint32_t* d, const uint32_t* s, int n, Loop loop) {
        alignas(64) uint32_t td[V::kPixels], ts[V::kPixels];
        V::Store(td, V::LoadPartial(d, n, 0xFF000000u));
        V::Store(ts, s ? V::LoadPartial(s, n, 0u) : V::Zero());
        loop(td, ts, V::kPixels);
        V::StorePartial(d, V::Load(td), n);
    }

    static void FillOpaque(uint32_t* d, int n, uint32_t color) {
        const R c = V::Set32(color);
        int i = 0;
        // Whole stores on register boundaries (a store across two cache lines
        // costs two): the pixels before the first boundary go first.
        const int head =
            static_cast<int>((reinterpret_cast<uintptr_t>(d) / sizeof(uint32_t)) % V::kPixels);
        if (head != 0 && n > V::kPixels) {
            i = V::kPixels - head;
            V::StorePartial(d, c, i);
        }
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, c);
        if (i < n) V::StorePartial(d + i, c, n - i);
    }

    // A rectangle of rows stride pixels apart, in one call.
    static void FillRect(uint32_t* d, int w, int h, int stride, uint32_t color) {
        const bool opaque = (color >> 24) == 255;
        for (int y = 0; y < h; ++y, d += stride)
            opaque ? FillOpaque(d, w, color) : FillBlend(d, w, color);
    }

    static void FillBlend(uint32_t* d, int n, uint32_t color) {
        const R z = V::Zero();
        const R s16 = V::Unpacklo8(V::Set32(color), z);
        const R a16 = V::BroadcastAlpha(s16);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R dv = V::Load(d + i);
            if (AllOpaque(dv)) {
                // Over an opaque pixel the new alpha is 255 and the weight is cA.
                const R lo = BlendLanes(V::Unpacklo8(dv, z), s16, a16);
                const R hi = BlendLanes(V::Unpackhi8(dv, z), s16, a16);
                V::Store(d + i, V::Or(V::Packus16(lo, hi), V::Set32(0xFF000000u)));
            } else {
                for (int k = 0; k < V::kPixels; ++k)
                    d[i + k] = Vell::PixelKernels::BlendWhitePixel(d[i + k], color);
            }
        }
        if (i < n)
            PaddedTail(d + i, nullptr, n - i,
                       [color](uint32_t* dd, const uint32_t*, int m) { FillBlend(dd, m, color); });
    }

    static void BlendWhite(uint32_t* d, const uint32_t* s, int n) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            if (AllClear(sv)) continue;
            const R dv = V::Load(d + i);
            if (AllOpaque(dv)) {
                // Opaque destination: new alpha 255, weight sA; sA = 0 leaves
                // the pixel as it was, so no selection is needed.
                V::Store(d + i, OverOpaque(dv, sv));
            } else {
                for (int k = 0; k < V::kPixels; ++k)
                    d[i + k] = Vell::PixelKernels::BlendWhitePixel(d[i + k], s[i + k]);
            }
        }
        if (i < n)
            PaddedTail(d + i, s + i, n - i,
                       [](uint32_t* dd, const uint32_t* ss, int m) { BlendWhite(dd, ss, m); });
    }

    // Tinted blend over opaque destination pixels, where the new alpha is 255
    // and the weight w is u = cA*sA/255 (exact as (x + 1 + (x >> 8)) >> 8 for
    // x <= 65025). With t = s*c per channel and q = d*(256-w), red
    // (t*w + 256*q) >> 16 and green ((t*w >> 8) + q) >> 8 are the same number
    // (a floor inside a floor by a whole divisor can be dropped): with t*w
    // split into 16-bit halves it is hi + (q >> 8) plus the carry of
    // lo + ((q & 255) << 8). Blue, (t*w >> 16) + (q >> 8), has no carry.
    static R TintWeight(R s16, R cA16) {
        const R x = V::Mullo16(V::BroadcastAlpha(s16), cA16);
        return V::Srli16(V::Add16(V::Add16(x, V::Set16(1)), V::Srli16(x, 8)), 8);
    }
    static R ColorizedLanes(R d16, R s16, R c16, R w) {
        const R t = V::Mullo16(s16, c16);
        const R lo = V::Mullo16(t, w), hi = V::Mulhi16u(t, w);
        const R q = V::Mullo16(d16, V::Sub16(V::Set16(256), w));
        const R base = V::Add16(hi, V::Srli16(q, 8));
        const R sum = V::Add16(lo, V::Slli16(q, 8));
        const R flip = V::Set16(-32768);
        const R carry =
            V::CmpGt16(V::Xor(lo, flip), V::Xor(sum, flip)); // lo > sum: the add wrapped
        return V::Sub16(base, V::AndNot(V::Set16x4(-1, 0, 0, 0), carry));
    }

    static void BlendColorized(uint32_t* d, const uint32_t* s, int n,
                               const Vell::PixelKernels::Rgba& c) {
        const R z = V::Zero();
        const R c16 = V::Set16x4(c.b, c.g, c.r, c.a);
        const R cA16 = V::Set16(c.a);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            if (AllClear(sv)) continue;
            const R dv = V::Load(d + i);
            if (AllOpaque(dv)) {
                const R slo = V::Unpacklo8(sv, z), shi = V::Unpackhi8(sv, z);
                // An opaque source gives the weight cA * 255 / 255 = cA everywhere.
                const bool solid = AllOpaque(sv);
                const R lo = ColorizedLanes(V::Unpacklo8(dv, z), slo, c16,
                                            solid ? cA16 : TintWeight(slo, cA16));
                const R hi = ColorizedLanes(V::Unpackhi8(dv, z), shi, c16,
                                            solid ? cA16 : TintWeight(shi, cA16));
                V::Store(d + i, V::Or(V::Packus16(lo, hi), V::Set32(0xFF000000u)));
            } else {
                for (int k = 0; k < V::kPixels; ++k)
                    d[i + k] = Vell::PixelKernels::BlendColorizedPixel(d[i + k], s[i + k], c);
            }
        }
        if (i < n)
            PaddedTail(d + i, s + i, n - i, [&](uint32_t* dd, const uint32_t* ss, int m) {
                BlendColorized(dd, ss, m, c);
            });
    }

    static void BlendOpaqueDest(uint32_t* d, const uint32_t* s, int n) {
        const R alphaBytes = V::Set32(0xFF000000u);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            const R sa = V::And(sv, alphaBytes);
            const R clearMask = V::CmpEq32(sa, V::Zero());
            if (V::AllOnes(clearMask)) continue;
            const R opaqueMask = V::CmpEq32(sa, alphaBytes);
            if (V::AllOnes(opaqueMask)) {
                V::Store(d + i, sv);
                continue;
            }
            const R dv = V::Load(d + i);
            R out = OverOpaque(dv, sv);
            // Opaque source pixels are copied, transparent ones keep the destination.
            out = V::Or(V::And(opaqueMask, sv), V::AndNot(opaqueMask, out));
            out = V::Or(V::And(clearMask, dv), V::AndNot(clearMask, out));
            V::Store(d + i, out);
        }
        if (i < n)
            PaddedTail(d + i, s + i, n - i,
                       [](uint32_t* dd, const uint32_t* ss, int m) { BlendOpaqueDest(dd, ss, m); });
    }

    static void BlendStretch(uint32_t* d, const uint32_t* s, int n) {
        const R z = V::Zero();
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            if (AllClear(sv)) continue;
            const R dv = V::Load(d + i);
            if (AllOpaque(dv)) {
                const R lo =
                    StretchLanes(V::Unpacklo8(z, dv), V::Unpacklo8(z, sv), V::AlphaLo16(sv));
                const R hi =
                    StretchLanes(V::Unpackhi8(z, dv), V::Unpackhi8(z, sv), V::AlphaHi16(sv));
                V::Store(d + i, V::Or(V::Packus16(lo, hi), V::Set32(0xFF000000u)));
            } else {
                for (int k = 0; k < V::kPixels; ++k)
                    d[i + k] = Vell::PixelKernels::BlendStretchPixel(d[i + k], s[i + k]);
            }
        }
        if (i < n)
            PaddedTail(d + i, s + i, n - i,
                       [](uint32_t* dd, const uint32_t* ss, int m) { BlendStretch(dd, ss, m); });
    }

    static void AddPlain(uint32_t* d, const uint32_t* s, int n) {
        const R rgb = V::Set32(0x00FFFFFFu);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::AddsU8(V::Load(d + i), V::And(V::Load(s + i), rgb)));
        if (i < n)
            PaddedTail(d + i, s + i, n - i,
                       [](uint32_t* dd, const uint32_t* ss, int m) { AddPlain(dd, ss, m); });
    }

    // The per-pixel amount an additive blit adds, in 16-bit lanes (alpha lane 0).
    static R AlphaAmount(R s16) { return V::Srli16(V::Mullo16(s16, V::BroadcastAlpha(s16)), 8); }
    static R ColorAmount(R s16, R k16) { return V::Srli16(V::Mullo16(s16, k16), 8); }
    static R ColorAlphaAmount(R s16, R k16) {
        // Red and green: k*s*a >> 16 in one high multiply; blue: a*(k*s >> 8) >> 8.
        const R a16 = V::BroadcastAlpha(s16);
        const R t = V::Mullo16(s16, k16);
        const R rg = V::Mulhi16u(t, a16);
        const R b = V::Srli16(V::Mullo16(V::Srli16(t, 8), a16), 8);
        const R blue = BlueLanes();
        return V::Or(V::And(blue, b), V::AndNot(blue, rg));
    }

    // Writes the amounts for n source pixels (variant 1 alpha, 2 colour, 3
    // colour with alpha) as packed pixels with alpha 0.
    static void Amounts(uint32_t* out, const uint32_t* s, int n, int variant,
                        const Vell::PixelKernels::Rgba& k) {
        const R z = V::Zero();
        const R k16 = V::Set16x4(k.b, k.g, k.r, 0);
        const R rgb = V::Set32(0x00FFFFFFu);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            const R lo = V::Unpacklo8(sv, z), hi = V::Unpackhi8(sv, z);
            R packed;
            if (variant == 1)
                packed = V::Packus16(AlphaAmount(lo), AlphaAmount(hi));
            else if (variant == 2)
                packed = V::Packus16(ColorAmount(lo, k16), ColorAmount(hi, k16));
            else
                packed = V::Packus16(ColorAlphaAmount(lo, k16), ColorAlphaAmount(hi, k16));
            V::Store(out + i, V::And(packed, rgb));
        }
        if (i < n)
            PaddedTail(out + i, s + i, n - i, [&](uint32_t* dd, const uint32_t* ss, int m) {
                Amounts(dd, ss, m, variant, k);
            });
    }

    static void AddAmounts(uint32_t* d, const uint32_t* s, int n, int variant,
                           const Vell::PixelKernels::Rgba& k) {
        const R z = V::Zero();
        const R k16 = V::Set16x4(k.b, k.g, k.r, 0);
        const R rgb = V::Set32(0x00FFFFFFu);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            const R lo = V::Unpacklo8(sv, z), hi = V::Unpackhi8(sv, z);
            R packed;
            if (variant == 1)
                packed = V::Packus16(AlphaAmount(lo), AlphaAmount(hi));
            else if (variant == 2)
                packed = V::Packus16(ColorAmount(lo, k16), ColorAmount(hi, k16));
            else
                packed = V::Packus16(ColorAlphaAmount(lo, k16), ColorAlphaAmount(hi, k16));
            V::Store(d + i, V::AddsU8(V::Load(d + i), V::And(packed, rgb)));
        }
        if (i < n)
            PaddedTail(d + i, s + i, n - i, [&](uint32_t* dd, const uint32_t* ss, int m) {
                AddAmounts(dd, ss, m, variant, k);
            });
    }

    // One register of output pixels of the filtered stretch, columns j on:
    // (sum over taps of weight[t] * rows[t][column]) >> 16 per channel, rows
    // holding 16-bit channel sums (blue first) of the horizontal pass.
    // Products need 32 bits.
    static R VerticalPixels(const uint16_t* const* rows, const int* weight, int taps, int j) {
        R a0 = V::Zero(), b0 = V::Zero(), a1 = V::Zero(), b1 = V::Zero();
        for (int t = 0; t < taps; ++t) {
            const R w = V::Set16(weight[t]);
            const uint32_t* h = reinterpret_cast<const uint32_t*>(rows[t] + j * 4);
            const R h0 = V::Load(h), h1 = V::Load(h + V::kPixels);
            const R lo0 = V::Mullo16(h0, w), hi0 = V::Mulhi16u(h0, w);
            const R lo1 = V::Mullo16(h1, w), hi1 = V::Mulhi16u(h1, w);
            a0 = V::Add32(a0, V::Unpacklo16(lo0, hi0));
            b0 = V::Add32(b0, V::Unpackhi16(lo0, hi0));
            a1 = V::Add32(a1, V::Unpacklo16(lo1, hi1));
            b1 = V::Add32(b1, V::Unpackhi16(lo1, hi1));
        }
        const R p0 = V::Packs32(V::Srli32(a0, 16), V::Srli32(b0, 16));
        const R p1 = V::Packs32(V::Srli32(a1, 16), V::Srli32(b1, 16));
        return V::PackPixels16(p0, p1);
    }

    // Whole registers: up to kPixels - 1 pixels past n are read and written.
    static void VerticalRow(const uint16_t* const* rows, const int* weight, int taps, int n,
                            uint32_t* out) {
        for (int j = 0; j < n; j += V::kPixels)
            V::Store(out + j, VerticalPixels(rows, weight, taps, j));
    }

    // Vertical pass and blend in one: the output pixels of columns [lo, hi)
    // are blended into dst as BlendStretch does and kept in keep, both indexed
    // from column 0. Works in whole registers from the register boundary at
    // or below lo: keep (aligned to the register) gets those whole registers,
    // with pixels outside [lo, hi) that mean nothing; dst only [lo, hi).
    static void VerticalBlendRow(const uint16_t* const* rows, const int* weight, int taps, int lo,
                                 int hi, uint32_t* dst, uint32_t* keep) {
        const R z = V::Zero();
        for (int j = lo & ~(V::kPixels - 1); j < hi; j += V::kPixels) {
            R px = VerticalPixels(rows, weight, taps, j);
            V::Stream(keep + j, px);
            // At the row's ends only the lanes inside [lo, hi) touch the
            // destination; the others become transparent, which blends to
            // nothing.
            const int a = j < lo ? lo - j : 0;
            const int b = j + V::kPixels > hi ? hi - j : V::kPixels;
            const bool whole = a == 0 && b == V::kPixels;
            if (!whole) px = V::And(px, V::LaneMask(a, b));
            if (AllClear(px)) continue;
            const R dv = whole ? V::Load(dst + j) : V::LoadLanes(dst + j, a, b, 0xFF000000u);
            R out;
            if (AllOpaque(dv)) {
                const R l =
                    StretchLanes(V::Unpacklo8(z, dv), V::Unpacklo8(z, px), V::AlphaLo16(px));
                const R h =
                    StretchLanes(V::Unpackhi8(z, dv), V::Unpackhi8(z, px), V::AlphaHi16(px));
                out = V::Or(V::Packus16(l, h), V::Set32(0xFF000000u));
            } else {
                alignas(64) uint32_t part[V::kPixels], under[V::kPixels];
                V::Store(part, px);
                V::Store(under, dv);
                for (int k = 0; k < V::kPixels; ++k)
                    under[k] = Vell::PixelKernels::BlendStretchPixel(under[k], part[k]);
                out = V::Load(under);
            }
            if (whole)
                V::Store(dst + j, out);
            else
                V::StoreLanes(dst + j, out, a, b);
        }
    }
};

} // namespace

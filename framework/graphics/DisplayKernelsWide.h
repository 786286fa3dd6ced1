// Row loops of the display-format blitters written once over the same
// vector-register trait as PixelKernelsWide.h (and included after it, in the
// same three compilations). Each loop gives the same bits as the per-channel
// code of DisplayFormat*.cpp on its layout. Channel products are at most
// 255 * 256 and fit 16-bit lanes exactly; a channel's two rounded-down terms
// never pass 255, so adding them needs no saturation.

namespace {

template <typename V> struct DisplayWide {
    using R = typename V::R;
    using W = Wide<V>;

    static R AlphaBytes() { return V::Set32(0xFF000000u); }
    static R AlphaLane16() { return V::Set16x4(0, 0, 0, -1); }

    // 8-8-8 alpha path: the premultiplied native pixel p (alpha byte on top)
    // plus each colour channel of d times 256 - alpha, shifted down.
    static R Premultiplied(R d, R p) {
        const R z = V::Zero();
        const R k256 = V::Set16(256);
        const R lo = V::Srli16(V::Mullo16(V::Unpacklo8(d, z), V::Sub16(k256, V::AlphaLo16(p))), 8);
        const R hi = V::Srli16(V::Mullo16(V::Unpackhi8(d, z), V::Sub16(k256, V::AlphaHi16(p))), 8);
        return V::Add32(p, V::AndNot(AlphaBytes(), V::Packus16(lo, hi)));
    }

    // The native premultiplied form of straight pixels: c * (alpha + 1) >> 8,
    // alpha byte kept.
    static R PremultipliedOf(R s) {
        const R z = V::Zero();
        const R one = V::Set16(1);
        const R lo = V::Srli16(V::Mullo16(V::Unpacklo8(s, z), V::Add16(V::AlphaLo16(s), one)), 8);
        const R hi = V::Srli16(V::Mullo16(V::Unpackhi8(s, z), V::Add16(V::AlphaHi16(s), one)), 8);
        return V::Or(V::AndNot(AlphaBytes(), V::Packus16(lo, hi)), V::And(s, AlphaBytes()));
    }

    static void BlendPremultiplied888(uint32_t* d, const uint32_t* p, int n) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, Premultiplied(V::Load(d + i), V::Load(p + i)));
        if (i < n)
            W::PaddedTail(d + i, p + i, n - i, [](uint32_t* dd, const uint32_t* pp, int m) {
                BlendPremultiplied888(dd, pp, m);
            });
    }

    // Premultiplied native pixels of any alpha: 0 leaves the destination
    // word, 255 replaces it, anything else blends; a whole row in one call.
    static void BlendNative888(uint32_t* d, const uint32_t* p, int n) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R pv = V::Load(p + i);
            const R alpha = W::AlphaOf(pv);
            const R clear = V::CmpEq32(alpha, V::Zero());
            if (V::AllOnes(clear)) continue;
            if (V::AllOnes(V::CmpEq32(alpha, AlphaBytes()))) {
                V::Store(d + i, pv);
                continue;
            }
            const R dv = V::Load(d + i);
            const R out = Premultiplied(dv, pv);
            V::Store(d + i, V::Or(V::And(clear, dv), V::AndNot(clear, out)));
        }
        if (i < n)
            W::PaddedTail(d + i, p + i, n - i, [](uint32_t* dd, const uint32_t* pp, int m) {
                BlendNative888(dd, pp, m);
            });
    }

    // Straight source pixels premultiplied on the way; alpha 0 leaves the
    // destination word as it was.
    static void BlendDirect888(uint32_t* d, const uint32_t* s, int n) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            const R clear = V::CmpEq32(W::AlphaOf(sv), V::Zero());
            if (V::AllOnes(clear)) continue;
            const R dv = V::Load(d + i);
            const R out = Premultiplied(dv, PremultipliedOf(sv));
            V::Store(d + i, V::Or(V::And(clear, dv), V::AndNot(clear, out)));
        }
        if (i < n)
            W::PaddedTail(d + i, s + i, n - i, [](uint32_t* dd, const uint32_t* ss, int m) {
                BlendDirect888(dd, ss, m);
            });
    }

    // Translucent 8-8-8 fill: per channel ((255 + d * k) >> 8) + t, held at
    // 255; the alpha byte becomes 0.
    static void FillBlend888(uint32_t* d, int n, uint32_t t, int k) {
        const R z = V::Zero();
        const R kv = V::Set16(k);
        const R round = V::Set16(255);
        const R tv = V::Set32(t);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R v = V::Load(d + i);
            const R lo = V::Srli16(V::Add16(V::Mullo16(V::Unpacklo8(v, z), kv), round), 8);
            const R hi = V::Srli16(V::Add16(V::Mullo16(V::Unpackhi8(v, z), kv), round), 8);
            V::Store(d + i, V::AndNot(AlphaBytes(), V::AddsU8(V::Packus16(lo, hi), tv)));
        }
        if (i < n)
            W::PaddedTail(d + i, nullptr, n - i, [t, k](uint32_t* dd, const uint32_t*, int m) {
                FillBlend888(dd, m, t, k);
            });
    }

    // Saturating byte add of one value to every pixel.
    static void AddConstant(uint32_t* d, int n, uint32_t add) {
        const R av = V::Set32(add);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::Store(d + i, V::AddsU8(V::Load(d + i), av));
        if (i < n)
            W::PaddedTail(d + i, nullptr, n - i,
                          [add](uint32_t* dd, const uint32_t*, int m) { AddConstant(dd, m, add); });
    }

    // Tinted 8-8-8 alpha path in 16-bit lanes (blue, green, red, alpha):
    // q = s * c / 255 per lane (exact as (x + 1 + (x >> 8)) >> 8 for
    // x <= 65025), so the alpha lane holds u = cA * sA / 255; each colour
    // becomes q * (u + 1) >> 8 plus d * (256 - u) >> 8, the alpha byte u.
    static R TintLanes(R d16, R s16, R c16) {
        const R one = V::Set16(1);
        const R x = V::Mullo16(s16, c16);
        const R q = V::Srli16(V::Add16(V::Add16(x, one), V::Srli16(x, 8)), 8);
        const R u = V::BroadcastAlpha(q);
        const R v = V::Srli16(V::Mullo16(q, V::Add16(u, one)), 8);
        const R keep = V::Srli16(V::Mullo16(d16, V::Sub16(V::Set16(256), u)), 8);
        const R alpha = AlphaLane16();
        return V::Add16(V::Or(V::AndNot(alpha, v), V::And(alpha, q)), V::AndNot(alpha, keep));
    }
    // 5-6-5 in the low halves of the 32-bit lanes: with a channel moved to
    // the top of its 16-bit lane, the unsigned saturating add overflows
    // exactly when the channel's sum passes its maximum, and then holds the
    // lane at all ones, which the channel's mask cuts back to the maximum.
    static R Add565Lanes(R d, R p) {
        const R red = V::Set32(0xF800u), green = V::Set32(0xFC00u);
        const R r = V::And(V::AddsU16(V::And(d, red), V::And(p, red)), red);
        const R g = V::And(
            V::AddsU16(V::And(V::Slli16(d, 5), green), V::And(V::Slli16(p, 5), green)), green);
        const R b =
            V::And(V::AddsU16(V::And(V::Slli16(d, 11), red), V::And(V::Slli16(p, 11), red)), red);
        return V::Or(r, V::Or(V::Srli16(g, 5), V::Srli16(b, 11)));
    }
    static void Add565(uint16_t* d, const uint32_t* p, int n) {
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels)
            V::StoreNarrow16(d + i, Add565Lanes(V::Widen16(d + i), V::Load(p + i)));
        if (i == n) return;
        // The last few through a padded copy; lanes never affect each other.
        alignas(64) uint16_t td[V::kPixels] = {};
        alignas(64) uint32_t tp[V::kPixels] = {};
        for (int k = 0; k < n - i; ++k) {
            td[k] = d[i + k];
            tp[k] = p[i + k];
        }
        V::StoreNarrow16(td, Add565Lanes(V::Widen16(td), V::Load(tp)));
        for (int k = 0; k < n - i; ++k)
            d[i + k] = td[k];
    }

    // Pieces of the rotation rows (functions, not lambdas: those would not be
    // compiled for the register width). A weight below 0x10000 times an
    // alpha: below 2^24, exact in 32 bits.
    static R WeightedAlpha(R w, R p) { return V::Srli32(V::Mullo32(w, V::Srli32(p, 24)), 16); }
    static R TintedAlpha(R w, R p, R cA) {
        return V::Srli32(V::Mullo32(V::Mullo32(w, V::Srli32(p, 24)), cA), 24);
    }
    // Red and blue summed in one word: each sum is at most 255 * 255.
    static R RedBlue(R a, R p) { return V::Mullo32(a, V::And(p, V::Set32(0xFF00FFu))); }
    static R Green(R a, R p) { return V::Mullo32(a, V::And(V::Srli32(p, 8), V::Set32(0xFFu))); }

    // 8-8-8 bilinear row of a rotation in normal mode, white or tinted, a register of
    // destination pixels at a time (gathers: AVX2 and wider only). Pixel k of
    // d[0, n) samples the source at (u, v) + k * (du, dv) in 16.16, its 2x2
    // neighbourhood inside the source; src is the source rectangle's first
    // pixel, rows stride pixels apart. The per-pixel form it matches is the
    // 8-8-8 loop of DisplayFormatRotate.cpp; a pixel whose weighted alpha is
    // 0 is left alone.
    static void Rotate888(uint32_t* d, int n, int32_t u, int32_t v, int32_t du, int32_t dv,
                          const uint32_t* src, int32_t stride,
                          const Vell::PixelKernels::Rgba* tint) {
        // Tinted: every weighted alpha also times the colour's alpha (at most
        // 0xFFFF * 255 * 255, within 32 bits), every channel sum times the
        // colour's channel + 1.
        const R cA = V::Set32(tint ? static_cast<uint32_t>(tint->a) : 0u);
        const R cR = V::Set32(tint ? static_cast<uint32_t>(tint->r) + 1 : 0u);
        const R cG = V::Set32(tint ? static_cast<uint32_t>(tint->g) + 1 : 0u);
        const R cB = V::Set32(tint ? static_cast<uint32_t>(tint->b) + 1 : 0u);
        const R low = V::Set32(0xFFFEu), one = V::Set32(1u), full = V::Set32(0x10000u);
        const R rbMask = V::Set32(0xFF00FFu), gMask = V::Set32(0xFF00u);
        const R strideV = V::Set32(static_cast<uint32_t>(stride));
        const R stepU = V::Mullo32(V::LaneIndex(), V::Set32(static_cast<uint32_t>(du)));
        const R stepV = V::Mullo32(V::LaneIndex(), V::Set32(static_cast<uint32_t>(dv)));
        for (int k = 0; k < n; k += V::kPixels) {
            const int m = n - k < V::kPixels ? n - k : V::kPixels;
            const R lanes = V::LaneMask(0, m);
            // Lanes past n wrap around harmlessly: they are neither read nor written.
            const R U = V::Add32(V::Set32(static_cast<uint32_t>(u + int64_t{k} * du)), stepU);
            const R Vv = V::Add32(V::Set32(static_cast<uint32_t>(v + int64_t{k} * dv)), stepV);
            const R fx = V::Add32(V::And(U, low), one), fy = V::Add32(V::And(Vv, low), one);
            const R at = V::Add32(V::Mullo32(V::Srai32(Vv, 16), strideV), V::Srai32(U, 16));
            const R p00 = V::GatherLanes(src, at, lanes);
            const R p10 = V::GatherLanes(src + 1, at, lanes);
            const R p01 = V::GatherLanes(src + stride, at, lanes);
            const R p11 = V::GatherLanes(src + stride + 1, at, lanes);
            const R gx = V::Sub32(full, fx), gy = V::Sub32(full, fy);
            const R w00 = V::Srli32(V::Mullo32(gx, gy), 16),
                    w10 = V::Srli32(V::Mullo32(gy, fx), 16);
            const R w01 = V::Srli32(V::Mullo32(gx, fy), 16),
                    w11 = V::Srli32(V::Mullo32(fx, fy), 16);
            const R a00 = tint ? TintedAlpha(w00, p00, cA) : WeightedAlpha(w00, p00);
            const R a10 = tint ? TintedAlpha(w10, p10, cA) : WeightedAlpha(w10, p10);
            const R a01 = tint ? TintedAlpha(w01, p01, cA) : WeightedAlpha(w01, p01);
            const R a11 = tint ? TintedAlpha(w11, p11, cA) : WeightedAlpha(w11, p11);
            const R a = V::Add32(V::Add32(a00, a10), V::Add32(a01, a11));
            const R rb = V::Add32(V::Add32(RedBlue(a00, p00), RedBlue(a10, p10)),
                                  V::Add32(RedBlue(a01, p01), RedBlue(a11, p11)));
            const R g = V::Add32(V::Add32(Green(a00, p00), Green(a10, p10)),
                                 V::Add32(Green(a01, p01), Green(a11, p11)));
            const R dv = V::LoadLanes(d + k, 0, m, 0);
            const R inv = V::Sub32(V::Set32(256u), a);
            const R keep =
                V::Add32(V::And(V::Srli32(V::Mullo32(V::And(dv, rbMask), inv), 8), rbMask),
                         V::And(V::Srli32(V::Mullo32(V::And(dv, gMask), inv), 8), gMask));
            const R blue = V::And(rb, V::Set32(0xFFFFu));
            const R colour =
                tint ? V::Or(V::Or(V::Slli32(V::Srli32(V::Mullo32(V::Srli32(rb, 16), cR), 16), 16),
                                   V::Srli32(V::Mullo32(blue, cB), 16)),
                             V::Slli32(V::Srli32(V::Mullo32(g, cG), 16), 8))
                     : V::Or(V::Or(V::Slli32(V::Srli32(rb, 24), 16), V::Srli32(blue, 8)),
                             V::Slli32(V::Srli32(g, 8), 8));
            const R out = V::Add32(V::Add32(V::And(dv, AlphaBytes()), colour), keep);
            V::StoreSelected(d + k, out, V::And(lanes, V::NonZero(a)));
        }
    }

    static void BlendColorized888(uint32_t* d, const uint32_t* s, int n,
                                  const Vell::PixelKernels::Rgba& c) {
        const R z = V::Zero();
        const R c16 = V::Set16x4(c.b, c.g, c.r, c.a);
        int i = 0;
        for (; i + V::kPixels <= n; i += V::kPixels) {
            const R sv = V::Load(s + i);
            if (W::AllClear(sv)) continue;
            const R dv = V::Load(d + i);
            const R out = V::Packus16(TintLanes(V::Unpacklo8(dv, z), V::Unpacklo8(sv, z), c16),
                                      TintLanes(V::Unpackhi8(dv, z), V::Unpackhi8(sv, z), c16));
            // u = 0 draws nothing: the destination word stays as it was.
            const R none = V::CmpEq32(W::AlphaOf(out), V::Zero());
            V::Store(d + i, V::Or(V::And(none, dv), V::AndNot(none, out)));
        }
        if (i < n)
            W::PaddedTail(d + i, s + i, n - i, [&c](uint32_t* dd, const uint32_t* ss, int m) {
                BlendColorized888(dd, ss, m, c);
            });
    }
};

} // namespace

// The fast paths of MemoryImage (wide loops, opaque-destination shortcuts,
// stretch cache, rotation spans) against a plain per-pixel reference written
// straight from the blending formulas, on random images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelKernels.h"
#include "framework/util/Rand.h"

namespace Vell {
namespace {

// Holds one pixel split into four 0–255 channel ints, so the reference formulas can do plain
// integer arithmetic with no packing or overflow concerns.
struct Px {
    int a, r, g, b;
};
// Unpacks an ARGB word with alpha in the top byte and blue in the bottom byte. For example,
// 0x80FF0010 gives a=128, r=255, g=0, b=16.
Px Split(uint32_t p) {
    return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255),
            static_cast<int>((p >> 8) & 255), static_cast<int>(p & 255)};
}
// Packs four channels back into one word. Each argument must already be in 0..255, since a larger
// value would spill into the neighbouring channel. Callers keep to this through Add or through
// formulas whose weights sum to at most 256.
uint32_t Join(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
// Saturates an additive channel sum at 255. There is no lower clamp because every additive term is
// nonnegative.
int Add(int v) {
    return std::min(v, 255);
}

// Source-over blend onto a destination that may be translucent. newA is the combined coverage and
// w is the source's share of it on a 0..255 scale. Example: d.a=0, s.a=128 gives newA=128 and
// w=255, so the result is almost pure source colour. The channels group their shifts differently
// (blue truncates two terms separately), and the comparisons are bit-exact, so each expression
// must stay exactly as written.
uint32_t RefNormal(uint32_t dp, uint32_t sp) {
    Px d = Split(dp), s = Split(sp);
    // Returns the destination word unchanged, alpha included. This also guards the division,
    // because with s.a>0 newA is at least max(d.a, s.a) and so never zero.
    if (s.a == 0) return dp;
    int newA = d.a + (255 - d.a) * s.a / 255;
    int w = s.a * 255 / newA;
    return Join(newA, (d.r * (256 - w) + s.r * w) >> 8, (s.g * w + d.g * (256 - w)) >> 8,
                (d.b * (256 - w) >> 8) + (s.b * w >> 8));
}
// Tinted source-over blend. The tint alpha scales the source alpha into u, and each tint channel
// scales the matching source channel. Example: tint alpha 128 over s.a=255 gives u=128. Red
// divides by 2^16 in one step, green truncates the tint product by 8 bits first, and blue
// truncates its two terms separately; these rounding orders are part of what is compared.
uint32_t RefColorized(uint32_t dp, uint32_t sp, const Color& c) {
    Px d = Split(dp), s = Split(sp);
    int u = c.alpha * s.a / 255;
    // u is zero when either alpha is zero or when their product is below 255, for example a tint
    // alpha of 1 over s.a=254.
    if (u == 0) return dp;
    int newA = d.a + (255 - d.a) * u / 255;
    int w = u * 255 / newA;
    return Join(newA, (s.r * w * c.red + d.r * (256 - w) * 256) >> 16,
                ((w * s.g * c.green >> 8) + (256 - w) * d.g) >> 8,
                (w * s.b * c.blue >> 16) + ((256 - w) * d.b >> 8));
}
// Blend for a destination treated as opaque. The source alpha is used directly as a weight out of
// 256, so s.a=128 takes 128/256 of the source, and the result alpha is forced to 255.
uint32_t RefOpaqueDest(uint32_t dp, uint32_t sp) {
    Px d = Split(dp), s = Split(sp);
    // A fully opaque source is copied verbatim and a fully transparent one leaves the destination
    // alone, keeping its possibly non-255 alpha. The stale-flags test depends on this.
    if (s.a == 255) return sp;
    if (s.a == 0) return dp;
    int c = s.a;
    return Join(255, (s.r * c + d.r * (256 - c)) >> 8, (s.g * c + d.g * (256 - c)) >> 8,
                (d.b * (256 - c) >> 8) + (s.b * c / 256));
}
// Additive blend in four variants chosen by white tint and source alpha. The destination alpha is
// kept and each channel saturates through Add.
uint32_t RefAdditive(uint32_t dp, uint32_t sp, const Color& c, bool white, bool srcAlpha) {
    Px d = Split(dp), s = Split(sp);
    int r, g, b;
    // With a white tint and no source alpha, the source colour is added as-is whatever its alpha
    // byte holds.
    if (white && !srcAlpha) {
        r = s.r, g = s.g, b = s.b;
    } else if (white) {
        r = s.r * s.a >> 8, g = s.g * s.a >> 8, b = s.b * s.a / 256;
    } else {
        // Premultiplies each tint channel by the tint alpha. Example: red 200 with alpha 128 gives
        // 200*128/255 = 100.
        int kr = c.red * c.alpha / 255, kg = c.green * c.alpha / 255, kb = c.blue * c.alpha / 255;
        if (!srcAlpha) {
            r = kr * s.r / 256, g = kg * s.g >> 8, b = kb * s.b >> 8;
        } else {
            // With source alpha, both the tint factor and the source alpha apply. Blue applies
            // them in two separately truncating steps, unlike red and green.
            r = kr * s.r * s.a >> 16, g = kg * s.g * s.a >> 16, b = s.a * (kb * s.b >> 8) >> 8;
        }
    }
    return Join(d.a, Add(d.r + r), Add(d.g + g), Add(d.b + b));
}
// Same coverage and weight as RefNormal, but every channel rounds the same way, as two separately
// truncated terms. Used for the output of RefStretch.
uint32_t RefStretchBlend(uint32_t dp, uint32_t sp) {
    Px d = Split(dp), s = Split(sp);
    if (s.a == 0) return dp;
    int newA = d.a + (255 - d.a) * s.a / 255;
    int w = s.a * 255 / newA;
    return Join(newA, (d.r * (256 - w) >> 8) + (w * s.r >> 8),
                (d.g * (256 - w) >> 8) + (w * s.g >> 8), (d.b * (256 - w) >> 8) + (w * s.b >> 8));
}

// Random pixels with plenty of fully transparent and fully opaque ones, in
// runs, as sprites have them.
std::vector<uint32_t> RandomPixels(MTRand& rng, int n, int opaqueShare = 3) {
    // Pixels are produced in runs. mode picks the kind of alpha for the current run, and left
    // counts the pixels remaining in it.
    std::vector<uint32_t> v(static_cast<size_t>(n));
    int mode = 0, left = 0;
    for (auto& p : v) {
        // left starts at 0, so the first pixel opens a run. Because the decrement happens after
        // the test, a new run lasts left+1 pixels, so 1 to 9.
        if (left-- <= 0) {
            mode = static_cast<int>(rng.NextWord() % 6);
            left = static_cast<int>(rng.NextWord() % 9);
        }
        uint32_t rgb = rng.NextWord() & 0xFFFFFF;
        // Mode 0 is transparent and modes below opaqueShare are opaque. The remaining modes, up to
        // 5, get random alpha. With the default 3, two of six modes are opaque and three random.
        // With 6, only alpha 0 or 255 occurs.
        int a = mode == 0 ? 0 : mode < opaqueShare ? 255 : static_cast<int>(rng.NextWord() % 256);
        // Colour bits are random even when alpha is 0, so every reference must ignore colour for
        // transparent pixels.
        p = (static_cast<uint32_t>(a) << 24) | rgb;
    }
    return v;
}

// Builds an owned w×h image from row-major pixels through SetBits. px must hold at least w*h
// words.
std::unique_ptr<MemoryImage> Image(int w, int h, const std::vector<uint32_t>& px) {
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

// Compares pixels in index order and reports mismatches as x,y coordinates. Then it checks the
// word just past the pixel data, which catches writes beyond the end. want must hold exactly
// width*height words for that check to land on the guard.
void ExpectPixels(const MemoryImage& img, const std::vector<uint32_t>& want, const char* what) {
    int bad = 0;
    // Stops after five mismatches so a broken kernel does not flood the output.
    for (size_t i = 0; i < want.size() && bad < 5; ++i) {
        if (img.bits[i] != want[i]) {
            ++bad;
            ADD_FAILURE() << what << ": pixel " << i % static_cast<size_t>(img.width) << ","
                          << i / static_cast<size_t>(img.width) << " is " << std::hex << img.bits[i]
                          << " want " << want[i];
        }
    }
    EXPECT_EQ(img.bits[want.size()], MemoryImage::kGuardWord) << what;
}

// Every case runs with each register width the processor has (SSE2, AVX2,
// AVX-512).
class MemoryImageReference : public ::testing::TestWithParam<PixelKernels::Isa> {
  protected:
    // Selects the kernel register width under test before each case runs.
    void SetUp() override { PixelKernels::UseIsa(GetParam()); }
    // Puts the kernel selection back on Avx512 so tests outside this suite do not inherit a
    // narrower choice.
    void TearDown() override { PixelKernels::UseIsa(PixelKernels::Isa::Avx512); }
};

// Instantiates every case once per width that PixelKernels reports as available. IsaName supplies
// the readable suffix of each test name.
INSTANTIATE_TEST_SUITE_P(Loops, MemoryImageReference,
                         ::testing::ValuesIn(PixelKernels::AvailableIsas()),
                         [](const ::testing::TestParamInfo<PixelKernels::Isa>& info) {
                             return PixelKernels::IsaName(info.param);
                         });

TEST_P(MemoryImageReference, NormalBlitAllPaths) {
    MTRand rng(99);
    // Each round draws a source of 1..23 by 1..7 pixels at offset 0..9, 0..3 into a 30×10
    // destination, so sources often overhang the right and bottom edges and get clipped.
    for (int round = 0; round < 40; ++round) {
        const int sw = 1 + static_cast<int>(rng.NextWord() % 23),
                  sh = 1 + static_cast<int>(rng.NextWord() % 7);
        const int dw = 30, dh = 10;
        auto spx = RandomPixels(rng, sw * sh);
        // Every third round makes the destination fully opaque. opaqueShare 6 keeps its random
        // alpha at 0 or 255, and the OR then forces 255.
        const bool opaqueDest = round % 3 == 0;
        auto dpx = RandomPixels(rng, dw * dh, opaqueDest ? 6 : 3);
        if (opaqueDest)
            for (auto& p : dpx)
                p |= 0xFF000000u;
        Color color = Color::White;
        // Rounds where round % 4 is 1 use a random tint, alpha included. All others draw untinted.
        if (round % 4 == 1)
            color = Color(
                static_cast<int>(rng.NextWord() % 256), static_cast<int>(rng.NextWord() % 256),
                static_cast<int>(rng.NextWord() % 256), static_cast<int>(rng.NextWord() % 256));
        auto src = Image(sw, sh, spx);
        auto dst = Image(dw, dh, dpx);
        const int x = static_cast<int>(rng.NextWord() % 10),
                  y = static_cast<int>(rng.NextWord() % 4);
        dst->Blt(src.get(), x, y, Rect(0, 0, sw, sh), color, DRAWMODE_NORMAL);

        // The formula is chosen from the destination's own flags as read after the blit. Neither
        // alpha nor transparency plus a white tint means the opaque-destination formula.
        const bool general = dst->hasAlpha || dst->hasTrans || !(color == Color::White);
        std::vector<uint32_t> want = dpx;
        // x and y are never negative, so only the right and bottom bounds need clipping here.
        for (int j = 0; j < sh && y + j < dh; ++j)
            for (int i = 0; i < sw && x + i < dw; ++i) {
                uint32_t& d = want[static_cast<size_t>((y + j) * dw + x + i)];
                uint32_t s = spx[static_cast<size_t>(j * sw + i)];
                d = !general                ? RefOpaqueDest(d, s)
                    : color == Color::White ? RefNormal(d, s)
                                            : RefColorized(d, s, color);
            }
        ExpectPixels(*dst, want, "normal blit");
    }
}

TEST_P(MemoryImageReference, TintedBlitOverOpaqueDestinations) {
    // The tinted blend has its own wide loop for opaque destination pixels.
    MTRand rng(55);
    for (int round = 0; round < 60; ++round) {
        // Sources 8..47 wide in two rows, placed at x=1 in a 50-wide destination, so every source
        // pixel lands inside it.
        const int sw = 8 + static_cast<int>(rng.NextWord() % 40);
        auto spx = RandomPixels(rng, sw * 2);
        auto dpx = RandomPixels(rng, 50 * 2, 6);
        for (auto& p : dpx)
            p |= 0xFF000000u;
        // Index 3 is row 0, column 3, which always lies under the source because the source covers
        // columns 1..sw.
        if (round % 5 == 0) dpx[3] &= 0x00FFFFFF; // one group falls back to the per-pixel blend
        if (round % 3 == 1)
            for (auto& p : spx)
                p |= 0xFF000000u; // opaque sources: one weight for all
        // Round 0 pins the tint alpha to 255; other rounds pick it at random.
        const Color color(static_cast<int>(rng.NextWord() % 256),
                          static_cast<int>(rng.NextWord() % 256),
                          static_cast<int>(rng.NextWord() % 256),
                          round == 0 ? 255 : static_cast<int>(rng.NextWord() % 256));
        auto src = Image(sw, 2, spx);
        auto dst = Image(50, 2, dpx);
        dst->Blt(src.get(), 1, 0, Rect(0, 0, sw, 2), color, DRAWMODE_NORMAL);
        std::vector<uint32_t> want = dpx;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < sw && 1 + i < 50; ++i) {
                uint32_t& d = want[static_cast<size_t>(j * 50 + 1 + i)];
                // Every pixel uses the general tinted formula, even over opaque destinations, so
                // the wide opaque-destination loop must produce the same bits.
                d = RefColorized(d, spx[static_cast<size_t>(j * sw + i)], color);
            }
        ExpectPixels(*dst, want, "tinted blit");
    }
}

TEST_P(MemoryImageReference, OpaqueDestinationFastPathOverStaleFlags) {
    // Flags say opaque while a pixel is translucent: transparent source pixels
    // leave it alone, translucent ones make it opaque, as the fast path says.
    MTRand rng(5);
    auto spx = RandomPixels(rng, 64);
    auto dpx = RandomPixels(rng, 64);
    auto src = Image(64, 1, spx);
    auto dst = Image(64, 1, dpx);
    // Marks the destination as having neither alpha nor transparency, while its pixels keep their
    // random alpha. This forces the opaque-destination path.
    dst->SetImageMode(false, false);
    dst->Blt(src.get(), 0, 0, Rect(0, 0, 64, 1), Color::White, DRAWMODE_NORMAL);
    std::vector<uint32_t> want = dpx;
    // The opaque-destination formula applies to all 64 pixels whatever their real alpha.
    for (size_t i = 0; i < 64; ++i)
        want[i] = RefOpaqueDest(dpx[i], spx[i]);
    ExpectPixels(*dst, want, "fast path");
}

TEST_P(MemoryImageReference, AdditiveBlitAllFourVariants) {
    MTRand rng(7);
    for (int round = 0; round < 16; ++round) {
        // The four variants cycle four times: round 0 is white with alpha, 1 tinted with alpha, 2
        // white without alpha, 3 tinted without alpha.
        const bool white = round % 2 == 0, srcAlpha = (round / 2) % 2 == 0;
        const int sw = 1 + static_cast<int>(rng.NextWord() % 37), sh = 3;
        auto spx = RandomPixels(rng, sw * sh);
        // Forcing every alpha to 0 or 255 (threshold 128) is what lets the image report no alpha.
        // The assertion below checks that this is detected.
        if (!srcAlpha)
            for (auto& p : spx)
                p = (p & 0xFFFFFF) | ((p >> 24) >= 128 ? 0xFF000000u : 0u);
        // The destination is 40×3 and sources are at most 37 wide at x=1, so no source column is
        // clipped.
        auto dpx = RandomPixels(rng, 40 * 3);
        Color color = white ? Color::White
                            : Color(static_cast<int>(rng.NextWord() % 256),
                                    static_cast<int>(rng.NextWord() % 256),
                                    static_cast<int>(rng.NextWord() % 256),
                                    static_cast<int>(rng.NextWord() % 256));
        auto src = Image(sw, sh, spx);
        ASSERT_EQ(src->hasAlpha, srcAlpha);
        // The expected pixels are computed once. Each draw below starts from a fresh copy of dpx
        // and must match them.
        std::vector<uint32_t> want = dpx;
        for (int j = 0; j < sh; ++j)
            for (int i = 0; i < sw && 1 + i < 40; ++i) {
                uint32_t& d = want[static_cast<size_t>(j * 40 + 1 + i)];
                d = RefAdditive(d, spx[static_cast<size_t>(j * sw + i)], color, white, srcAlpha);
            }
        // The first draws add directly; later ones add amounts the source keeps.
        for (int draw = 0; draw < 3; ++draw) {
            // The same source image is reused across the three draws, so any state it keeps
            // between draws must not change the output.
            auto dst = Image(40, 3, dpx);
            dst->Blt(src.get(), 1, 0, Rect(0, 0, sw, sh), color, DRAWMODE_ADDITIVE);
            ExpectPixels(*dst, want, "additive blit");
        }
    }
}

TEST_P(MemoryImageReference, TranslucentFillOverRandomPixels) {
    MTRand rng(11);
    for (int round = 0; round < 20; ++round) {
        auto dpx = RandomPixels(rng, 13 * 5);
        auto dst = Image(13, 5, dpx);
        // Tint alpha is 1..254, never fully transparent or opaque, so the fill always takes the
        // blending path.
        Color c(static_cast<int>(rng.NextWord() % 256), static_cast<int>(rng.NextWord() % 256),
                static_cast<int>(rng.NextWord() % 256), 1 + static_cast<int>(rng.NextWord() % 254));
        // Fills columns 1..11 and rows 1..3 of a 13×5 image, leaving a one-pixel untouched border
        // that must still match dpx.
        dst->FillRect(Rect(1, 1, 11, 3), c, DRAWMODE_NORMAL);
        std::vector<uint32_t> want = dpx;
        for (int j = 1; j < 4; ++j)
            for (int i = 1; i < 12; ++i)
                want[static_cast<size_t>(j * 13 + i)] = RefNormal(
                    dpx[static_cast<size_t>(j * 13 + i)], static_cast<uint32_t>(c.ToInt()));
        ExpectPixels(*dst, want, "fill");
    }
}

TEST_P(MemoryImageReference, PalettizedSourceDrawsLikeItsPixels) {
    MTRand rng(3);
    // Only a handful of distinct words are used, covering zero, low, half and full alpha, so
    // Palettize can succeed.
    std::vector<uint32_t> colours = {0, 0xFF102030, 0x80FF00FF, 0x01FFFFFF, 0xFFFFFFFF};
    std::vector<uint32_t> spx(19 * 6);
    for (auto& p : spx)
        p = colours[rng.NextWord() % colours.size()];
    auto plain = Image(19, 6, spx);
    auto pal = Image(19, 6, spx);
    ASSERT_TRUE(pal->Palettize());
    // After palettizing, the image holds only its 8-bit form, so every draw below must read
    // through the palette.
    ASSERT_EQ(pal->bits, nullptr);
    auto dpx = RandomPixels(rng, 30 * 30);
    // Four draw kinds: a normal blit of a sub-rectangle, a tinted additive blit, a filtered
    // stretch and a rotated blit. Each draws the plain and the palettized source onto identical
    // destinations.
    for (int mode = 0; mode < 4; ++mode) {
        auto a = Image(30, 30, dpx), b = Image(30, 30, dpx);
        for (MemoryImage* d : {a.get(), b.get()}) {
            MemoryImage* s = d == a.get() ? plain.get() : pal.get();
            if (mode == 0) d->Blt(s, 2, 3, Rect(1, 1, 17, 5), Color::White, DRAWMODE_NORMAL);
            if (mode == 1)
                d->Blt(s, 2, 3, Rect(0, 0, 19, 6), Color(90, 80, 70, 60), DRAWMODE_ADDITIVE);
            if (mode == 2)
                d->StretchBlt(s, Rect(1, 1, 27, 13), Rect(0, 0, 19, 6), Rect(0, 0, 30, 30),
                              Color::White, DRAWMODE_NORMAL, false);
            if (mode == 3)
                d->BltRotated(s, 8.5f, 7.25f, Rect(0, 0, 19, 6), Rect(0, 0, 30, 30), Color::White,
                              DRAWMODE_NORMAL, 0.7, 3.0f, 2.0f);
        }
        // The plain source's result is the expectation; 900 is 30×30.
        std::vector<uint32_t> want(a->bits.get(), a->bits.get() + 900);
        ExpectPixels(*b, want, "palettized source");
    }
    EXPECT_EQ(pal->bits, nullptr); // drawing from it keeps the 8-bit form
}

// The filtered stretch written out literally: horizontal pass first into
// accumulators with margins, then the vertical pass, then the blend.
void RefStretch(std::vector<uint32_t>& dst, int dw, const std::vector<uint32_t>& src, int sw,
                int sh, const Rect& dest, const Rect& srcRect, const Rect& clip) {
    // Clips the destination rectangle first; an empty intersection draws nothing.
    Rect cd = dest.Intersection(clip);
    if (cd.width <= 0 || cd.height <= 0) return;
    // Source pixels per destination pixel on each axis.
    double sx = static_cast<double>(srcRect.width) / dest.width,
           sy = static_cast<double>(srcRect.height) / dest.height;
    // Source coordinate of the clipped rectangle's top-left corner.
    double srcX0 = sx * (cd.x - dest.x) + srcRect.x, srcY0 = sy * (cd.y - dest.y) + srcRect.y;
    // Source extent covered by the clipped size, equal to sx*cd.width. Example: src width 32 onto
    // dest width 90 with 10 columns clipped gives 32 - 32/90*10, about 28.44.
    double su = srcRect.width + sx * (cd.width - dest.width),
           sv = srcRect.height + sy * (cd.height - dest.height);
    // Written as a negated test so that a NaN extent also returns.
    if (!(su > 0 && sv > 0)) return;
    // Integer source columns and rows touched, clamped to the image. The case whose rectangle
    // reaches beyond the source relies on this clamp.
    int x0 = std::max(0, static_cast<int>(std::floor(srcX0))),
        x1 = std::min(sw, static_cast<int>(std::ceil(srcX0 + su)));
    int y0 = std::max(0, static_cast<int>(std::floor(srcY0))),
        y1 = std::min(sh, static_cast<int>(std::ceil(srcY0 + sv)));
    if (x0 >= x1 || y0 >= y1) return;
    const int cw = cd.width, ch = cd.height;
    // One axis: spreads value rows (count n, starting at source index lo) into out[outCount + 4].
    auto pass = [](double start, double extent, int outCount, int lo, int hi, int scale,
                   auto&& addTo /* (outIndex, srcIndex, weight) */) {
        // Shrink or 1:1 branch. g is output cells per source pixel (at most 1), and h is the
        // source pixel's left edge in output space plus one margin cell. Example: extent 40 onto
        // 13 outputs gives g=0.325. For i=3, h=1.975 and K=2, so cell 1 gets 0.025*scale and cell
        // 2 gets 0.3*scale. Truncating casts can leave the weights slightly below g*scale.
        if (outCount <= extent) {
            double g = outCount / extent;
            for (int i = 0; i < hi - lo; ++i) {
                double h = g * (lo - start) + 1 + g * i;
                int K = static_cast<int>(g + h);
                if (K == static_cast<int>(h)) {
                    addTo(static_cast<int>(h), lo + i, static_cast<int>(g * scale));
                } else {
                    addTo(K - 1, lo + i, static_cast<int>((K - h) * scale));
                    addTo(K, lo + i, static_cast<int>((g + h - K) * scale));
                }
            }
        } else {
            // Enlarge branch. Output cell i, 1-based so cell 0 stays margin, samples position o,
            // spaced evenly from start to start+extent-1, and interpolates its two neighbours with
            // weights f and scale-f. Clamping repeats the edge pixels. One output samples start
            // directly, which avoids dividing by zero.
            for (int i = 1; i <= outCount; ++i) {
                double o = outCount == 1 ? start : (extent - 1) / (outCount - 1) * (i - 1) + start;
                double fl = std::floor(o);
                int f = static_cast<int>((1 - (o - fl)) * scale);
                addTo(i, std::clamp(static_cast<int>(fl), lo, hi - 1), f);
                addTo(i, std::clamp(static_cast<int>(fl) + 1, lo, hi - 1), scale - f);
            }
        }
    };
    // Four margin cells beyond the clipped width. Indices outside them are dropped.
    const int hw = cw + 4;
    // Per source row, per output column, four int64 channel accumulators (a, r, g, b).
    std::vector<int64_t> hbuf(static_cast<size_t>(y1 - y0) * hw * 4, 0);
    for (int r = y0; r < y1; ++r) {
        int64_t* row = &hbuf[static_cast<size_t>(r - y0) * hw * 4];
        // The horizontal weight scale 257 times the vertical 256 maps a full 255 to 255*65792 >>
        // 16 = 255, not 254.
        pass(srcX0, su, cw, x0, x1, 257, [&](int out, int s, int w) {
            if (out < 0 || out >= hw) return;
            Px p = Split(src[static_cast<size_t>(r * sw + s)]);
            row[out * 4 + 0] += static_cast<int64_t>(w) * p.a;
            row[out * 4 + 1] += static_cast<int64_t>(w) * p.r;
            row[out * 4 + 2] += static_cast<int64_t>(w) * p.g;
            row[out * 4 + 3] += static_cast<int64_t>(w) * p.b;
        });
    }
    std::vector<int64_t> vbuf(static_cast<size_t>(ch + 4) * hw * 4, 0);
    // The vertical pass adds whole weighted hbuf rows into output rows. s always lies in [y0, y1).
    pass(srcY0, sv, ch, y0, y1, 256, [&](int out, int s, int w) {
        if (out < 0 || out >= ch + 4) return;
        for (int q = 0; q < hw * 4; ++q)
            vbuf[static_cast<size_t>(out) * hw * 4 + q] +=
                w * hbuf[static_cast<size_t>(s - y0) * hw * 4 + q];
    });
    for (int k = 0; k < ch; ++k)
        for (int j = 0; j < cw; ++j) {
            // k+1 and j+1 skip the leading margin cell on each axis.
            const int64_t* acc = &vbuf[(static_cast<size_t>(k + 1) * hw + j + 1) * 4];
            // Drops the 16 bits of combined weight scale and saturates at 255.
            auto c = [&](int q) { return static_cast<int>(std::min<int64_t>(acc[q] >> 16, 255)); };
            uint32_t& d = dst[static_cast<size_t>((cd.y + k) * dw + cd.x + j)];
            d = RefStretchBlend(d, Join(c(0), c(1), c(2), c(3)));
        }
}

TEST_P(MemoryImageReference, FilteredStretchShrinkEnlargeAndClip) {
    MTRand rng(21);
    const int sw = 40, sh = 30;
    auto spx = RandomPixels(rng, sw * sh);
    auto src = Image(sw, sh, spx);
    // One stretch geometry: where to draw, which source rectangle to read, and the clip.
    struct Case {
        Rect dest, srcRect, clip;
    } cases[] = {
        {{2, 3, 90, 70}, {4, 2, 32, 24}, {0, 0, 100, 80}},     // enlarge
        {{5, 5, 13, 9}, {0, 0, 40, 30}, {0, 0, 100, 80}},      // shrink
        {{-20, -7, 130, 95}, {3, 3, 30, 20}, {0, 0, 100, 80}}, // enlarge, clipped on every side
        {{10, 10, 17, 60}, {0, 0, 40, 30}, {12, 13, 9, 40}},   // shrink in x, enlarge in y, clipped
        {{0, 0, 40, 30}, {0, 0, 40, 30}, {0, 0, 100, 80}},     // one to one
        {{50, 5, 1, 1}, {0, 0, 40, 30}, {0, 0, 100, 80}},      // to a single pixel
        {{20, 20, 160, 160},
         {8, 8, 16, 16},
         {30, 30, 1, 1}}, // clipped to one column: no division by zero
        {{0, 0, 64, 64}, {0, 0, 64, 64}, {0, 0, 100, 80}}, // rectangle beyond the source
    };
    for (const Case& c : cases) {
        auto dpx = RandomPixels(rng, 100 * 80, 5);
        for (int pass = 0; pass < 2; ++pass) { // the second draw comes from the cache
            auto dst = Image(100, 80, dpx);
            // The tint and additive mode are passed, yet the expected pixels come from the plain
            // filtered blend, so the filtered stretch must draw as it would untinted in normal
            // mode.
            dst->StretchBlt(src.get(), c.dest, c.srcRect, c.clip, Color(1, 2, 3, 4),
                            DRAWMODE_ADDITIVE, false);
            std::vector<uint32_t> want = dpx;
            RefStretch(want, 100, spx, sw, sh, c.dest, c.srcRect, c.clip);
            ExpectPixels(*dst, want, "filtered stretch");
        }
    }
}

TEST_P(MemoryImageReference, FilteredStretchRandomGeometry) {
    MTRand rng(4242);
    for (int round = 0; round < 60; ++round) {
        const int sw = 1 + static_cast<int>(rng.NextWord() % 70),
                  sh = 1 + static_cast<int>(rng.NextWord() % 70);
        auto spx = RandomPixels(rng, sw * sh);
        auto src = Image(sw, sh, spx);
        // The source rectangle always lies inside the source: x in [0, sw) and width 1..sw-x, and
        // likewise vertically.
        Rect srcRect(static_cast<int>(rng.NextWord() % static_cast<uint32_t>(sw)),
                     static_cast<int>(rng.NextWord() % static_cast<uint32_t>(sh)), 0, 0);
        srcRect.width =
            1 + static_cast<int>(rng.NextWord() % static_cast<uint32_t>(sw - srcRect.x));
        srcRect.height =
            1 + static_cast<int>(rng.NextWord() % static_cast<uint32_t>(sh - srcRect.y));
        // The destination may start up to 20 pixels off the top-left and be up to 170 wide, beyond
        // the 150-pixel image.
        Rect dest(
            static_cast<int>(rng.NextWord() % 60) - 20, static_cast<int>(rng.NextWord() % 60) - 20,
            1 + static_cast<int>(rng.NextWord() % 170), 1 + static_cast<int>(rng.NextWord() % 170));
        // The clip may have zero width or height, in which case nothing must be drawn.
        Rect clip(static_cast<int>(rng.NextWord() % 30), static_cast<int>(rng.NextWord() % 30),
                  static_cast<int>(rng.NextWord() % 140), static_cast<int>(rng.NextWord() % 140));
        auto dpx = RandomPixels(rng, 150 * 150, 4);
        auto dst = Image(150, 150, dpx);
        dst->StretchBlt(src.get(), dest, srcRect, clip, Color::White, DRAWMODE_NORMAL, false);
        std::vector<uint32_t> want = dpx;
        // The reference does not clip to the image, so the clip is narrowed to the 150×150 bounds
        // first.
        RefStretch(want, 150, spx, sw, sh, dest, srcRect, clip.Intersection(Rect(0, 0, 150, 150)));
        ExpectPixels(*dst, want, "random stretch");
    }
}

TEST_P(MemoryImageReference, FilteredStretchOpaqueCoreOverAnyDestination) {
    // A blot with a wide opaque core: its opaque rows are copied as final
    // pixels, which must match the blend over opaque and translucent
    // destination pixels alike.
    MTRand rng(77);
    const int sw = 48, sh = 40;
    std::vector<uint32_t> spx(static_cast<size_t>(sw * sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // Square distance from the centre, doubled so it stays an odd integer. Example: x=0
            // gives |0-47| = 47.
            const int d = std::max(std::abs(2 * x - sw + 1), std::abs(2 * y - sh + 1));
            // Opaque below 24, ramping down by 21 per step (d=25 gives 234, d=35 gives 24), and
            // transparent from 36.
            const int a = d < 24 ? 255 : d < 36 ? 255 - (d - 24) * 21 : 0;
            spx[static_cast<size_t>(y * sw + x)] =
                Join(a, static_cast<int>(rng.NextWord() % 256), x * 5, y * 6);
        }
    auto src = Image(sw, sh, spx);
    // Enlarged, shrunk, partly off the left edge, and one to one.
    const Rect dests[] = {{3, 4, 120, 100}, {10, 10, 30, 25}, {-15, 20, 160, 70}, {0, 0, 48, 40}};
    for (const Rect& dest : dests) {
        auto dpx = RandomPixels(rng, 130 * 110, 4);
        for (int pass = 0; pass < 2; ++pass) {
            auto dst = Image(130, 110, dpx);
            dst->StretchBlt(src.get(), dest, Rect(0, 0, sw, sh), Rect(0, 0, 130, 110), Color::White,
                            DRAWMODE_NORMAL, false);
            std::vector<uint32_t> want = dpx;
            RefStretch(want, 130, spx, sw, sh, dest, Rect(0, 0, sw, sh), Rect(0, 0, 130, 110));
            ExpectPixels(*dst, want, "opaque core stretch");
        }
    }
}

TEST_P(MemoryImageReference, NearestStretch) {
    MTRand rng(8);
    auto spx = RandomPixels(rng, 10 * 8);
    auto src = Image(10, 8, spx);
    auto dpx = RandomPixels(rng, 40 * 40);
    auto dst = Image(40, 40, dpx);
    // The final argument selects nearest sampling. The clip cuts the left three columns and the
    // bottom rows of the destination rectangle.
    const Rect dest(3, 2, 25, 17), srcRect(1, 1, 8, 6), clip(5, 0, 40, 15);
    dst->StretchBlt(src.get(), dest, srcRect, clip, Color::White, DRAWMODE_NORMAL, true);
    std::vector<uint32_t> want = dpx;
    const Rect cd = dest.Intersection(clip);
    // Same clipped geometry as RefStretch, with the source 8×6 at (1,1) onto 25×17.
    const double sx = 8.0 / 25, sy = 6.0 / 17;
    const double srcX0 = sx * (cd.x - dest.x) + 1, srcY0 = sy * (cd.y - dest.y) + 1;
    const double su = 8 + sx * (cd.width - 25), sv = 6 + sy * (cd.height - 17);
    for (int i = 0; i < cd.height; ++i) {
        // Rows come from a truncated multiplication, while columns accumulate su/width in a
        // double. The reference keeps that order because the rounding of repeated addition differs
        // from multiplying.
        int row = static_cast<int>(srcY0 + i * sv / cd.height);
        double x = srcX0;
        for (int j = 0; j < cd.width; ++j, x += su / cd.width) {
            uint32_t& d = want[static_cast<size_t>((cd.y + i) * 40 + cd.x + j)];
            d = RefNormal(d, spx[static_cast<size_t>(row * 10 + static_cast<int>(x))]);
        }
    }
    ExpectPixels(*dst, want, "nearest stretch");

    // Tinted, it draws nothing.
    auto again = Image(40, 40, dpx);
    // Tint alpha 254, just below opaque, is enough for nearest sampling to leave the destination
    // untouched.
    again->StretchBlt(src.get(), dest, srcRect, clip, Color(255, 255, 255, 254), DRAWMODE_NORMAL,
                      true);
    ExpectPixels(*again, dpx, "tinted nearest stretch");
}

// Bilinear sample at 16.16 source coordinates relative to sr. Results come back through a (total
// alpha-weighted coverage) and sum (alpha-weighted red, green, blue). The return value is unused.
uint32_t RefRotSample(const std::vector<uint32_t>& src, int sw, const Rect& sr, int64_t u,
                      int64_t v, int& a, int sum[3]) {
    int ix = static_cast<int>(u >> 16), iy = static_cast<int>(v >> 16);
    // Clearing the low bit and adding one makes the fraction odd, in 1..0xFFFF, so 0xFFFF-fx never
    // goes negative. Example: u=0x28000 gives ix=2 and fx=0x8001.
    uint32_t fx = (static_cast<uint32_t>(u) & 0xFFFE) + 1,
             fy = (static_cast<uint32_t>(v) & 0xFFFE) + 1;
    auto at = [&](int x, int y) { return src[static_cast<size_t>((sr.y + y) * sw + sr.x + x)]; };
    uint32_t p[4] = {at(ix, iy), at(ix + 1, iy), at(ix, iy + 1), at(ix + 1, iy + 1)};
    // Each corner weight is the bilinear factor (>>16) times that corner's alpha (>>16), so colour
    // is premultiplied by coverage.
    uint32_t w[4] = {((0xFFFF - fx) * (0xFFFF - fy) >> 16) * (p[0] >> 24) >> 16,
                     ((0xFFFF - fy) * fx >> 16) * (p[1] >> 24) >> 16,
                     ((0xFFFF - fx) * fy >> 16) * (p[2] >> 24) >> 16,
                     (fx * fy >> 16) * (p[3] >> 24) >> 16};
    a = static_cast<int>(w[0] + w[1] + w[2] + w[3]);
    for (int q = 0; q < 3; ++q) {
        sum[q] = 0;
        for (int n = 0; n < 4; ++n)
            sum[q] += static_cast<int>(w[n] * ((p[n] >> (16 - 8 * q)) & 255));
    }
    return 0;
}

TEST_P(MemoryImageReference, RotationVisitsExactlyTheInsidePixels) {
    MTRand rng(31);
    for (int round = 0; round < 24; ++round) {
        const int sw = 2 + static_cast<int>(rng.NextWord() % 20),
                  sh = 2 + static_cast<int>(rng.NextWord() % 20);
        auto spx = RandomPixels(rng, sw * sh);
        auto src = Image(sw, sh, spx);
        auto dpx = RandomPixels(rng, 60 * 60);
        auto dst = Image(60, 60, dpx);
        // Round 0 checks the unrotated case. Otherwise the angle is roughly -π..π in steps of
        // 0.001.
        const double angle =
            round == 0 ? 0.0 : (static_cast<int>(rng.NextWord() % 6283) - 3141) / 1000.0;
        const float x = static_cast<float>(rng.NextWord() % 400) / 10.0f,
                    y = static_cast<float>(rng.NextWord() % 400) / 10.0f;
        const float cx = static_cast<float>(rng.NextWord() % 100) / 10.0f,
                    cy = static_cast<float>(rng.NextWord() % 100) / 10.0f;
        const Rect clip(3, 2, 50, 52), sr(0, 0, sw, sh);
        const bool additive = round % 3 == 2;
        const Color color = additive && round % 2 ? Color(200, 100, 50, 170) : Color::White;
        dst->BltRotated(src.get(), x, y, sr, clip, color,
                        additive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL, angle, cx, cy);

        // Per pixel: the same 16.16 stepping from the row's first box column,
        // with the inside test done pixel by pixel instead of by division.
        std::vector<uint32_t> want = dpx;
        // Computed in float, as the angle is passed through float here.
        const float co = std::cos(static_cast<float>(angle)),
                    si = std::sin(static_cast<float>(angle));
        float minX = 1e7f, maxX = -1e7f, minY = 1e7f, maxY = -1e7f;
        const float px[4] = {0, static_cast<float>(sw), static_cast<float>(sw), 0};
        const float py[4] = {0, 0, static_cast<float>(sh), static_cast<float>(sh)};
        // Rotates each corner of the source box about the pivot (cx, cy) and offsets it by (x, y)
        // to find its destination bounding box. At angle 0 this reduces to tx = x + px.
        for (int i = 0; i < 4; ++i) {
            float tx = x + cx + co * (px[i] - cx) + si * (py[i] - cy);
            float ty = y + cy + co * (py[i] - cy) - si * (px[i] - cx);
            minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty),
            maxY = std::max(maxY, ty);
        }
        // Rounds the box out to whole pixels and clamps it to the clip (3..53 by 2..54), giving
        // half-open ranges.
        int X0 = std::max(static_cast<int>(std::floor(std::max(minX, 3.0f))), 3);
        int X1 = std::min(static_cast<int>(std::ceil(std::min(maxX, 53.0f))), 53);
        int Y0 = std::max(static_cast<int>(std::floor(std::max(minY, 2.0f))), 2);
        int Y1 = std::min(static_cast<int>(std::ceil(std::min(maxY, 54.0f))), 54);
        // One destination pixel to the right advances the source by (cos, sin) in 16.16. At angle
        // 0 that is du=65536, dv=0.
        const int64_t du = std::llround(static_cast<double>(co) * 65536.0),
                      dv = std::llround(static_cast<double>(si) * 65536.0);
        const int kr = color.red * color.alpha / 255, kg = color.green * color.alpha / 255,
                  kb = color.blue * color.alpha / 255;
        for (int yy = Y0; yy < Y1; ++yy) {
            // Offset of the row's first box column from the pivot. The inverse rotation below maps
            // it back to source coordinates, floored to 16.16.
            const double p = static_cast<double>(X0) - x - cx, q = static_cast<double>(yy) - y - cy;
            const int64_t u0 = static_cast<int64_t>(std::floor((cx + co * p - si * q) * 65536.0));
            const int64_t v0 = static_cast<int64_t>(std::floor((cy + si * p + co * q) * 65536.0));
            for (int xx = X0; xx < X1; ++xx) {
                const int64_t u = u0 + (xx - X0) * du, v = v0 + (xx - X0) * dv;
                // A sample needs its right and lower neighbours, so positions at or beyond the
                // last column or row are skipped. The last column and row are only ever read as
                // neighbours.
                if (u < 0 || v < 0 || u >= (static_cast<int64_t>(sw - 1) << 16) ||
                    v >= (static_cast<int64_t>(sh - 1) << 16))
                    continue;
                int a, s[3];
                RefRotSample(spx, sw, sr, u, v, a, s);
                uint32_t& dref = want[static_cast<size_t>(yy * 60 + xx)];
                Px d = Split(dref);
                if (additive) {
                    // Shifting by 8 returns the coverage-weighted sums to the 0..255 scale. A
                    // non-white tint then scales them by its premultiplied channels, and the
                    // destination alpha is kept.
                    int r = s[0] >> 8, g = s[1] >> 8, b = s[2] >> 8;
                    if (!(color == Color::White)) r = r * kr >> 8, g = g * kg >> 8, b = b * kb >> 8;
                    dref = Join(d.a, Add(d.r + r), Add(d.g + g), Add(d.b + b));
                } else if (a == 0) {
                } else if (a >= 251) {
                    dref = Join(255, s[0] >> 8, s[1] >> 8, s[2] >> 8);
                } else {
                    // k is the leftover transparency and 255-k the new alpha. Example: d.a=0 and
                    // a=128 give k=128 and den=128. A red sum of 25600 then yields 25600/128 =
                    // 200.
                    int k = ((256 - d.a) * (256 - a)) >> 8, den = 256 - k;
                    auto ch = [&](int dx, int sx) {
                        return std::min((((dx * d.a) >> 8) * (256 - a) + (sx & ~0xFF)) / den, 255);
                    };
                    dref = Join(255 - k, ch(d.r, s[0]), ch(d.g, s[1]), ch(d.b, s[2]));
                }
            }
        }
        ExpectPixels(*dst, want, "rotation");
    }
}

} // namespace
} // namespace Vell

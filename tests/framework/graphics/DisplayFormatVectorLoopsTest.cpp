// Vector loops that the 8-8-8 comparison of DisplayFormatDrawTest does not
// reach (5-6-5 additive blits, tinted rotations), against the per-channel
// code on random pixels at every register width the processor has: the same
// surface, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/PixelKernels.h"

namespace Vell {
namespace {

// A surface of w x h pixels whose rows are four pixels longer than the
// picture (the padding must stay as it was), random bits from rng.
struct Surface {
    NativeDisplay display;
    std::vector<uint8_t> px;
    SurfaceDesc desc;
    Surface(const PixelFormat& f, int w, int h, std::mt19937& rng) {
        display.SetPixelFormat(f);
        const int bytes = f.bitsPerPixel / 8;
        px.resize(static_cast<size_t>((w + 4) * bytes) * static_cast<size_t>(h));
        for (auto& p : px)
            p = static_cast<uint8_t>(rng());
        desc.width = w;
        desc.height = h;
        desc.pitch = (w + 4) * bytes;
        desc.pixels = px.data();
    }
};

// Two surfaces of the same random bits: one drawn with the vector loops, one without.
struct SurfacePair {
    std::mt19937 rngA, rngB;
    Surface fast, plain;
    SurfacePair(const PixelFormat& f, int w, int h, uint32_t seed)
        : rngA(seed), rngB(seed), fast(f, w, h, rngA), plain(f, w, h, rngB) {}
    template <typename Draw> void DrawBoth(Draw draw) {
        for (bool vector : {true, false}) {
            const bool old = DisplayFormat::UseFastPaths(vector);
            draw(vector ? fast : plain);
            DisplayFormat::UseFastPaths(old);
        }
    }
};

class DisplayFormatVectorWidths : public ::testing::TestWithParam<PixelKernels::Isa> {
  protected:
    void SetUp() override { PixelKernels::UseIsa(GetParam()); }
    void TearDown() override { PixelKernels::UseIsa(PixelKernels::Isa::Avx512); }
};

INSTANTIATE_TEST_SUITE_P(Loops, DisplayFormatVectorWidths,
                         ::testing::ValuesIn(PixelKernels::AvailableIsas()),
                         [](const ::testing::TestParamInfo<PixelKernels::Isa>& info) {
                             return PixelKernels::IsaName(info.param);
                         });

// Additive blits of sources with runs of black (skipped), dim, bright and
// saturating pixels, at positions that clip them on every side, so that runs
// of every length (and every tail of a register) are added.
TEST_P(DisplayFormatVectorWidths, AdditiveLoopMatchesThePerChannelAddBitForBit) {
    std::mt19937 rng(20261213);
    for (int round = 0; round < 40; ++round) {
        const int w = 1 + static_cast<int>(rng() % 70), h = 1 + static_cast<int>(rng() % 6);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < px.size();) {
            const uint32_t kind = rng() % 4;
            for (size_t n = 1 + rng() % 40; n > 0 && i < px.size(); --n, ++i) {
                const uint32_t v = static_cast<uint32_t>(rng());
                px[i] = kind == 0   ? v & 0xFF000000u   // black: nothing to add
                        : kind == 1 ? (v & 0xFF0F0F0Fu) // dim
                        : kind == 2 ? (v | 0xFFE0E0E0u) // bright, opaque
                                    : v;                // anything
            }
        }
        auto src = std::make_unique<MemoryImage>();
        src->SetBits(px.data(), w, h);
        const std::vector<std::pair<int, int>> at = {
            {static_cast<int>(rng() % 40) - 10, static_cast<int>(rng() % 8) - 3},
            {static_cast<int>(rng() % 60), static_cast<int>(rng() % 6)},
            {-static_cast<int>(rng() % 8), 0}};
        SurfacePair s(PixelFormat::RGB565(), 64, 8, static_cast<uint32_t>(round));
        s.DrawBoth([&](Surface& surface) {
            for (const auto& [x, y] : at)
                DisplayFormat::Blt(surface.desc, surface.display, src.get(), x, y, Rect(0, 0, w, h),
                                   Color::White, DRAWMODE_ADDITIVE, false);
        });
        ASSERT_EQ(s.fast.px, s.plain.px) << "round " << round << ", source " << w << "x" << h;
    }
}

// Rotations and sub-pixel placements tinted by random colours (the sparkles
// of the playfield are drawn so), white ones, clipped at the surface's edges.
TEST_P(DisplayFormatVectorWidths, TintedRotationsMatchThePerChannelLoopBitForBit) {
    std::mt19937 rng(1312);
    for (int round = 0; round < 40; ++round) {
        const int w = 2 + static_cast<int>(rng() % 40), h = 2 + static_cast<int>(rng() % 30);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        for (auto& p : px) {
            const uint32_t v = static_cast<uint32_t>(rng());
            p = rng() % 3 == 0 ? v & 0x00FFFFFFu : rng() % 2 ? v | 0xFF000000u : v;
        }
        auto src = std::make_unique<MemoryImage>();
        src->SetBits(px.data(), w, h);
        const Color tint =
            round % 5 == 0 ? Color::White
                           : Color(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                                   static_cast<int>(rng() % 256), static_cast<int>(rng() % 256));
        // Every third round a plain sub-pixel placement (angle 0).
        const double angle = round % 3 == 0 ? 0.0 : static_cast<double>(rng() % 628) / 100.0;
        const float x = static_cast<float>(rng() % 7000) / 100.0f - 10.0f;
        const float y = static_cast<float>(rng() % 4000) / 100.0f - 10.0f;
        SurfacePair s(PixelFormat::RGB888(), 70, 40, static_cast<uint32_t>(round) + 99);
        s.DrawBoth([&](Surface& surface) {
            DisplayFormat::BltRotated(surface.desc, surface.display, src.get(), x, y,
                                      Rect(0, 0, w, h), Rect(0, 0, 70, 40), tint, DRAWMODE_NORMAL,
                                      angle, w / 2.0f, h / 2.0f);
        });
        ASSERT_EQ(s.fast.px, s.plain.px) << "round " << round << ", source " << w << "x" << h;
    }
}

} // namespace
} // namespace Vell

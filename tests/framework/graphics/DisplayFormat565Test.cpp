// The 5-6-5 vector loops against the per-channel code on random pixels, at
// every register width the processor has: the same surface, bit for bit.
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

// A 5-6-5 surface of w x h pixels whose rows are four pixels longer than the
// picture (the padding must stay as it was).
struct Surface565 {
    NativeDisplay display;
    std::vector<uint16_t> px;
    SurfaceDesc desc;
    Surface565(int w, int h, std::mt19937& rng) : px(static_cast<size_t>(w + 4) * h) {
        display.SetPixelFormat(PixelFormat::RGB565());
        for (auto& p : px)
            p = static_cast<uint16_t>(rng());
        desc.width = w;
        desc.height = h;
        desc.pitch = (w + 4) * 2;
        desc.pixels = reinterpret_cast<uint8_t*>(px.data());
    }
};

class DisplayFormat565Widths : public ::testing::TestWithParam<PixelKernels::Isa> {
  protected:
    void SetUp() override { PixelKernels::UseIsa(GetParam()); }
    void TearDown() override { PixelKernels::UseIsa(PixelKernels::Isa::Avx512); }
};

INSTANTIATE_TEST_SUITE_P(Loops, DisplayFormat565Widths,
                         ::testing::ValuesIn(PixelKernels::AvailableIsas()),
                         [](const ::testing::TestParamInfo<PixelKernels::Isa>& info) {
                             return PixelKernels::IsaName(info.param);
                         });

// Additive blits of sources with runs of black (skipped), dim, bright and
// saturating pixels, at positions that clip them on every side, so that runs
// of every length (and every tail of a register) are added.
TEST_P(DisplayFormat565Widths, AdditiveLoopMatchesThePerChannelAddBitForBit) {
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
        std::mt19937 fill(static_cast<uint32_t>(round));
        Surface565 fast(64, 8, fill);
        fill.seed(static_cast<uint32_t>(round));
        Surface565 plain(64, 8, fill);
        for (bool vector : {true, false}) {
            const bool old = DisplayFormat::UseFastPaths(vector);
            Surface565& s = vector ? fast : plain;
            for (const auto& [x, y] : at)
                DisplayFormat::Blt(s.desc, s.display, src.get(), x, y, Rect(0, 0, w, h),
                                   Color::White, DRAWMODE_ADDITIVE, false);
            DisplayFormat::UseFastPaths(old);
        }
        ASSERT_EQ(fast.px, plain.px) << "round " << round << ", source " << w << "x" << h;
    }
}

} // namespace
} // namespace Vell

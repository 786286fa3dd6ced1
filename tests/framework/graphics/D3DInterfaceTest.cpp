// The 3D screen: drawing operations turned into triangles on a real (SDL
// software) renderer, read back from the scene. Whole-pixel copies and fills
// are compared exactly; blended values within kBlendSlack, since the
// renderer rounds its division by 255 its own way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

#include "GpuFakes.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "support/RgbMatch.h"

namespace Vell {
namespace {

using GpuTest::GpuHost;
using GpuTest::GpuPlatform;

// The display size; the scene read back must hold exactly kW * kH pixels.
constexpr int kW = 64, kH = 48;
constexpr int kBlendSlack = 2;

::testing::AssertionResult RgbNear(uint32_t actual, uint32_t expected) {
    // The fixed per-channel slack, so each check only passes the two colours.
    return Test::RgbNear(actual, expected, kBlendSlack);
}

// Builds a w x h image from pixels listed row-major.
std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& pixels) {
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h);
    return image;
}

// Each test gets its own fake platform and host, and a display sized before Init, since Init
// rejects a display with no area.
class D3DInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        display = std::make_unique<DDInterface>(platform, host);
        display->width = kW;
        display->height = kH;
        ASSERT_TRUE(d3d.Init(display.get())) << d3d.errorText;
    }
    void TearDown() override { d3d.Cleanup(); }

    // The scene's RGB (the alpha byte left out).
    std::vector<uint32_t> Scene() {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(d3d.ReadBack(&pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kW * kH));
        // Resizing even after a failed read keeps At from indexing past the end; the failure has
        // already been recorded.
        pixels.resize(static_cast<size_t>(kW * kH));
        for (uint32_t& p : pixels)
            p &= 0xFFFFFF;
        return pixels;
    }
    // Row-major index into a scene returned by Scene.
    static uint32_t At(const std::vector<uint32_t>& s, int x, int y) {
        return s[static_cast<size_t>(y * kW + x)];
    }

    GpuPlatform platform;
    GpuHost host;
    std::unique_ptr<DDInterface> display;
    D3DInterface d3d;
};

TEST(D3DInterfaceInit, FailsWithAReason) {
    GpuPlatform platform;
    GpuHost host;
    DDInterface display(platform, host);
    D3DInterface d3d;

    platform.noRenderer = true;
    display.width = kW;
    display.height = kH;
    EXPECT_FALSE(d3d.Init(&display));
    // Each Init failure leaves its reason in errorText.
    EXPECT_EQ(d3d.errorText, "no accelerated renderer (SDL draws in software)");

    platform.noRenderer = false;
    display.width = 0;
    EXPECT_FALSE(d3d.Init(&display));
    EXPECT_EQ(d3d.errorText, "no drawing area");
    // After a failed Init, presenting and reading back both fail.
    EXPECT_FALSE(d3d.PresentScene());
    std::vector<uint32_t> pixels;
    EXPECT_FALSE(d3d.ReadBack(&pixels));
}

TEST_F(D3DInterfaceTest, StartsBlackAndPresents) {
    for (uint32_t p : Scene())
        ASSERT_EQ(p, 0u);
    EXPECT_TRUE(d3d.PresentScene());
    // The fake platform counts presents on the renderer it made last.
    EXPECT_EQ(platform.last->presents, 1);
    // Presenting keeps the scene: widgets repaint only what changed.
    d3d.FillRect(Rect(1, 1, 2, 2), Color(255, 0, 0), DRAWMODE_NORMAL);
    EXPECT_EQ(At(Scene(), 1, 1), 0xFF0000u);
}

TEST_F(D3DInterfaceTest, LostDeviceStopsPresenting) {
    EXPECT_FALSE(d3d.DeviceLost());
    // The fake's script makes the device report as lost; a lost device must refuse to present.
    platform.last->script.lost = true;
    EXPECT_TRUE(d3d.DeviceLost());
    EXPECT_FALSE(d3d.PresentScene());
}

TEST_F(D3DInterfaceTest, SceneThatCannotBeBegunRaisesTheTroubleFlag) {
    // threeDTrouble is static and outlives a test, so it is cleared before it is checked.
    D3DInterface::threeDTrouble = false;
    platform.last->script.failSetTarget = true;
    d3d.FillRect(Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(D3DInterface::threeDTrouble);
    platform.last->script.failSetTarget = false;
    // The next scene that can be begun clears the flag again, and the fill lands.
    d3d.FillRect(Rect(0, 0, 4, 4), Color::White, DRAWMODE_NORMAL);
    EXPECT_FALSE(D3DInterface::threeDTrouble);
    EXPECT_EQ(At(Scene(), 3, 3), 0xFFFFFFu);
}

// Normal blend at alpha 0x80 over 0x40: red 0x40 + (0xFF - 0x40) * 128 / 255 is about 0x9F, and
// the other channels 0x40 * 127 / 255 are about 0x20. Additive adds the colour times its alpha:
// 0x40 + 0xC0 * 128 / 255 is about 0xA0.
TEST_F(D3DInterfaceTest, FillRectBlendsByDrawMode) {
    d3d.FillRect(Rect(0, 0, kW, kH), Color(0x40, 0x40, 0x40), DRAWMODE_NORMAL);
    d3d.FillRect(Rect(2, 3, 4, 5), Color(0xFF, 0x00, 0x00, 0x80), DRAWMODE_NORMAL);
    d3d.FillRect(Rect(20, 3, 4, 5), Color(0xC0, 0x80, 0x40, 0x80), DRAWMODE_ADDITIVE);
    d3d.FillRect(Rect(30, 3, 4, 5), Color(0xFF, 0xFF, 0xFF), 7); // no such mode: nothing
    d3d.FillRect(Rect(40, 3, 4, 5), Color(0xFF, 0xFF, 0xFF, 0), DRAWMODE_NORMAL);
    const auto s = Scene();
    EXPECT_TRUE(RgbNear(At(s, 2, 3), 0xA02020u));
    EXPECT_TRUE(RgbNear(At(s, 5, 7), 0xA02020u));
    // Rect(2, 3, 4, 5) covers x 2..5 and y 3..7, so (6, 3) and (2, 8) lie just outside it.
    EXPECT_EQ(At(s, 6, 3), 0x404040u);
    EXPECT_EQ(At(s, 2, 8), 0x404040u);
    EXPECT_TRUE(RgbNear(At(s, 21, 4), 0xA08060u));
    EXPECT_EQ(At(s, 31, 4), 0x404040u);
    EXPECT_EQ(At(s, 41, 4), 0x404040u);
}

TEST_F(D3DInterfaceTest, BltCopiesTheSourceRectangleExactly) {
    std::vector<uint32_t> px(6 * 4);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x090A0B + 0x102030);
    auto image = MakeImage(6, 4, px);
    d3d.Blt(image.get(), 10, 20, Rect(1, 1, 4, 2), Color::White, DRAWMODE_NORMAL);
    const auto s = Scene();
    for (int y = 18; y < 25; ++y)
        for (int x = 8; x < 17; ++x) {
            // Inside the target, scene (x, y) must equal source (x - 10 + 1, y - 20 + 1), the
            // source rectangle starting at (1, 1). The ring around it stays black.
            const bool inside = x >= 10 && x < 14 && y >= 20 && y < 22;
            const uint32_t want =
                inside ? px[static_cast<size_t>((y - 20 + 1) * 6 + (x - 10 + 1))] & 0xFFFFFF : 0;
            EXPECT_EQ(At(s, x, y), want) << x << "," << y;
        }
}

TEST_F(D3DInterfaceTest, BltTintsAndAdds) {
    d3d.FillRect(Rect(0, 0, kW, kH), Color(0x40, 0x40, 0x40), DRAWMODE_NORMAL);
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFFFFFFu));
    auto half = MakeImage(2, 2, std::vector<uint32_t>(4, 0x80C08040u));
    d3d.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color(0xFF, 0x80, 0x00, 0x80), DRAWMODE_NORMAL);
    d3d.Blt(half.get(), 4, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_ADDITIVE);
    d3d.Blt(image.get(), 8, 0, Rect(0, 0, 2, 2), Color(0x10, 0x20, 0x30), DRAWMODE_ADDITIVE);
    const auto s = Scene();
    // White tinted by (FF, 80, 00) at alpha 0x80 over 0x40 blends to about A0, 60, 20.
    EXPECT_TRUE(RgbNear(At(s, 1, 1), 0xA06020u));
    EXPECT_TRUE(RgbNear(At(s, 5, 1), 0xA08060u));
    // An opaque white image times 0x102030, added to 0x40 in each channel, is 0x50, 0x60, 0x70.
    // There is no fraction to round, so the check is exact.
    EXPECT_EQ(At(s, 9, 1), 0x506070u);
}

// The 3D screen draws what the software screen draws, up to the rounding
// of the blend (kBlendSlack per channel).
TEST_F(D3DInterfaceTest, SpritesLookAsInSoftware) {
    // Alphas (i * 37) % 256 run through many values across the sprite. The same sprite goes
    // through MemoryImage::Blt on a software copy with the same background, in both modes.
    std::vector<uint32_t> sprite(16 * 12);
    for (size_t i = 0; i < sprite.size(); ++i) {
        const uint32_t a = static_cast<uint32_t>((i * 37) % 256);
        sprite[i] = (a << 24) | static_cast<uint32_t>((i * 0x1F3A57u) & 0xFFFFFF);
    }
    auto image = MakeImage(16, 12, sprite);
    MemoryImage software;
    software.SetBits(std::vector<uint32_t>(kW * kH, 0xFF406080u).data(), kW, kH);
    d3d.FillRect(Rect(0, 0, kW, kH), Color(0x40, 0x60, 0x80), DRAWMODE_NORMAL);
    for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
        const int x = mode == DRAWMODE_NORMAL ? 3 : 30;
        software.Blt(image.get(), x, 5, Rect(0, 0, 16, 12), Color::White, mode);
        d3d.Blt(image.get(), x, 5, Rect(0, 0, 16, 12), Color::White, mode);
    }
    const auto s = Scene();
    const uint32_t* expected = software.GetBits();
    int mismatches = 0;
    // Reports at most 10 differing pixels, so one wrong mode does not flood the output.
    for (int i = 0; i < kW * kH && mismatches < 10; ++i)
        if (!RgbNear(s[static_cast<size_t>(i)], expected[i])) {
            ADD_FAILURE() << "pixel " << i % kW << "," << i / kW << ": "
                          << RgbNear(s[static_cast<size_t>(i)], expected[i]).message();
            ++mismatches;
        }
}

TEST_F(D3DInterfaceTest, TexturesFollowTheImage) {
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    d3d.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    d3d.Blt(image.get(), 4, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    // Drawing the same image twice reuses its texture.
    EXPECT_EQ(d3d.TextureCount(), 1) << "one texture per image";
    EXPECT_EQ(At(Scene(), 5, 1), 0xFF0000u);

    // New pixels reach the texture.
    uint32_t* bits = image->GetBits();
    std::fill(bits, bits + 4, 0xFF00FF00u);
    // BitsChanged makes the next Blt upload the new pixels into the existing texture.
    image->BitsChanged();
    d3d.Blt(image.get(), 8, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(At(Scene(), 9, 1), 0x00FF00u);
    EXPECT_EQ(d3d.TextureCount(), 1);

    d3d.RemoveImage(image.get());
    EXPECT_EQ(d3d.TextureCount(), 0);
    // After RemoveImage, drawing the image again makes a new texture.
    d3d.Blt(image.get(), 8, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(d3d.TextureCount(), 1);
    // A dying image drops its texture through the registry's hook.
    image.reset();
    EXPECT_EQ(d3d.TextureCount(), 0);
}

TEST_F(D3DInterfaceTest, ImagesDyingOnAnotherThreadGiveTheirTexturesBackLater) {
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    d3d.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    ASSERT_EQ(d3d.TextureCount(), 1);
    std::thread([&] { image.reset(); }).join();
    // The count drops as soon as the image dies on the other thread, but the texture itself is
    // only released at EndScene, on the drawing thread.
    EXPECT_EQ(d3d.TextureCount(), 0);
    d3d.EndScene(); // released here, on the drawing thread
    EXPECT_TRUE(d3d.PresentScene());
}

TEST_F(D3DInterfaceTest, CleanupUnhooksFromTheRegistry) {
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    d3d.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    d3d.Cleanup();
    // Cleanup drops every texture and unhooks from the registry, so destroying the image
    // afterwards does not reach this interface.
    EXPECT_EQ(d3d.TextureCount(), 0);
    image.reset(); // must not reach the cleaned-up interface
    std::vector<uint32_t> pixels;
    EXPECT_FALSE(d3d.ReadBack(&pixels));
}

// Two interfaces on one display share the registry hook. Cleaning up the older one must leave the
// newer one's hook in place.
TEST_F(D3DInterfaceTest, OlderInterfaceCleaningUpLeavesTheNewerOnesHook) {
    D3DInterface newer;
    ASSERT_TRUE(newer.Init(display.get())) << newer.errorText;
    d3d.Cleanup();
    auto image = MakeImage(2, 2, std::vector<uint32_t>(4, 0xFFFF0000u));
    newer.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    ASSERT_EQ(newer.TextureCount(), 1);
    image.reset();
    EXPECT_EQ(newer.TextureCount(), 0);
}

TEST_F(D3DInterfaceTest, PalettizedImagesDrawWithoutLosingTheirPalette) {
    std::vector<uint32_t> px = {0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u};
    auto image = MakeImage(2, 2, px);
    ASSERT_TRUE(image->Palettize());
    // Palettize drops the 32-bit bits. Drawing must work from the palette and leave the image
    // palettized.
    ASSERT_FALSE(image->bits);
    d3d.Blt(image.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    const auto s = Scene();
    EXPECT_EQ(At(s, 0, 0), 0xFF0000u);
    EXPECT_EQ(At(s, 1, 0), 0x0000FFu);
    EXPECT_EQ(At(s, 0, 1), 0x0000FFu);
    EXPECT_FALSE(image->bits) << "still palettized";
}

TEST_F(D3DInterfaceTest, StretchBltScalesMirrorsAndClips) {
    auto image = MakeImage(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    // A 2 x 1 image stretched into 4 x 2 makes each source pixel 2 scene pixels wide. The second
    // call, with its last flag set, comes out mirrored left to right. The third call is clipped to
    // x 10..12 on row 0.
    d3d.StretchBlt(image.get(), Rect(0, 0, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, kW, kH),
                   Color::White, DRAWMODE_NORMAL, true, false);
    d3d.StretchBlt(image.get(), Rect(0, 4, 4, 2), Rect(0, 0, 2, 1), Rect(0, 0, kW, kH),
                   Color::White, DRAWMODE_NORMAL, true, true);
    d3d.StretchBlt(image.get(), Rect(10, 0, 4, 2), Rect(0, 0, 2, 1), Rect(10, 0, 3, 1),
                   Color::White, DRAWMODE_NORMAL, true, false);
    const auto s = Scene();
    const uint32_t r = 0xFF0000, b = 0x0000FF;
    const uint32_t plain[4] = {r, r, b, b}, mirrored[4] = {b, b, r, r};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(At(s, x, 1), plain[x]) << x;
        EXPECT_EQ(At(s, x, 5), mirrored[x]) << x;
    }
    EXPECT_EQ(At(s, 10, 0), r);
    EXPECT_EQ(At(s, 12, 0), b);
    EXPECT_EQ(At(s, 13, 0), 0u) << "right of the clip";
    EXPECT_EQ(At(s, 10, 1), 0u) << "below the clip";
}

TEST_F(D3DInterfaceTest, BltRotatedTurnsLikeTheSoftwareRotation) {
    // A 4 by 2 bar turned a quarter about its centre at (10, 10) stands
    // upright over x 11..12, y 9..12.
    auto image = MakeImage(4, 2, std::vector<uint32_t>(8, 0xFFFFFFFFu));
    d3d.BltRotated(image.get(), 10, 10, Rect(0, 0, 4, 2), Rect(0, 0, kW, kH), Color::White,
                   DRAWMODE_NORMAL, M_PI / 2, 2, 1);
    const auto s = Scene();
    for (int y = 9; y < 13; ++y)
        for (int x = 11; x < 13; ++x)
            EXPECT_EQ(At(s, x, y), 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(At(s, 10, 10), 0u);
    EXPECT_EQ(At(s, 13, 11), 0u);
    EXPECT_EQ(At(s, 11, 13), 0u);
    EXPECT_EQ(At(s, 11, 8), 0u);

    // BltF at whole pixels is an exact copy; a clip cuts it.
    d3d.BltF(image.get(), 20, 20, Rect(0, 0, 4, 2), Rect(0, 0, 22, kH), Color::White,
             DRAWMODE_NORMAL);
    const auto t = Scene();
    EXPECT_EQ(At(t, 21, 21), 0xFFFFFFu);
    EXPECT_EQ(At(t, 22, 21), 0u);
}

TEST_F(D3DInterfaceTest, LinesCoverBothEnds) {
    // Both endpoints are drawn: x 2..6 inclusive, and the diagonal's four pixels from (10, 10) to
    // (13, 13).
    d3d.DrawLine(2, 3, 6, 3, Color(255, 255, 255), DRAWMODE_NORMAL);
    d3d.DrawLine(10, 10, 13, 13, Color(255, 255, 255), DRAWMODE_NORMAL);
    const auto s = Scene();
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(At(s, x, 3), x >= 2 && x <= 6 ? 0xFFFFFFu : 0u) << x;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(At(s, 10 + i, 10 + i), 0xFFFFFFu) << i;
    EXPECT_EQ(At(s, 11, 10), 0u);
    EXPECT_EQ(At(s, 14, 14), 0u);
}

TEST_F(D3DInterfaceTest, PolyFillCoversPixelCentresInsideTheClip) {
    // A pixel is filled when its centre lies inside the outline: x 2..9, y 2..5. The second fill
    // is offset by (20, 10), which gives x 22..29 and y 12..15, and its clip keeps x 24..27.
    const Point square[4] = {Point(2, 2), Point(10, 2), Point(10, 6), Point(2, 6)};
    EXPECT_TRUE(
        d3d.PolyFill(square, 4, Rect(0, 0, kW, kH), Color(255, 255, 255), DRAWMODE_NORMAL, 0, 0));
    EXPECT_TRUE(
        d3d.PolyFill(square, 4, Rect(24, 0, 4, kH), Color(255, 255, 255), DRAWMODE_NORMAL, 20, 10));
    // A concave outline: the notch stays empty.
    const Point notch[6] = {Point(40, 0),  Point(50, 0), Point(50, 10),
                            Point(46, 10), Point(46, 4), Point(40, 4)};
    EXPECT_TRUE(
        d3d.PolyFill(notch, 6, Rect(0, 0, kW, kH), Color(255, 255, 255), DRAWMODE_NORMAL, 0, 0));
    // Fewer than three points is not a polygon: PolyFill returns false and draws nothing.
    EXPECT_FALSE(d3d.PolyFill(square, 2, Rect(0, 0, kW, kH), Color::White, DRAWMODE_NORMAL, 0, 0));
    const auto s = Scene();
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(At(s, x, y), x >= 2 && x < 10 && y >= 2 && y < 6 ? 0xFFFFFFu : 0u)
                << x << "," << y;
    for (int x = 20; x < 32; ++x)
        EXPECT_EQ(At(s, x, 13), x >= 24 && x < 28 ? 0xFFFFFFu : 0u) << x;
    EXPECT_EQ(At(s, 41, 2), 0xFFFFFFu);
    // (41, 6) sits in the notch below the top bar, while (48, 6) is in the right-hand leg.
    EXPECT_EQ(At(s, 41, 6), 0u);
    EXPECT_EQ(At(s, 48, 6), 0xFFFFFFu);
}

} // namespace
} // namespace Vell

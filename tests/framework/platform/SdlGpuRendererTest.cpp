// The SDL triangle renderer on SDL's dummy video driver. There is no GPU
// here, so the renderer is opened with SDL's software renderer allowed: it
// runs the same SDL_RenderGeometry path a GPU driver would. Copies at whole
// pixels are compared exactly; blended pixels within kBlendSlack, because SDL's
// blenders (and GPUs) round the division by 255 their own way.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/platform/sdl/SdlGpuRenderer.h"
#include "support/RgbMatch.h"

namespace Vell {
namespace {

// Allowed per-channel difference handed to RgbNear for blended results; exact copies are compared
// without it.
constexpr int kBlendSlack = 2;
// Side of the square target each fixture test draws into; pixel (x, y) is Read()[y * kSize + x],
// so index 17 is (1, 1) and 37 is (5, 2).
constexpr int kSize = 16;

using Test::RgbNear;

// Appends two triangles, six vertices, covering x0 to x1 by y0 to y1, with texture coordinates
// running 0 to 1 so the whole texture stretches over the quad; all six share one colour.
void Quad(std::vector<GpuVertex>& v, float x0, float y0, float x1, float y1, uint32_t color) {
    const GpuVertex tl{x0, y0, color, 0, 0}, tr{x1, y0, color, 1, 0};
    const GpuVertex br{x1, y1, color, 1, 1}, bl{x0, y1, color, 0, 1};
    v.insert(v.end(), {tl, tr, br, tl, br, bl});
}

class SdlGpuRendererTest : public ::testing::Test {
  protected:
    // Every test starts from a fresh renderer with software allowed and a kSize target already
    // set, so draws land on the target and Read returns it.
    void SetUp() override {
        // Set before the renderer is created, so SDL's video starts on the dummy driver and needs
        // no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        // nullptr gives no window renderer to share, so the renderer makes its own; true allows
        // the software renderer, the only one available here.
        renderer = CreateSdlGpuRenderer(nullptr, true, &error);
        ASSERT_TRUE(renderer) << error;
        target = renderer->CreateTarget(kSize, kSize, &error);
        ASSERT_TRUE(target) << error;
        ASSERT_TRUE(renderer->SetTarget(target.get()));
    }
    // Released in reverse order of creation: the textures go before the renderer that made them.
    void TearDown() override {
        texture.reset();
        target.reset();
        renderer.reset();
    }

    // On a failed or wrong-sized read the failure is recorded and zeros are returned, so callers
    // can still index up to kSize * kSize.
    std::vector<uint32_t> Read() {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(renderer->ReadTarget(&pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
        if (pixels.size() != static_cast<size_t>(kSize * kSize)) pixels.assign(kSize * kSize, 0);
        return pixels;
    }

    // A whole-target quad of one texel colour and vertex colour, drawn over background.
    uint32_t DrawOver(uint32_t background, uint32_t texel, uint32_t vertex, GpuBlend blend) {
        // A 2 by 2 texture of one colour, so every sample is the same texel whatever the
        // coordinates or filter.
        const std::vector<uint32_t> texels(4, texel);
        // Held in the fixture's texture: each call replaces the previous texture, and TearDown
        // releases the last.
        texture = renderer->CreateTexture(texels.data(), 2, 2, nullptr);
        EXPECT_TRUE(texture);
        EXPECT_TRUE(renderer->Clear(background));
        std::vector<GpuVertex> v;
        Quad(v, 0, 0, kSize, kSize, vertex);
        EXPECT_TRUE(renderer->DrawTriangles(v.data(), 6, texture.get(), blend, GpuFilter::Nearest));
        const std::vector<uint32_t> pixels = Read();
        // Only colour is compared; all pixels matching pixel 0 is what lets the caller's single
        // returned pixel stand for the whole target.
        for (uint32_t p : pixels)
            EXPECT_EQ(p & 0xFFFFFF, pixels[0] & 0xFFFFFF) << "not uniform";
        return pixels[0];
    }

    std::unique_ptr<GpuRenderer> renderer;
    std::unique_ptr<GpuTexture> target, texture;
};

// With software refused and the dummy driver offering nothing else, opening fails and fills error
// with a reason.
TEST(SdlGpuRendererOpen, RefusesSoftwareRendererWithoutAGpu) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    EXPECT_FALSE(CreateSdlGpuRenderer(nullptr, false, &error));
    EXPECT_FALSE(error.empty());
}

// Each renderer opened without a window renderer gets its own hidden window, so releasing one must
// leave the other able to clear and read back.
TEST(SdlGpuRendererOpen, ClosingOneLeavesAnotherWorking) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    auto first = CreateSdlGpuRenderer(nullptr, true, &error);
    auto second = CreateSdlGpuRenderer(nullptr, true, &error);
    ASSERT_TRUE(first && second) << error;
    first.reset(); // its hidden window and its hold on SDL video go, not the other's
    EXPECT_FALSE(second->DeviceLost());
    auto target = second->CreateTarget(4, 4, &error);
    ASSERT_TRUE(target) << error;
    EXPECT_TRUE(second->SetTarget(target.get()));
    EXPECT_TRUE(second->Clear(0xFF123456u));
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(second->ReadTarget(&pixels));
    EXPECT_EQ(pixels[0] & 0xFFFFFF, 0x123456u);
}

// Shares a renderer made by the caller for its own window; PresentTarget scales the 20 by 15
// target to the 40 by 30 window, after which ReadTarget reads the window itself, 1200 pixels,
// green at both corners.
TEST(SdlGpuRendererShared, DrawsOnTheWindowRendererAndSurvivesItsEnd) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 40, 30, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    SDL_Renderer* windowRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_TRUE(windowRenderer) << SDL_GetError();

    std::string error;
    EXPECT_FALSE(CreateSdlGpuRenderer(windowRenderer, false, &error)) << "software is no GPU";
    auto renderer = CreateSdlGpuRenderer(windowRenderer, true, &error);
    ASSERT_TRUE(renderer) << error;
    auto target = renderer->CreateTarget(20, 15, &error);
    ASSERT_TRUE(target) << error;
    ASSERT_TRUE(renderer->SetTarget(target.get()));
    ASSERT_TRUE(renderer->Clear(0xFF00FF00u));
    // A 20 by 15 scene fills the 40 by 30 window, scaled twice.
    ASSERT_TRUE(renderer->PresentTarget(target.get()));
    std::vector<uint32_t> window_pixels;
    ASSERT_TRUE(renderer->ReadTarget(&window_pixels)) << "the window is the target now";
    ASSERT_EQ(window_pixels.size(), 40u * 30u);
    EXPECT_EQ(window_pixels[0] & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(window_pixels.back() & 0xFFFFFF, 0x00FF00u);

    // The platform replaces its window: the renderer and its textures go.
    SDL_DestroyRenderer(windowRenderer);
    // Once the window renderer is destroyed, the GPU renderer reports the device lost and refuses
    // new targets; the target is released before the renderer, and both before video is shut down.
    SDL_DestroyWindow(window);
    EXPECT_TRUE(renderer->DeviceLost());
    EXPECT_FALSE(renderer->SetTarget(target.get()));
    EXPECT_FALSE(renderer->CreateTarget(4, 4, &error));
    target.reset(); // must not free what SDL already freed
    renderer.reset();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(SdlGpuRendererTest, DescribesTheSoftwareRenderer) {
    // The software renderer succeeds in reporting video memory but reports zero bytes.
    EXPECT_EQ(renderer->DeviceDescription(), "SDL software renderer");
    int64_t bytes = -1;
    std::string error;
    EXPECT_TRUE(renderer->AvailableVideoMemory(&bytes, &error));
    EXPECT_EQ(bytes, 0) << "software memory is not video memory";
    EXPECT_TRUE(renderer->SupportsTextureFormat(GpuTextureFormat::ARGB8888));
    EXPECT_FALSE(renderer->DeviceLost());
}

TEST_F(SdlGpuRendererTest, OpaqueTexturedQuadCopiesPixelsExactly) {
    // A 4 by 4 texture of distinct colours, drawn 1:1 at (3, 5).
    std::vector<uint32_t> texels(16);
    for (int i = 0; i < 16; ++i)
        texels[static_cast<size_t>(i)] =
            0xFF000000u | static_cast<uint32_t>(i * 0x0F1121 + 0x102030);
    texture = renderer->CreateTexture(texels.data(), 4, 4, nullptr);
    ASSERT_TRUE(texture);
    ASSERT_TRUE(renderer->Clear(0xFF000000u));
    std::vector<GpuVertex> v;
    // From (3, 5) to (7, 9) the quad covers exactly columns 3 to 6 and rows 5 to 8, so with the
    // nearest filter each texel lands on one pixel and can be compared exactly.
    Quad(v, 3, 5, 7, 9, 0xFFFFFFFFu);
    ASSERT_TRUE(
        renderer->DrawTriangles(v.data(), 6, texture.get(), GpuBlend::Normal, GpuFilter::Nearest));
    const std::vector<uint32_t> pixels = Read();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 5 && y < 9;
            const uint32_t want =
                inside ? texels[static_cast<size_t>((y - 5) * 4 + (x - 3))] : 0xFF000000u;
            EXPECT_EQ(pixels[static_cast<size_t>(y * kSize + x)] & 0xFFFFFF, want & 0xFFFFFF)
                << x << "," << y;
        }
}

TEST_F(SdlGpuRendererTest, BlendsNormallyAndAdditively) {
    // Additive adds the source scaled by its alpha and clamps each channel: 0x40 + 0xC0 = 0x100
    // saturates to 0xFF, and at alpha 0x80 a 0xC0 channel adds about 0x60, giving 0xA0. Normal
    // mixes by alpha: 0x80 of red over blue gives about 0x80 red and 0x7F blue.
    struct Case {
        const char* name;
        uint32_t background, texel, vertex;
        GpuBlend blend;
        uint32_t expected;
    } cases[] = {
        // 0x80 of red over blue: half each.
        {"normal", 0xFF0000FFu, 0x80FF0000u, 0xFFFFFFFFu, GpuBlend::Normal, 0xFF80007Fu},
        {"additive saturates", 0xFF404040u, 0xFF6020C0u, 0xFFFFFFFFu, GpuBlend::Additive,
         0xFFA060FFu},
        {"additive scaled by alpha", 0xFF404040u, 0x80C08040u, 0xFFFFFFFFu, GpuBlend::Additive,
         0xFFA08060u},
        {"vertex colour modulates texel and alpha", 0xFF404040u, 0xFFFFFFFFu, 0x80FF8000u,
         GpuBlend::Normal, 0xFFA06020u},
        {"none replaces", 0xFF404040u, 0x80C08040u, 0xFFFFFFFFu, GpuBlend::None, 0xFFC08040u},
    };
    // DrawOver clears and redraws for each case, so no case sees another's result; the trace names
    // the case that fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(
            RgbNear(DrawOver(c.background, c.texel, c.vertex, c.blend), c.expected, kBlendSlack));
    }
}

// Without a texture the vertex colour alone is the source: 0x80FF0000 over 0x404040 gives about
// 0xFF / 2 + 0x20 = 0xA0 red and 0x20 in the others.
TEST_F(SdlGpuRendererTest, UntexturedTrianglesBlendLikeTexturedOnes) {
    const struct {
        GpuBlend blend;
        uint32_t color, expected;
    } cases[] = {
        {GpuBlend::Normal, 0x80FF0000u, 0xA02020u},
        {GpuBlend::Additive, 0x80C08040u, 0xA08060u},
        {GpuBlend::Additive, 0xFF6020C0u, 0xA060FFu},
        {GpuBlend::None, 0x80C08040u, 0xC08040u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.blend));
        ASSERT_TRUE(renderer->Clear(0xFF404040u));
        std::vector<GpuVertex> v;
        Quad(v, 0, 0, kSize, kSize, c.color);
        ASSERT_TRUE(renderer->DrawTriangles(v.data(), 6, nullptr, c.blend, GpuFilter::Nearest));
        // Pixel (1, 1), inside the quad that covers the whole target.
        EXPECT_TRUE(RgbNear(Read()[17], c.expected, kBlendSlack));
    }
}

TEST_F(SdlGpuRendererTest, ClipKeepsDrawingInsideAndClearIgnoresIt) {
    ASSERT_TRUE(renderer->Clear(0xFF000000u));
    // Columns 4 to 9 and rows 2 to 6; the quad reaches past every side of the target, so only the
    // clip limits the drawing.
    const Rect clip(4, 2, 6, 5);
    ASSERT_TRUE(renderer->SetClip(&clip));
    std::vector<GpuVertex> v;
    Quad(v, -10, -10, 30, 30, 0xFFFFFFFFu); // untextured, past every side
    ASSERT_TRUE(
        renderer->DrawTriangles(v.data(), 6, nullptr, GpuBlend::Normal, GpuFilter::Nearest));
    std::vector<uint32_t> pixels = Read();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            EXPECT_EQ(pixels[static_cast<size_t>(y * kSize + x)] & 0xFFFFFF,
                      clip.Contains(x, y) ? 0xFFFFFFu : 0u)
                << x << "," << y;

    // A zero-sized clip lets no drawing through, yet Clear still fills the whole target.
    const Rect empty(5, 5, 0, 0);
    ASSERT_TRUE(renderer->SetClip(&empty));
    ASSERT_TRUE(renderer->Clear(0xFF102030u));
    ASSERT_TRUE(
        renderer->DrawTriangles(v.data(), 6, nullptr, GpuBlend::Normal, GpuFilter::Nearest));
    pixels = Read();
    for (uint32_t p : pixels)
        ASSERT_EQ(p & 0xFFFFFF, 0x102030u) << "an empty clip lets nothing through";
}

// UpdateTexture replaces all texels of the existing texture; with only green texels left, even the
// linear filter can produce nothing but green.
TEST_F(SdlGpuRendererTest, UpdatedTextureDrawsItsNewPixels) {
    std::vector<uint32_t> texels(4, 0xFFFF0000u);
    texture = renderer->CreateTexture(texels.data(), 2, 2, nullptr);
    ASSERT_TRUE(texture);
    texels.assign(4, 0xFF00FF00u);
    ASSERT_TRUE(renderer->UpdateTexture(texture.get(), texels.data()));
    std::vector<GpuVertex> v;
    Quad(v, 0, 0, kSize, kSize, 0xFFFFFFFFu);
    ASSERT_TRUE(
        renderer->DrawTriangles(v.data(), 6, texture.get(), GpuBlend::None, GpuFilter::Linear));
    EXPECT_EQ(Read()[37] & 0xFFFFFF, 0x00FF00u);
}

TEST_F(SdlGpuRendererTest, ResetEventsMarkTheDeviceLost) {
    SDL_Event e{};
    e.type = SDL_RENDER_TARGETS_RESET;
    SDL_PushEvent(&e);
    // The event is taken off the queue before the test polls, so the renderer must notice it when
    // it is pushed rather than by reading the queue later.
    SDL_FlushEvent(SDL_RENDER_TARGETS_RESET);
    EXPECT_TRUE(renderer->DeviceLost());
}

TEST_F(SdlGpuRendererTest, PresentsTheTargetAndKeepsIt) {
    ASSERT_TRUE(renderer->Clear(0xFF336699u));
    // Presenting can leave another target current, so the target is set again; it still holds its
    // clear colour, showing that presenting does not clear it.
    EXPECT_TRUE(renderer->PresentTarget(target.get()));
    ASSERT_TRUE(renderer->SetTarget(target.get()));
    EXPECT_EQ(Read()[0] & 0xFFFFFF, 0x336699u);
}

} // namespace
} // namespace Vell

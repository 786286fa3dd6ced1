// The example program driven headless on the null platform, the way a
// framework user tests a game: real application object, scripted input,
// the fake clock stepped by the main loop's own passes.
#include <gtest/gtest.h>

#include <memory>

#include "BounceApp.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/platform/WindowMessage.h"
#include "framework/platform/null/NullPlatform.h"

namespace Bounce {
namespace {

class BounceAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto p = std::make_unique<Vell::NullPlatform>();
        platform = p.get();
        app = std::make_unique<BounceApp>(std::move(p));
        app->Init();
        ASSERT_NE(app->GetField(), nullptr);
    }
    uint32_t PixelAt(int x, int y) const {
        return platform->lastFrame[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)] &
               0xFFFFFF;
    }

    Vell::NullPlatform* platform = nullptr;
    std::unique_ptr<BounceApp> app;
};

TEST_F(BounceAppTest, TheSquareMovesOneStepPerTickWhateverTheFrameRate) {
    Field* field = app->GetField();
    const int x0 = field->squareX, y0 = field->squareY;
    platform->presentCostMs = 25; // a slow display: fewer frames, the same ticks
    ASSERT_TRUE(app->RunHeadlessTicks(50, 100000));
    EXPECT_EQ(app->updateCount, 50);
    EXPECT_EQ(field->squareX, x0 + 100);
    EXPECT_EQ(field->squareY, y0 + 50);
    EXPECT_GT(platform->presentCount, 0);
    EXPECT_LT(platform->presentCount, 50);
}

TEST_F(BounceAppTest, KeysSteerAndSpaceFreezes) {
    Field* field = app->GetField();
    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_LEFT, 1);
    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_UP, 1);
    ASSERT_TRUE(app->RunHeadlessTicks(10, 100000));
    EXPECT_EQ(field->stepX, -2);
    EXPECT_EQ(field->stepY, -1);

    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_SPACE, 1);
    app->RunHeadlessPass();
    const int x = field->squareX;
    ASSERT_TRUE(app->RunHeadlessTicks(20, 100000));
    EXPECT_EQ(field->squareX, x);
}

TEST_F(BounceAppTest, TheSquareBouncesOffTheEdgesAndStaysOnTheField) {
    Field* field = app->GetField();
    platform->presentCostMs = 50; // few frames: the ticks are what matters here
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(app->RunHeadlessTicks(100, 100000));
        EXPECT_GE(field->squareX, 0);
        EXPECT_GE(field->squareY, 0);
        EXPECT_LE(field->squareX + Field::kSize, 640);
        EXPECT_LE(field->squareY + Field::kSize, 480);
    }
    EXPECT_GT(field->bounces, 2);
}

TEST_F(BounceAppTest, AClickMovesTheSquareAndTheFrameShowsIt) {
    Field* field = app->GetField();
    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_SPACE, 1); // hold it still
    const uint32_t at = 100u | (400u << 16);
    platform->PushMessage(Vell::WM_MOUSEMOVE, 0, at);
    platform->PushMessage(Vell::WM_LBUTTONDOWN, Vell::MK_LBUTTON, at);
    platform->PushMessage(Vell::WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(app->RunHeadlessUntil([&] { return platform->presentCount >= 2; }, 100000));
    EXPECT_EQ(field->squareX, 80);
    EXPECT_EQ(field->squareY, 380);
    ASSERT_EQ(platform->lastFrame.size(), 640u * 480u);
    EXPECT_EQ(PixelAt(100, 400), 0x787878u); // the frozen square's grey
    EXPECT_EQ(PixelAt(300, 300), 0x181C28u); // the background
}

} // namespace
} // namespace Bounce

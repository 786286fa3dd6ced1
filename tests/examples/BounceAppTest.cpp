// The example program driven headless on the null platform, the way a
// framework user tests a game: real application object, scripted input,
// the fake clock stepped by the main loop's own passes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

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

// The guide's headless replay is examples/bounce/replay.cpp, quoted whole: a
// game recorded on the null platform plays back there to the very square a
// live run with the same input reaches by the tick the replay ends on.
class BounceReplayTest : public ::testing::Test {
  protected:
    // The script of a short game: steering, a freeze and a click.
    static void Play(BounceApp& app, Vell::NullPlatform& platform, int ticks) {
        platform.PushMessage(Vell::WM_KEYDOWN, Vell::VK_LEFT, 1);
        ASSERT_TRUE(app.RunHeadlessTicks(100, 1000000));
        const uint32_t at = 200u | (100u << 16);
        platform.PushMessage(Vell::WM_MOUSEMOVE, 0, at);
        platform.PushMessage(Vell::WM_LBUTTONDOWN, Vell::MK_LBUTTON, at);
        platform.PushMessage(Vell::WM_LBUTTONUP, 0, at);
        platform.PushMessage(Vell::WM_KEYDOWN, Vell::VK_UP, 1);
        ASSERT_TRUE(app.RunHeadlessTicks(ticks - 100, 1000000));
    }
    static std::string Where(BounceApp& app) {
        const Field* f = app.GetField();
        return "ticks " + std::to_string(app.updateCount) + " square " +
               std::to_string(f->squareX) + " " + std::to_string(f->squareY) + " bounces " +
               std::to_string(f->bounces) + "\n";
    }
};

TEST_F(BounceReplayTest, TheGuidesReplayProgramRepeatsARecordedGame) {
    const std::string demo = std::string(VELL_TEST_OUT_DIR) + "/bounce-replay.dmo";
    std::filesystem::create_directories(VELL_TEST_OUT_DIR);
    std::filesystem::remove(demo);
    {
        auto p = std::make_unique<Vell::NullPlatform>();
        Vell::NullPlatform* platform = p.get();
        platform->commandLine = "vell-bounce -record -demofile=\"" + demo + "\"";
        BounceApp app(std::move(p));
        app.Init();
        app.StartLoadingThread();
        Play(app, *platform, 250);
        app.Shutdown(); // finishes the demo file
    }
    ASSERT_TRUE(std::filesystem::exists(demo));

    std::string printed;
    {
        const std::string command =
            std::string(VELL_BUILD_DIR) + "/vell-bounce-replay '" + demo + "'";
        FILE* out = popen(command.c_str(), "r");
        ASSERT_NE(out, nullptr);
        char buffer[256];
        while (fgets(buffer, sizeof buffer, out))
            printed += buffer;
        ASSERT_EQ(pclose(out), 0) << printed;
    }
    int ticks = 0;
    ASSERT_EQ(std::sscanf(printed.c_str(), "ticks %d", &ticks), 1) << printed;
    ASSERT_GT(ticks, 250) << printed; // past the recording's end

    auto p = std::make_unique<Vell::NullPlatform>();
    Vell::NullPlatform* platform = p.get();
    BounceApp live(std::move(p));
    live.Init();
    live.StartLoadingThread();
    Play(live, *platform, 250);
    ASSERT_TRUE(live.RunHeadlessTicks(ticks - 250, 1000000));
    EXPECT_EQ(printed, Where(live));
}

} // namespace
} // namespace Bounce

// A main loop the platform hosts (a browser calls back once per animation
// frame) on a machine without threads: Start hands the loop over and returns,
// every frame runs the steps owed and draws at most one picture, the loading
// work runs on the main loop once the first picture is up, and a close ends
// the frames with the statistics written and the settings saved.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "framework/util/DeveloperOutput.h"

namespace Vell::apptest {
namespace {

struct HostedApp : TestApp {
    using TestApp::TestApp;
    bool CursorThreadStarted() const { return cursorThreadStarted; }
};

class HostedLoopTest : public AppFixtureOf<HostedApp> {
  protected:
    void BeforeInit() override {
        platform->hostsLoop = true;
        platform->threadsAvailable = false;
        app->registryKey = "FernwoodWorks\\Hosted";
    }
    // One animation frame, ms after the one before.
    bool Frame(int ms) {
        platform->clock.Advance(ms);
        return platform->hostedPass();
    }
    // Frames of a 60 Hz display (16 or 17 ms) until done() holds; false when it never did.
    bool FramesUntil(const std::function<bool()>& done, int maxFrames = 1000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (!Frame(i % 3 == 0 ? 16 : 17)) return done();
        }
        return done();
    }
};

TEST_F(HostedLoopTest, StartHandsTheLoopOverWithoutStartingThreads) {
    app->Start();
    ASSERT_TRUE(platform->hostedPass) << "Start returned with the loop handed over";
    EXPECT_TRUE(app->running);
    EXPECT_FALSE(app->CursorThreadStarted());
    EXPECT_TRUE(app->loadingThreadStarted);
    EXPECT_FALSE(app->loadingThreadDone) << "the loading work waits for the first picture";
    EXPECT_EQ(app->updateCount, 0);
}

TEST_F(HostedLoopTest, LoadingRunsOnTheMainLoopAfterTheFirstPicture) {
    app->Start();
    ASSERT_TRUE(FramesUntil([&] { return app->drawCount > 0; }));
    EXPECT_FALSE(app->loadingThreadDone) << "the frame that drew the first picture ends there";
    ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(app->loadingComplete); }, 10));
    EXPECT_EQ(app->loadingCompleteCalls, 1);
    EXPECT_TRUE(app->loadingCompleteOnMain);
    EXPECT_FALSE(app->yieldToLoader);
}

TEST_F(HostedLoopTest, EveryFrameRunsTheTicksOwedAndDrawsOnePictureAtMost) {
    app->Start();
    ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(app->loadingComplete); }));
    const int ticks = app->updateCount;
    const uint32_t start = platform->clock.NowMs();
    for (int i = 0; i < 60; ++i) {
        const int draws = app->drawCount;
        ASSERT_TRUE(Frame(i % 3 == 0 ? 16 : 17));
        EXPECT_LE(app->drawCount - draws, 1) << "frame " << i;
    }
    // 60 frames are one second: the logic clock keeps its 100 ticks per second.
    EXPECT_EQ(platform->clock.NowMs() - start, 1000u);
    EXPECT_NEAR(app->updateCount - ticks, 100, 2);
    EXPECT_GE(app->drawCount, 50) << "a picture in nearly every frame (the widget is dirty)";
}

TEST_F(HostedLoopTest, AStalledPageCatchesUpOverSeveralFrames) {
    app->Start();
    ASSERT_TRUE(FramesUntil([&] { return static_cast<bool>(app->loadingComplete); }));
    const int ticks = app->updateCount;
    // A hidden tab gets no frames for five seconds; at most one second is owed.
    ASSERT_TRUE(Frame(5000));
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(Frame(0));
    EXPECT_LE(app->updateCount - ticks, 102);
    EXPECT_GE(app->updateCount - ticks, 98);
}

TEST_F(HostedLoopTest, CloseEndsTheFramesAfterSavingTheSettings) {
    app->Start();
    ASSERT_TRUE(FramesUntil([&] { return app->drawCount > 0; }));
    app->musicVolume = 0.42;
    platform->PushMessage(WM_CLOSE);
    SetDeveloperOutput(true); // the closing statistics are a developer's
    ::testing::internal::CaptureStderr();
    bool more = true;
    for (int i = 0; i < 10 && more; ++i)
        more = Frame(16);
    std::string err = ::testing::internal::GetCapturedStderr();
    SetDeveloperOutput(false);
    EXPECT_FALSE(more) << "the host is told to stop calling";
    EXPECT_TRUE(app->shuttingDown);
    EXPECT_FALSE(app->running);
    EXPECT_NE(err.find("Update Count  = "), std::string::npos) << err;
    auto store = platform->OpenSettingsStore(app->registryKey);
    ASSERT_NE(store, nullptr);
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store->ReadValue("", "MusicVolume", type, bytes));
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 42);
}

} // namespace
} // namespace Vell::apptest

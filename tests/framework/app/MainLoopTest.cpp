// Timing of the main loop against the fake clock: the fixed 100 Hz logic
// clock, catch-up limits, vsync pacing and its fast-run detector.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "framework/graphics/Graphics.h"

namespace Vell::apptest {
namespace {

using MainLoopTest = AppFixture;

TEST_F(MainLoopTest, HundredTicksPerSecondWhileDrawingAtThirtyFramesPerSecond) {
    platform->presentCostMs = 33;
    RunFor(200); // settle
    int ticks0 = app->updateCount;
    size_t presents0 = app->ticksAtPresent.size();
    RunFor(10000);
    int ticks = app->updateCount - ticks0;
    EXPECT_GE(ticks, 995);
    EXPECT_LE(ticks, 1005);
    int frames = static_cast<int>(app->ticksAtPresent.size() - presents0);
    EXPECT_GE(frames, 295);
    EXPECT_LE(frames, 305);
    for (size_t i = presents0 + 1; i < app->ticksAtPresent.size(); ++i) {
        int between = app->ticksAtPresent[i] - app->ticksAtPresent[i - 1];
        EXPECT_TRUE(between == 3 || between == 4) << "draw " << i << ": " << between << " ticks";
    }
}

TEST_F(MainLoopTest, IdleLoopSleepsExactlyUntilTheNextTick) {
    widget->dirtyEveryTick = false;
    RunFor(1000);
    int ticks0 = app->updateCount;
    int sleeps0 = app->sleepCount;
    RunFor(1000);
    EXPECT_EQ(app->updateCount - ticks0, 100);
    // Nothing changes on screen, so nothing is presented and the loop sleeps
    // once per tick instead of spinning.
    EXPECT_EQ(app->sleepCount - sleeps0, 100);
}

TEST_F(MainLoopTest, AfterAFiveSecondStallAtMostHundredTicksAreCaughtUp) {
    platform->presentCostMs = 5;
    RunFor(500);
    int ticks0 = app->updateCount;
    size_t presents0 = app->ticksAtPresent.size();
    platform->clock.Advance(5000);
    // Step until the next present: everything owed is ticked first.
    while (app->ticksAtPresent.size() == presents0)
        app->RunFrameStep(true);
    int caughtUp = app->updateCount - ticks0;
    EXPECT_LE(caughtUp, 101);
    EXPECT_GE(caughtUp, 99);
    EXPECT_LE(app->timeAccumulator, 1000.0);
}

TEST_F(MainLoopTest, AccumulatorNeverHoldsMoreThanOneSecond) {
    app->AccumulateElapsedTime();
    platform->clock.Advance(60000);
    app->AccumulateElapsedTime();
    EXPECT_EQ(app->timeAccumulator, 1000.0);
}

TEST_F(MainLoopTest, NoCatchUpLeavesTheAccumulatorEmptyAfterEveryTick) {
    RunFor(300);
    app->ResetUpdateTimer(true);
    EXPECT_EQ(app->noCatchUpMs, 1000);
    int tickSteps = 0;
    for (int i = 0; i < 30; ++i) {
        platform->clock.Advance(25); // more than two ticks owed each time
        int before = app->updateCount;
        app->RunFrameStep(true);
        if (app->updateCount != before) {
            ++tickSteps;
            EXPECT_EQ(app->timeAccumulator, 0.0);
        }
    }
    EXPECT_GT(tickSteps, 10);
    // The suppression wears off with the elapsed time.
    platform->clock.Advance(1000);
    app->AccumulateElapsedTime();
    EXPECT_EQ(app->noCatchUpMs, 0);
}

struct PacingCase {
    const char* name;
    int presentCostMs; // how long a present blocks: a real vsync blocks a refresh period
    bool expectBroken;
};

class VsyncPacingTest : public AppFixture, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(VsyncPacingTest, FastRunDetector) {
    app->vsyncPacing = true;
    app->physWindowed = false; // full screen: steps follow the display refresh
    app->refreshRate = 60;
    platform->presentCostMs = GetParam().presentCostMs;
    RunFor(3000);
    EXPECT_EQ(app->vsyncPacingBroken, GetParam().expectBroken);
    int ticks0 = app->updateCount;
    RunFor(2000);
    int perSecond = (app->updateCount - ticks0) / 2;
    // Either way the game keeps its 100 ticks per second: paced by the display
    // at 60 Hz (5 ticks every 3 refreshes), or by the wall clock once pacing
    // was abandoned.
    EXPECT_GE(perSecond, 97);
    EXPECT_LE(perSecond, 103);
}

INSTANTIATE_TEST_SUITE_P(Displays, VsyncPacingTest,
                         ::testing::Values(PacingCase{"RealVsync", 17, false},
                                           PacingCase{"PresentDoesNotWait", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, VsyncPacingGivesFractionalTickGroupsAndSmoothUpdates) {
    app->vsyncPacing = true;
    app->physWindowed = false;
    app->refreshRate = 60;
    platform->presentCostMs = 17;
    RunFor(1000);
    ASSERT_FALSE(widget->smoothCalls.empty());
    // Each step stands for one refresh: 100/60 ticks.
    EXPECT_FLOAT_EQ(widget->smoothCalls.back(), 1000.0f / 600.0f);
}

TEST_F(MainLoopTest, ThreeFastChecksAbandonPacingForGood) {
    app->vsyncPacing = true;
    app->physWindowed = false;
    app->refreshRate = 60;
    platform->presentCostMs = 1;
    int checks = 0;
    while (!app->vsyncPacingBroken && checks < 1000) {
        int before = app->fastRunCount;
        app->RunFrameStep(true);
        if (app->fastRunCount != before) ++checks;
    }
    EXPECT_TRUE(app->vsyncPacingBroken);
    EXPECT_EQ(app->fastRunCount, 3);
    platform->presentCostMs = 17;
    RunFor(5000);
    EXPECT_TRUE(app->vsyncPacingBroken);
}

TEST_F(MainLoopTest, DeferDeleteFromInsideAnUpdateDeletesAfterTheTick) {
    struct SelfRemover : LogWidget {
        VellAppBase* owner = nullptr;
        bool* deleted = nullptr;
        ~SelfRemover() override { *deleted = true; }
        void Update() override {
            LogWidget::Update();
            manager->RemoveWidget(this);
            owner->DeferDelete(this);
            owner->DeferDelete(this); // asked twice, deleted once
        }
    };
    bool deleted = false;
    auto* doomed = new SelfRemover;
    doomed->owner = app.get();
    doomed->deleted = &deleted;
    LogWidget after;
    app->widgetManager->AddWidget(doomed);
    app->widgetManager->AddWidget(&after);
    int afterUpdates = after.updateCount;
    ASSERT_TRUE(app->TryUpdate());
    EXPECT_FALSE(deleted); // still alive until the safe point
    app->FlushDeferredDeletes();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(after.updateCount, afterUpdates + 1); // the loop went on past it
    app->widgetManager->RemoveWidget(&after);
}

TEST_F(MainLoopTest, DeferredDeletesAreFlushedByTheFrameStep) {
    bool deleted = false;
    struct Flagged : Widget {
        bool* flag;
        explicit Flagged(bool* f) : flag(f) {}
        ~Flagged() override { *flag = true; }
    };
    app->DeferDelete(new Flagged(&deleted));
    platform->clock.Advance(10);
    app->RunFrameStep(true);
    EXPECT_TRUE(deleted);
}

TEST_F(MainLoopTest, PausedLoopNeitherTicksNorDraws) {
    app->paused = true;
    RunFor(0);
    for (int i = 0; i < 50; ++i) {
        platform->clock.Advance(10);
        app->RunFrameStep(true);
    }
    EXPECT_EQ(app->updateCount, 0);
    EXPECT_EQ(app->drawCount, 0);
}

// Headless passes on the fake clock: a paused step sleeps a tick's time (it
// once returned at once and spun a core), so a paused application still lets
// time pass and a wait for it ends; waits are bounded by their pass count.
TEST_F(MainLoopTest, HeadlessPassesMoveTheFakeClockOnlyWhenAStepDidNothing) {
    app->paused = true;
    const uint32_t start = platform->clock.NowMs();
    const int sleeps = app->sleepCount;
    EXPECT_FALSE(app->RunHeadlessUntil([] { return false; }, 10));
    EXPECT_EQ(platform->clock.NowMs() - start, 100u);
    EXPECT_EQ(app->sleepCount - sleeps, 10) << "every paused step waits";
    EXPECT_TRUE(app->RunHeadlessUntil([&] { return platform->clock.NowMs() - start >= 140; }, 100));
    EXPECT_EQ(platform->clock.NowMs() - start, 140u);
    EXPECT_EQ(app->updateCount, 0);

    // Running, ticks come at 100 a second of the fake clock's time.
    app->paused = false;
    const uint32_t running = platform->clock.NowMs();
    ASSERT_TRUE(app->RunHeadlessTicks(50, 100000));
    EXPECT_EQ(app->updateCount, 50);
    EXPECT_NEAR(static_cast<double>(platform->clock.NowMs() - running), 500.0, 10.0);
}

TEST_F(MainLoopTest, AHeadlessPassDispatchesWaitingMessagesAndStopsAtShutdown) {
    platform->PushMessage(WM_KEYDOWN, 'A');
    platform->PushMessage(WM_CHAR, 'a');
    app->RunHeadlessPass();
    EXPECT_EQ(widget->ownLog, (std::vector<std::string>{"key 65", "char a"}));

    app->Shutdown();
    const uint32_t now = platform->clock.NowMs();
    const int ticks = app->updateCount;
    EXPECT_FALSE(app->RunHeadlessTicks(10, 1000));
    EXPECT_EQ(app->updateCount, ticks);
    EXPECT_EQ(platform->clock.NowMs(), now);
}

TEST_F(MainLoopTest, WithoutPermissionToSleepTheStepReturnsFalse) {
    widget->dirtyEveryTick = false;
    RunFor(100);
    // Drawn and nothing owed: the step would have to sleep.
    for (int i = 0; i < 3; ++i)
        app->RunFrameStep(true);
    int sleeps = app->sleepCount;
    uint32_t now = platform->clock.NowMs();
    bool result = true;
    for (int i = 0; i < 5 && result; ++i)
        result = app->RunFrameStep(false);
    EXPECT_FALSE(result);
    EXPECT_EQ(app->sleepCount, sleeps);
    EXPECT_EQ(platform->clock.NowMs(), now);
}

TEST_F(MainLoopTest, PresentsAreThrottledWhileLoading) {
    // A loader that waits until told, so the test knows it is still running.
    struct SlowLoader : TestApp {
        using TestApp::TestApp;
        std::atomic<bool> release{false};
        void LoadContent() override {
            while (!release)
                std::this_thread::yield();
        }
    };
    auto p = std::make_unique<NullPlatform>();
    NullPlatform* np = p.get();
    SlowLoader slow(std::move(p));
    slow.Init();
    LogWidget w;
    slow.widgetManager->AddWidget(&w);
    np->presentCostMs = 5;
    slow.StartLoadingThread();
    uint32_t start = np->clock.NowMs();
    while (np->clock.NowMs() - start < 2000)
        slow.RunFrameStep(true);
    // Presents at least 50 ms apart (every other one may follow at once).
    EXPECT_LE(slow.drawCount, 2000 / 50 + 2);
    EXPECT_GE(slow.drawCount, 2000 / 100);
    slow.release = true;
    slow.WaitForLoadingThread();
    slow.widgetManager->RemoveWidget(&w);
}

TEST_F(MainLoopTest, LoadingCompletionIsTakenOverOnceOnTheMainThread) {
    EXPECT_EQ(app->GetLoadingProgress(), 0.0);
    app->StartLoadingThread();
    app->WaitForLoadingThread();
    EXPECT_EQ(app->GetLoadingProgress(), 1.0); // 4 of 4, not yet handed over
    EXPECT_FALSE(app->loadingComplete);
    app->TryUpdate();
    app->TryUpdate();
    EXPECT_TRUE(app->loadingComplete);
    EXPECT_FALSE(app->yieldToLoader);
    EXPECT_EQ(app->loadingCompleteCalls, 1);
    EXPECT_TRUE(app->loadingCompleteOnMain);
}

TEST_F(MainLoopTest, LoadingProgressIsCappedAndSafeWithoutATotal) {
    app->loadingThreadStarted = true;
    EXPECT_EQ(app->GetLoadingProgress(), 0.0); // no total yet
    app->loadTotal = 4;
    app->loadDone = 1;
    EXPECT_DOUBLE_EQ(app->GetLoadingProgress(), 0.25);
    app->loadDone = 9;
    EXPECT_DOUBLE_EQ(app->GetLoadingProgress(), 1.0);
    app->loadingThreadStarted = false;
}

TEST_F(MainLoopTest, QuitRequestBecomesShutdownAtTheNextStep) {
    app->quitRequested = true;
    app->RunFrameStep(true);
    EXPECT_TRUE(app->shuttingDown);
}

TEST_F(MainLoopTest, MinimisedApplicationCountsTicksButDoesNotUpdateWidgets) {
    app->minimized = true;
    int before = widget->updateCount;
    app->PerformUpdate();
    EXPECT_EQ(app->updateCount, 1);
    EXPECT_EQ(widget->updateCount, before);
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

TEST_F(MainLoopTest, DrawFrameHandsThePaintedScreenImageToThePlatform) {
    struct Painter : Widget {
        void Draw(Graphics* g) override {
            g->SetColor(Color(200, 10, 20));
            g->FillRect(0, 0, width, height);
        }
    } painter;
    painter.Resize(10, 20, 4, 3);
    app->widgetManager->AddWidget(&painter);
    EXPECT_TRUE(app->DrawFrame());
    ASSERT_EQ(platform->presentCount, 1);
    ASSERT_EQ(platform->lastPresentWidth, 640);
    ASSERT_EQ(platform->lastPresentHeight, 480);
    auto at = [&](int x, int y) { return platform->lastFrame[static_cast<size_t>(y) * 640 + x]; };
    EXPECT_EQ(at(10, 20), 0xFFC80A14u);
    EXPECT_EQ(at(13, 22), 0xFFC80A14u);
    EXPECT_NE(at(14, 22), 0xFFC80A14u);
    EXPECT_NE(at(10, 23), 0xFFC80A14u);
    // Nothing changed since: no new present within the second.
    widget->dirtyEveryTick = false;
    EXPECT_FALSE(app->DrawFrame());
    EXPECT_TRUE(app->lastDrawSkipped);
    EXPECT_EQ(platform->presentCount, 1);
    app->widgetManager->RemoveWidget(&painter);
}

TEST_F(MainLoopTest, FailedPresentMarksTheDisplayLostAndRetries) {
    platform->presentResult = false;
    EXPECT_TRUE(app->DrawFrame());
    EXPECT_TRUE(app->displayLost);
    platform->presentResult = true;
    EXPECT_FALSE(app->DrawFrame()); // only the present is retried
    EXPECT_FALSE(app->displayLost);
    EXPECT_EQ(platform->presentCount, 1);
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

// The millisecond clock is 32 bits wide: the loop must run the same at any
// reading, including across the wrap.
class ClockReadingTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ClockReadingTest, LoopKeepsTimeAtAnyClockReading) {
    auto p = std::make_unique<NullPlatform>();
    NullPlatform* np = p.get();
    np->clock.Set(GetParam());
    np->presentCostMs = 5;
    TestApp app(std::move(p));
    app.Init();
    LogWidget w;
    app.widgetManager->AddWidget(&w);
    uint32_t start = np->clock.NowMs();
    while (np->clock.NowMs() - start < 3000)
        app.RunFrameStep(true);
    EXPECT_GE(app.updateCount, 297);
    EXPECT_LE(app.updateCount, 303);
    EXPECT_GE(app.drawCount, 250);
    app.widgetManager->RemoveWidget(&w);
}

INSTANTIATE_TEST_SUITE_P(Readings, ClockReadingTest,
                         ::testing::Values(1u, 0x7FFFFF00u, 0x90000000u, 0xFFFFF000u));

} // namespace
} // namespace Vell::apptest

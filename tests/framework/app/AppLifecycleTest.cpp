// Construction, start-up, the single-instance rule, the fatal display path,
// Start/Shutdown and the exit statistics.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "AppTestSupport.h"
#include "framework/crash/CrashReporter.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/util/Rand.h"
#include "support/ExpectExit.h"

namespace Vell::apptest {
namespace {

using Test::ExpectExit;

// The raw pointer is taken before ownership moves into the application, and it stays valid only
// while that application lives.
std::unique_ptr<TestApp> MakeApp(NullPlatform** out) {
    auto p = std::make_unique<NullPlatform>();
    *out = p.get();
    return std::make_unique<TestApp>(std::move(p));
}

TEST(AppLifecycle, ConstructionSetsTheCurrentApplicationAndDestructionClearsIt) {
    NullPlatform* np;
    {
        auto app = MakeApp(&np);
        // The global points at the newest application from construction on.
        EXPECT_EQ(gVellApp, app.get());
        EXPECT_EQ(app->productName, "Product");
        EXPECT_EQ(app->windowTitle, "VellApp");
        EXPECT_EQ(app->GetString("DIALOG_BUTTON_OK", ""), "OK");
        EXPECT_EQ(app->GetString("NOPE", "fallback"), "fallback");
        // Init runs inside the scope, so destruction after a full start-up must also clear the
        // global.
        app->Init();
    }
    EXPECT_EQ(gVellApp, nullptr);
}

TEST(AppLifecycle, InitOpensTheWindowCentredOnTheWorkArea) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    np->display.refreshRate = 75;
    app->Init();
    EXPECT_TRUE(app->initialized);
    EXPECT_TRUE(np->hasWindow);
    EXPECT_EQ(np->title, "VellApp");
    EXPECT_EQ(np->windowWidth, 640);
    EXPECT_EQ(np->windowHeight, 480);
    // The work area here is 1024 by 768. x = (1024 - 640) / 2 = 192, and y = int(288 * 0.382) =
    // 110, which puts the window above centre.
    EXPECT_EQ(np->windowX, (1024 - 640) / 2);
    EXPECT_EQ(np->windowY, static_cast<int>((768 - 480) * 0.382));
    EXPECT_EQ(app->refreshRate, 75);
    // Init sets the platform timer period to 10.
    EXPECT_EQ(np->timerPeriod, 10);
    EXPECT_EQ(np->lockedName, "Product");
    EXPECT_EQ(np->currentFolder, np->programFolder);
    ASSERT_NE(app->widgetManager, nullptr);
    EXPECT_NE(app->widgetManager->screenImage, nullptr);
    EXPECT_EQ(app->widgetManager->width, 640);
}

TEST(AppLifecycle, PreferredPositionIsPulledBackOntoTheWorkArea) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    app->preferredX = 900;
    app->preferredY = -50;
    app->Init();
    // A preferred x of 900 would push the window off the right edge, so it is pulled back to 1024
    // - 640 - 4 = 380, keeping a 4-pixel margin.
    EXPECT_EQ(np->windowX, 1024 - 640 - 4);
    // A negative y is pulled down to the same 4-pixel margin.
    EXPECT_EQ(np->windowY, 4);
}

TEST(AppLifecycle, ScreenAsLargeAsTheDesktopGoesFullScreen) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // A desktop exactly the window's size.
    np->display = DisplayInfo{.refreshRate = 60,
                              .bitsPerPixel = 32,
                              .desktopWidth = 640,
                              .desktopHeight = 480,
                              .workWidth = 640,
                              .workHeight = 480};
    app->Init();
    // Neither the application nor the platform stays windowed, and physWindowed is false too.
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(np->windowed);
    EXPECT_FALSE(app->physWindowed);
}

// The machine's tick count, not the loop's clock (which every start begins
// at 0): each start deals a new game.
TEST(AppLifecycle, InitSeedsTheGameFromTheMachinesTickCount) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // The loop's clock starts at 0 on every run, so this value can only come from the machine's
    // tick count.
    np->machineTicks = 987654321u;
    app->Init();
    EXPECT_EQ(app->randSeed, 987654321u);
    MTRand expected(987654321u);
    // The global Rand must follow the same sequence as a fresh MTRand with the same seed.
    EXPECT_EQ(Rand(), expected.Next());
}

TEST(AppLifecycle, SecondInstanceRingsTheFirstAndExitsWithZero) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    np->otherInstanceRunning = true;
    // ExpectExit runs the call and expects the process to end with the given status, here 0.
    ExpectExit([&] { app->Init(); }, 0);
    EXPECT_EQ(np->notifiedName, "Product");
    EXPECT_FALSE(np->hasWindow);
}

// Without video, Init reports the error and exits with 1 before it takes the lock, writes settings
// or opens a window.
TEST(AppLifecycle, NoDisplayShowsTheFatalErrorOnStandardErrorAndExitsNonZeroBeforeTheLock) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    np->videoAvailable = false;
    ::testing::internal::CaptureStderr();
    ExpectExit([&] { app->Init(); }, 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "FATAL ERROR: Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL No available "
              "video device\n");
    // Nothing was taken: no lock, no settings, no window.
    EXPECT_EQ(np->lockedName, "");
    // The settings hive stays empty, so nothing was written.
    EXPECT_TRUE(np->settingsHive->keys.empty());
    EXPECT_FALSE(np->hasWindow);
}

// A framework user's test that meets a fatal error fails there, with the
// reason; the test program runs on instead of ending with status 0.
TEST(AppLifecycle, AFatalErrorOnTheNullPlatformEndsNothingButTheTestThatMetIt) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    app->Init();
    // On the null platform the exit arrives as a thrown ProcessExit that carries the status and
    // the last fatal error text, instead of ending the test program.
    try {
        app->ShowFatalError("The data is gone.");
        app->ExitApp(1);
    } catch (const ProcessExit& e) {
        EXPECT_EQ(e.code, 1);
        EXPECT_STREQ(e.what(), "the application ended the process with status 1 after \"FATAL "
                               "ERROR: The data is gone.\"");
        // Returning here skips the failure below, which is reached only if ExitApp returns
        // normally.
        return;
    }
    ADD_FAILURE() << "ExitApp returned";
}

TEST(AppLifecycleDeathTest, NoDisplayOnTheSdlBackendExitsNonZero) {
    // The threadsafe style runs the body in a fresh process, so the environment changes below stay
    // out of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // singleInstance is false so the child process takes no lock and reaches the display failure
    // directly.
    EXPECT_EXIT(
        {
            // A video driver that does not exist stands for a machine without a display.
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            VellAppBase app(CreateSdlPlatform());
            app.singleInstance = false;
            app.Init();
        },
        ::testing::ExitedWithCode(1), "FATAL ERROR: Failed to initialize DirectDraw");
}

// An installed program's folder is read-only for the player: the crash
// report (and the screenshots and screensaver log) then go to the user's own
// folder, so a crash is not lost.
TEST(AppLifecycle, CrashReportsLeaveAProgramFolderThatCannotBeWritten) {
    // The reporter is a single object shared by the whole test program, so its two paths are saved
    // here and restored at the end.
    CrashReporter& reporter = CrashReporter::Get();
    const std::string report = reporter.reportFile, submission = reporter.submissionFile;
    struct Case {
        bool writable;
        const char* userFolder;
        const char* reportFile;
        const char* submissionFile;
        const char* screenshotFolder;
        const char* screenSaverLog;
    };
    // A writable program folder keeps the relative names, an unwritable one with a user folder
    // moves all four paths into that folder, and an unwritable one without a user folder keeps the
    // relative names.
    const Case cases[] = {
        {true, "/home/p/.local/state/V", "crash.txt", "crash_submit.txt", "_screenshots",
         "ScrError.txt"},
        {false, "/home/p/.local/state/V", "/home/p/.local/state/V/crash.txt",
         "/home/p/.local/state/V/crash_submit.txt", "/home/p/.local/state/V/_screenshots",
         "/home/p/.local/state/V/ScrError.txt"},
        // No folder of the user's: as before.
        {false, "", "crash.txt", "crash_submit.txt", "_screenshots", "ScrError.txt"},
    };
    for (const Case& c : cases) {
        // Init rewrites these paths, so each case starts from the relative names.
        reporter.reportFile = "crash.txt";
        reporter.submissionFile = "crash_submit.txt";
        NullPlatform* np;
        auto app = MakeApp(&np);
        np->foldersWritable = c.writable;
        np->userFilesFolder = c.userFolder;
        app->Init();
        EXPECT_EQ(reporter.reportFile, c.reportFile) << c.writable << " " << c.userFolder;
        EXPECT_EQ(reporter.submissionFile, c.submissionFile);
        EXPECT_EQ(app->screenshotFolder, c.screenshotFolder);
        EXPECT_EQ(app->screenSaverLogFile, c.screenSaverLog);
    }
    // A path the application chose itself stays where it is.
    NullPlatform* np;
    auto app = MakeApp(&np);
    np->foldersWritable = false;
    np->userFilesFolder = "/home/p/.local/state/V";
    // A folder set before Init is kept, while the screensaver log, left unset, still moves.
    app->screenshotFolder = "/srv/shots";
    app->Init();
    EXPECT_EQ(app->screenshotFolder, "/srv/shots");
    EXPECT_EQ(app->screenSaverLogFile, "/home/p/.local/state/V/ScrError.txt");
    reporter.reportFile = report;
    reporter.submissionFile = submission;
}

TEST(AppLifecycle, StartAfterShutdownReturnsAtOnce) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    app->Init();
    app->Shutdown();
    ::testing::internal::CaptureStderr();
    // After Shutdown, Start returns without starting the loader thread, showing the window,
    // updating or printing anything.
    app->Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app->loadingThreadStarted);
    EXPECT_FALSE(np->windowShown);
    EXPECT_EQ(app->updateCount, 0);
    EXPECT_EQ(err, "");
}

TEST(AppLifecycle, ShutdownIsIdempotentAndHidesTheWindow) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    app->Init();
    np->windowShown = true;
    // The first Shutdown hides the window and sets shuttingDown.
    app->Shutdown();
    EXPECT_TRUE(app->shuttingDown);
    EXPECT_FALSE(np->windowShown);
    np->windowShown = true;
    // windowShown was set true again, so if it is still true the second call did not hide
    // anything.
    app->Shutdown(); // second call does nothing
    EXPECT_TRUE(np->windowShown);
}

// Asks for the quit after a number of ticks, from inside an update.
class Quitter : public LogWidget {
  public:
    // app is the application whose quitRequested the update sets, and quitAfter is the update
    // count at which to ask.
    Quitter(VellAppBase* a, int after) : app(a), quitAfter(after) {}
    void Update() override {
        LogWidget::Update();
        // updateCount is the widget's own count from LogWidget::Update, which has just run.
        if (updateCount == quitAfter) app->quitRequested = true;
    }
    VellAppBase* app;
    int quitAfter;
};

TEST(AppLifecycle, StartRunsUntilQuitAndWritesTheExitStatisticsWhenADeveloperAsks) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // -verbose turns on developer output, which is what prints the exit statistics.
    np->commandLine = "prog -verbose";
    app->Init();
    // Each present costs 4 ms of the fake clock.
    np->presentCostMs = 4;
    Quitter q(app.get(), 50);
    // q lives on the stack, so it is removed again before the test ends.
    app->widgetManager->AddWidget(&q);
    ::testing::internal::CaptureStderr();
    app->Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    // Developer output is a global setting; turning it off keeps it from reaching later tests.
    SetDeveloperOutput(false);
    app->widgetManager->RemoveWidget(&q);
    EXPECT_TRUE(np->windowShown == false); // hidden by Shutdown
    // (Whether the hand-over happened before the quit depends on the loader
    // thread's speed; Start waits for the thread either way.)
    EXPECT_TRUE(app->loadingThreadDone);
    // The quit is asked for at update 50, and the test allows one more update before the loop
    // stops.
    EXPECT_GE(app->updateCount, 50);
    EXPECT_LE(app->updateCount, 51);
    EXPECT_THAT(err, ::testing::ContainsRegex("Resource Loading Time: [0-9]+\n"));
    EXPECT_THAT(err,
                ::testing::ContainsRegex(
                    "Seconds       = 0\\.[0-9]+\nSleep Count   = [0-9]+\nUpdate Count  = 5[01]\n"
                    "Draw Count    = [0-9]+\nDraw Time     = 0\nScreen Blt    = [0-9]+\n"));
    // Statistic lines end in \n only, never \r\n.
    EXPECT_EQ(err.find('\r'), std::string::npos);
}

TEST(AppLifecycle, CloseMessageEndsStart) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // With no loader thread, Start depends only on the pushed close message.
    app->autoStartLoadingThread = false;
    app->Init();
    // The close is queued before Start, so the loop ends before any update.
    np->PushMessage(WM_CLOSE);
    // Developer output is switched on directly here, since no -verbose is given.
    SetDeveloperOutput(true);
    ::testing::internal::CaptureStderr();
    app->Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    SetDeveloperOutput(false);
    EXPECT_TRUE(app->closeRequested);
    EXPECT_FALSE(app->running);
    // The statistics still print, with zero updates.
    EXPECT_NE(err.find("Update Count  = 0\n"), std::string::npos);
    // No draw time, no present: no average.
    EXPECT_EQ(err.find("Avg FPS"), std::string::npos);
}

TEST(AppLifecycle, APlayerSeesNoStatistics) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // Without -verbose, developer output stays off and Start writes nothing to standard error.
    app->Init();
    Quitter q(app.get(), 20);
    app->widgetManager->AddWidget(&q);
    ::testing::internal::CaptureStderr();
    app->Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    app->widgetManager->RemoveWidget(&q);
    EXPECT_EQ(err, "");
}

TEST(AppLifecycle, FatalErrorAndMessageBoxes) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    app->Init();
    app->ShowFatalError("boom");
    ASSERT_EQ(np->boxes.size(), 1u);
    EXPECT_EQ(np->boxes[0].title, "FATAL ERROR");
    EXPECT_EQ(np->boxes[0].text, "boom");
    // The icon bits lie in the 0xF0 field of the message box flags.
    EXPECT_EQ(np->boxes[0].flags & 0xF0, MB_ICONERROR);
    // The null platform answers every box with messageBoxAnswer.
    np->messageBoxAnswer = IDNO;
    EXPECT_EQ(app->ShowMessageBox("Keep?", "Question", MB_YESNO | MB_ICONQUESTION), IDNO);
    app->Shutdown();
    // While shutting down, a fatal error shows no box, so the count stays at the two boxes above.
    app->ShowFatalError("ignored while shutting down");
    EXPECT_EQ(np->boxes.size(), 2u);
}

TEST(AppLifecycle, OpeningTheSameUrlTwiceWhilePendingAsksTheDesktopOnce) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    EXPECT_TRUE(app->OpenUrl("https://example.org/", false));
    // While the first open is still pending, the same URL reports success without asking the
    // desktop a second time.
    EXPECT_TRUE(app->OpenUrl("https://example.org/", false));
    EXPECT_EQ(np->openedUrls.size(), 1u);
    // A failed open returns false and clears the pending flag.
    np->openUrlResult = false;
    EXPECT_FALSE(app->OpenUrl("https://example.org/other", false));
    EXPECT_FALSE(app->urlOpenPending);
}

TEST(AppLifecycle, MuteCountsInPairs) {
    NullPlatform* np;
    auto app = MakeApp(&np);
    // Each Mute must be matched by an Unmute: after two mutes and one unmute, the sound is still
    // muted.
    app->Mute(true);
    app->Mute(true);
    app->Unmute(true);
    EXPECT_TRUE(app->IsMuted());
    app->SetMusicVolume(0.5);
    EXPECT_EQ(app->GetMusicVolume(), 0.5);
    app->Unmute(true);
    app->Unmute(true); // unmatched: stays at zero
    EXPECT_FALSE(app->IsMuted());
    EXPECT_EQ(app->muteCount, 0);
}

} // namespace
} // namespace Vell::apptest

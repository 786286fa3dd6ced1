// Input routing through the real window procedure and message queue, from
// scripted platform messages to widget calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"

namespace Vell::apptest {
namespace {

using Log = std::vector<std::string>;

// Push only queues a scripted message on the NullPlatform; the tests then call Pump to deliver the
// queue.
class WindowProcTest : public AppFixture {
  protected:
    void Push(uint32_t msg, uint32_t wParam = 0, uint32_t lParam = 0) {
        platform->PushMessage(msg, wParam, lParam);
    }
    // Key messages carry lParam 1, a repeat count of one.
    void Key(uint32_t msg, int vk) { Push(msg, static_cast<uint32_t>(vk), 1); }
};

// WindowProc only queues WM_CLOSE. Once a close is queued, a second close and the key after it are
// dropped. Processing the single close sets closeRequested and shuttingDown, and the key never
// reaches the widget.
TEST_F(WindowProcTest, TwoClosesInARowLeaveOneEntryAndNothingAfterThem) {
    app->WindowProc(kMainWindowHandle, WM_CLOSE, 0, 0);
    app->WindowProc(kMainWindowHandle, WM_CLOSE, 0, 0);
    app->WindowProc(kMainWindowHandle, WM_KEYDOWN, 'Q', 1);
    ASSERT_EQ(app->GetMessageQueue().size(), 1u);
    EXPECT_EQ(app->GetMessageQueue().front().message, WM_CLOSE);
    app->ProcessQueuedMessages();
    EXPECT_TRUE(app->closeRequested);
    EXPECT_TRUE(app->shuttingDown);
    EXPECT_TRUE(widget->ownLog.empty());
}

TEST_F(WindowProcTest, CloseReturnsZeroInsteadOfDestroyingTheWindow) {
    // Returning 0 handles the close itself, so the platform window is not destroyed.
    EXPECT_EQ(app->WindowProc(kMainWindowHandle, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(platform->hasWindow);
}

TEST_F(WindowProcTest, AltEnterSwitchesModeUnlessFullScreenIsForced) {
    // Bit 29 of lParam is the Alt flag of WM_SYSKEYDOWN. Each Alt+Enter toggles windowed in both
    // the app and the platform. With forceFullScreen the switch is still counted, but nothing
    // changes and no window is created.
    EXPECT_EQ(app->WindowProc(kMainWindowHandle, WM_SYSKEYDOWN, VK_RETURN, 1u << 29), 0);
    EXPECT_EQ(app->switchCalls, 1);
    EXPECT_FALSE(app->windowed);
    EXPECT_FALSE(platform->windowed);
    app->WindowProc(kMainWindowHandle, WM_SYSKEYDOWN, VK_RETURN, 1u << 29);
    EXPECT_TRUE(app->windowed);
    EXPECT_TRUE(platform->windowed);

    app->forceFullScreen = true;
    int windows = platform->createWindowCount;
    EXPECT_EQ(app->WindowProc(kMainWindowHandle, WM_SYSKEYDOWN, VK_RETURN, 1u << 29), 0);
    EXPECT_EQ(app->switchCalls, 2);
    EXPECT_TRUE(app->windowed);
    EXPECT_EQ(platform->createWindowCount, windows);
}

TEST_F(WindowProcTest, AltF4BecomesAClose) {
    Key(WM_SYSKEYDOWN, VK_F4);
    Pump();
    EXPECT_TRUE(app->closeRequested);
}

TEST_F(WindowProcTest, ClickCodesAndCapture) {
    struct Case {
        uint32_t press, release;
        const char* expectDown;
        const char* expectUp;
    };
    // Left reports 1, middle 3 and right -1. A double click doubles the code (2 or -2), yet its
    // release reports the single-click code. Each press captures the mouse and its release frees
    // it.
    const Case cases[] = {
        {WM_LBUTTONDOWN, WM_LBUTTONUP, "down 5,6 1", "up 5,6 1"},
        {WM_LBUTTONDBLCLK, WM_LBUTTONUP, "down 5,6 2", "up 5,6 1"},
        {WM_RBUTTONDOWN, WM_RBUTTONUP, "down 5,6 -1", "up 5,6 -1"},
        {WM_RBUTTONDBLCLK, WM_RBUTTONUP, "down 5,6 -2", "up 5,6 -1"},
        {WM_MBUTTONDOWN, WM_MBUTTONUP, "down 5,6 3", "up 5,6 3"},
    };
    for (const Case& c : cases) {
        widget->ownLog.clear();
        Push(c.press, 0, MakeLParam(5, 6));
        Pump();
        EXPECT_TRUE(platform->mouseCaptured) << c.expectDown;
        Push(c.release, 0, MakeLParam(5, 6));
        Pump();
        EXPECT_FALSE(platform->mouseCaptured) << c.expectUp;
        EXPECT_EQ(widget->ownLog, (Log{c.expectDown, c.expectUp}));
    }
}

// Capture is held while any button is down, so the left release alone keeps it.
TEST_F(WindowProcTest, CaptureLastsUntilTheLastButtonIsReleased) {
    Push(WM_LBUTTONDOWN, 0, MakeLParam(1, 1));
    Push(WM_RBUTTONDOWN, 0, MakeLParam(1, 1));
    Push(WM_LBUTTONUP, 0, MakeLParam(1, 1));
    Pump();
    EXPECT_TRUE(platform->mouseCaptured);
    Push(WM_RBUTTONUP, 0, MakeLParam(1, 1));
    Pump();
    EXPECT_FALSE(platform->mouseCaptured);
}

// Coordinates are sign-extended from 16 bits and made widget-relative. With the widget at (-10,
// -10), a click at (-3, -7) lands at (7, 3).
TEST_F(WindowProcTest, NegativeCoordinatesStaySigned) {
    widget->Resize(-10, -10, 640, 480);
    Push(WM_LBUTTONDOWN, 0, MakeLParam(-3, -7));
    Pump();
    EXPECT_EQ(widget->ownLog.back(), "down 7,3 1");
}

TEST_F(WindowProcTest, WheelNotches) {
    struct Case {
        int delta;
        const char* expect;
    };
    const Case cases[] = {
        {-WHEEL_DELTA, "wheel -1"}, {WHEEL_DELTA, "wheel 1"}, {3 * WHEEL_DELTA, "wheel 3"}};
    for (const Case& c : cases) {
        widget->ownLog.clear();
        // The delta sits in the high word as a signed 16-bit value; the casts through int16 and
        // uint16 keep its bits, so -120 becomes 0xFF88. The widget gets the delta divided by
        // WHEEL_DELTA, so 360 gives 3.
        uint32_t wParam =
            static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(c.delta))) << 16;
        Push(WM_MOUSEWHEEL, wParam, MakeLParam(10, 10));
        Pump();
        EXPECT_EQ(widget->ownLog, (Log{c.expect}));
    }
}

TEST_F(WindowProcTest, FocusLossReleasesHeldKeysBeforeLostFocus) {
    Key(WM_KEYDOWN, 'Q');
    Key(WM_KEYDOWN, VK_LEFT);
    Pump();
    widget->ownLog.clear();
    // logTo puts the app's own calls into the same log, which shows the order: both held keys are
    // released, then the widget and the app each lose focus. Regaining focus logs only the
    // widget's "got" and unmutes.
    app->logTo = &widget->ownLog;
    Push(WM_ACTIVATEAPP, 0);
    Pump();
    EXPECT_FALSE(app->active);
    EXPECT_EQ(widget->ownLog, (Log{"keyup 37", "keyup 81", "lost", "app lost"}));
    EXPECT_TRUE(app->IsMuted());
    EXPECT_FALSE(app->widgetManager->keyDown['Q']);

    widget->ownLog.clear();
    Push(WM_ACTIVATEAPP, 1);
    Pump();
    EXPECT_EQ(widget->ownLog, (Log{"got"}));
    EXPECT_FALSE(app->IsMuted());
}

TEST_F(WindowProcTest, FocusLossDropsTheMouseCapture) {
    Push(WM_LBUTTONDOWN, 0, MakeLParam(4, 4));
    Pump();
    widget->ownLog.clear();
    Push(WM_ACTIVATEAPP, 0);
    Pump();
    EXPECT_FALSE(platform->mouseCaptured);
    // Focus loss frees the capture, and the held button's release follows the widget's lost call.
    EXPECT_EQ(widget->ownLog, (Log{"lost", "up 4,4 1"}));
}

TEST_F(WindowProcTest, MinimiseMutesAndRestoreUnmutes) {
    Push(WM_SIZE, SIZE_MINIMIZED);
    Pump();
    EXPECT_TRUE(app->minimized);
    // Minimising mutes twice, once for the minimise and once for the focus loss; restoring takes
    // both back.
    EXPECT_EQ(app->muteCount, 2); // minimised, and focus lost
    EXPECT_EQ(widget->ownLog, (Log{"lost"}));
    Push(WM_SIZE, SIZE_RESTORED);
    Pump();
    EXPECT_FALSE(app->minimized);
    EXPECT_EQ(app->muteCount, 0);
    EXPECT_EQ(widget->ownLog, (Log{"lost", "got"}));
}

TEST_F(WindowProcTest, KeysAndCharactersReachTheFocusWidget) {
    Key(WM_KEYDOWN, 'W');
    Push(WM_CHAR, 'w');
    Key(WM_KEYUP, 'W');
    Key(WM_SYSKEYDOWN, VK_MENU);
    Key(WM_SYSKEYUP, VK_MENU);
    Pump();
    // System-key messages reach the widget as ordinary key downs and ups.
    EXPECT_EQ(widget->ownLog, (Log{"key 87", "char w", "keyup 87", "key 18", "keyup 18"}));
}

// F3 does nothing until Ctrl+Alt+D turns on debugKeys. After that, F3 toggles the frame-rate
// display and F4 flips fpsMode between 0 and 1.
TEST_F(WindowProcTest, CtrlAltDTurnsOnTheDeveloperKeys) {
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    EXPECT_FALSE(app->showFps);
    Key(WM_KEYDOWN, VK_CONTROL);
    Key(WM_KEYDOWN, VK_MENU);
    Key(WM_KEYDOWN, 'D');
    Key(WM_KEYUP, 'D');
    Key(WM_KEYUP, VK_MENU);
    Key(WM_KEYUP, VK_CONTROL);
    Pump();
    EXPECT_TRUE(app->debugKeys);
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    EXPECT_TRUE(app->showFps);
    EXPECT_EQ(app->fpsMode, 0);
    Key(WM_KEYDOWN, VK_F4);
    Pump();
    EXPECT_EQ(app->fpsMode, 1);
    Key(WM_KEYDOWN, VK_F4);
    Pump();
    EXPECT_EQ(app->fpsMode, 0);
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    EXPECT_FALSE(app->showFps);
}

TEST_F(WindowProcTest, FrameRateFigureIsZeroForTheFirstSecond) {
    app->debugKeys = true;
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    platform->presentCostMs = 20;
    RunFor(900);
    // Under a second of fake time no figure has been measured yet, so fpsValue is still 0.
    EXPECT_EQ(app->fpsValue, 0);
    RunFor(1200);
    // 50 presents per second at 20 ms each (ticks take no time here).
    EXPECT_GE(app->fpsValue, 45);
    EXPECT_LE(app->fpsValue, 50);
}

TEST_F(WindowProcTest, SystemCharactersRAreConsumed) {
    // Alt+R in either case is consumed: WindowProc returns 0 and queues nothing.
    EXPECT_TRUE(app->IsSysCharConsumed('r'));
    EXPECT_TRUE(app->IsSysCharConsumed('R'));
    EXPECT_FALSE(app->IsSysCharConsumed('x'));
    EXPECT_EQ(app->WindowProc(kMainWindowHandle, WM_SYSCHAR, 'r', 0), 0);
    EXPECT_TRUE(app->GetMessageQueue().empty());
}

TEST_F(WindowProcTest, SecondInstanceDoorbellRaisesTheWindow) {
    Push(WM_APP_NOTIFY);
    Pump();
    EXPECT_EQ(platform->raiseCount, 1);
}

TEST_F(WindowProcTest, TimerWatchesTheMouseLeavingAndSetsTheCursor) {
    app->running = true;
    Push(WM_MOUSEMOVE, 0, MakeLParam(100, 100));
    Pump();
    EXPECT_TRUE(app->mouseInWindow);
    app->SetCursorType(CURSOR_HAND);
    EXPECT_EQ(platform->cursor, CursorKind::Hand);

    // A timer tick compares the platform's mouse position with the window. Once the mouse is
    // outside, the widget gets "leave" and the cursor falls back to the arrow.
    platform->SetMouseState(MouseState{700, 100, false});
    Push(WM_TIMER, kWindowTimerId);
    Pump();
    EXPECT_FALSE(app->mouseInWindow);
    EXPECT_EQ(widget->ownLog.back(), "leave");
    EXPECT_EQ(platform->cursor, CursorKind::Arrow); // outside the window the arrow shows
    app->running = false;
}

TEST_F(WindowProcTest, CursorKindsByType) {
    app->mouseInWindow = true;
    // The system cursor for each cursor type, in type order.
    const CursorKind expected[] = {CursorKind::Arrow, CursorKind::Hand,       CursorKind::Drag,
                                   CursorKind::IBeam, CursorKind::NotAllowed, CursorKind::None};
    for (int type = 0; type < NUM_CURSORS; ++type) {
        app->SetCursorType(type);
        EXPECT_EQ(platform->cursor, expected[type]) << type;
    }
    // A custom image replaces the system cursor only when custom cursors are on.
    Image custom;
    app->customCursorImages[CURSOR_HAND] = &custom;
    app->SetCursorType(CURSOR_HAND);
    EXPECT_EQ(platform->cursor, CursorKind::Hand);
    // With custom cursors on, the hand's image replaces the system cursor. The system one is
    // hidden, the image becomes the software cursor, and cursorDirty asks for a redraw.
    app->SetCustomCursors(true);
    EXPECT_EQ(platform->cursor, CursorKind::None);
    EXPECT_EQ(app->softwareCursorImage, &custom);
    EXPECT_TRUE(app->cursorDirty);
    // custom is a local, so the pointer is cleared before it goes away.
    app->customCursorImages[CURSOR_HAND] = nullptr;
}

TEST_F(WindowProcTest, WindowMoveRemembersThePreferredPosition) {
    // The new window position becomes the preferredX and preferredY that SaveSettings writes.
    Push(WM_MOVE, 0, MakeLParam(120, 80));
    Pump();
    EXPECT_EQ(app->preferredX, 120);
    EXPECT_EQ(app->preferredY, 80);
}

TEST_F(WindowProcTest, InputIsPassedToTheSystemDuringASystemPopup) {
    app->inSystemPopup = true;
    // During a system popup, keys bypass the widget entirely.
    Key(WM_KEYDOWN, 'Q');
    Pump();
    EXPECT_TRUE(widget->ownLog.empty());
    app->inSystemPopup = false;
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

TEST_F(WindowProcTest, F10WritesTheNextNumberedScreenshot) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "screenshots-f10";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // F10 writes image<n>.png after the highest n among files named image<digits>.png. image3.png
    // counts, while the .bak, letter and other-prefix names do not. image99999999999.png is passed
    // over too, since the shot is image4.
    for (const char* name :
         {"image3.png", "image12.png.bak", "imagex.png", "image99999999999.png", "other7.png"})
        std::ofstream(dir / name) << "x";
    app->screenshotFolder = dir.string();
    app->GetScreenImage()->FillRect(Rect(0, 0, 640, 480), Color(10, 20, 30), DRAWMODE_NORMAL);

    Key(WM_KEYDOWN, VK_F10);
    Pump();
    EXPECT_FALSE(fs::exists(dir / "image4.png")); // developer keys are off
    // Without debugKeys, F10 is an ordinary key (121) for the widget.
    EXPECT_EQ(widget->ownLog, (Log{"key 121"}));

    app->debugKeys = true;
    widget->ownLog.clear();
    Key(WM_KEYDOWN, VK_F10);
    Pump();
    EXPECT_TRUE(widget->ownLog.empty()); // consumed
    auto shot = ImageLib::DecodePNG((dir / "image4.png").string());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->width, 640);
    EXPECT_EQ(shot->height, 480);
    // The fill colour (10, 20, 30) comes back as one opaque ARGB pixel.
    EXPECT_EQ(shot->GetBits()[0], 0xFF0A141Eu);
    EXPECT_EQ(app->TakeScreenshot(), (dir / "image5.png").string());
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

TEST_F(WindowProcTest, FrameRateOverlaySitsInTheBottomRightCorner) {
    // A full-screen blue widget gives the overlay a known background.
    struct Fill : Widget {
        void Draw(Graphics* g) override {
            g->SetColor(Color(0, 0, 255));
            g->FillRect(0, 0, width, height);
        }
    } fill;
    fill.Resize(0, 0, 640, 480);
    app->widgetManager->AddWidget(&fill);
    app->debugKeys = true;
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    ASSERT_TRUE(app->DrawFrame());
    // lastFrame holds the 640-wide frame row by row.
    auto at = [&](int x, int y) { return platform->lastFrame[static_cast<size_t>(y) * 640 + x]; };
    // The overlay's black box ends 10 pixels from the right and bottom edges: 11 pixels in is
    // black, 9 pixels in is still blue. Text is counted as pixels bright in both red and blue,
    // which the blue fill alone is not.
    EXPECT_EQ(at(640 - 11, 480 - 11), 0xFF000000u); // inside the box, 10 pixels from the edges
    EXPECT_EQ(at(640 - 9, 480 - 9), 0xFF0000FFu);   // the margin
    int bright = 0;
    for (int y = 400; y < 470; ++y)
        for (int x = 500; x < 630; ++x)
            if ((at(x, y) & 0xFF) > 0x80 && (at(x, y) >> 16 & 0xFF) > 0x80) ++bright;
    EXPECT_GT(bright, 10); // some text
    Key(WM_KEYDOWN, VK_F3);
    Pump();
    ASSERT_TRUE(app->DrawFrame());
    EXPECT_EQ(at(640 - 11, 480 - 11), 0xFF0000FFu);
    // fill is a local, so it leaves the manager before it dies.
    app->widgetManager->RemoveWidget(&fill);
}

} // namespace
} // namespace Vell::apptest

namespace Vell::apptest {
namespace {

class UrlWatchTest : public WindowProcTest {
  protected:
    // Timer messages every 10 ms for ms milliseconds of fake time.
    void Timers(int ms) {
        // Each step advances the fake clock by 10 ms before delivering one timer tick.
        for (int t = 0; t < ms; t += 10) {
            platform->clock.Advance(10);
            Push(WM_TIMER, kWindowTimerId);
            Pump();
        }
    }
};

TEST_F(UrlWatchTest, BrowserTakingTheFocusCountsAsOpenedWithinEightSeconds) {
    app->running = true;
    ASSERT_TRUE(app->OpenUrl("https://example.org/", true));
    // With quitAfter on and the app made inactive without a message, the open stays pending at 7.9
    // s. It is taken as opened by 8.2 s, which starts the shutdown.
    app->active = false; // focus went without a message reaching us
    Timers(7900);
    EXPECT_TRUE(app->urlOpenPending);
    Timers(300);
    EXPECT_FALSE(app->urlOpenPending);
    EXPECT_TRUE(app->shuttingDown); // quitAfter
    app->running = false;
}

TEST_F(UrlWatchTest, FocusLossMessageCountsAsOpenedAtOnce) {
    app->running = true;
    ASSERT_TRUE(app->OpenUrl("https://example.org/", false));
    // A focus-loss message counts as opened at once. quitAfter is off, so no shutdown follows.
    Push(WM_ACTIVATEAPP, 0);
    Pump();
    EXPECT_FALSE(app->urlOpenPending);
    EXPECT_FALSE(app->shuttingDown);
    app->running = false;
}

TEST_F(UrlWatchTest, StillActiveAfterTwelveSecondsCountsAsFailed) {
    app->running = true;
    ASSERT_TRUE(app->OpenUrl("https://example.org/", true));
    // While the app stays active, the open is dropped as failed between 11.9 and 12.2 s, and
    // nothing shuts down even with quitAfter on.
    Timers(11900);
    EXPECT_TRUE(app->urlOpenPending);
    Timers(300);
    EXPECT_FALSE(app->urlOpenPending);
    EXPECT_FALSE(app->shuttingDown);
    app->running = false;
}

} // namespace
} // namespace Vell::apptest

// When nobody plays: the desktop's screensaver may start over an idle window
// but not over full screen, the program run as a screensaver ends on real
// input, a minimised window is not drawn, and the software cursor follows
// the pointer over a still screen.
#include <gtest/gtest.h>

#include <vector>

#include "AppTestSupport.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell::apptest {
namespace {

class IdleTest : public AppFixture {
  protected:
    void Push(uint32_t msg, uint32_t wParam = 0, uint32_t lParam = 0) {
        platform->PushMessage(msg, wParam, lParam);
    }
    // Loading done and a first frame drawn, as in a running program.
    void Settle() {
        app->running = true;
        app->StartLoadingThread();
        app->WaitForLoadingThread();
        RunFor(200);
        widget->dirtyEveryTick = false;
        RunFor(100);
    }
};

TEST_F(IdleTest, TheScreensaverMayStartOverAWindowButNotOverFullScreen) {
    EXPECT_FALSE(app->loadingComplete);
    RunFor(50);
    EXPECT_FALSE(platform->screenSaverAllowed) << "held off while loading";
    Settle();
    EXPECT_TRUE(platform->screenSaverAllowed) << "an idle window lets it start";
    app->SwitchScreenMode(false, false);
    RunFor(50);
    EXPECT_FALSE(platform->screenSaverAllowed) << "full screen holds it off";
    app->SwitchScreenMode(true, false);
    RunFor(50);
    EXPECT_TRUE(platform->screenSaverAllowed);
    app->screensaverMode = true;
    RunFor(50);
    EXPECT_FALSE(platform->screenSaverAllowed) << "the screensaver itself holds the desktop's off";
    app->screensaverMode = false;
    app->running = false;
}

// What ends a program running as the screensaver: a key, a click, the focus
// going elsewhere, a real move of the pointer; a few twitches of it do not.
TEST_F(IdleTest, ScreensaverModeEndsOnInput) {
    struct Case {
        const char* what;
        std::vector<WindowMessage> messages;
        bool ends;
    };
    auto move = [](int x, int y) {
        return WindowMessage{kMainWindowHandle, WM_MOUSEMOVE, 0, MakeLParam(x, y)};
    };
    auto msg = [](uint32_t m, uint32_t w = 0) { return WindowMessage{kMainWindowHandle, m, w, 0}; };
    const Case cases[] = {
        {"nothing", {}, false},
        {"the pointer where it rests", {move(100, 100), move(100, 100)}, false},
        {"three twitches", {move(100, 100), move(101, 100), move(100, 101), move(102, 102)}, false},
        {"a fourth twitch",
         {move(100, 100), move(101, 100), move(100, 101), move(102, 102), move(101, 101)},
         true},
        {"a real move", {move(100, 100), move(160, 100)}, true},
        {"a key", {msg(WM_KEYDOWN, 'Q')}, true},
        {"Alt", {msg(WM_SYSKEYDOWN, VK_MENU)}, true},
        {"a left click", {msg(WM_LBUTTONDOWN, 1)}, true},
        {"a right click", {msg(WM_RBUTTONDOWN, 2)}, true},
        {"a middle click", {msg(WM_MBUTTONDOWN, 4)}, true},
        {"the focus going", {msg(WM_ACTIVATEAPP, 0)}, true},
        {"the focus coming", {msg(WM_ACTIVATEAPP, 1)}, false},
        {"a key released", {msg(WM_KEYUP, 'Q')}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = std::make_unique<NullPlatform>();
        NullPlatform* null = p.get();
        TestApp saver(std::move(p));
        saver.screensaverMode = true;
        saver.Init();
        LogWidget w;
        saver.widgetManager->AddWidget(&w);
        saver.widgetManager->SetFocus(&w);
        w.ownLog.clear();
        for (const WindowMessage& m : c.messages)
            null->PushMessage(m.message, m.wParam, m.lParam, m.window);
        saver.RunHeadlessTicks(5, 1000);
        EXPECT_EQ(static_cast<bool>(saver.shuttingDown), c.ends);
        // The input that ends it is not played: the wake-up key starts nothing.
        if (c.ends) {
            EXPECT_EQ(w.ownLog, std::vector<std::string>{});
        }
        saver.widgetManager->RemoveWidget(&w);
    }
}

// A window nobody sees is not drawn; the ticks go on, and it is drawn again
// when it comes back.
TEST_F(IdleTest, AMinimisedWindowIsNotDrawn) {
    Settle();
    widget->dirtyEveryTick = true;
    Push(WM_SIZE, SIZE_MINIMIZED);
    RunFor(20);
    const int presents = platform->presentCount, ticks = app->updateCount;
    RunFor(2000);
    EXPECT_EQ(platform->presentCount, presents);
    EXPECT_GE(app->updateCount, ticks + 199);
    Push(WM_SIZE, SIZE_RESTORED);
    RunFor(50);
    EXPECT_GT(platform->presentCount, presents);
}

// A software cursor moved over a screen where nothing else changes is shown
// at its new place within a frame (it used to wait up to a second for a
// present that something else asked for).
TEST_F(IdleTest, TheSoftwareCursorFollowsThePointerOnAStillScreen) {
    MemoryImage cursor;
    std::vector<uint32_t> red(4, 0xFFFF0000u);
    cursor.SetBits(red.data(), 2, 2);
    app->customCursorImages[CURSOR_POINTER] = &cursor;
    app->SetCustomCursors(true);
    Push(WM_MOUSEMOVE, 0, MakeLParam(5, 5));
    Settle();
    ASSERT_EQ(app->softwareCursorImage, &cursor);
    // The screen is still: it is presented again only once a second. Right
    // after such a present the next one is a second away.
    RunFor(1500);
    const int presents = platform->presentCount;
    ASSERT_TRUE(app->RunHeadlessUntil([&] { return platform->presentCount > presents; }, 100000));

    for (Point at : {Point(100, 60), Point(300, 200)}) {
        platform->SetMouseState(MouseState{at.x, at.y, true});
        app->MoveSoftwareCursor(); // what the cursor thread does on waking
        RunFor(20);
        ASSERT_EQ(platform->lastPresentWidth, 640);
        const std::vector<uint32_t>& frame = platform->lastFrame;
        EXPECT_EQ(frame[static_cast<size_t>(at.y * 640 + at.x)], 0xFFFF0000u)
            << at.x << "," << at.y;
        EXPECT_EQ(frame[static_cast<size_t>(5 * 640 + 5)] == 0xFFFF0000u, false)
            << "the old place is clean";
    }
    app->customCursorImages[CURSOR_POINTER] = nullptr;
    app->running = false;
}

} // namespace
} // namespace Vell::apptest

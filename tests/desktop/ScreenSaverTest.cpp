// The game and the desktop's screensaver: an idle game in a window lets it
// start, play in full screen holds it off, and the game run as a screensaver
// (-screensaver) ends on a key, a click or a real move of the mouse.
#include <functional>
#include <memory>
#include <string>

#include "GameDesktopTest.h"
#include "ServerScreenSaver.h"

namespace Desktop {
namespace {

using namespace Spattix;

using ScreenSaverTest = GameDesktopTest;

TEST_F(ScreenSaverTest, AnIdleWindowLetsItStartAndFullScreenHoldsItOff) {
    StartDesktop();
    ServerScreenSaver saver(session.Display());
    ASSERT_TRUE(saver.Usable()) << "the X server has no screensaver extension";
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());

    saver.SetTimeout(1);
    EXPECT_TRUE(WaitUntil([&] { return saver.On(); }))
        << "the idle game in its window kept the screensaver from starting";

    // Full screen: the key wakes the screen, and then it must stay awake
    // however long nobody touches anything (three timeouts and more).
    ASSERT_TRUE(player->Focus(game.window.id));
    ASSERT_TRUE(player->Key("alt+Return"));
    ASSERT_TRUE(WaitUntil(
        [&] { return session.X().HasState(game.window.id, "_NET_WM_STATE_FULLSCREEN"); }));
    ASSERT_TRUE(WaitUntil([&] { return saver.Idle() >= 3000 || saver.On(); }));
    EXPECT_FALSE(saver.On()) << "the screensaver started over the game in full screen";

    // Back in a window it may start again.
    ASSERT_TRUE(player->Key("alt+Return"));
    ASSERT_TRUE(WaitUntil(
        [&] { return !session.X().HasState(game.window.id, "_NET_WM_STATE_FULLSCREEN"); }));
    EXPECT_TRUE(WaitUntil([&] { return saver.On(); }));
    EXPECT_TRUE(Close(game));
}

// What ends the game run as a screensaver, as a screensaver ends: the game
// is gone with status 0 after one key, one click or one move of the mouse.
// The pointer rests in the middle of the screen, where the window maps.
TEST_F(ScreenSaverTest, ScreensaverModeEndsOnAKeyAClickOrAMove) {
    StartDesktop();
    const struct {
        const char* what;
        std::function<bool(Player&, WindowId, const Geometry&)> act;
    } cases[] = {
        {"a key", [](Player& p, WindowId w, const Geometry&) { return p.Focus(w) && p.Key("x"); }},
        {"a click",
         [](Player& p, WindowId, const Geometry&) {
             return p.Xdotool({"click", "1"});
         }},
        // From the middle to near a corner of the window, on the screen.
        {"a move",
         [](Player& p, WindowId, const Geometry& g) {
             return p.Xdotool({"mousemove", std::to_string(g.x + 40), std::to_string(g.y + 40)});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int middleX = session.X().ScreenWidth() / 2, middleY = session.X().ScreenHeight() / 2;
        ASSERT_TRUE(
            player->Xdotool({"mousemove", std::to_string(middleX), std::to_string(middleY)}));
        RunningGame game = StartGame({"-screensaver"});
        ASSERT_NE(game.window.id, 0u);
        auto g = session.X().GetGeometry(game.window.id);
        ASSERT_TRUE(g && g->x < middleX && middleX < g->x + g->width && g->y < middleY &&
                    middleY < g->y + g->height)
            << "the window came up away from the pointer";
        ASSERT_TRUE(c.act(*player, game.window.id, *g));
        ASSERT_TRUE(game.process->WaitForExit()) << "the screensaver did not end";
        EXPECT_EQ(game.process->Status().Describe(), "exit status 0");
    }
}

} // namespace
} // namespace Desktop

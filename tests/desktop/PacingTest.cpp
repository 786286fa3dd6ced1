// The game's logic clock on the real backend: however the display presents
// (in a window, in full screen, where presents do not wait for a vertical
// blank), the game never runs more than 100 logic ticks per second of the
// wall clock.
#include <cstdlib>
#include <string>

#include "GameDesktopTest.h"
#include "ServerScreenSaver.h"

namespace Desktop {
namespace {

using namespace Spattix;

using PacingTest = GameDesktopTest;

// A figure of the closing statistics the game prints for developers ("Seconds       = 12.4").
double Statistic(const std::string& err, const std::string& name) {
    size_t at = err.find(name);
    if (at == std::string::npos) return -1;
    at = err.find('=', at);
    return at == std::string::npos ? -1 : std::atof(err.c_str() + at + 1);
}

TEST_F(PacingTest, AtMostAHundredTicksASecondInAWindowAndInFullScreen) {
    StartDesktop();
    // The X server counts the time since the last input: it tells when the
    // game has run a while on its own.
    ServerScreenSaver server(session.Display());
    ASSERT_TRUE(server.Usable());
    RunningGame game = StartGame({}, ProgramEnvironment().Set("VELL_VERBOSE", "1"));
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    ASSERT_TRUE(player->Focus(game.window.id));
    for (bool fullScreen : {true, false}) {
        ASSERT_TRUE(player->Key("alt+Return"));
        ASSERT_TRUE(WaitUntil([&] {
            return session.X().HasState(game.window.id, "_NET_WM_STATE_FULLSCREEN") == fullScreen;
        }));
        ASSERT_TRUE(WaitUntil([&] { return server.Idle() >= 4000; }));
    }
    ASSERT_TRUE(Close(game));
    const std::string err = game.process->Err();
    const double seconds = Statistic(err, "Seconds       ");
    const double ticks = Statistic(err, "Update Count  ");
    ASSERT_GT(seconds, 8.0) << err;
    // The clock may owe up to a second of ticks it has not run yet; never more.
    EXPECT_LE(ticks, seconds * 100 + 100) << err;
    EXPECT_GT(ticks, 0) << err;
}

} // namespace
} // namespace Desktop

// The game's own pointer on a real desktop: with custom cursors turned on in
// the settings, the pointer the game draws follows the mouse over a screen
// where nothing else changes (it used to wait for something else to be
// redrawn, up to a second, and during that time stood where it was).
#include <filesystem>
#include <fstream>

#include "GameDesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;
using namespace Spattix;

using SoftwareCursorTest = GameDesktopTest;

// The screen with the pointer's box at (x, y) taken from `other`.
Picture WithBoxFrom(Picture screen, const Picture& other, int x, int y) {
    for (int dy = 0; dy < 19; ++dy)
        for (int dx = 0; dx < 12; ++dx) {
            size_t i = static_cast<size_t>(y + dy) * screen.width + x + dx;
            screen.pixels[i] = other.pixels[i];
        }
    return screen;
}

TEST_F(SoftwareCursorTest, TheGamesPointerFollowsTheMouseOnAStillScreen) {
    StartDesktop();
    const fs::path settings = fs::path(scratch) / "home/.config/FernwoodWorks/Spattix";
    fs::create_directories(settings);
    std::ofstream(settings / "settings.reg") << "[]\n\"CustomCursors\"=dword:1\n";

    // The pointer starts away from the window, so the first screen has none.
    ASSERT_TRUE(player->Xdotool({"mousemove", "0", "0"}));
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    auto g = session.X().GetGeometry(game.window.id);
    ASSERT_TRUE(g && g->width == kWidth && g->height == kHeight);
    ASSERT_FALSE(g->x <= 0 && g->y <= 0) << "the window came up under the pointer";
    const Picture still = ScreenOf(game);

    // Away from the continue link, whose hover would redraw the screen.
    const Spot a{60, 60}, b{520, 90};
    Picture shown;
    ASSERT_TRUE(player->MoveTo(game.window.id, a.x, a.y));
    ASSERT_TRUE(WaitUntil([&] {
        shown = ScreenOf(game);
        return InkPointerAt(shown, a.x, a.y);
    })) << "the game's pointer never showed where the mouse is: "
        << Keep(shown, "first");

    ASSERT_TRUE(player->MoveTo(game.window.id, b.x, b.y));
    EXPECT_TRUE(WaitUntil([&] {
        shown = ScreenOf(game);
        return InkPointerAt(shown, b.x, b.y) && !InkPointerAt(shown, a.x, a.y);
    })) << "the pointer did not follow the mouse: "
        << Keep(shown, "second");
    // Nothing but the pointer changed on the screen.
    EXPECT_EQ(CountDifferences(WithBoxFrom(shown, still, b.x, b.y), still), 0)
        << Keep(shown, "shown") << " against " << Keep(still, "still");
    EXPECT_TRUE(Close(game));
}

} // namespace
} // namespace Desktop

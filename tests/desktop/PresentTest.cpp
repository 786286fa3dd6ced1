// The window keeps showing exactly the game's screen when the game sends only
// the parts of its frames that changed: after a long run of mixed drawing
// (menu highlights under a moving pointer, a dialog opened, dragged at and
// closed, the ink transition, play with every direction key, the dialog again
// over the paused playfield) the window and the game's own screenshot agree
// pixel for pixel.
#include "GameDesktopTest.h"

namespace Desktop {
namespace {

using namespace Spattix;

using PresentTest = GameDesktopTest;

TEST_F(PresentTest, AfterALongMixedRunTheWindowStillShowsTheScreenTheGameDrew) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    const WindowId w = game.window.id;
    Spot link = WaitForTitle(game);
    ASSERT_TRUE(link.Found());
    ASSERT_TRUE(player->Click(w, link.x, link.y));
    ASSERT_TRUE(WaitForMenu(game));

    // The pointer over and between the menu's buttons: highlights come and go.
    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(player->MoveTo(w, 250 + (i * 37) % 140, 320 + (i * 53) % 110));

    // The options dialog: dragged about by its title and back, the music
    // slider pulled down and up again, then closed.
    ASSERT_TRUE(player->Click(w, kOptionsButton.x, kOptionsButton.y));
    ASSERT_TRUE(WaitUntil([&] { return OptionsShown(ScreenOf(game)); }))
        << Keep(ScreenOf(game), "no-options");
    for (Spot from : {kOptionsTitle, kMusicThumb}) {
        ASSERT_TRUE(player->MoveTo(w, from.x, from.y));
        ASSERT_TRUE(player->Xdotool({"mousedown", "1"}));
        for (int i = 1; i <= 16; ++i)
            ASSERT_TRUE(player->MoveTo(w, from.x - (i <= 8 ? i : 16 - i) * 17, from.y));
        ASSERT_TRUE(player->Xdotool({"mouseup", "1"}));
    }
    // The drag may leave the dialog a little off where it was.
    Spot dialog;
    ASSERT_TRUE(WaitUntil([&] { return (dialog = OptionsDialog(ScreenOf(game))).Found(); }));
    ASSERT_TRUE(player->Click(w, kOptionsClose.x + dialog.x - 122, kOptionsClose.y));
    ASSERT_TRUE(WaitUntil([&] { return !OptionsShown(ScreenOf(game)); }));
    ASSERT_TRUE(WaitForMenu(game));

    // A game: the ink transition, then play with every direction key until
    // Escape (ignored during the transition) brings the dialog over the
    // paused playfield.
    ASSERT_TRUE(player->Click(w, kStartButton.x, kStartButton.y));
    ASSERT_TRUE(player->Focus(w));
    int rounds = 0;
    const bool paused = WaitUntil([&] {
        for (const char* key : {"q", "w", "e", "d", "c", "x", "z", "a"})
            if (!player->Key(key)) return true;
        if (++rounds > 4) {
            if (!player->Key("Escape")) return true;
            // One Escape opens the options and the next closes them: this one
            // gets its time to show before another is pressed.
            WaitUntil([&] { return OptionsShown(ScreenOf(game)); }, std::chrono::seconds(10));
        }
        return OptionsShown(ScreenOf(game)) || game.process->HasExited();
    });
    ASSERT_TRUE(paused && OptionsShown(ScreenOf(game))) << Keep(ScreenOf(game), "not-paused");
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(player->MoveTo(w, 200 + (i * 41) % 240, 330 + (i * 29) % 80));
    ASSERT_TRUE(player->MoveTo(w, 600, 20));

    // The screen now stands still: the window must come to show it exactly.
    Picture drawn = Screenshot(game);
    ASSERT_EQ(drawn.width, kWidth);
    Picture shown;
    const bool same = WaitUntil([&] {
        shown = ScreenOf(game);
        return CountDifferences(shown, drawn) == 0;
    });
    EXPECT_TRUE(same) << CountDifferences(shown, drawn)
                      << " pixels differ: " << Keep(shown, "shown") << " against "
                      << Keep(drawn, "drawn");
    EXPECT_TRUE(Close(game));
}

} // namespace
} // namespace Desktop

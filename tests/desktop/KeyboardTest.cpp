// A player without a mouse, on the real window: through the title, the menu
// and the options into play with the keyboard alone. The arrows, Tab and
// Shift+Tab move the focus mark over the menu's buttons, Space and Enter press
// the focused one, Escape closes the options (and on the menu points at Quit),
// and the focus is back on the menu's button after the options close.
#include "GameDesktopTest.h"

namespace Desktop {
namespace {

using namespace Spattix;

using KeyboardTest = GameDesktopTest;

TEST_F(KeyboardTest, MenuAndOptionsWithTheKeyboardAlone) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    ASSERT_TRUE(player->Focus(game.window.id));

    Picture screen;
    auto shows = [&](const std::string& what, const std::function<bool(const Picture&)>& test) {
        bool seen = WaitUntil([&] {
            screen = ScreenOf(game);
            return test(screen);
        });
        EXPECT_TRUE(seen) << "waited for " << what << ": " << Keep(screen, what);
        return seen;
    };

    // The focus mark on this one of the menu's buttons and on no other.
    auto focusOn = [](Spot button) {
        return [button](const Picture& s) {
            if (!MenuShown(s)) return false;
            for (Spot b : {kStartButton, kOptionsButton, kQuitButton})
                if (FocusMarkOn(s, b) != (b.y == button.y)) return false;
            return true;
        };
    };

    ASSERT_TRUE(player->Key("space"));
    ASSERT_TRUE(shows("menu-focus-on-start", focusOn(kStartButton)));
    ASSERT_TRUE(player->Key("Down"));
    ASSERT_TRUE(shows("focus-on-options", focusOn(kOptionsButton)));

    // Space opens the options, Escape closes them, and Space opens them
    // again: the focus came back to the menu's Options button.
    ASSERT_TRUE(player->Key("space"));
    ASSERT_TRUE(shows("options", OptionsShown));
    ASSERT_TRUE(player->Key("Escape"));
    ASSERT_TRUE(shows("menu-after-escape", [&](const Picture& s) {
        return !OptionsShown(s) && focusOn(kOptionsButton)(s);
    }));
    ASSERT_TRUE(player->Key("space"));
    ASSERT_TRUE(shows("options-again", OptionsShown));
    // Enter presses the dialog's focused button, the one that closes it.
    ASSERT_TRUE(player->Key("Return"));
    ASSERT_TRUE(shows("menu-after-return", [&](const Picture& s) {
        return !OptionsShown(s) && focusOn(kOptionsButton)(s);
    }));

    // Tab and Shift+Tab go round the buttons, past either end; the arrows go
    // up and down; Escape on the menu points at Quit and quits nothing.
    const struct {
        const char* key;
        const char* what;
        Spot focus;
    } moves[] = {
        {"Tab", "tab-to-quit", kQuitButton},
        {"Tab", "tab-round-to-start", kStartButton},
        {"shift+Tab", "shift-tab-round-to-quit", kQuitButton},
        {"Up", "up-to-options", kOptionsButton},
        {"Up", "up-to-start", kStartButton},
        {"Escape", "escape-points-at-quit", kQuitButton},
        {"Tab", "tab-round-to-start-again", kStartButton},
    };
    for (const auto& move : moves) {
        ASSERT_TRUE(player->Key(move.key));
        ASSERT_TRUE(shows(move.what, focusOn(move.focus)));
        EXPECT_FALSE(game.process->HasExited()) << move.what;
    }

    // Enter on Start Game: the stage's ink spreads over the screen.
    ASSERT_TRUE(player->Key("Return"));
    ASSERT_TRUE(shows("transition", InkCovers));
    EXPECT_FALSE(game.process->HasExited());
}

} // namespace
} // namespace Desktop

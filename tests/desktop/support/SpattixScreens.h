#pragma once
// What the game's screens look like from outside, for tests that play it:
// where its controls are and how a test tells the screens apart by the pixels
// of the real window.
#include "XConnection.h"

namespace Desktop::Spattix {

constexpr int kWidth = 640, kHeight = 480;
constexpr const char* kWindowTitle = "Spattix - 1.0";

struct Spot {
    int x = -1, y = -1;
    bool Found() const { return x >= 0; }
};

// The title screen's "CLICK TO CONTINUE" link, shown once loading is done:
// the middle of its ink-red letters, or not found while it is hidden.
Spot ContinueLink(const Picture& screen);

// The main menu's buttons (Start Game, Options, Quit), 130 by 32 each.
constexpr Spot kStartButton{320, 336}, kOptionsButton{320, 376}, kQuitButton{320, 416};
// The menu is up: its three buttons are drawn (the title screen is white there).
bool MenuShown(const Picture& screen);
// The button (one of the menu's) wears the keyboard's focus mark: a frame of
// ink purple three pixels inside its edges.
bool FocusMarkOn(const Picture& screen, Spot button);
// Ink covers at least half the screen (the transition into a stage).
bool InkCovers(const Picture& screen);

// The options dialog as it opens, 400 by 350 in the middle of the screen: its
// title bar, the music volume slider's thumb and the button that closes it.
constexpr Spot kOptionsTitle{320, 77}, kMusicThumb{397, 152}, kOptionsClose{320, 389};
// Where the dialog's dark left edge runs (122 as it opens; dragging moves
// it), found by both its edges running down the screen; not found when the
// dialog is not up.
Spot OptionsDialog(const Picture& screen);
// The game's own pointer (custom cursors on) is drawn with its tip at (x, y):
// its ink edge running down from there with the parchment fill beside it.
bool InkPointerAt(const Picture& screen, int x, int y);

inline bool OptionsShown(const Picture& screen) {
    return OptionsDialog(screen).Found();
}

} // namespace Desktop::Spattix

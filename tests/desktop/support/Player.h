#pragma once
// Acts on a desktop as a person does, through xdotool (the XTEST extension:
// the events arrive as real input, through the window manager, to whichever
// window has the focus or lies under the pointer). Positions are given in the
// window's own client coordinates. Every action waits until the server has
// taken it (the pointer stands there, the focus is there) before it returns.
#include <string>
#include <vector>

#include "DesktopSession.h"

namespace Desktop {

class Player {
  public:
    explicit Player(DesktopSession& session) : session(session) {}

    // Gives the window the keyboard focus (through the window manager when
    // one runs) and waits until it has it.
    bool Focus(WindowId w);
    // Keys as xdotool names them, pressed and released in order: "ctrl+alt+d",
    // "F10", "alt+Return", "space".
    bool Key(const std::string& keys);
    bool KeyDown(const std::string& key);
    bool KeyUp(const std::string& key);
    // Puts the pointer on the window's client point (x, y).
    bool MoveTo(WindowId w, int x, int y);
    // Moves there and clicks (1 left, 2 middle, 3 right).
    bool Click(WindowId w, int x, int y, int button = 1);
    // Drags the window by its title bar until its client area stands at (x, y)
    // on the screen, as a player moves a window (needs a window manager).
    bool DragWindowTo(WindowId w, int x, int y);

    // Runs xdotool with the arguments; false (and the reason recorded as a test
    // failure) when it does not end with status 0.
    bool Xdotool(const std::vector<std::string>& args);

  private:
    bool PointerAt(int x, int y);
    DesktopSession& session;
};

} // namespace Desktop

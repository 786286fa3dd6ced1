/*
 * Runs xdotool against the session's display and builds the player's actions on it; the focus,
 * pointer and drag actions then poll the X server through the session's own connection until the
 * effect shows. Failures become non-fatal test failures returned as false, so callers can chain
 * steps with && and stop at the first one that fails.
 */
#include "Player.h"

#include <gtest/gtest.h>

namespace Desktop {

bool Player::Xdotool(const std::vector<std::string>& args) {
    std::string why;
    Environment env = Environment::Basic();
    env.Set("DISPLAY", session.Display());
    auto p = Process::Start("/usr/bin/xdotool", args, env, {}, &why);
    if (!p) {
        ADD_FAILURE() << why;
        return false;
    }
    // The command line is rebuilt only to name it in failure messages.
    std::string command = "xdotool";
    for (const auto& a : args)
        command += " " + a;
    if (!p->WaitForExit()) {
        ADD_FAILURE() << command << " did not finish";
        return false;
    }
    ExitStatus s = p->Status();
    // Being killed by a signal fails just as a non-zero exit does; xdotool's standard error is
    // added to the message.
    if (!s.exited || s.code != 0) {
        ADD_FAILURE() << command << ": " << s.Describe() << " " << p->Err();
        return false;
    }
    return true;
}

bool Player::Focus(WindowId w) {
    std::string id = std::to_string(w);
    // windowactivate asks the window manager (_NET_ACTIVE_WINDOW); without one
    // the focus is set directly.
    if (!Xdotool({session.HasWindowManager() ? "windowactivate" : "windowfocus", id})) return false;
    // The window manager may grant the focus later, so the server is asked until the window has
    // it.
    return WaitUntil([&] { return session.X().HasFocus(w); });
}

bool Player::Key(const std::string& keys) {
    return Xdotool({"key", keys});
}

bool Player::KeyDown(const std::string& key) {
    return Xdotool({"keydown", key});
}

bool Player::KeyUp(const std::string& key) {
    return Xdotool({"keyup", key});
}

bool Player::PointerAt(int x, int y) {
    if (!Xdotool({"mousemove", std::to_string(x), std::to_string(y)})) return false;
    return WaitUntil([&] {
        int px = -1, py = -1;
        return session.X().PointerPosition(&px, &py) && px == x && py == y;
    });
}

bool Player::MoveTo(WindowId w, int x, int y) {
    auto g = session.X().GetGeometry(w);
    if (!g) {
        ADD_FAILURE() << "window " << w << " is gone";
        return false;
    }
    // The window's geometry turns the client point into a screen point: client (10, 20) on a
    // window at (100, 50) puts the pointer at (110, 70).
    return PointerAt(g->x + x, g->y + y);
}

bool Player::Click(WindowId w, int x, int y, int button) {
    return MoveTo(w, x, y) && Xdotool({"click", std::to_string(button)});
}

bool Player::DragWindowTo(WindowId w, int x, int y) {
    XConnection& X = session.X();
    auto g = X.GetGeometry(w);
    auto frame = X.GetFrameExtents(w);
    if (!g || !frame || frame->top <= 0) {
        ADD_FAILURE() << "window " << w << " has no title bar to drag";
        return false;
    }
    // The middle of the title bar, clear of the buttons at either end.
    const int grabX = g->x + g->width / 2, grabY = g->y - frame->top / 2;
    // A window at (100, 50) sent to (300, 150) gives dx 200 and dy 100, so the grab point moves
    // 100 and 50, then 200 and 100.
    const int dx = x - g->x, dy = y - g->y;
    // Two steps: the first one past the window manager's drag threshold.
    return PointerAt(grabX, grabY) && Xdotool({"mousedown", "1"}) &&
           PointerAt(grabX + dx / 2, grabY + dy / 2) && PointerAt(grabX + dx, grabY + dy) &&
           Xdotool({"mouseup", "1"}) && WaitUntil([&] {
               // Done only when the client area stands exactly at the target.
               auto now = X.GetGeometry(w);
               return now && now->x == x && now->y == y;
           });
}

} // namespace Desktop

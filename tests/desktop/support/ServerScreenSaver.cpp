/*
 * Opens its own Xlib connection and, when the screensaver extension answers, sets the server's
 * timeout and reads its state and idle time. Without the display or the extension, SetTimeout does
 * nothing and the queries give false or 0.
 */
#include "ServerScreenSaver.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace Desktop {

struct ServerScreenSaver::State {
    Display* x = nullptr;
    XScreenSaverInfo* info = nullptr;
    bool extension = false;
    // Refreshes info from the root window; false when the query fails.
    bool Query() { return XScreenSaverQueryInfo(x, DefaultRootWindow(x), info) != 0; }
};

ServerScreenSaver::ServerScreenSaver(const std::string& display) : state(new State) {
    state->x = XOpenDisplay(display.c_str());
    if (!state->x) return;
    state->info = XScreenSaverAllocInfo();
    int event = 0, error = 0;
    state->extension = state->info && XScreenSaverQueryExtension(state->x, &event, &error);
}

ServerScreenSaver::~ServerScreenSaver() {
    if (state->info) XFree(state->info);
    if (state->x) XCloseDisplay(state->x);
    delete state;
}

bool ServerScreenSaver::Usable() const {
    return state->extension;
}

void ServerScreenSaver::SetTimeout(int seconds) {
    if (!state->extension) return;
    XSetScreenSaver(state->x, seconds, 0, PreferBlanking, AllowExposures);
    // Sync makes the new timeout reach the server before returning.
    XSync(state->x, False);
}

bool ServerScreenSaver::On() {
    return state->extension && state->Query() && state->info->state == ScreenSaverOn;
}

unsigned long ServerScreenSaver::Idle() {
    return state->extension && state->Query() ? state->info->idle : 0;
}

} // namespace Desktop

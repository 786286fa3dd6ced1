#include "ClipboardKeeper.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>

namespace SpattixCrash {

namespace {

constexpr unsigned kKeepSeconds = 24 * 60 * 60;

// Answers requests for the selection until another client owns it.
[[noreturn]] void Serve(const std::string& text) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) _exit(0);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom textAtom = XInternAtom(d, "TEXT", False);
    // The crash windows' copy went with them; someone else's copy since stays.
    if (XGetSelectionOwner(d, clipboard) != None) _exit(0);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != w) _exit(0);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionClear) break;
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = d;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        // Old clients name no property: the target then serves as one.
        reply.property = r.property != None ? r.property : r.target;
        if (r.target == targets) {
            Atom offered[] = {targets, utf8, XA_STRING, textAtom};
            XChangeProperty(d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(offered), 4);
        } else if (r.target == utf8 || r.target == XA_STRING || r.target == textAtom) {
            XChangeProperty(d, r.requestor, reply.property, r.target == textAtom ? utf8 : r.target,
                            8, PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
        } else {
            reply.property = None;
        }
        XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
        XFlush(d);
    }
    XCloseDisplay(d);
    _exit(0);
}

} // namespace

bool KeepClipboardText(const std::string& text) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || text.empty()) return false;
    pid_t child = fork();
    if (child < 0) return false;
    if (child > 0) return true;
    // Its own session, nothing inherited to hold open (a connection left
    // open would keep the closed windows on the screen), and an end in any case.
    setsid();
    close_range(3, ~0U, 0);
    int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, 0);
        dup2(devNull, 1);
        dup2(devNull, 2);
        if (devNull > 2) close(devNull);
    }
    signal(SIGALRM, SIG_DFL);
    alarm(kKeepSeconds);
    Serve(text);
}

} // namespace SpattixCrash

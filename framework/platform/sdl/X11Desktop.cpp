// Implements X11Desktop.h through the X library SDL itself has loaded (looked
// up at run time, so the program links no X library and runs on desktops
// without X). Leaves out: everything a window manager is there for.
#include "framework/platform/sdl/X11Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <type_traits>

#include <unistd.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

namespace Vell {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The few Xlib calls needed, from the library already in the process.
struct Xlib {
    decltype(&XInternAtom) InternAtom = nullptr;
    decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&XFree) Free = nullptr;
    decltype(&XMoveResizeWindow) MoveResizeWindow = nullptr;
    decltype(&XMoveWindow) MoveWindow = nullptr;
    decltype(&XTranslateCoordinates) TranslateCoordinates = nullptr;
    decltype(&XRaiseWindow) RaiseWindow = nullptr;
    decltype(&XSync) Sync = nullptr;
    decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&XGetErrorText) GetErrorText = nullptr;
    decltype(&XPutBackEvent) PutBackEvent = nullptr;
    bool ok = false;
};

const Xlib& X() {
    static const Xlib x = [] {
        Xlib x;
        void* lib = SDL_LoadObject("libX11.so.6");
        if (!lib) return x;
        auto get = [lib](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                SDL_LoadFunction(lib, name));
            return fn != nullptr;
        };
        x.ok = get(x.InternAtom, "XInternAtom") && get(x.GetWindowProperty, "XGetWindowProperty") &&
               get(x.Free, "XFree") && get(x.MoveResizeWindow, "XMoveResizeWindow") &&
               get(x.MoveWindow, "XMoveWindow") &&
               get(x.TranslateCoordinates, "XTranslateCoordinates") &&
               get(x.RaiseWindow, "XRaiseWindow") && get(x.Sync, "XSync") &&
               get(x.SetErrorHandler, "XSetErrorHandler") && get(x.GetErrorText, "XGetErrorText") &&
               get(x.PutBackEvent, "XPutBackEvent");
        // The library stays loaded for the life of the process, as SDL keeps it.
        return x;
    }();
    return x;
}

bool X11Of(SDL_Window* window, Display** display, Window* xwindow) {
    if (!window || !X().ok) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return *display != nullptr;
}

// The window named by _NET_SUPPORTING_WM_CHECK on `w`, or 0.
Window CheckWindow(Display* d, Window w, Atom check) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (X().GetWindowProperty(d, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                              &data) == Success &&
        data && format == 32 && count == 1)
        found = static_cast<Window>(reinterpret_cast<unsigned long*>(data)[0]);
    if (data) X().Free(data);
    return found;
}

// The window an X error last said was gone (0: none since asked).
std::atomic<unsigned long> lostWindow{0};
std::atomic<int> errorsSaid{0};
constexpr int kErrorsToSay = 5;

// The handler this one replaced, and the process that put it in. A child
// forked with the connection (SDL shows a message box from one) keeps the
// handler it had: that box has no window of ours to lose.
XErrorHandler previousHandler = nullptr;
pid_t catchingProcess = 0;

int OnProtocolError(Display* d, XErrorEvent* e) {
    if (getpid() != catchingProcess && previousHandler) return previousHandler(d, e);
    // A request on a destroyed window fails with BadWindow; drawing into it
    // (the software renderer's image, a texture's target) with BadDrawable.
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        lostWindow = static_cast<unsigned long>(e->resourceid);
    int said = errorsSaid.fetch_add(1);
    if (said < kErrorsToSay) {
        char text[160] = "";
        X().GetErrorText(d, e->error_code, text, sizeof text);
        std::fprintf(
            stderr, "The X server refused a request (%s; request %u.%u on 0x%lx); going on.%s\n",
            text, static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code),
            static_cast<unsigned long>(e->resourceid),
            said + 1 == kErrorsToSay ? " Further X errors are not shown." : "");
    }
    return 0;
}

} // namespace

void X11CatchProtocolErrors() {
    if (!X().ok ||
        SDL_strcmp(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "", "x11") != 0)
        return;
    // Process-wide, like every Xlib error handler; SDL puts back whatever
    // handler it finds when it swaps one in for a moment.
    catchingProcess = getpid();
    XErrorHandler previous = X().SetErrorHandler(OnProtocolError);
    if (previous != OnProtocolError) previousHandler = previous;
}

bool X11WindowLost(SDL_Window* window) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w)) return false;
    unsigned long expected = w;
    if (!lostWindow.compare_exchange_strong(expected, 0)) return false;
    // SDL hides a window before it destroys it and waits until the server
    // says it is unmapped, which it never says of a window that is gone (the
    // program hung there). So SDL is told: first everything the server sent
    // before the window went (a late map would show it again), then the
    // unmapping, and SDL takes the window as hidden.
    X().Sync(d, False);
    SDL_PumpEvents();
    XEvent e{};
    e.xunmap.type = UnmapNotify;
    e.xunmap.display = d;
    e.xunmap.event = w;
    e.xunmap.window = w;
    X().PutBackEvent(d, &e);
    SDL_PumpEvents();
    return true;
}

void X11DestroyWindow(SDL_Window* window) {
    Display* d = nullptr;
    Window w = 0;
    bool onX = X11Of(window, &d, &w);
    SDL_DestroyWindow(window);
    if (!onX) return;
    X().Sync(d, False);
    unsigned long gone = w;
    lostWindow.compare_exchange_strong(gone, 0);
}

bool X11HasWindowManager(SDL_Window* window) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w)) return true;
    // A compliant window manager names a window of its own on the root, and
    // that window names itself; a stale name left by one that ended does not.
    Atom check = X().InternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Window onRoot = CheckWindow(d, DefaultRootWindow(d), check);
    return onRoot != 0 && CheckWindow(d, onRoot, check) == onRoot;
}

bool X11PlaceWindow(SDL_Window* window, int x, int y, int width, int height) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w) || width <= 0 || height <= 0) return false;
    X().MoveResizeWindow(d, w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    X().RaiseWindow(d, w);
    X().Sync(d, False);
    return true;
}

bool X11ClientPosition(SDL_Window* window, int* x, int* y) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w)) return false;
    // What the server has now, not what the last event said.
    X().Sync(d, False);
    Window child = 0;
    return X().TranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, x, y, &child) != 0;
}

bool X11MoveWindow(SDL_Window* window, int x, int y) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w)) return false;
    X().MoveWindow(d, w, x, y);
    X().Sync(d, False);
    return true;
}

void X11ReleaseScreenSaver(SDL_Window* window) {
    Display* d = nullptr;
    Window w = 0;
    if (!X11Of(window, &d, &w)) return;
    // The screensaver extension's library, as SDL loads it; a server without
    // the extension (or older than 1.1) is never asked, as the request would
    // end the program with an X error.
    static const auto xss = [] {
        struct {
            Bool (*queryExtension)(Display*, int*, int*) = nullptr;
            Status (*queryVersion)(Display*, int*, int*) = nullptr;
            void (*suspend)(Display*, Bool) = nullptr;
        } f;
        void* lib = SDL_LoadObject("libXss.so.1");
        if (!lib) return f;
        f.queryExtension = reinterpret_cast<decltype(f.queryExtension)>(
            SDL_LoadFunction(lib, "XScreenSaverQueryExtension"));
        f.queryVersion = reinterpret_cast<decltype(f.queryVersion)>(
            SDL_LoadFunction(lib, "XScreenSaverQueryVersion"));
        f.suspend =
            reinterpret_cast<decltype(f.suspend)>(SDL_LoadFunction(lib, "XScreenSaverSuspend"));
        return f;
    }();
    int event = 0, error = 0, major = 0, minor = 0;
    if (!xss.queryExtension || !xss.queryVersion || !xss.suspend ||
        !xss.queryExtension(d, &event, &error) || !xss.queryVersion(d, &major, &minor) ||
        major < 1 || (major == 1 && minor < 1))
        return;
    xss.suspend(d, False);
    X().Sync(d, False);
}

#else

void X11ReleaseScreenSaver(SDL_Window*) {}

void X11CatchProtocolErrors() {}

void X11DestroyWindow(SDL_Window* window) {
    SDL_DestroyWindow(window);
}

bool X11WindowLost(SDL_Window*) {
    return false;
}

bool X11ClientPosition(SDL_Window*, int*, int*) {
    return false;
}

bool X11MoveWindow(SDL_Window*, int, int) {
    return false;
}

bool X11HasWindowManager(SDL_Window*) {
    return true;
}

bool X11PlaceWindow(SDL_Window*, int, int, int, int) {
    return false;
}

#endif

} // namespace Vell

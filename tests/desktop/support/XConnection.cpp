// Xlib queries for desktop tests. Windows come and go while a test looks at
// them, so X errors (a window vanished between two requests) are ignored and
// every query answers "nothing" instead.
#include "XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <functional>
#include <mutex>

namespace Desktop {

namespace {

// Open installs this for the whole process. Returning here, instead of running Xlib's default
// handler (which ends the process), means a failed request shows up only as the failure result
// that each query below checks.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

// The header keeps the display as void* so that it needs no Xlib include; every member converts it
// back through this.
Display* D(void* d) {
    return static_cast<Display*>(d);
}

// A property of 32-bit items (CARDINAL, WINDOW, ATOM) as longs, as Xlib hands them out.
std::vector<long> LongProperty(Display* d, Window w, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // Reads up to 1024 32-bit items of the requested type and leaves the property in place. A
    // missing property, a type other than the one asked for, or a failed request leaves the vector
    // empty.
    if (XGetWindowProperty(d, w, name, 0, 1024, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        // Xlib returns format-32 data as an array of C long, one item each, even where long is 64
        // bits wide. So the items are read as longs, not as 32-bit integers.
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    // Xlib can allocate data even when the checks above fail, so it is freed on every path.
    if (data) XFree(data);
    return values;
}

std::string StringProperty(Display* d, Window w, Atom name, Atom type) {
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string value;
    // The 4096 is counted in 32-bit units, so up to 16384 bytes are read. For format 8, count is
    // the byte count, and the string is built from it rather than from a terminator.
    if (XGetWindowProperty(d, w, name, 0, 4096, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        value.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return value;
}

// The position of a mask's lowest bit and how many bits it holds.
void MaskShape(unsigned long mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    // A zero mask has no set bit; without this return the first loop would never end.
    if (mask == 0) return;
    // Example: mask 0xF800 gives shift 11 and bits 5.
    while (!(mask & 1)) {
        mask >>= 1;
        ++*shift;
    }
    while (mask & 1) {
        mask >>= 1;
        ++*bits;
    }
}

uint32_t Channel(unsigned long pixel, unsigned long mask) {
    int shift, bits;
    MaskShape(mask, &shift, &bits);
    // A visual that lacks this channel contributes 0 to it.
    if (bits == 0) return 0;
    uint32_t v = static_cast<uint32_t>((pixel & mask) >> shift);
    // A channel of 8 bits or more keeps its top 8 bits; a 10-bit value of 1023 becomes 255.
    if (bits >= 8) return v >> (bits - 8);
    // Widen the way a display does: the top bits repeated into the bottom.
    uint32_t wide = v << (8 - bits);
    // Example for a 5-bit channel: v 31 gives wide 248, and 248 | 7 = 255; v 16 gives 128 | 4 =
    // 132.
    return wide | (wide >> bits);
}

} // namespace

std::unique_ptr<XConnection> XConnection::Open(const std::string& display, std::string* why) {
    static std::once_flag handlerSet;
    // Xlib's error handler is global, not per display. So it is set once, for every connection,
    // before the first display opens.
    std::call_once(handlerSet, [] { XSetErrorHandler(IgnoreErrors); });
    Display* d = XOpenDisplay(display.c_str());
    if (!d) {
        // why may be null when the caller does not want the reason.
        if (why) *why = "cannot open X display " + display;
        return nullptr;
    }
    // The constructor is private, so a connection exists only around a display that opened.
    std::unique_ptr<XConnection> c(new XConnection());
    c->display = d;
    return c;
}

XConnection::~XConnection() {
    if (display) XCloseDisplay(D(display));
}

unsigned long XConnection::AtomNamed(const char* name) {
    // only_if_exists is False, so the server creates an atom for a name no client has used yet
    // instead of answering None.
    return XInternAtom(D(display), name, False);
}

int XConnection::ScreenWidth() const {
    return DisplayWidth(D(display), DefaultScreen(D(display)));
}

int XConnection::ScreenHeight() const {
    return DisplayHeight(D(display), DefaultScreen(D(display)));
}

WindowId XConnection::Root() const {
    return DefaultRootWindow(D(display));
}

std::vector<WindowInfo> XConnection::ClientWindows() {
    Display* d = D(display);
    // The atoms are looked up once per walk, not once per window.
    const ::Atom pidAtom = AtomNamed("_NET_WM_PID");
    const ::Atom nameAtom = AtomNamed("_NET_WM_NAME");
    const ::Atom utf8 = AtomNamed("UTF8_STRING");
    std::vector<WindowInfo> found;
    // Walks the tree depth-first from the root. ancestorsViewable carries down whether every
    // window above is viewable, so a mapped child of an unmapped window is reported as not
    // viewable.
    std::function<void(Window, bool)> walk = [&](Window w, bool ancestorsViewable) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
        // The children are copied before XFree so that the loop, and the recursion inside it,
        // never touch freed memory.
        std::vector<Window> kids(children, children + count);
        if (children) XFree(children);
        for (Window child : kids) {
            XWindowAttributes attrs;
            // A child that has vanished since XQueryTree fails here and is skipped, along with its
            // whole subtree.
            if (!XGetWindowAttributes(d, child, &attrs)) continue;
            bool viewable = ancestorsViewable && attrs.map_state == IsViewable;
            WindowInfo info;
            info.id = child;
            std::vector<long> pid = LongProperty(d, child, pidAtom, XA_CARDINAL);
            if (!pid.empty()) info.pid = static_cast<pid_t>(pid[0]);
            info.name = StringProperty(d, child, nameAtom, utf8);
            // Falls back from the UTF-8 _NET_WM_NAME to the older WM_NAME in STRING when the first
            // is missing or empty.
            if (info.name.empty()) info.name = StringProperty(d, child, XA_WM_NAME, XA_STRING);
            XClassHint hint{};
            // XGetClassHint allocates both strings; they are copied into the std::strings and then
            // freed.
            if (XGetClassHint(d, child, &hint)) {
                if (hint.res_name) info.instance = hint.res_name;
                if (hint.res_class) info.className = hint.res_class;
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
            info.viewable = viewable;
            // Windows with no pid, class or title are left out of the result but are still walked
            // into below. That is how client windows inside frames are found.
            if (info.pid != 0 || !info.className.empty() || !info.name.empty())
                found.push_back(info);
            walk(child, viewable);
        }
    };
    walk(Root(), true);
    return found;
}

std::vector<WindowInfo> XConnection::WindowsOf(pid_t pid) {
    std::vector<WindowInfo> mine;
    // Each call walks the whole tree again; windows of this pid that are not viewable are dropped.
    for (const WindowInfo& w : ClientWindows())
        if (w.pid == pid && w.viewable) mine.push_back(w);
    return mine;
}

std::optional<WindowInfo> XConnection::FindWindow(pid_t pid, const std::string& name) {
    // Returns the first match in walk order: a parent before its children, and siblings in the
    // order XQueryTree returns them.
    for (const WindowInfo& w : WindowsOf(pid))
        if (name.empty() || w.name == name) return w;
    return std::nullopt;
}

bool XConnection::WindowManagerRunning() {
    Display* d = D(display);
    const ::Atom check = AtomNamed("_NET_SUPPORTING_WM_CHECK");
    // This is the EWMH check: the root names a window, and that window must carry the same
    // property naming itself. A property left behind by a window manager that has exited points at
    // a window that is gone, whose read comes back empty.
    std::vector<long> onRoot = LongProperty(d, Root(), check, XA_WINDOW);
    if (onRoot.empty()) return false;
    std::vector<long> onChild = LongProperty(d, static_cast<Window>(onRoot[0]), check, XA_WINDOW);
    return !onChild.empty() && onChild[0] == onRoot[0];
}

bool XConnection::Exists(WindowId w) {
    XWindowAttributes attrs;
    // Depends on the ignoring error handler: a BadWindow makes XGetWindowAttributes return 0
    // instead of ending the process.
    return XGetWindowAttributes(D(display), w, &attrs) != 0;
}

bool XConnection::IsMapped(WindowId w) {
    XWindowAttributes attrs;
    return XGetWindowAttributes(D(display), w, &attrs) && attrs.map_state == IsViewable;
}

std::optional<Geometry> XConnection::GetGeometry(WindowId w) {
    Display* d = D(display);
    XWindowAttributes attrs;
    // Width and height come from the attributes. The x and y there are relative to the parent,
    // which can be a frame, so the origin is translated to root coordinates instead.
    if (!XGetWindowAttributes(d, w, &attrs)) return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, w, Root(), 0, 0, &x, &y, &child)) return std::nullopt;
    return Geometry{x, y, attrs.width, attrs.height};
}

std::optional<FrameExtents> XConnection::GetFrameExtents(WindowId w) {
    std::vector<long> v = LongProperty(D(display), w, AtomNamed("_NET_FRAME_EXTENTS"), XA_CARDINAL);
    // EWMH orders the four values left, right, top, bottom, the same order as FrameExtents. A
    // shorter or absent property means no frame.
    if (v.size() < 4) return std::nullopt;
    return FrameExtents{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
                        static_cast<int>(v[3])};
}

bool XConnection::HasState(WindowId w, const std::string& state) {
    // Compared as a long because LongProperty hands atoms out as longs.
    const long wanted = static_cast<long>(AtomNamed(state.c_str()));
    for (long a : LongProperty(D(display), w, AtomNamed("_NET_WM_STATE"), XA_ATOM))
        if (a == wanted) return true;
    return false;
}

bool XConnection::HasFocus(WindowId w) {
    Display* d = D(display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // The focus may sit on a child the toolkit made inside its window.
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 64; ++depth) {
        if (focus == w) return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &count)) return false;
        if (children) XFree(children);
        // Reaching the root without meeting w means w does not hold the focus.
        if (focus == root) return false;
        focus = parent;
    }
    return false;
}

bool XConnection::PointerPosition(int* x, int* y) {
    Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    // x and y are relative to the root. XQueryPointer returns False when the pointer is on another
    // screen.
    return XQueryPointer(D(display), Root(), &root, &child, x, y, &wx, &wy, &mask);
}

Picture XConnection::CaptureArea(WindowId w, int width, int height) {
    Picture p;
    // A zero or negative size gives an empty Picture, as does a failed XGetImage below.
    if (width <= 0 || height <= 0) return p;
    XImage* image = XGetImage(D(display), w, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return p;
    p.width = width;
    p.height = height;
    // One word per pixel, row-major at y * width + x, the layout Picture::At reads.
    p.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // XGetPixel handles the image's depth and byte order. The masks then split the pixel
            // into channels scaled to 8 bits, and alpha is set to 0xFF.
            unsigned long px = XGetPixel(image, x, y);
            p.pixels[static_cast<size_t>(y) * width + x] =
                0xFF000000u | (Channel(px, image->red_mask) << 16) |
                (Channel(px, image->green_mask) << 8) | Channel(px, image->blue_mask);
        }
    XDestroyImage(image);
    return p;
}

Picture XConnection::Capture(WindowId w) {
    XWindowAttributes attrs;
    // XGetImage needs a viewable window, so an unmapped or vanished window gives an empty Picture
    // without a read. The size is the window's inside, excluding its border.
    if (!XGetWindowAttributes(D(display), w, &attrs) || attrs.map_state != IsViewable) return {};
    return CaptureArea(w, attrs.width, attrs.height);
}

Picture XConnection::CaptureScreen() {
    return CaptureArea(Root(), ScreenWidth(), ScreenHeight());
}

void XConnection::RequestClose(WindowId w) {
    Display* d = D(display);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.format = 32;
    // Asks the server on every call, so the message matches whether a window manager is running at
    // that moment.
    if (WindowManagerRunning()) {
        // As a taskbar asks it: source indication 2.
        e.xclient.window = w;
        e.xclient.message_type = AtomNamed("_NET_CLOSE_WINDOW");
        e.xclient.data.l[0] = CurrentTime;
        // data.l[1] is the EWMH source indication; 2 marks a request from a pager or taskbar.
        e.xclient.data.l[1] = 2;
        // EWMH sends this message to the root with these masks, where the window manager listens
        // for substructure redirects.
        XSendEvent(d, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else {
        e.xclient.window = w;
        e.xclient.message_type = AtomNamed("WM_PROTOCOLS");
        e.xclient.data.l[0] = static_cast<long>(AtomNamed("WM_DELETE_WINDOW"));
        e.xclient.data.l[1] = CurrentTime;
        // Sent to the window itself with no event mask, which delivers it to the client that
        // created the window.
        XSendEvent(d, w, False, NoEventMask, &e);
    }
    // Flushes without waiting for a reply. The request leaves now; the close itself happens later,
    // if at all.
    XFlush(d);
}

void XConnection::Destroy(WindowId w) {
    XDestroyWindow(D(display), w);
    // XSync waits until the server has processed the destroy, so Exists reports false as soon as
    // this returns.
    XSync(D(display), False);
}

} // namespace Desktop

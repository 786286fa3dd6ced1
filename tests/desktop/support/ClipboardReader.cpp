/*
 * Asks the owner of the CLIPBOARD selection for UTF8_STRING text, written into a property on a
 * hidden 1 by 1 window of a fresh connection, waits up to ten seconds for the answer, then reads
 * and deletes that property; the window and connection are closed on every path.
 */
#include "ClipboardReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>

#include "Wait.h"

namespace Desktop {

std::optional<std::string> ReadClipboard(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> text;
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom into = XInternAtom(d, "VELL_TEST_PASTE", False);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // With no owner there is nothing to convert, so no request is sent and the result stays empty.
    if (XGetSelectionOwner(d, clipboard) != None) {
        XConvertSelection(d, clipboard, utf8, into, w, CurrentTime);
        XFlush(d);
        // The owner answers with a SelectionNotify (property None: refused).
        XEvent e{};
        bool answered =
            WaitUntil([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &e) == True; },
                      std::chrono::seconds(10));
        if (answered && e.xselection.property != None) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            // The length counts 32-bit units, so up to 64 MiB is read at once; True deletes the
            // property as it is read, and only 8-bit data is taken as text.
            if (XGetWindowProperty(d, w, into, 0, 1 << 24, True, AnyPropertyType, &type, &format,
                                   &count, &after, &data) == Success &&
                format == 8 && data)
                text = std::string(reinterpret_cast<char*>(data), count);
            if (data) XFree(data);
        }
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return text;
}

} // namespace Desktop

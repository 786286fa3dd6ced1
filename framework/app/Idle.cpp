// How the program behaves when nobody plays: the desktop's screensaver may
// start over an idle window (full screen holds it off, as players expect of a
// game they watch), the program run as a screensaver ends on the first real
// input, and the software cursor follows the pointer on a still screen.
#include <cstdlib>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/DDInterface.h"

namespace Vell {

namespace {

// A pointer that shakes with the desk moves a pixel or two; a hand moves it further.
constexpr int kScreenSaverJitter = 4;
// Small moves swallowed before one more ends the screensaver.
constexpr int kScreenSaverSmallMoves = 3;

} // namespace

void VellAppBase::MoveSoftwareCursor() {
    // During playback the cursor shows where the recorded pointer is.
    Point pos;
    if (cursorFromDemo) {
        uint32_t at = demoCursor;
        pos = Point(LowWordSigned(at), HighWordSigned(at));
    } else {
        MouseState m = platform->GetMouseState();
        pos = Point(m.x, m.y);
    }
    if (pos == lastCursorPos || !drawnOnce) return;
    lastCursorPos = pos;
    // The display draws the software cursor there, at once where a finished
    // frame allows it, else with the next present, which the main loop makes
    // soon even when nothing else changed. The system cursor moves by itself.
    if (ddInterface) ddInterface->SetCursorPos(pos.x, pos.y);
    cursorMoved = true;
}

void VellAppBase::UpdateScreenSaverPermission() {
    int allow = physWindowed && loadingComplete && !screensaverMode ? 1 : 0;
    if (allow == screenSaverAllowed) return;
    screenSaverAllowed = allow;
    platform->AllowScreenSaver(allow != 0);
}

bool VellAppBase::ScreenSaverFilter(uint32_t window, uint32_t message, uint32_t wParam,
                                    uint32_t lParam) {
    if (screenSaverClosing) return false;
    bool close = false;
    if (message == WM_MOUSEMOVE) {
        Point at(LowWordSigned(lParam), HighWordSigned(lParam));
        if (!screenSaverOriginKnown) {
            // Start saw no pointer over the window: moves count from the
            // first place it is seen (a window mapped under it tells where).
            screenSaverOrigin = screenSaverLast = at;
            screenSaverOriginKnown = true;
        }
        if (at == screenSaverLast) return true;
        screenSaverLast = at;
        bool far = std::abs(at.x - screenSaverOrigin.x) > kScreenSaverJitter ||
                   std::abs(at.y - screenSaverOrigin.y) > kScreenSaverJitter;
        if (!far && ++screenSaverMoves <= kScreenSaverSmallMoves) return true;
        close = true;
    } else {
        switch (message) {
        case WM_ACTIVATEAPP:
            close = wParam == 0;
            break;
        case WM_CLOSE:
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            close = true;
            break;
        default:
            break;
        }
    }
    if (!close || window != mainWindow) return false;
    screenSaverClosing = true;
    if (message == WM_CLOSE) return false;
    // The input that woke the screen only ends the program: nothing acts on it.
    if (messageQueue.empty() || messageQueue.back().message != WM_CLOSE)
        messageQueue.push_back(WindowMessage{mainWindow, WM_CLOSE, 0, 0});
    return true;
}

} // namespace Vell

// The window procedure and input routing of the application object. The
// procedure does as little as possible: it answers painting and system
// questions at once and appends input and state messages to a queue, which
// the main loop drains between frame steps (ProcessQueuedMessages), so all
// widget work happens on the main thread at one defined point of the frame,
// and input can be recorded and replayed.
#include "framework/app/VellAppBase.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {

// Queued messages are activation, move, size, close, key, char, timer and wheel, plus anything
// IsMouseMessage accepts. WindowProc answers every other message at once through its default
// handling.
bool IsQueuedMessage(uint32_t m) {
    switch (m) {
    case WM_ACTIVATEAPP:
    case WM_MOVE:
    case WM_SIZE:
    case WM_CLOSE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_TIMER:
    case WM_MOUSEWHEEL:
        return true;
    default:
        return IsMouseMessage(m);
    }
}

// Only the three button-up messages count as releases, so ProcessQueuedMessages treats
// double-clicks as presses: it takes capture and calls MouseDown.
bool IsButtonRelease(uint32_t m) {
    return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP;
}

// A key or button going down: what lets a page enter full screen.
bool IsPlayerPress(uint32_t m) {
    return m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN ||
           m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK ||
           m == WM_MBUTTONDBLCLK;
}

} // namespace

// The screensaver filter goes first. Then destroy, paint, end-session and sys-char are answered
// directly. Queued kinds are appended and return 0 (Alt+Enter also toggles the mode). Everything
// else goes to defaultProc, which returns 0 in every case shown here.
int64_t VellAppBase::WindowProc(uint32_t window, uint32_t message, uint32_t wParam,
                                uint32_t lParam) {
    // As a screensaver the program sees every message first: input ends it.
    if (screensaverMode && ScreenSaverFilter(window, message, wParam, lParam)) return 0;
    // With notifyMessage at 0, no message matches the bring-to-front check. Alt+F4 re-enters
    // WindowProc as WM_CLOSE, so the close is queued behind the key-down like any other close.
    auto defaultProc = [&]() -> int64_t {
        if (notifyMessage != 0 && message == notifyMessage) {
            // A second instance rang: come to the front.
            platform->RaiseMainWindow();
            return 0;
        }
        // Alt+F4 closes the window, as the system's default handling does.
        if (message == WM_SYSKEYDOWN && wParam == VK_F4) return WindowProc(window, WM_CLOSE, 0, 0);
        return 0;
    };

    switch (message) {
    case WM_DESTROY:
        DeveloperPrintf("DESTROYED HWND: %d\n", static_cast<int>(window));
        return defaultProc();
    // While initialized and shown, a paint presents the whole screen image (null rect), but only
    // once running. Before that it is answered with 0 and nothing is drawn.
    case WM_PAINT:
        if (initialized && !hidden) {
            if (running) PresentScreen(nullptr);
            return 0;
        }
        return defaultProc();
    // Ending the session calls Shutdown directly instead of queueing it.
    case WM_ENDSESSION:
        Shutdown();
        return defaultProc();
    // By default Alt+R and Alt+r are swallowed. Other system characters go to defaultProc.
    case WM_SYSCHAR:
        if (IsSysCharConsumed(static_cast<char>(wParam))) return 0;
        return defaultProc();
    default:
        break;
    }

    // The activation flag changes here, ahead of the queue, so `active` already holds the new
    // value when ProcessQueuedMessages calls UpdateFocusState. During playback live activation
    // leaves it alone.
    if (message == WM_ACTIVATEAPP && !playingDemo && window == mainWindow) active = wParam != 0;
    if (!IsQueuedMessage(message)) return defaultProc();
    // Queued kinds that arrive while a system popup is up are dropped, not queued.
    if (inSystemPopup) return defaultProc();

    // During playback, live typing reaches the playback controls and debug keys here. The message
    // is still queued, but ProcessQueuedMessages skips widget routing while playingDemo, so
    // widgets never see it.
    if (playingDemo) {
        if (message == WM_CHAR)
            DemoControlChar(static_cast<char>(wParam));
        else if (message == WM_KEYDOWN)
            DebugKeyDown(static_cast<int>(wParam));
    }

    // Nothing may run between a close and the Shutdown it leads to.
    if (messageQueue.empty() || messageQueue.back().message != WM_CLOSE)
        messageQueue.push_back(WindowMessage{window, message, wParam, lParam});

    // Alt+Enter flips between windowed and full screen unless full screen is forced or has failed.
    // Other system keys return 0 once queued, except F4, which becomes a close.
    if (message == WM_SYSKEYDOWN) {
        if (wParam == VK_RETURN) {
            // A demo plays in a window, in the mode it recorded.
            if (!forceFullScreen && !fullScreenFailed && !playingDemo) SwitchScreenMode(!windowed);
            return 0;
        }
        if (wParam == VK_F4) return defaultProc();
        return 0;
    }
    // The close is only acted on when ProcessQueuedMessages reaches it: it sets closeRequested and
    // calls Shutdown.
    if (message == WM_CLOSE) return 0;
    return defaultProc();
}

// The queue is drained first-in first-out. Each message is recorded before it is handled, so a
// demo holds input in the order the widgets got it. Close handling runs after the routing, during
// playback too.
void VellAppBase::ProcessQueuedMessages() {
    while (!messageQueue.empty()) {
        // The message is copied before pop_front destroys the queued element, because the handlers
        // below keep using it.
        WindowMessage m = messageQueue.front();
        messageQueue.pop_front();
        if (recordingDemo && !shuttingDown) RecordDemoMessage(m);

        // With full screen deferred, the first key or button press switches out of windowed mode.
        if (fullScreenAtFirstInput && !playingDemo && IsPlayerPress(m.message))
            SwitchScreenMode(false);
        if (!playingDemo && widgetManager) {
            WidgetManager& wm = *widgetManager;
            switch (m.message) {
            // The position is remembered only for a physical window that is not minimized. The
            // signed words keep coordinates left of or above the origin, e.g. an lParam of
            // 0x0010FFF6 gives x -10, y 16.
            case WM_MOVE:
                if (m.window == mainWindow && physWindowed && !minimized) {
                    preferredX = LowWordSigned(m.lParam);
                    preferredY = HighWordSigned(m.lParam);
                }
                break;
            // Only a change into or out of SIZE_MINIMIZED mutes (automatic) or unmutes and
            // repaints everything. UpdateFocusState still runs on every size message of the main
            // window.
            case WM_SIZE:
                if (m.window == mainWindow && !shuttingDown) {
                    bool nowMinimized = m.wParam == SIZE_MINIMIZED;
                    if (nowMinimized != minimized) {
                        minimized = nowMinimized;
                        if (!minimized) {
                            if (muteOnFocusLoss) Unmute(true);
                            wm.MarkAllDirty();
                        } else if (muteOnFocusLoss) {
                            Mute(true);
                        }
                    }
                    UpdateFocusState();
                }
                break;
            // Losing activation while a URL open is pending is taken to mean the browser came up.
            case WM_ACTIVATEAPP:
                if (m.window == mainWindow && !hidden && !shuttingDown) {
                    UpdateFocusState();
                    if (active && !physWindowed) wm.MarkAllDirty();
                    if (urlOpenPending && !active) OnUrlOpened(lastUrl);
                }
                break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN: {
                lastInputTime = lastTimerTick;
                int key = static_cast<int>(m.wParam);
                // Ctrl+Alt+D toggles debug keys using the widget manager's key table. That same D
                // key-down then goes on through DebugKeyDown and to the widgets.
                if (key == 'D' && wm.keyDown[VK_CONTROL] && wm.keyDown[VK_MENU]) {
                    // (No system click sound to play here.)
                    debugKeys = !debugKeys;
                }
                // A consumed debug key never reaches the widgets. F3 and F4 return false, so they
                // still do.
                if (debugKeys && DebugKeyDown(key)) break;
                wm.KeyDown(key);
                break;
            }
            case WM_KEYUP:
            case WM_SYSKEYUP:
                lastInputTime = lastTimerTick;
                wm.KeyUp(static_cast<int>(m.wParam));
                break;
            case WM_CHAR:
                lastInputTime = lastTimerTick;
                wm.KeyChar(static_cast<char>(m.wParam));
                break;
            // Unsigned subtraction keeps the gaps correct across clock wrap. A gap over 500 ms
            // starts a new activity period. Once activity has lasted 5 s, a pending URL counts as
            // opened if the window is inactive 8 s after the open (e.g. t=9000 with urlOpenTime
            // 0). It counts as failed if the window is still active after 12 s.
            case WM_TIMER: {
                if (hidden || !running) break;
                uint32_t now = Now();
                if (now - lastTimerTick > 500) activityStart = now;
                lastTimerTick = now;
                // Out of full screen without the program asking: it follows, as a window.
                if (!physWindowed && platform->TakeFullScreenLeft()) SwitchScreenMode(true);
                if (urlOpenPending && now - activityStart > 5000) {
                    if (now - urlOpenTime > 8000 && !active)
                        OnUrlOpened(lastUrl);
                    else if (now - urlOpenTime > 12000 && active)
                        OnUrlOpenFailed(lastUrl);
                }
                // The pointer is inside only when over the window and within 0..width-1 by
                // 0..height-1. On a change, an enter or exit is recorded while recording, and
                // MouseExit is sent only when leaving.
                MouseState ms = platform->GetMouseState();
                bool inside =
                    ms.overWindow && ms.x >= 0 && ms.y >= 0 && ms.x < width && ms.y < height;
                if (inside != mouseInWindow) {
                    if (recordingDemo && !shuttingDown)
                        RecordDemoCommand(inside ? DEMO_MOUSE_ENTER : DEMO_MOUSE_EXIT);
                    if (!inside) wm.MouseExit(ms.x, ms.y);
                    mouseInWindow = inside;
                    RefreshCursor();
                }
                break;
            }
            case WM_MOUSEWHEEL:
                // Integer division truncates: a wheel delta of 240 scrolls 2, and one of -60
                // scrolls 0.
                wm.MouseWheel(HighWordSigned(m.wParam) / WHEEL_DELTA);
                break;
            default:
                // The move is delivered before any enter or click. A click code of 0 means a plain
                // move. Capture is taken on each press and released only once the widget manager
                // reports no button held.
                if (IsMouseMessage(m.message) && !hidden) {
                    lastInputTime = lastTimerTick;
                    int x = LowWordSigned(m.lParam), y = HighWordSigned(m.lParam);
                    wm.MouseMove(x, y);
                    if (!mouseInWindow) {
                        if (recordingDemo && !shuttingDown) RecordDemoCommand(DEMO_MOUSE_ENTER);
                        mouseInWindow = true;
                        RefreshCursor();
                    }
                    int code = MouseClickCode(m.message);
                    if (code == 0) break;
                    if (IsButtonRelease(m.message)) {
                        wm.MouseUp(x, y, code);
                        if (wm.buttonState == 0) platform->SetMouseCapture(false);
                    } else {
                        platform->SetMouseCapture(true);
                        wm.MouseDown(x, y, code);
                    }
                }
                break;
            }
        }
        // A close of the main or hidden window ends the program even during playback, since this
        // test sits outside the widget routing.
        if (m.message == WM_CLOSE && (m.window == mainWindow || m.window == invisibleWindow)) {
            closeRequested = true;
            Shutdown();
        }
    }
}

// Focus means active and not minimized. Work happens only when that value changes, so repeated
// calls with no change do nothing. Losing focus releases both the platform's and the widgets'
// mouse capture.
void VellAppBase::UpdateFocusState() {
    bool focus = active && !minimized;
    if (focus == lastFocusState) return;
    lastFocusState = focus;
    if (focus) {
        if (muteOnFocusLoss) Unmute(true);
        if (widgetManager) widgetManager->GotFocus();
        OnGotFocus();
    } else {
        if (muteOnFocusLoss) Mute(true);
        if (widgetManager) widgetManager->LostFocus();
        OnLostFocus();
        platform->SetMouseCapture(false);
        if (widgetManager) widgetManager->DropMouseCapture();
    }
}

// Order of precedence: hidden or outside the window gives the arrow and no software image. Next, a
// custom image for the type, used when custom cursors are on or a demo plays. Then the override,
// then the type's system cursor. Without a widget manager nothing changes.
void VellAppBase::RefreshCursor() {
    if (!widgetManager) return;
    Image* software = nullptr;
    CursorKind system = CursorKind::Arrow;
    if (hidden || !mouseInWindow) {
        system = CursorKind::Arrow;
    } else if (cursorType >= 0 && cursorType < NUM_CURSORS && customCursorImages[cursorType] &&
               (customCursors || playingDemo)) {
        software = customCursorImages[cursorType];
        // During playback the real pointer shows where the live mouse is, refused.
        system = playingDemo ? CursorKind::NotAllowed : CursorKind::None;
    } else if (hasOverrideCursor) {
        system = overrideCursor;
    } else {
        switch (cursorType) {
        case CURSOR_HAND:
            system = CursorKind::Hand;
            break;
        case CURSOR_DRAGGING:
            system = CursorKind::Drag;
            break;
        case CURSOR_TEXT:
            system = CursorKind::IBeam;
            break;
        case CURSOR_CIRCLE_SLASH:
            system = CursorKind::NotAllowed;
            break;
        case CURSOR_NONE:
            system = CursorKind::None;
            break;
        default:
            system = CursorKind::Arrow;
            break;
        }
    }
    // The display draws softwareCursorImage over each frame, also from the
    // cursor thread, so it changes under the display lock.
    if (software != softwareCursorImage) {
        // Without a display there is no lock to take, and no drawing reads the pointer.
        if (ddInterface) {
            std::lock_guard<std::recursive_mutex> guard(ddInterface->DisplayLock());
            softwareCursorImage = software;
        } else {
            softwareCursorImage = software;
        }
        // cursorDirty is set only when the software image actually changes. The system cursor
        // below is set on every call.
        cursorDirty = true;
    }
    platform->SetCursor(system);
}

void VellAppBase::SetCustomCursors(bool on) {
    customCursors = on;
    RefreshCursor();
}

bool VellAppBase::IsSysCharConsumed(char c) {
    return c == 'r' || c == 'R';
}

// A true result consumes the key. F3 toggles the overlay and F4 switches fpsMode between 0 and 1
// or turns the overlay on. Both reset fpsWindowStart when showing, so the figure is measured
// afresh.
bool VellAppBase::DebugKeyDown(int virtualKey) {
    switch (virtualKey) {
    case VK_F3:
        showFps = !showFps;
        if (showFps) fpsWindowStart = 0;
        if (widgetManager) widgetManager->MarkAllDirty();
        return false;
    case VK_F4:
        if (showFps) {
            fpsMode = fpsMode == 0 ? 1 : 0;
        } else {
            showFps = true;
            fpsWindowStart = 0;
            if (widgetManager) widgetManager->MarkAllDirty();
        }
        return false;
    case VK_F8: {
        // The replayed program sees the 3D mode it recorded (its options show it).
        if (playingDemo) return true;
        // The mode is read again after the switch, so the box reports what took effect.
        SwitchScreenMode(windowed, !Is3DAccelerated());
        char text[32];
        std::snprintf(text, sizeof text, "3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF");
        ShowMessageBox(text, "Mode Switch", MB_OK);
        return true;
    }
    case VK_F9:
        ShowMessageBox(GetMemoryUsageText(), "Memory Usage", MB_OK);
        return true;
    case VK_F10:
        TakeScreenshot();
        return true;
    default:
        // F2 and F11 have no facility here; unused keys are not consumed.
        return false;
    }
}

// The new number is one above the highest existing one: with image7.png and image12.png present,
// it writes image13.png. Directory errors land in ec, leave the listing empty and start the
// numbering at image1.png.
std::string VellAppBase::TakeScreenshot() {
    DDImage* screen = GetScreenImage();
    if (!screen) return {};
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(screenshotFolder, ec);
    int highest = 0;
    for (const auto& entry : fs::directory_iterator(screenshotFolder, ec)) {
        std::string name = entry.path().filename().string();
        // "image" + decimal number + ".png"; numbers too long to count are skipped.
        if (name.size() < 10 || name.compare(0, 5, "image") != 0 ||
            name.compare(name.size() - 4, 4, ".png") != 0)
            continue;
        std::string digits = name.substr(5, name.size() - 9);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        highest = std::max(highest, std::stoi(digits));
    }
    // The frame as drawn: the software cursor only joins it on the way to the
    // window, so the copy is without it. In 3D the scene is read from the renderer.
    std::vector<uint32_t> scene;
    const uint32_t* bits = nullptr;
    // The 3D read-back is used only when it returns exactly width times height pixels. Otherwise
    // the screen image's own bits are used.
    if (ddInterface->is3D && ddInterface->d3d && ddInterface->d3d->ReadBack(&scene) &&
        scene.size() == static_cast<size_t>(screen->width) * static_cast<size_t>(screen->height))
        bits = scene.data();
    else
        bits = screen->GetBits();
    auto shot = ImageLib::Image::Create(screen->width, screen->height);
    std::string file;
    if (bits && shot) {
        uint32_t* out = shot->GetBits();
        for (size_t i = 0; i < shot->PixelCount(); ++i)
            out[i] = bits[i] | 0xFF000000u;
        file = (fs::path(screenshotFolder) / ("image" + std::to_string(highest + 1) + ".png"))
                   .string();
        // A failed save clears the name, so the caller gets an empty string.
        if (!ImageLib::SavePNG(file, *shot)) file.clear();
    }
    ResetUpdateTimer(false);
    return file;
}

} // namespace Vell

// The browser backend: see WebPlatform.h for what it covers and its limits.
#include "framework/platform/web/WebPlatform.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "framework/platform/BrowserKeys.h"
#include "framework/platform/Letterbox.h"
#include "framework/platform/web/WebDevices.h"

namespace Vell {

namespace {

constexpr uint32_t kMainWindow = 1;
constexpr uint32_t kTimerId = 100;
constexpr const char* kCanvas = "#canvas";
// Two presses of a button this close in time and place make a double click
// (the desktop's defaults).
constexpr double kDoubleClickMs = 500;
constexpr int kDoubleClickPixels = 4;

WebPlatform* gPlatform = nullptr; // the page has one; its handlers find it here

// clang-format off
EM_JS(void, JsSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(int, JsHasCanvas, (), { return document.querySelector('#canvas') ? 1 : 0; });
EM_JS(void, JsSizeCanvas, (int width, int height, int windowed), {
    var c = document.querySelector('#canvas');
    c.width = width;
    c.height = height;
    Module.vellContext = c.getContext('2d', {alpha: false});
    if (Module.onWindowMode) Module.onWindowMode(!!windowed);
});
// The box's size in CSS pixels as width * 65536 + height.
EM_JS(int, JsScreenBoxSize, (), {
    var s = document.querySelector('#screen') || document.body;
    var w = Math.max(0, Math.min(32767, Math.floor(s.clientWidth)));
    var h = Math.max(0, Math.min(32767, Math.floor(s.clientHeight)));
    return w * 65536 + h;
});
EM_JS(void, JsPlaceCanvas, (int x, int y, int width, int height), {
    var st = document.querySelector('#canvas').style;
    st.left = x + 'px';
    st.top = y + 'px';
    st.width = width + 'px';
    st.height = height + 'px';
});
EM_JS(void, JsShowCanvas, (int show), {
    document.querySelector('#canvas').style.visibility = show ? 'visible' : 'hidden';
});
EM_JS(void, JsPutFrame, (const void* rgba, int width, int height), {
    var ctx = Module.vellContext;
    if (!ctx) return;
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    ctx.putImageData(new ImageData(bytes, width, height), 0, 0);
    if (Module.onFramePresented) Module.onFramePresented();
});
EM_JS(int, JsReadFrame, (void* rgba, int width, int height), {
    var ctx = Module.vellContext;
    if (!ctx) return 0;
    HEAPU8.set(ctx.getImageData(0, 0, width, height).data, rgba);
    return 1;
});
EM_JS(void, JsSetCursor, (const char* css), {
    document.querySelector('#canvas').style.cursor = UTF8ToString(css);
});
EM_JS(int, JsAsk, (const char* text, int question), {
    var t = UTF8ToString(text);
    try {
        if (question) return confirm(t) ? 1 : 0;
        alert(t);
    } catch (e) {
    }
    return 1;
});
EM_JS(int, JsOpenUrl, (const char* url), {
    try {
        return window.open(UTF8ToString(url), '_blank', 'noopener') ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
EM_JS(void, JsCopyText, (const char* text), {
    try {
        if (navigator.clipboard) navigator.clipboard.writeText(UTF8ToString(text)).catch(function() {});
    } catch (e) {
    }
});
EM_JS(void, JsWatchPage, (), {
    // pagehide also comes where beforeunload does not (a tab closed on a phone).
    window.addEventListener('pagehide', function() { Module._vell_web_page_closing(); });
    document.addEventListener('visibilitychange', function() {
        Module._vell_web_page_hidden(document.visibilityState === 'hidden' ? 1 : 0);
    });
    window.addEventListener('resize', function() { Module._vell_web_page_resized(); });
    document.addEventListener('fullscreenchange', function() {
        if (document.fullscreenElement) Module.vellFullScreen = 'entered';
        else if (Module.vellFullScreen === 'entered') Module._vell_web_full_screen_left();
        Module._vell_web_page_resized();
    });
});
// The page's full screen as the program last asked it (Module.vellFullScreen:
// 'asked', 'entered' once the page is in it, 'off'); a refusal is reported as
// the page leaving it, so the program follows in its window.
EM_JS(void, JsRequestFullScreen, (int on), {
    var s = document.querySelector('#screen');
    Module.vellFullScreen = on ? (document.fullscreenElement ? 'entered' : 'asked') : 'off';
    var refused = function() {
        if (Module.vellFullScreen === 'asked') Module._vell_web_full_screen_left();
    };
    try {
        if (on && s && s.requestFullscreen && !document.fullscreenElement)
            s.requestFullscreen().catch(refused);
        else if (on && !document.fullscreenElement)
            refused();
        if (!on && document.fullscreenElement) document.exitFullscreen().catch(function() {});
    } catch (e) {
        refused();
    }
});
// Browsers let a page enter full screen only just after the player's key or click.
EM_JS(int, JsMayEnterFullScreen, (), {
    return navigator.userActivation && navigator.userActivation.isActive ? 1 : 0;
});
EM_JS(void, JsLoopEnded, (), {
    if (Module.onGameEnded) Module.onGameEnded();
});
// clang-format on

// Key message lParam: repeat count 1, scan code, Alt context, previous state, transition.
uint32_t KeyLParam(int usage, bool down, bool repeat, bool alt) {
    uint32_t lp = 1u | ((static_cast<uint32_t>(usage) & 0xFFu) << 16);
    if (alt) lp |= 1u << 29;
    if (!down)
        lp |= (1u << 30) | (1u << 31);
    else if (repeat)
        lp |= 1u << 30;
    return lp;
}

// The first character of a key's text when it is one Latin-1 character, else 0.
uint32_t KeyCharacter(const char* key) {
    const auto* s = reinterpret_cast<const unsigned char*>(key);
    if (s[0] == 0) return 0;
    if (s[0] < 0x80) return s[1] == 0 ? s[0] : 0;
    if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80 && s[2] == 0) {
        uint32_t cp = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
        return cp <= 255 ? cp : 0;
    }
    return 0;
}

EM_BOOL KeyDown(int, const EmscriptenKeyboardEvent* e, void*) {
    return gPlatform && gPlatform->OnKey(*e, true);
}
EM_BOOL KeyUp(int, const EmscriptenKeyboardEvent* e, void*) {
    return gPlatform && gPlatform->OnKey(*e, false);
}
EM_BOOL MouseDown(int, const EmscriptenMouseEvent* e, void*) {
    return gPlatform && gPlatform->OnMouseButton(*e, true);
}
EM_BOOL MouseUp(int, const EmscriptenMouseEvent* e, void*) {
    return gPlatform && gPlatform->OnMouseButton(*e, false);
}
EM_BOOL MouseMove(int, const EmscriptenMouseEvent* e, void*) {
    return gPlatform && gPlatform->OnMouseMove(*e);
}
EM_BOOL Wheel(int, const EmscriptenWheelEvent* e, void*) {
    return gPlatform && gPlatform->OnWheel(*e);
}
EM_BOOL Focus(int type, const EmscriptenFocusEvent*, void*) {
    if (gPlatform) gPlatform->OnFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return false;
}
const char* BeforeUnload(int, const void*, void*) {
    if (gPlatform) gPlatform->OnPageClosing();
    return nullptr; // nothing to ask the player
}
void Frame(void*) {
    if (gPlatform) gPlatform->RunFrame();
}

} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void vell_web_page_closing() {
    if (gPlatform) gPlatform->OnPageClosing();
}
EMSCRIPTEN_KEEPALIVE void vell_web_page_hidden(int hidden) {
    if (gPlatform) gPlatform->OnHidden(hidden != 0);
}
EMSCRIPTEN_KEEPALIVE void vell_web_page_resized() {
    if (gPlatform) gPlatform->OnResize();
}
EMSCRIPTEN_KEEPALIVE void vell_web_full_screen_left() {
    if (gPlatform) gPlatform->OnFullScreenLeft();
}
}

WebClock::WebClock() : start(emscripten_get_now()) {}

uint32_t WebClock::NowMs() {
    return static_cast<uint32_t>(static_cast<int64_t>(emscripten_get_now() - start));
}

void WebClock::SleepMs(int ms) {
    // The page's thread cannot block; the loop itself never asks while the
    // browser hosts it, so only the rare direct waits get here.
    double until = emscripten_get_now() + ms;
    while (emscripten_get_now() < until) {
    }
}

std::unique_ptr<Platform> CreateWebPlatform() {
    return std::make_unique<WebPlatform>();
}

std::unique_ptr<Platform> CreateDefaultPlatform() {
    return CreateWebPlatform();
}

WebPlatform::WebPlatform() {
    gPlatform = this;
}

WebPlatform::~WebPlatform() {
    if (videoReady) {
        emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
        emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, nullptr);
        emscripten_set_mousedown_callback(kCanvas, nullptr, false, nullptr);
        emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, nullptr);
        emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false,
                                          nullptr);
        emscripten_set_wheel_callback(kCanvas, nullptr, false, nullptr);
    }
    if (gPlatform == this) gPlatform = nullptr;
}

bool WebPlatform::InitVideo(std::string* error) {
    if (videoReady) return true;
    if (!JsHasCanvas()) {
        if (error) *error = "the page has no canvas with the id \"canvas\"";
        return false;
    }
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, KeyDown);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, KeyUp);
    emscripten_set_mousedown_callback(kCanvas, nullptr, false, MouseDown);
    // Release and moves are watched on the whole page, so a drag that leaves
    // the canvas still ends (what mouse capture gives on a desktop).
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, MouseUp);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, nullptr, false, MouseMove);
    emscripten_set_wheel_callback(kCanvas, nullptr, false, Wheel);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, Focus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, false, Focus);
    emscripten_set_beforeunload_callback(nullptr, BeforeUnload);
    EM_ASM({
        document.querySelector('#canvas').addEventListener(
            'contextmenu', function(e) { e.preventDefault(); });
    });
    JsWatchPage();
    videoReady = true;
    return true;
}

bool WebPlatform::CreateMainWindow(const std::string& title, int width, int height, bool windowed,
                                   int, int) {
    if (!videoReady && !InitVideo(nullptr)) return false;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return false;
    logicalWidth = width;
    logicalHeight = height;
    JsSizeCanvas(width, height, windowed ? 1 : 0);
    JsSetTitle(title.c_str());
    JsRequestFullScreen(windowed ? 0 : 1);
    hasWindow = true;
    OnResize();
    return true;
}

void WebPlatform::DestroyMainWindow() {
    if (hasWindow) JsShowCanvas(0);
    hasWindow = false;
}

void WebPlatform::ShowMainWindow(bool show) {
    if (hasWindow) JsShowCanvas(show ? 1 : 0);
}

void WebPlatform::SetWindowTitle(const std::string& title) {
    JsSetTitle(title.c_str());
}

DisplayInfo WebPlatform::GetDisplayInfo() {
    // No desktop size: the page scales the screen into whatever box it has,
    // so no window size is ever too large for it.
    DisplayInfo info;
    info.refreshRate = 60;
    return info;
}

bool WebPlatform::CanEnterFullScreenNow() {
    return JsMayEnterFullScreen() != 0;
}

bool WebPlatform::TakeFullScreenLeft() {
    return std::exchange(fullScreenLeft, false);
}

void WebPlatform::OnResize() {
    if (!hasWindow) return;
    int packed = JsScreenBoxSize();
    int w = packed >> 16, h = packed & 0xFFFF;
    if (w <= 0 || h <= 0) {
        w = logicalWidth;
        h = logicalHeight;
    }
    box = ComputeIntegerLetterbox(w, h, logicalWidth, logicalHeight);
    JsPlaceCanvas(box.x, box.y, box.width, box.height);
    Queue(WM_PAINT, 0, 0);
}

bool WebPlatform::Present(const uint32_t* pixels, int width, int height) {
    if (!hasWindow || !pixels || width != logicalWidth || height != logicalHeight) return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    rgba.resize(count);
    // 0xAARRGGBB words to the canvas's R, G, B, A bytes (opaque).
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        rgba[i] = 0xFF000000u | ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
    }
    JsPutFrame(rgba.data(), width, height);
    return true;
}

bool WebPlatform::PresentFrame(const void* pixels, int pitch, int width, int height,
                               FrameFormat format) {
    if (format != FrameFormat::XRGB8888 || pitch != width * 4)
        return Platform::PresentFrame(pixels, pitch, width, height, format);
    return Present(static_cast<const uint32_t*>(pixels), width, height);
}

bool WebPlatform::ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) {
    if (!hasWindow || !pixels || width != logicalWidth || height != logicalHeight) return false;
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint32_t> bytes(count);
    if (!JsReadFrame(bytes.data(), width, height)) return false;
    pixels->resize(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = bytes[i];
        (*pixels)[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
    return true;
}

void WebPlatform::SetTimer(int periodMs) {
    timerPeriod = periodMs > 0 ? periodMs : 0;
    nextTimer = clock.NowMs() + static_cast<uint32_t>(timerPeriod);
}

void WebPlatform::Queue(uint32_t message, uint32_t wParam, uint32_t lParam) {
    // A page left open with the game stopped must not fill memory.
    if (pending.size() >= 4096) pending.pop_front();
    pending.push_back(WindowMessage{kMainWindow, message, wParam, lParam});
}

bool WebPlatform::PollMessage(WindowMessage* out) {
    if (pending.empty() && timerPeriod > 0) {
        uint32_t now = clock.NowMs();
        if (static_cast<int32_t>(now - nextTimer) >= 0) {
            // After a long stall one tick is owed, not a burst of them.
            nextTimer += static_cast<uint32_t>(timerPeriod);
            if (static_cast<int32_t>(now - nextTimer) >= 0)
                nextTimer = now + static_cast<uint32_t>(timerPeriod);
            Queue(WM_TIMER, kTimerId, 0);
        }
    }
    if (pending.empty()) return false;
    *out = pending.front();
    pending.pop_front();
    return true;
}

bool WebPlatform::OnKey(const EmscriptenKeyboardEvent& e, bool down) {
    shiftDown = e.shiftKey;
    ctrlDown = e.ctrlKey;
    int usage = UsbUsageFromBrowserCode(e.code);
    int vk = VirtualKeyFromUsbUsage(usage);
    if (vk == 0) return false;
    // The browser keeps its own keys: reloading, its developer tools, leaving full screen.
    if (vk == VK_F5 || vk == VK_F11 || vk == VK_F12 || (e.ctrlKey && (vk == 'R' || vk == 'W')))
        return false;
    bool alt = e.altKey, ctrl = e.ctrlKey;
    // Keys under Alt (not AltGr, which is Ctrl+Alt), Alt itself and F10 are
    // system keys, as the desktop reports them.
    bool sys = (alt && !ctrl) || (vk == VK_MENU && !ctrl) || vk == VK_F10;
    Queue(down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
          static_cast<uint32_t>(vk), KeyLParam(usage, down, e.repeat, alt));
    if (down && !ctrl) {
        if (!sys && (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE))
            Queue(WM_CHAR, static_cast<uint32_t>(vk), KeyLParam(usage, true, e.repeat, false));
        else if (uint32_t c = KeyCharacter(e.key))
            Queue(sys ? WM_SYSCHAR : WM_CHAR, c, 1);
    }
    return true;
}

Point WebPlatform::ToLogical(double canvasX, double canvasY) const {
    // canvasX/Y count CSS pixels from the canvas's corner; the letterbox maps
    // window pixels, so the canvas's place is added back.
    return WindowToLogical(box, logicalWidth, logicalHeight, box.x + static_cast<int>(canvasX),
                           box.y + static_cast<int>(canvasY));
}

uint32_t WebPlatform::MouseKeyMask() const {
    uint32_t mask = buttonsDown;
    if (shiftDown) mask |= MK_SHIFT;
    if (ctrlDown) mask |= MK_CONTROL;
    return mask;
}

bool WebPlatform::OnMouseMove(const EmscriptenMouseEvent& e) {
    Point p = ToLogical(e.canvasX, e.canvasY);
    shiftDown = e.shiftKey;
    ctrlDown = e.ctrlKey;
    bool over = p.x >= 0 && p.y >= 0 && p.x < logicalWidth && p.y < logicalHeight;
    if (over != mouseOver) {
        mouseOver = over;
        if (over) Queue(WM_MOUSEENTER, 0, MakeLParam(p.x, p.y));
    }
    // Outside the canvas only a held button (the desktop's capture) keeps moves coming.
    if (!over && buttonsDown == 0 && !mouseCaptured) {
        if (mouseX != p.x || mouseY != p.y) Queue(WM_MOUSELEAVE, 0, 0);
        mouseX = p.x;
        mouseY = p.y;
        return false;
    }
    mouseX = p.x;
    mouseY = p.y;
    Queue(WM_MOUSEMOVE, MouseKeyMask(), MakeLParam(p.x, p.y));
    return false;
}

bool WebPlatform::OnMouseButton(const EmscriptenMouseEvent& e, bool down) {
    Point p = ToLogical(e.canvasX, e.canvasY);
    mouseX = p.x;
    mouseY = p.y;
    shiftDown = e.shiftKey;
    ctrlDown = e.ctrlKey;
    uint32_t bit = e.button == 0 ? MK_LBUTTON : e.button == 2 ? MK_RBUTTON : MK_MBUTTON;
    if (e.button > 2) return false;
    // A release far from the canvas belongs to it only when it pressed there.
    if (!down && !(buttonsDown & bit)) return false;
    uint32_t msg;
    if (e.button == 0 || e.button == 2) {
        double& last = e.button == 0 ? lastLeftDown : lastRightDown;
        int& lx = e.button == 0 ? lastLeftX : lastRightX;
        int& ly = e.button == 0 ? lastLeftY : lastRightY;
        bool dbl = false;
        if (down) {
            double now = emscripten_get_now();
            dbl = now - last <= kDoubleClickMs && std::abs(p.x - lx) <= kDoubleClickPixels &&
                  std::abs(p.y - ly) <= kDoubleClickPixels;
            // A third press starts a new pair.
            last = dbl ? -1e9 : now;
            lx = p.x;
            ly = p.y;
        }
        if (e.button == 0)
            msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
        else
            msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
    } else {
        msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
    if (down)
        buttonsDown |= bit;
    else
        buttonsDown &= ~bit;
    Queue(msg, MouseKeyMask(), MakeLParam(p.x, p.y));
    return down; // keeps the page from selecting text or scrolling on a press
}

bool WebPlatform::OnWheel(const EmscriptenWheelEvent& e) {
    // One notch per event whatever the browser's unit (lines or pixels).
    if (e.deltaY == 0) return true;
    int notches = e.deltaY < 0 ? 1 : -1;
    uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
    Queue(WM_MOUSEWHEEL, (delta << 16) | MouseKeyMask(), MakeLParam(mouseX, mouseY));
    return true;
}

void WebPlatform::OnFocus(bool gained) {
    if (!gained) {
        // Keys held when the page lost the keyboard never report their release.
        buttonsDown = 0;
        shiftDown = ctrlDown = false;
    }
    Queue(WM_ACTIVATEAPP, gained ? 1 : 0, 0);
}

void WebPlatform::OnHidden(bool hidden) {
    // A hidden tab gets no animation frames: the game sees its window minimised.
    if (hidden)
        Queue(WM_SIZE, SIZE_MINIMIZED, 0);
    else
        Queue(WM_SIZE, SIZE_RESTORED, MakeLParam(logicalWidth, logicalHeight));
}

MouseState WebPlatform::GetMouseState() {
    MouseState m;
    m.x = mouseX;
    m.y = mouseY;
    m.overWindow = mouseOver && m.x >= 0 && m.y >= 0 && m.x < logicalWidth && m.y < logicalHeight;
    return m;
}

void WebPlatform::SetCursor(CursorKind kind) {
    static constexpr const char* kCss[] = {"default", "pointer",     "grab",
                                           "text",    "not-allowed", "none"};
    int index = static_cast<int>(kind);
    if (index >= 0 && index < 6 && hasWindow) JsSetCursor(kCss[index]);
}

int WebPlatform::ShowMessageBox(const std::string& title, const std::string& text, int flags) {
    // Also on the console: a page running unattended (a test) shows no box.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    int buttons = flags & 0xF;
    std::string line = title + "\n\n" + text;
    bool question = buttons == MB_OKCANCEL || buttons == MB_YESNO;
    int yes = JsAsk(line.c_str(), question ? 1 : 0);
    if (buttons == MB_YESNO) return yes ? IDYES : IDNO;
    if (buttons == MB_OKCANCEL) return yes ? IDOK : IDCANCEL;
    return IDOK;
}

bool WebPlatform::SetClipboardText(const std::string& text) {
    clipboard = text;
    JsCopyText(text.c_str());
    return true;
}

bool WebPlatform::OpenUrl(const std::string& url) {
    // Only web addresses: a page must not be sent to javascript: or file: ones.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    return JsOpenUrl(url.c_str()) != 0;
}

std::string WebPlatform::GetProgramFolder() {
    // The data is packed into the module's file system at its root.
    return "/";
}

bool WebPlatform::SetCurrentFolder(const std::string& folder) {
    return chdir(folder.c_str()) == 0;
}

bool WebPlatform::CanWriteFolder(const std::string& folder) {
    // The module's file system takes files (gone with the page).
    return !folder.empty() && access(folder.c_str(), W_OK) == 0;
}

std::string WebPlatform::GetUserFilesFolder(const std::string& key) {
    std::string folder = "/home/web_user/" + key;
    for (char& c : folder)
        if (c == '\\') c = '/';
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

Joysticks* WebPlatform::GetJoysticks() {
    if (!joysticks) joysticks = CreateWebJoysticks();
    return joysticks.get();
}

std::unique_ptr<AudioDevice> WebPlatform::OpenAudioDevice() {
    return OpenWebAudioDevice();
}

std::unique_ptr<SettingsStore> WebPlatform::OpenSettingsStore(const std::string& key) {
    return CreateWebSettingsStore(key);
}

bool WebPlatform::HostMainLoop(std::function<bool()> pass) {
    hostedPass = std::move(pass);
    // Frames come from requestAnimationFrame; the call unwinds the caller's
    // stack (the program's main returns to the page) and never comes back.
    emscripten_set_main_loop_arg(Frame, nullptr, 0, 1);
    return true;
}

void WebPlatform::RunFrame() {
    if (loopEnded || !hostedPass) return;
    if (!hostedPass()) {
        loopEnded = true;
        emscripten_cancel_main_loop();
        JsLoopEnded();
    }
}

void WebPlatform::OnPageClosing() {
    if (pageClosing || loopEnded || !hostedPass) return;
    pageClosing = true;
    // The close goes through the window procedure like the desktop's, and one
    // more pass of the loop lets the application shut down and save.
    Queue(WM_CLOSE, 0, 0);
    for (int i = 0; i < 4 && !loopEnded; ++i)
        RunFrame();
}

} // namespace Vell

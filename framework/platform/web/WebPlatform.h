#pragma once
// The browser backend (a WebAssembly build with emscripten).
// Implements: the page's canvas "#canvas" as the main window (the frame is put
// into it pixel for pixel; CSS scales it into its "#screen" box with bars, at a
// whole-number scale where it fits), keyboard, mouse and wheel from the page
// as window messages (keys by physical position, as on the desktop), gamepads
// through the Gamepad API, sound through Web Audio, settings in the page's
// local storage, the main loop as one call per animation frame, the document
// title, alert/confirm boxes, window.open for addresses.
// Leaves out: threads (the loading work runs on the main loop), the single
// instance (every tab plays on its own), the GPU renderer, real full screen
// without a user gesture (the browser refuses it; the page is then the screen).
// Limits: the refresh rate is taken as 60 Hz; a blocking Sleep spins; the
// clipboard is the program's own (the page may not read the system's).
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"
#include "framework/platform/Platform.h"

struct EmscriptenKeyboardEvent;
struct EmscriptenMouseEvent;
struct EmscriptenWheelEvent;

namespace Vell {

class WebClock final : public Clock {
  public:
    WebClock();
    uint32_t NowMs() override;
    void SleepMs(int ms) override;

  private:
    double start;
};

class WebPlatform final : public Platform {
  public:
    WebPlatform();
    ~WebPlatform() override;

    Clock& GetClock() override { return clock; }
    bool InitVideo(std::string* error) override;
    bool CreateMainWindow(const std::string& title, int width, int height, bool windowed, int x,
                          int y) override;
    void DestroyMainWindow() override;
    bool HasMainWindow() const override { return hasWindow; }
    void ShowMainWindow(bool show) override;
    void RaiseMainWindow() override {}
    void SetWindowTitle(const std::string& title) override;
    DisplayInfo GetDisplayInfo() override;
    bool CanEnterFullScreenNow() override;
    bool TakeFullScreenLeft() override;
    bool Present(const uint32_t* pixels, int width, int height) override;
    bool PresentFrame(const void* pixels, int pitch, int width, int height,
                      FrameFormat format) override;
    bool ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) override;
    void SetTimer(int periodMs) override;
    bool PollMessage(WindowMessage* out) override;
    MouseState GetMouseState() override;
    void SetMouseCapture(bool capture) override { mouseCaptured = capture; }
    void SetCursor(CursorKind kind) override;
    int ShowMessageBox(const std::string& title, const std::string& text, int flags) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override { return clipboard; }
    bool OpenUrl(const std::string& url) override;
    std::string GetProgramFolder() override;
    bool SetCurrentFolder(const std::string& folder) override;
    bool CanWriteFolder(const std::string& folder) override;
    std::string GetUserFilesFolder(const std::string& key) override;
    bool AcquireInstanceLock(const std::string&) override { return true; }
    void NotifyFirstInstance(const std::string&) override {}
    Joysticks* GetJoysticks() override;
    std::unique_ptr<AudioDevice> OpenAudioDevice() override;
    std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& key) override;
    bool HasThreads() override { return false; }
    bool HostMainLoop(std::function<bool()> pass) override;

    // Called by the page's event handlers (through the callbacks in the .cpp).
    bool OnKey(const EmscriptenKeyboardEvent& e, bool down);
    bool OnMouseButton(const EmscriptenMouseEvent& e, bool down);
    bool OnMouseMove(const EmscriptenMouseEvent& e);
    bool OnWheel(const EmscriptenWheelEvent& e);
    void OnFocus(bool gained);
    void OnHidden(bool hidden);
    void OnResize();
    // The page is going away (reload, tab closed): the window closes as on a
    // desktop, and the application saves its settings before it is gone.
    void OnPageClosing();
    // The page left full screen while the program was in it (Escape, or a refusal).
    void OnFullScreenLeft() { fullScreenLeft = true; }
    // One animation frame.
    void RunFrame();

  private:
    void Queue(uint32_t message, uint32_t wParam, uint32_t lParam);
    Point ToLogical(double canvasX, double canvasY) const;
    uint32_t MouseKeyMask() const;

    WebClock clock;
    std::deque<WindowMessage> pending;
    std::function<bool()> hostedPass;
    bool loopEnded = false;
    bool pageClosing = false;
    bool videoReady = false, hasWindow = false;
    bool fullScreenLeft = false;
    int logicalWidth = 640, logicalHeight = 480;
    Rect box;                   // the canvas's place in its box, CSS pixels
    int mouseX = 0, mouseY = 0; // logical
    bool mouseOver = false, mouseCaptured = false;
    uint32_t buttonsDown = 0; // MK_ mask of held buttons
    bool shiftDown = false, ctrlDown = false;
    double lastLeftDown = -1e9, lastRightDown = -1e9;
    int lastLeftX = 0, lastLeftY = 0, lastRightX = 0, lastRightY = 0;
    int timerPeriod = 0;
    uint32_t nextTimer = 0;
    std::string clipboard;
    std::vector<uint32_t> rgba; // the frame in the canvas's byte order
    std::unique_ptr<Joysticks> joysticks;
};

std::unique_ptr<Platform> CreateWebPlatform();

} // namespace Vell

#pragma once
// Deterministic backend for tests and headless runs.
// Implements: every operation of the contract in memory. Time is a FakeClock;
// messages come from a script (PushMessage, drained in order); presents,
// cursors, message boxes, clipboard, URLs and the instance lock are recorded in
// public fields that a test reads or presets (videoAvailable false stands for
// a machine without a display).
// Leaves out: WM_TIMER generation (scripts push timer messages themselves) and
// any real window. Presents in a native format are kept as they came and also
// converted to 0xAARRGGBB (lastFrame), so tests can check either side.
// Limits: single-threaded except GetMouseState/SetMouseState and the clock.
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include "framework/platform/Platform.h"
#include "framework/platform/null/FakeClock.h"
#include "framework/platform/null/FakeJoysticks.h"
#include "framework/platform/null/MemorySettingsStore.h"
#include "framework/platform/null/NullAudioDevice.h"

namespace Vell {

// What ExitProcess throws on this platform instead of ending the process: a
// test that meets a fatal error (or any other end of the program) fails with
// it, unless it expects it and catches it; the test program runs on.
struct ProcessExit : std::runtime_error {
    ProcessExit(int exitCode, const std::string& why) : std::runtime_error(why), code(exitCode) {}
    int code;
};

class NullPlatform final : public Platform {
  public:
    struct Box {
        std::string title, text;
        int flags = 0;
    };

    Clock& GetClock() override { return clock; }
    uint32_t GetTickCount() override { return machineTicks != 0 ? machineTicks : clock.NowMs(); }
    bool InitVideo(std::string* error) override;
    bool CreateMainWindow(const std::string& title, int width, int height, bool windowed, int x,
                          int y) override;
    void DestroyMainWindow() override { hasWindow = false; }
    bool HasMainWindow() const override { return hasWindow; }
    void SetWindowScale(int scale) override { windowScale = scale; }
    int GetWindowScale() override { return playerScale > 0 ? playerScale : windowScale; }
    void ShowMainWindow(bool show) override { windowShown = show; }
    void RaiseMainWindow() override { ++raiseCount; }
    void SetWindowTitle(const std::string& t) override { title = t; }
    void SetWindowIcon(const uint32_t* argb, int width, int height) override {
        icon.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
        iconWidth = width;
        iconHeight = height;
    }
    DisplayInfo GetDisplayInfo() override { return display; }
    bool CanEnterFullScreenNow() override { return !fullScreenNeedsInput; }
    bool TakeFullScreenLeft() override { return std::exchange(fullScreenLeft, false); }
    bool Present(const uint32_t* pixels, int width, int height) override;
    bool PresentFrame(const void* pixels, int pitch, int width, int height,
                      FrameFormat format) override;
    // Copies only the changed rectangles onto the last native frame, as a
    // backend that uploads only those does: a change the display failed to
    // report leaves the shown frame different from the screen.
    bool PresentFrameRects(const void* pixels, int pitch, int width, int height, FrameFormat format,
                           const Rect* changed, int count) override;
    // The last frame shown (lastFrame), when its size matches.
    bool ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) override;
    bool GetWindowPosition(int* x, int* y) override;
    void SetTimer(int periodMs) override { timerPeriod = periodMs; }
    bool PollMessage(WindowMessage* out) override;
    MouseState GetMouseState() override;
    void SetMouseCapture(bool capture) override { mouseCaptured = capture; }
    void SetCursor(CursorKind kind) override { cursor = kind; }
    int ShowMessageBox(const std::string& title, const std::string& text, int flags) override;
    bool SetClipboardText(const std::string& text) override {
        clipboard = text;
        return true;
    }
    std::string GetClipboardText() override { return clipboard; }
    bool OpenUrl(const std::string& url) override;
    void AllowScreenSaver(bool allow) override { screenSaverAllowed = allow; }
    std::string GetProgramFolder() override { return programFolder; }
    bool SetCurrentFolder(const std::string& folder) override {
        currentFolder = folder;
        return true;
    }
    bool AcquireInstanceLock(const std::string& productName) override;
    void NotifyFirstInstance(const std::string& productName) override;
    bool CanWriteFolder(const std::string&) override { return foldersWritable; }
    std::string GetUserFilesFolder(const std::string&) override { return userFilesFolder; }
    Joysticks* GetJoysticks() override { return &joysticks; }
    // Settings in settingsHive, or in files below settingsRoot when it is set.
    std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& key) override;
    // Below settingsRoot when it is set; none for the memory hive.
    std::string GetSettingsFolder(const std::string& key) override;
    std::string GetCommandLine() override { return commandLine; }
    bool HasThreads() override { return threadsAvailable; }
    // With hostsLoop the pass is kept in hostedPass for the test to call, frame by frame.
    bool HostMainLoop(std::function<bool()> pass) override {
        if (!hostsLoop) return false;
        hostedPass = std::move(pass);
        return true;
    }
    // Throws ProcessExit with the code and the last box shown (the reason, as a rule).
    [[noreturn]] void ExitProcess(int code) override;
    // A NullAudioDevice the test pulls frames from (remembered in audioDevice), or
    // the silent device when audioOutput is off.
    std::unique_ptr<AudioDevice> OpenAudioDevice() override;

    // Script.
    void PushMessage(uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0,
                     uint32_t window = 1);
    void SetMouseState(const MouseState& m);

    FakeClock clock;
    uint32_t machineTicks = 0; // the machine's tick count; 0: the clock's
    FakeJoysticks joysticks;
    bool videoAvailable = true;
    DisplayInfo display{.refreshRate = 60,
                        .bitsPerPixel = 32,
                        .desktopWidth = 1024,
                        .desktopHeight = 768,
                        .workX = 0,
                        .workY = 0,
                        .workWidth = 1024,
                        .workHeight = 768};
    std::deque<WindowMessage> script;

    bool hasWindow = false, windowShown = false, windowed = true;
    std::string title;
    std::vector<uint32_t> icon; // the last SetWindowIcon, iconWidth wide
    int iconWidth = 0, iconHeight = 0;
    // The window's top-left on the desktop: where it was asked to go (x, y of -1
    // centre it on the work area), 0, 0 in full screen.
    int windowWidth = 0, windowHeight = 0, windowX = -1, windowY = -1;
    int createWindowCount = 0, raiseCount = 0, timerPeriod = 0;
    // The scale windows are made at; the one the player's window allows (0: as made).
    int windowScale = 1, playerScale = 0;
    bool fullScreenFails = false;      // CreateMainWindow refuses full screen
    bool fullScreenNeedsInput = false; // CanEnterFullScreenNow says no
    bool fullScreenLeft = false;       // TakeFullScreenLeft's next answer

    int presentCostMs = 0; // the fake clock advances this much per present
    // A simulated vertical blank: every present then waits for the next
    // refresh of a display at this rate (0: presents do not wait).
    int vblankHz = 0;
    bool presentResult = true;
    int failPresents = 0; // this many of the next presents fail (then presentResult rules)
    int presentCount = 0;
    int lastPresentWidth = 0, lastPresentHeight = 0;
    std::vector<uint32_t> lastFrame;
    // The last native-format present, rows packed without padding.
    std::vector<uint8_t> lastNativeFrame;
    FrameFormat lastFrameFormat = FrameFormat::XRGB8888;
    int nativePresentCount = 0;
    bool patchChangedRects = true;      // false: changed rectangles are ignored, all is shown
    int partialPresentCount = 0;        // presents that came as changed rectangles
    std::vector<Rect> lastChangedRects; // the rectangles of the last of them

    bool mouseCaptured = false;
    CursorKind cursor = CursorKind::Arrow;
    std::vector<Box> boxes;
    int messageBoxAnswer = 0; // 0: the box's default button
    // Sees every box as it is shown (also from an application's destructor,
    // when this platform is about to go); a non-zero result is the answer.
    std::function<int(const Box&)> onMessageBox;
    std::string clipboard;
    std::vector<std::string> openedUrls;
    bool screenSaverAllowed = true; // the last AllowScreenSaver
    bool openUrlResult = true;
    bool otherInstanceRunning = false;
    std::string lockedName, notifiedName;
    std::string programFolder = "/opt/vell", currentFolder; // never touches the real working folder
    bool foldersWritable = true; // what CanWriteFolder answers for every folder
    std::string userFilesFolder; // what GetUserFilesFolder answers

    std::shared_ptr<MemorySettingsHive> settingsHive = std::make_shared<MemorySettingsHive>();
    std::string settingsRoot;
    std::string commandLine; // as the process would have it; empty: no parameters
    bool audioOutput = true;
    // A browser-like host: no threads, and a loop the platform calls.
    bool threadsAvailable = true;
    bool hostsLoop = false;
    std::function<bool()> hostedPass;
    NullAudioDevice* audioDevice = nullptr; // the last one opened; owned by whoever opened it

  private:
    std::mutex mouseLock;
    MouseState mouse;
};

} // namespace Vell

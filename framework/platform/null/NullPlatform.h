#pragma once
// Deterministic backend for tests and headless runs.
// Implements: every operation of the contract in memory. Time is a FakeClock;
// messages come from a script (PushMessage, drained in order); presents,
// cursors, message boxes, clipboard, URLs and the instance lock are recorded in
// public fields that a test reads or presets (videoAvailable false stands for
// a machine without a display).
// Leaves out: WM_TIMER generation (scripts push timer messages themselves) and
// any real window.
// Limits: single-threaded except GetMouseState/SetMouseState and the clock.
#include <deque>
#include <mutex>
#include <vector>

#include "framework/platform/Platform.h"
#include "framework/platform/null/FakeClock.h"
#include "framework/platform/null/MemorySettingsStore.h"

namespace Vell {

class NullPlatform final : public Platform {
public:
    struct Box {
        std::string title, text;
        int flags = 0;
    };

    Clock& GetClock() override { return clock; }
    bool InitVideo(std::string* error) override;
    bool CreateMainWindow(const std::string& title, int width, int height, bool windowed, int x,
                          int y) override;
    void DestroyMainWindow() override { hasWindow = false; }
    bool HasMainWindow() const override { return hasWindow; }
    void ShowMainWindow(bool show) override { windowShown = show; }
    void RaiseMainWindow() override { ++raiseCount; }
    void SetWindowTitle(const std::string& t) override { title = t; }
    DisplayInfo GetDisplayInfo() override { return display; }
    bool Present(const uint32_t* pixels, int width, int height) override;
    void SetTimer(int periodMs) override { timerPeriod = periodMs; }
    bool PollMessage(WindowMessage* out) override;
    MouseState GetMouseState() override;
    void SetMouseCapture(bool capture) override { mouseCaptured = capture; }
    void SetCursor(CursorKind kind) override { cursor = kind; }
    int ShowMessageBox(const std::string& title, const std::string& text, int flags) override;
    bool SetClipboardText(const std::string& text) override { clipboard = text; return true; }
    std::string GetClipboardText() override { return clipboard; }
    bool OpenUrl(const std::string& url) override;
    std::string GetProgramFolder() override { return programFolder; }
    bool SetCurrentFolder(const std::string& folder) override { currentFolder = folder; return true; }
    bool AcquireInstanceLock(const std::string& productName) override;
    void NotifyFirstInstance(const std::string& productName) override;
    // Settings in settingsHive, or in files below settingsRoot when it is set.
    std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& key) override;
    std::string GetCommandLine() override { return commandLine; }

    // Script.
    void PushMessage(uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0, uint32_t window = 1);
    void SetMouseState(const MouseState& m);

    FakeClock clock;
    bool videoAvailable = true;
    DisplayInfo display{60, 1024, 768, 0, 0, 1024, 768};
    std::deque<WindowMessage> script;

    bool hasWindow = false, windowShown = false, windowed = true;
    std::string title;
    int windowWidth = 0, windowHeight = 0, windowX = -1, windowY = -1;
    int createWindowCount = 0, raiseCount = 0, timerPeriod = 0;

    int presentCostMs = 0;        // the fake clock advances this much per present
    bool presentResult = true;
    int presentCount = 0;
    int lastPresentWidth = 0, lastPresentHeight = 0;
    std::vector<uint32_t> lastFrame;

    bool mouseCaptured = false;
    CursorKind cursor = CursorKind::Arrow;
    std::vector<Box> boxes;
    int messageBoxAnswer = 0;     // 0: the box's default button
    std::string clipboard;
    std::vector<std::string> openedUrls;
    bool openUrlResult = true;
    bool otherInstanceRunning = false;
    std::string lockedName, notifiedName;
    std::string programFolder = "/opt/vell", currentFolder; // never touches the real working folder

    std::shared_ptr<MemorySettingsHive> settingsHive = std::make_shared<MemorySettingsHive>();
    std::string settingsRoot;
    std::string commandLine;      // as the process would have it; empty: no parameters

private:
    std::mutex mouseLock;
    MouseState mouse;
};

} // namespace Vell

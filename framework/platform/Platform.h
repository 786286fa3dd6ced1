#pragma once
// The whole contract between the framework and the machine it runs on. The
// application owns one Platform and reaches windows, input, time and the
// desktop only through it. Backends: sdl/ (SDL2 and POSIX, the real thing) and
// null/ (deterministic: fake clock, scripted messages, recorded output).
#include <cstdint>
#include <memory>
#include <string>

#include "framework/platform/Clock.h"
#include "framework/platform/SettingsStore.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/platform/WindowMessage.h"

namespace Vell {

enum class CursorKind { Arrow, Hand, Drag, IBeam, NotAllowed, None };

// Message box buttons and icons, and the answers, with the classic numbers.
enum : int { MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_YESNO = 0x4, MB_ICONERROR = 0x10,
             MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40 };
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct DisplayInfo {
    int refreshRate = 60;                   // Hz of the current mode; 60 when unknown
    int desktopWidth = 0, desktopHeight = 0; // the whole desktop
    int workX = 0, workY = 0, workWidth = 0, workHeight = 0; // usable area (no panels)
};

// Pointer position in logical client coordinates, as the cursor thread and the
// mouse-in-window watch ask for it.
struct MouseState {
    int x = 0, y = 0;
    bool overWindow = false; // the main window is the window under the pointer
};

class Platform {
public:
    virtual ~Platform() = default;

    // Time.
    virtual Clock& GetClock() = 0;                                    // the loop's clock

    // Display and main window.
    virtual bool InitVideo(std::string* error) = 0;                   // false: no display at all
    virtual bool CreateMainWindow(const std::string& title, int width, int height,
                                  bool windowed, int x, int y) = 0;   // (re)create; x,y -1: centred
    virtual void DestroyMainWindow() = 0;                             // no-op without a window
    virtual bool HasMainWindow() const = 0;
    virtual void ShowMainWindow(bool show) = 0;                       // show and focus, or hide
    virtual void RaiseMainWindow() = 0;                               // restore if minimised, bring to front
    virtual void SetWindowTitle(const std::string& title) = 0;
    virtual DisplayInfo GetDisplayInfo() = 0;                         // mode of the window's display
    virtual bool Present(const uint32_t* pixels, int width, int height) = 0; // 0xAARRGGBB rows, letterboxed
    virtual void SetTimer(int periodMs) = 0;                          // WM_TIMER id 100 every periodMs; 0 stops

    // Input.
    virtual bool PollMessage(WindowMessage* out) = 0;                 // next pending message, false when none
    virtual MouseState GetMouseState() = 0;                           // any thread
    virtual void SetMouseCapture(bool capture) = 0;                   // keep mouse messages while a button is held
    virtual void SetCursor(CursorKind kind) = 0;                      // system cursor over the window

    // Desktop services.
    virtual int ShowMessageBox(const std::string& title, const std::string& text, int flags) = 0; // IDOK..
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    virtual bool OpenUrl(const std::string& url) = 0;                 // hand to the desktop's browser
    virtual std::string GetProgramFolder() = 0;                       // folder of the running program, "" unknown
    virtual bool SetCurrentFolder(const std::string& folder) = 0;     // chdir

    // Single instance: a lock named after the product, and a doorbell to the holder.
    virtual bool AcquireInstanceLock(const std::string& productName) = 0; // false: another instance runs
    virtual void NotifyFirstInstance(const std::string& productName) = 0; // it gets WM_APP_NOTIFY

    // Settings and command line (defaults in PlatformDefaults.cpp: the file store, /proc).
    virtual std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& key); // null: none
    virtual std::string GetCommandLine();  // as given to SetProcessArguments; "" when never given
};

// The SDL2 backend (sdl/SdlPlatform.cpp).
std::unique_ptr<Platform> CreateSdlPlatform();

// The entry point hands over its arguments: they become the command line the
// application parses (program path first, arguments holding spaces quoted).
void SetProcessArguments(int argc, const char* const* argv);

} // namespace Vell

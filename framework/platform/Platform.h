#pragma once
// The whole contract between the framework and the machine it runs on. The
// application owns one Platform and reaches windows, input, time and the
// desktop only through it. Backends: sdl/ (SDL2 and POSIX, the real thing) and
// null/ (deterministic: fake clock, scripted messages, recorded output).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"
#include "framework/platform/AudioDevice.h"
#include "framework/platform/Clock.h"
#include "framework/platform/Joystick.h"
#include "framework/platform/SettingsStore.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/platform/WindowMessage.h"

namespace Vell {

enum class CursorKind { Arrow, Hand, Drag, IBeam, NotAllowed, None };

// Message box buttons and icons, and the answers, with the classic numbers.
enum : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Pixel layouts a frame can be presented in (the display's native formats).
enum class FrameFormat { XRGB8888, RGB565, RGB555 };

class GpuRenderer;

struct DisplayInfo {
    int refreshRate = 60;                    // Hz of the current mode; 60 when unknown
    int bitsPerPixel = 32;                   // colour depth of the desktop (16, 24 or 32)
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

    // --- Time
    // The loop's clock.
    virtual Clock& GetClock() = 0;
    // Milliseconds since the machine started, as a 32-bit tick count (seeds); default: the clock.
    virtual uint32_t GetTickCount();

    // --- Display and main window
    // False when there is no display at all (error says why).
    virtual bool InitVideo(std::string* error) = 0;
    // Creates the window, or switches the existing one; x, y (its client area) of -1 centre it.
    virtual bool CreateMainWindow(const std::string& title, int width, int height, bool windowed,
                                  int x, int y) = 0;
    // False while full screen may only follow a key or click of the player's and none has
    // come yet (a browser page at its start); the program then starts in its window (default true).
    virtual bool CanEnterFullScreenNow();
    // True once after the window left full screen by itself (the player left a browser
    // page's full screen with Escape, or the page was refused it); default false.
    virtual bool TakeFullScreenLeft();
    // Windows made or switched after are width and height times this whole number (default 1).
    virtual void SetWindowScale(int scale);
    // The whole number the player's window size allows now (at least 1).
    virtual int GetWindowScale();
    // Destroys the window; nothing without one.
    virtual void DestroyMainWindow() = 0;
    virtual bool HasMainWindow() const = 0;
    // Shows the window and gives it the keyboard focus, or hides it.
    virtual void ShowMainWindow(bool show) = 0;
    // Restores a minimised window and brings it to the front.
    virtual void RaiseMainWindow() = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    // The window's icon from 0xAARRGGBB rows, kept for windows made later (default: none).
    virtual void SetWindowIcon(const uint32_t* argb, int width, int height);
    // Mode and work area of the window's display.
    virtual DisplayInfo GetDisplayInfo() = 0;
    // Shows 0xAARRGGBB rows (alpha ignored), scaled into the window with bars.
    virtual bool Present(const uint32_t* pixels, int width, int height) = 0;
    // Shows native pixels (rows pitch bytes apart) through a texture of the same
    // layout; the default converts to 0xAARRGGBB and calls Present.
    virtual bool PresentFrame(const void* pixels, int pitch, int width, int height,
                              FrameFormat format);
    // As PresentFrame, when only the count rectangles in changed differ from the
    // frame shown last; the default sends the whole frame.
    virtual bool PresentFrameRects(const void* pixels, int pitch, int width, int height,
                                   FrameFormat format, const Rect* changed, int count);
    // What the window shows now, read back from the renderer at the frame's size
    // as 0xFFRRGGBB rows; false when the backend cannot.
    virtual bool ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height);
    // Top-left of the window on the desktop; false without a window.
    virtual bool GetWindowPosition(int* x, int* y);
    // The accelerated renderer 3D mode draws through; null (error says why) when
    // the machine has none.
    virtual std::unique_ptr<GpuRenderer> OpenGpuRenderer(std::string* error);
    // WM_TIMER with id 100 every periodMs; 0 stops it.
    virtual void SetTimer(int periodMs) = 0;

    // --- Input
    // The next pending message; false when none waits.
    virtual bool PollMessage(WindowMessage* out) = 0;
    // Pointer position and whether it is over the window; any thread.
    virtual MouseState GetMouseState() = 0;
    // Keeps mouse messages coming while a button is held outside the window.
    virtual void SetMouseCapture(bool capture) = 0;
    // The system cursor shown over the window.
    virtual void SetCursor(CursorKind kind) = 0;

    // --- Desktop services
    // A modal box with MB_* buttons and icon; returns IDOK, IDCANCEL, IDYES or IDNO, 0 when no
    // box could be shown (no display).
    virtual int ShowMessageBox(const std::string& title, const std::string& text, int flags) = 0;
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::string GetClipboardText() = 0;
    // Hands the address to the desktop's browser.
    virtual bool OpenUrl(const std::string& url) = 0;
    // Whether the desktop's screensaver may start while the program runs (default: nothing).
    virtual void AllowScreenSaver(bool allow);
    // Folder of the running program; empty when unknown.
    virtual std::string GetProgramFolder() = 0;
    // Makes folder the current one.
    virtual bool SetCurrentFolder(const std::string& folder) = 0;
    // Whether files can be made in the folder (an installed program's folder is read-only).
    virtual bool CanWriteFolder(const std::string& folder);
    // The user's own folder for the files a program keeps ($XDG_STATE_HOME, default
    // ~/.local/state, then the key's parts), made when missing; empty when it cannot be.
    virtual std::string GetUserFilesFolder(const std::string& key);

    // Single instance: a lock named after the product, and a doorbell to the holder.
    // False: another instance runs.
    virtual bool AcquireInstanceLock(const std::string& productName) = 0;
    virtual void NotifyFirstInstance(const std::string& productName) = 0; // it gets WM_APP_NOTIFY

    // Game controllers; null when the backend has none.
    virtual Joysticks* GetJoysticks() { return nullptr; }

    // The device sound effects and music play on (the silent one without output).
    virtual std::unique_ptr<AudioDevice> OpenAudioDevice();

    // --- Running
    // False where the program cannot start threads (a browser page): the
    // application then does its loading work and cursor moves on the main loop.
    virtual bool HasThreads() { return true; }
    // Where the host owns the loop (a browser calls back once per animation
    // frame): calls pass each frame until it returns false and does not return
    // itself. False when the caller is to run its own loop (the default).
    virtual bool HostMainLoop(std::function<bool()> pass);

    // Ends the process at once with the status, no destructors run (default: _Exit).
    [[noreturn]] virtual void ExitProcess(int code);

    // Settings and command line (defaults in PlatformDefaults.cpp: the file store, /proc).
    virtual std::unique_ptr<SettingsStore> OpenSettingsStore(const std::string& key); // null: none
    // The folder the store keeps the key's settings in; empty when they live elsewhere.
    virtual std::string GetSettingsFolder(const std::string& key);
    virtual std::string GetCommandLine(); // as given to SetProcessArguments; "" when never given
};

// The SDL2 backend (sdl/SdlPlatform.cpp).
std::unique_ptr<Platform> CreateSdlPlatform();
// The backend of this build: SDL2 on a desktop, the browser's in a WebAssembly build.
std::unique_ptr<Platform> CreateDefaultPlatform();

// The entry point hands over its arguments: they become the command line the
// application parses (program path first, each argument as QuoteArgument gives it).
void SetProcessArguments(int argc, const char* const* argv);
// One argument for that line: as it is, or in double quotes when it is empty or
// holds a space or a double quote, a double quote inside doubled ("a""b" is a"b).
std::string QuoteArgument(const std::string& arg);

} // namespace Vell

#pragma once
// What a test reads from the X server directly: the windows a program made
// (found by its process id, class or title), whether they are mapped, where
// they stand with and without the window manager's frame, which one has the
// keyboard focus, and the pixels they show.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Desktop {

using WindowId = unsigned long; // an X window

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0; // the client area, on the screen
};

// What the window manager's frame adds on each side (_NET_FRAME_EXTENTS).
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Pixels as 0xFFRRGGBB rows, top first.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    bool Empty() const { return pixels.empty(); }
};

struct WindowInfo {
    WindowId id = 0;
    pid_t pid = 0; // _NET_WM_PID, 0 when not set
    std::string name, instance, className;
    bool viewable = false; // mapped, and every ancestor too
};

class XConnection {
  public:
    // Null (with the reason in *why) when the display cannot be opened.
    static std::unique_ptr<XConnection> Open(const std::string& display, std::string* why);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    int ScreenWidth() const;
    int ScreenHeight() const;
    WindowId Root() const;

    // Every client window (one with a _NET_WM_PID, WM_CLASS or title) below
    // the root, frames looked through.
    std::vector<WindowInfo> ClientWindows();
    // The program's viewable client windows.
    std::vector<WindowInfo> WindowsOf(pid_t pid);
    // Its first viewable client window whose title is `name` (any when empty).
    std::optional<WindowInfo> FindWindow(pid_t pid, const std::string& name = {});

    // A window manager has taken the screen (_NET_SUPPORTING_WM_CHECK holds
    // and its window names itself).
    bool WindowManagerRunning();
    // False once the window is gone.
    bool Exists(WindowId w);
    bool IsMapped(WindowId w);
    // The client area in screen coordinates.
    std::optional<Geometry> GetGeometry(WindowId w);
    // The frame the window manager put around it; none without one.
    std::optional<FrameExtents> GetFrameExtents(WindowId w);
    // The window's _NET_WM_STATE includes the atom named `state`.
    bool HasState(WindowId w, const std::string& state);
    // The window (or a child of it) holds the keyboard focus.
    bool HasFocus(WindowId w);
    // The pointer in screen coordinates.
    bool PointerPosition(int* x, int* y);
    // What the window shows, read from the server (the client area only).
    Picture Capture(WindowId w);
    // The whole screen.
    Picture CaptureScreen();
    // Asks the window to close as a window manager would (WM_DELETE_WINDOW),
    // or through the window manager when one runs (_NET_CLOSE_WINDOW).
    void RequestClose(WindowId w);
    // Destroys the window from this connection, as a misbehaving program can:
    // its owner's next requests on it fail with X errors.
    void Destroy(WindowId w);

  private:
    XConnection() = default;
    unsigned long AtomNamed(const char* name);
    Picture CaptureArea(WindowId w, int width, int height);
    void* display = nullptr;
};

} // namespace Desktop

#pragma once
// A desktop of a test's own: an Xvfb server on a display number it picks
// itself (-displayfd, so tests running side by side never collide), reachable
// only through its local socket, and, unless the test asks for a bare screen,
// the openbox window manager, started and waited for until it has taken the
// screen. Everything ends with the object.
#include <memory>
#include <string>

#include "Process.h"
#include "XConnection.h"

namespace Desktop {

struct SessionOptions {
    int width = 1280, height = 1024, depth = 24;
    bool windowManager = true;
};

class DesktopSession {
  public:
    DesktopSession() = default;
    ~DesktopSession() { Stop(); }
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // `folder` holds the window manager's home; false (with the reason) when
    // the server or the window manager does not come up.
    bool Start(const std::string& folder, const SessionOptions& options, std::string* why);
    void Stop();

    // ":N"
    const std::string& Display() const { return display; }
    XConnection& X() { return *x; }
    bool HasWindowManager() const { return wm != nullptr; }
    const SessionOptions& Options() const { return options; }

    // Whether the programs the tier needs are installed (Xvfb, openbox, xdotool).
    static bool ToolsInstalled(std::string* missing);

  private:
    SessionOptions options;
    std::string display;
    std::unique_ptr<Process> server, wm;
    std::unique_ptr<XConnection> x;
};

} // namespace Desktop

#include "DesktopSession.h"

#include <signal.h>
#include <unistd.h>

#include <filesystem>

namespace Desktop {

namespace {
constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kOpenbox = "/usr/bin/openbox";
constexpr const char* kXdotool = "/usr/bin/xdotool";
} // namespace

bool DesktopSession::ToolsInstalled(std::string* missing) {
    for (const char* tool : {kXvfb, kOpenbox, kXdotool})
        if (access(tool, X_OK) != 0) {
            if (missing) *missing = tool;
            return false;
        }
    return true;
}

bool DesktopSession::Start(const std::string& folder, const SessionOptions& opts,
                           std::string* why) {
    options = opts;
    // The server writes its display number on standard output once it takes
    // connections. -noreset: the last client leaving must not reset the screen
    // between two programs of one test.
    std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) +
                         "x" + std::to_string(options.depth);
    server = Process::Start(
        kXvfb, {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
        Environment::Basic(), {}, why);
    if (!server) return false;
    server->label = "Xvfb";
    if (!server->WaitForOutput("\n", Stream::Out)) {
        *why = "Xvfb did not report a display number (" + server->Status().Describe() + ")";
        return false;
    }
    std::string number = server->Out();
    number = number.substr(0, number.find('\n'));
    display = ":" + number;
    x = XConnection::Open(display, why);
    if (!x) return false;

    if (!options.windowManager) return true;
    std::string home = folder + "/wm-home";
    std::filesystem::create_directories(home);
    Environment env = Environment::Basic();
    env.Set("DISPLAY", display)
        .Set("HOME", home)
        .Set("XDG_CONFIG_HOME", home + "/.config")
        .Set("XDG_CACHE_HOME", home + "/.cache")
        .Set("XDG_DATA_HOME", home + "/.local/share");
    wm = Process::Start(kOpenbox, {"--sm-disable"}, env, home, why);
    if (!wm) return false;
    wm->label = "openbox";
    if (!WaitUntil([&] { return x->WindowManagerRunning() || wm->HasExited(); }) ||
        wm->HasExited()) {
        *why = "openbox did not take the screen (" + wm->Status().Describe() + ")";
        return false;
    }
    return true;
}

void DesktopSession::Stop() {
    x.reset();
    wm.reset();
    // Asked first, so the server removes its lock file and socket; killed
    // with its group all the same when it does not answer.
    if (server) {
        server->Signal(SIGTERM);
        server->WaitForExit(std::chrono::seconds(20));
    }
    server.reset();
}

} // namespace Desktop

// System services of the application object that need no window: the
// screensaver error log.
#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "framework/app/VellAppBase.h"
#include "framework/util/Path.h"

namespace Vell {

void VellAppBase::LogScreenSaverError(const std::string& text) {
    // A screensaver has nobody to show a box to; the first line of a run
    // starts the file afresh, later ones are appended.
    static std::atomic<bool> firstOfProcess{true};
    std::fprintf(stderr, "%s\n", text.c_str());
    std::unique_ptr<std::FILE, FileCloser> f(
        OpenFile(screenSaverLogFile, firstOfProcess.exchange(false) ? "w" : "a"));
    if (!f) return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    std::fprintf(f.get(), "%s %s %u\n", text.c_str(), clock, static_cast<unsigned>(Now()));
}

} // namespace Vell

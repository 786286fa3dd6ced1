// A demo file from anywhere, through the whole way a player takes it: the
// application's start with -play (the file's checks, the seed, the screen-mode
// record) and then the replay itself on the null platform, up to the demo's
// end. A refusal ends the start as a fatal error; anything else must replay
// to its end within a bounded number of passes, without a hang or a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzFile.h"
#include "framework/app/VellAppBase.h"
#include "framework/demo/DemoFile.h"
#include "framework/platform/null/NullPlatform.h"

namespace {

struct Refused {};

class PlaybackApp : public Vell::VellAppBase {
  public:
    explicit PlaybackApp(std::unique_ptr<Vell::NullPlatform> p) : VellAppBase(std::move(p)) {}
    // The start's refusal path ends here instead of ending the process.
    void ShowFatalError(const std::string&) override { throw Refused{}; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = VellFuzz::ScratchFile(".dmo");
    if (!VellFuzz::WriteInput(path, data, size)) return 0;
    auto platform = std::make_unique<Vell::NullPlatform>();
    platform->programFolder.clear();
    platform->commandLine = "fuzz -play -demofile=\"" + path + "\"";
    auto app = std::make_unique<PlaybackApp>(std::move(platform));
    // The file's own product version, so that the fuzzer gets past that check.
    Vell::DemoFileContents header;
    Vell::ParseDemoFile(data, size, header);
    app->productVersion = header.versionRead ? header.productVersion : "1.0";
    try {
        app->Init();
    } catch (const Refused&) {
        return 0;
    }
    // Loading as Start does it, finished before the passes: the thread is real
    // while the clock is not, and a demo waits for it at its loading-complete
    // record (passes could use up the test clock before it is scheduled).
    app->StartLoadingThread();
    app->WaitForLoadingThread();
    // Ticks are bounded by the file: at most 15 per 10-bit record.
    const long maxPasses = 64 + 8L * (static_cast<long>(size) * 8 / 10 * 15 + 200);
    const int end = app->demo.endTick + 100;
    if (!app->RunHeadlessUntil([&] { return app->shuttingDown || app->updateCount > end; },
                               maxPasses))
        __builtin_trap(); // the replay stopped moving
    app->Shutdown();
    return 0;
}

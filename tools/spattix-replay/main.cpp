// spattix-replay FILE.dmo: plays a recorded game headless on the null
// platform, as fast as the machine allows, and prints one line per finished
// stage ("stage N level L score S coverage C"). A demo the loader refuses is
// reported with the loader's message and exit code 1.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "framework/platform/null/NullPlatform.h"
#include "game/GameApp.h"

namespace {

using namespace Vell;

class ReplayApp : public GameApp {
  public:
    explicit ReplayApp(std::unique_ptr<NullPlatform> p)
        : GameApp(std::move(p)), clock(static_cast<NullPlatform*>(platform.get())->clock) {}

    void OnStageFinished(const std::string& line) override {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    // Every fatal condition (a refused demo, missing game data) ends the replay as a failure.
    void ShowFatalError(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(1);
    }
    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return GameApp::RunMessageLoop(modalDialogId);
        // The demo ends with the window's close; a demo cut short ends a
        // little after its last recorded tick.
        while (!shuttingDown && (IsPlayingDemo() ? updateCount <= demoEndTick + 100 : false)) {
            WindowMessage m;
            while (!shuttingDown && platform->PollMessage(&m))
                WindowProc(m);
            PlayDueDemoEvents();
            ProcessQueuedMessages();
            if (shuttingDown) break;
            uint32_t before = Now();
            RunFrameStep(true);
            // A step owed less than a millisecond sleeps 0 ms; time still moves.
            if (Now() == before) clock.Advance(1);
        }
    }

  private:
    FakeClock& clock;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: spattix-replay FILE.dmo\n");
        return 2;
    }
    std::error_code ec;
    std::string demo = std::filesystem::absolute(argv[1], ec).string();
    // The game's data: the current folder when it has a manifest, otherwise
    // the folder of the program.
    if (!std::filesystem::exists("properties/resources.xml", ec)) {
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec) std::filesystem::current_path(exe.parent_path(), ec);
    }

    auto platform = std::make_unique<NullPlatform>();
    platform->programFolder.clear();
    platform->commandLine = "spattix-replay -play -demofile=\"" + demo + "\"";
    auto app = std::make_unique<ReplayApp>(std::move(platform));
    app->Init();
    app->Start();
    app.reset();
    return 0;
}

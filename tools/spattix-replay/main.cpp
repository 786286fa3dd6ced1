// spattix-replay [--checksums FILE] [--frame-ms N] FILE.dmo: plays a recorded
// game headless on the null platform, as fast as the machine allows, and
// prints one line per finished stage ("stage N level L score S coverage C").
// A demo the loader refuses is reported with the loader's message and exit
// code 1; a truncated one replays up to where it stops, says so and exits
// with 1 as well; a bad command line gives the usage and exit code 2.
//
// --checksums FILE writes one line per logic tick, "TICK CHECKSUM" (decimal
// tick, 16 hex digits), to compare with the run that recorded the demo.
// --frame-ms N makes every presented frame cost N ms of the replay's clock:
// a slow display draws less often, while the ticks must stay the same.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "framework/platform/null/NullPlatform.h"
#include "framework/util/DataFolder.h"
#include "game/GameApp.h"

namespace {

using namespace Vell;

constexpr int kMaxFrameMs = 1000;

class ReplayApp : public GameApp {
  public:
    explicit ReplayApp(std::unique_ptr<NullPlatform> p) : GameApp(std::move(p)) {}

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
        while (!shuttingDown && IsPlayingDemo() && updateCount <= demo.endTick + 100)
            RunHeadlessPass();
    }
};

int Usage() {
    std::fprintf(stderr, "usage: spattix-replay [--checksums FILE] [--frame-ms N] FILE.dmo\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string demoArg, checksumPath;
    int frameMs = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--checksums" && i + 1 < argc) {
            checksumPath = argv[++i];
        } else if (arg == "--frame-ms" && i + 1 < argc) {
            char* end = nullptr;
            errno = 0;
            long value = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || value < 0 || value > kMaxFrameMs) {
                std::fprintf(stderr, "--frame-ms takes a number of milliseconds from 0 to %d\n",
                             kMaxFrameMs);
                return 2;
            }
            frameMs = static_cast<int>(value);
        } else if (arg.rfind("--", 0) == 0 || !demoArg.empty()) {
            return Usage();
        } else {
            demoArg = arg;
        }
    }
    if (demoArg.empty()) return Usage();

    std::error_code ec;
    std::string demo = std::filesystem::absolute(demoArg, ec).string();
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> checksums(nullptr, std::fclose);
    if (!checksumPath.empty()) {
        checksums.reset(std::fopen(checksumPath.c_str(), "w"));
        if (!checksums) {
            std::fprintf(stderr, "Cannot write the checksums to %s: %s\n", checksumPath.c_str(),
                         std::strerror(errno));
            return 2;
        }
    }
    // The game's data: the current folder when it has a manifest, otherwise
    // where the game finds it (beside the program, or PREFIX/share/spattix
    // when installed).
    if (!std::filesystem::exists("properties/resources.xml", ec)) {
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        if (!ec)
            std::filesystem::current_path(
                FindDataFolder(exe.parent_path().string(), "spattix").path, ec);
    }

    auto platform = std::make_unique<NullPlatform>();
    platform->programFolder.clear();
    platform->presentCostMs = frameMs;
    platform->commandLine = "spattix-replay -play " + QuoteArgument("-demofile=" + demo);
    auto app = std::make_unique<ReplayApp>(std::move(platform));
    if (checksums) {
        std::FILE* out = checksums.get();
        app->onTickChecksum = [out](int tick, uint64_t sum) {
            std::fprintf(out, "%d %016" PRIx64 "\n", tick, sum);
        };
    }
    app->Init();
    app->Start();
    // A demo cut off before its end replays up to there and then fails, so a
    // damaged file never passes for a whole run.
    const bool truncated = app->demo.truncated;
    const int lastTick = app->demo.endTick;
    app.reset();
    if (checksums && (std::fflush(checksums.get()) != 0 || std::ferror(checksums.get()))) {
        std::fprintf(stderr, "Cannot write the checksums to %s\n", checksumPath.c_str());
        return 1;
    }
    if (truncated) {
        std::fprintf(stderr, "The demo is truncated: replayed up to tick %d only.\n", lastTick);
        return 1;
    }
    return 0;
}

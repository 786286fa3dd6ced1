// The processor time the real game takes while nobody plays.
//
//   cmake --preset bench && ninja -C build/bench PausedMinuteBench && build/bench/PausedMinuteBench
//
// The real GameApp on the real SDL backend and the real clock, with the game
// data assetgen makes beside the program. It goes through the title screen
// and the menu into a stage as a player would (keys handed to its window
// procedure) and pauses the stage with the space bar. Each benchmark then lets
// the real main loop run for ten seconds of wall time and counts the
// processor time the whole process used (every thread: main loop, cursor
// thread, sound):
//
//   PausedGame     the stage paused in its window
//   MinimisedGame  the same with the window minimised
//
// The counters give it per minute of wall time ("cpu_ms_per_minute") and as a
// share of one core ("core_percent"). It runs on the display in DISPLAY (an
// Xvfb one is fine), or SDL's dummy video driver without one; sound goes to
// SDL's dummy audio driver unless SDL_AUDIODRIVER says otherwise. Settings
// and the single-instance lock are kept in a temporary folder of its own.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "framework/platform/Platform.h"
#include "game/Board.h"
#include "game/GameApp.h"

namespace {

using namespace Vell;

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

class BenchApp : public GameApp {
  public:
    BenchApp() : GameApp(nullptr) {}

    bool ready = false;
    std::string failure;

    void ShowFatalError(const std::string& text) override { failure = text; }

    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return GameApp::RunMessageLoop(modalDialogId);
        ready = ReachPausedPlay();
        if (ready) benchmark::RunSpecifiedBenchmarks();
        Shutdown();
    }

    // One pass of the real main loop.
    void Pass() {
        DispatchMessages();
        if (!shuttingDown) RunFrameStep(true);
    }
    bool PassUntil(const std::function<bool()>& done, uint32_t deadlineMs) {
        const uint32_t end = Now() + deadlineMs;
        while (!shuttingDown && !done()) {
            if (static_cast<int32_t>(Now() - end) >= 0) return false;
            Pass();
        }
        return done();
    }
    // The main loop for this long of wall time.
    void RunFor(uint32_t ms) {
        const uint32_t end = Now() + ms;
        while (!shuttingDown && static_cast<int32_t>(Now() - end) < 0)
            Pass();
    }
    void Tell(uint32_t message, uint32_t wParam) {
        WindowProc(WindowMessage{mainWindow, message, wParam, 0});
        Pass();
    }

    bool ReachPausedPlay() {
        if (!PassUntil([&] { return static_cast<bool>(loadingComplete); }, 120000)) {
            failure = "the game data did not load";
            return false;
        }
        Tell(WM_CHAR, ' '); // the title screen
        Tell(WM_CHAR, ' '); // the menu's first button
        if (!PassUntil([&] { return GetBoard() && !GetBlotFade(); }, 60000) ||
            GetBoard()->phase != Board::PHASE_PLAYING) {
            failure = "play did not start";
            return false;
        }
        Tell(WM_KEYDOWN, VK_SPACE);
        Tell(WM_KEYUP, VK_SPACE);
        if (GetBoard()->pauseCount == 0) {
            failure = "the space bar did not pause the stage";
            return false;
        }
        return true;
    }
};

BenchApp* app = nullptr;

void Idle(benchmark::State& state, bool minimised) {
    const auto ms = static_cast<uint32_t>(state.range(0) * 1000);
    if (minimised) app->Tell(WM_SIZE, SIZE_MINIMIZED);
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double cpuStart = ProcessCpuMs();
        const uint32_t wallStart = app->Now();
        app->RunFor(ms);
        cpu += ProcessCpuMs() - cpuStart;
        wall += static_cast<double>(app->Now() - wallStart);
    }
    if (minimised) app->Tell(WM_SIZE, SIZE_RESTORED);
    if (wall > 0) {
        state.counters["cpu_ms_per_minute"] = cpu * 60000.0 / wall;
        state.counters["core_percent"] = cpu * 100.0 / wall;
    }
}

BENCHMARK_CAPTURE(Idle, PausedGame, false)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Idle, MinimisedGame, true)
    ->Arg(10)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // A folder of its own for settings and the instance lock: the player's
    // settings stay untouched, and a game the player runs does not count.
    std::error_code ec;
    std::filesystem::path home = std::filesystem::temp_directory_path(ec) /
                                 ("vell-paused-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "runtime", ec);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::fprintf(stderr, "video: %s\n",
                 std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "the display's");

    auto game = std::make_unique<BenchApp>();
    app = game.get();
    game->Init();
    game->Start();
    const bool ready = game->ready;
    const std::string failure = game->failure;
    game.reset();
    app = nullptr;
    std::filesystem::remove_all(home, ec);
    if (!ready) {
        std::fprintf(stderr, "PausedMinuteBench: %s\n",
                     failure.empty() ? "the game did not start" : failure.c_str());
        return 1;
    }
    return 0;
}

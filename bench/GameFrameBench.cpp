// The frame time of the real game at 300 blots.
//
//   cmake --preset bench && ninja -C build/bench GameFrameBench && build/bench/GameFrameBench
//
// The real GameApp on the null platform with the game data assetgen makes
// beside the program: title screen, menu and transition are gone through as
// a player would (keys pushed into the message loop), then all eight
// direction keys are pressed together again and again until the nibs have
// left 300 blots on the field, and the blots swell for a few seconds of play.
// The benchmarks then run inside the application's message loop:
//
//   GameFrame      one whole DrawFrame: every widget painted into the screen
//                  image and presented, after a tick (the ink is rebuilt, as
//                  in every frame of play); the blots keep their sizes
//   GamePlayFrame  the same with the blots swelling between frames as in play
//   GameFrameCold  the same with every blot's stretch filtered afresh
//   BoardDraw      the playfield's Draw alone into the screen image, ink rebuilt
//   BoardDrawClean the playfield's Draw with the ink left as it is (a frame
//                  without a tick between)
//   InkRebuild     the ink rebuild alone: render the blots, composite
//
// Times are per frame, in milliseconds. On a shared machine add
// --benchmark_repetitions=5 and read the minimum.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/WidgetManager.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/GameApp.h"

namespace {

using namespace Vell;

constexpr int kBlots = 300;

class BenchApp : public GameApp {
  public:
    explicit BenchApp(std::unique_ptr<NullPlatform> p)
        : GameApp(std::move(p)), null(static_cast<NullPlatform*>(platform.get())) {}

    bool ready = false;
    std::string failure;

    void ShowFatalError(const std::string& text) override { failure = text; }

    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return GameApp::RunMessageLoop(modalDialogId);
        ready = ReachPlay() && FillField();
        if (ready) benchmark::RunSpecifiedBenchmarks();
        Shutdown();
    }

    bool ReachPlay() {
        if (!RunHeadlessUntil([&] { return static_cast<bool>(loadingComplete); }, 100000000L)) {
            failure = "the game data did not load";
            return false;
        }
        // Title screen, then the menu's first button, as a player would go.
        null->PushMessage(WM_CHAR, ' ');
        RunHeadlessPass();
        null->PushMessage(WM_CHAR, ' ');
        RunHeadlessPass();
        if (!RunHeadlessUntil([&] { return GetBoard() && !GetBlotFade(); }, 1000000) ||
            GetBoard()->phase != Board::PHASE_PLAYING) {
            failure = "play did not start";
            return false;
        }
        return true;
    }

    bool FillField() {
        Board* board = GetBoard();
        // All eight directions at once, released two ticks later: short
        // jumps, so the nibs stay on the field for the whole count.
        while (static_cast<int>(board->blots.size()) < kBlots &&
               board->phase == Board::PHASE_PLAYING) {
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYDOWN, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, 1000000);
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYUP, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, 1000000);
        }
        // Some seconds of swelling, well inside the stage's time.
        RunHeadlessTicks(board->timer - 200, 1000000);
        if (board->phase != Board::PHASE_PLAYING || board->blots.size() < kBlots) {
            failure = "the field did not fill";
            return false;
        }
        int onField = 0;
        float sizes = 0;
        for (const Blot& b : board->blots) {
            Rect r = b.GetDestRect();
            onField += r.Intersects(Rect(0, 0, width, height)) ? 1 : 0;
            sizes += b.size;
        }
        std::fprintf(stderr, "%zu blots (%d on the field), mean size %.2f (%.0f pixels a side)\n",
                     board->blots.size(), onField,
                     static_cast<double>(sizes / static_cast<float>(board->blots.size())),
                     static_cast<double>(sizes / static_cast<float>(board->blots.size()) * 64));
        return true;
    }

    NullPlatform* null;
};

BenchApp* app = nullptr;

void GameFrame(benchmark::State& state) {
    Board* board = app->GetBoard();
    for (auto _ : state) {
        // What a tick leaves for the next frame during play.
        board->inkDirty = true;
        board->MarkDirty();
        benchmark::DoNotOptimize(app->DrawFrame());
    }
}

// Frames of play: between two frames the blots swell by one smooth step of
// the 60 Hz display, so now and then a blot is drawn at a new size and its
// stretch is filtered afresh, as in the game. Every 120 frames (two seconds)
// the field goes back to where it was, outside the timing.
void GamePlayFrame(benchmark::State& state) {
    Board* board = app->GetBoard();
    const std::vector<Blot> blots = board->blots;
    const auto nibs = board->nibs;
    const float step = 1000.0f / static_cast<float>(app->frameTimeMs * app->refreshRate);
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 120 == 0) {
            state.PauseTiming();
            board->blots = blots;
            board->nibs = nibs;
            state.ResumeTiming();
        }
        board->UpdateSmooth(step);
        board->inkDirty = true;
        benchmark::DoNotOptimize(app->DrawFrame());
    }
    board->blots = blots;
    board->nibs = nibs;
}

// The worst frame: no stretch result kept, every blot filtered afresh (the
// first frame after the drip art was purged).
void GameFrameCold(benchmark::State& state) {
    Board* board = app->GetBoard();
    auto* drip = dynamic_cast<MemoryImage*>(board->dripImage);
    if (!drip) {
        state.SkipWithError("the drip art is not a memory image");
        return;
    }
    for (auto _ : state) {
        drip->PurgeBits();
        board->inkDirty = true;
        board->MarkDirty();
        benchmark::DoNotOptimize(app->DrawFrame());
    }
}

void BoardDraw(benchmark::State& state, bool rebuildInk) {
    Board* board = app->GetBoard();
    Graphics g(app->GetScreenImage());
    for (auto _ : state) {
        board->inkDirty = rebuildInk;
        board->Draw(&g);
        benchmark::ClobberMemory();
    }
}

void InkRebuild(benchmark::State& state) {
    Board* board = app->GetBoard();
    for (auto _ : state) {
        board->RebuildInk();
        benchmark::ClobberMemory();
    }
}

BENCHMARK(GameFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GamePlayFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GameFrameCold)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BoardDraw, BoardDraw, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BoardDraw, BoardDrawClean, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InkRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The game data sits beside the program.
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) std::filesystem::current_path(exe.parent_path(), ec);

    auto platform = std::make_unique<NullPlatform>();
    platform->programFolder.clear();
    auto game = std::make_unique<BenchApp>(std::move(platform));
    app = game.get();
    game->Init();
    game->Start();
    bool ready = game->ready;
    std::string failure = game->failure;
    game.reset();
    app = nullptr;
    if (!ready) {
        std::fprintf(stderr, "GameFrameBench: %s\n",
                     failure.empty() ? "the game did not start" : failure.c_str());
        return 1;
    }
    return 0;
}

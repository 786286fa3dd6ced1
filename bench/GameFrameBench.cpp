// The frame time of the real game at 300 and 500 blots, beside the same
// playfield frame drawn with pixman.
//
//   cmake --preset bench && ninja -C build/bench GameFrameBench && build/bench/GameFrameBench
//
// The real GameApp on the null platform with the game data assetgen makes
// beside the program: title screen, menu and transition are gone through as
// a player would (keys pushed into the message loop), then all eight
// direction keys are pressed together again and again until the nibs have
// left 300 blots on the field, and the blots swell for some seconds of play;
// the field is kept, then filled on to 500 blots and swollen again. Each
// benchmark runs with either field (the argument), inside the application's
// message loop:
//
//   Ours_WholeFrame     one whole DrawFrame of play: every widget painted into
//                       the screen image and presented, the blots swelling
//                       between frames as in play (one smooth step of the
//                       60 Hz display), the ink rebuilt as in every frame
//   Ours_PlayFrame      the playfield's Draw alone into the screen image, as
//                       in play (blots swelling, ink rebuilt)
//   Ours_PlayFrameCold  the same with every blot's stretch filtered afresh
//                       (the first frame after the drip art was purged)
//   Pixman_PlayFrame    the same playfield frame drawn with pixman into an
//                       x8r8g8b8 screen from the board's own images: the
//                       background cels, the target tinted at alpha 16, the
//                       ink rebuilt (white fill, every blot stretched
//                       bilinear, the target added at alpha 96, the blue-to-
//                       alpha pass) and drawn, the outline tinted, the
//                       direction squares filled and outlined. The score and
//                       the timer are left out on this side (pixman has no
//                       text): ours draws them, so the ratio leans against us.
//   GameFrame           a whole DrawFrame with the blots kept at their sizes
//   BoardDrawClean      the playfield's Draw with the ink left as it is (a
//                       frame without a tick between)
//   InkRebuild          the ink rebuild alone: render the blots, composite
//
// Times are per frame, in milliseconds; CPU time is what counts on a shared
// machine (bench/ratio-table.sh pins the program to one core and keeps the
// fastest of several repetitions).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "PixelBench.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/WidgetManager.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/GameApp.h"

namespace {

using namespace Vell;

// The two fields the benchmarks run with, and the stage timer at which each
// stops swelling (the stage starts at 1500 ticks).
constexpr int kFieldBlots[2] = {300, 500};
constexpr int kSwellUntil[2] = {700, 200};

struct Field {
    std::vector<Blot> blots;
    std::array<Blot, kNumDirections> nibs;
};

class BenchApp : public GameApp {
  public:
    explicit BenchApp(std::unique_ptr<NullPlatform> p)
        : GameApp(std::move(p)), null(static_cast<NullPlatform*>(platform.get())) {}

    bool ready = false;
    std::string failure;
    bool recording = false;
    Field fields[2];

    void ShowFatalError(const std::string& text) override { failure = text; }

    void RecordTo(const std::string& demo) {
        ParseCommandLine("-record -demofile=\"" + demo + "\"");
        commandLineRead = true;
        recording = true;
    }

    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return GameApp::RunMessageLoop(modalDialogId);
        ready = ReachPlay() && FillField(0) && FillField(1);
        if (ready && recording) {
            // The window is closed, so that a playback ends there too.
            ready = RunHeadlessUntil([&] { return GetBoard()->stagesFinished > 0; }, 10000000) &&
                    RunHeadlessTicks(60, 1000000);
            if (!ready) failure = "the stage did not end";
            null->PushMessage(WM_CLOSE);
            RunHeadlessUntil([&] { return static_cast<bool>(shuttingDown); }, 1000000);
        } else if (ready) {
            benchmark::RunSpecifiedBenchmarks();
        }
        Shutdown();
    }

    bool ReachPlay() {
        // The loading thread is waited for in real time, not by passes of the
        // main loop: each idle pass moves the test clock on, and a recorded
        // demo would keep the title screen up that long.
        if (RunHeadlessUntil([&] { return static_cast<bool>(loadingThreadStarted); }, 1000000))
            WaitForLoadingThread();
        if (!RunHeadlessUntil([&] { return static_cast<bool>(loadingComplete); }, 100000000L)) {
            failure = "the game data did not load";
            return false;
        }
        // Enter on the title screen, then on the menu's focused Start Game,
        // as a player would go; no more once the transition runs.
        for (int i = 0; i < 1000 && !GetBlotFade() && !GetBoard(); ++i) {
            null->PushMessage(WM_KEYDOWN, VK_RETURN);
            null->PushMessage(WM_KEYUP, VK_RETURN);
            RunHeadlessTicks(1, 1000000);
        }
        if (!RunHeadlessUntil([&] { return GetBoard() && !GetBlotFade(); }, 1000000) ||
            GetBoard()->phase != Board::PHASE_PLAYING) {
            failure = "play did not start";
            return false;
        }
        return true;
    }

    bool FillField(int which) {
        Board* board = GetBoard();
        const size_t count = static_cast<size_t>(kFieldBlots[which]);
        // All eight directions at once, released two ticks later: short
        // jumps, so the nibs stay on the field for the whole count.
        while (board->blots.size() < count && board->phase == Board::PHASE_PLAYING) {
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYDOWN, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, 1000000);
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYUP, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, 1000000);
        }
        // Some seconds of swelling, inside the stage's time.
        if (board->timer > kSwellUntil[which])
            RunHeadlessTicks(board->timer - kSwellUntil[which], 1000000);
        if (board->phase != Board::PHASE_PLAYING || board->blots.size() < count) {
            failure = "the field did not fill";
            return false;
        }
        fields[which].blots.assign(board->blots.begin(),
                                   board->blots.begin() + static_cast<std::ptrdiff_t>(count));
        fields[which].nibs = board->nibs;
        // Nibs jump off the field now and then; their blots are wrapped back
        // onto it, so that every blot of the count is drawn.
        const auto wrap = [](float v, int size) {
            const float m = std::fmod(v, static_cast<float>(size));
            return m < 0 ? m + static_cast<float>(size) : m;
        };
        int wrapped = 0;
        for (Blot& b : fields[which].blots) {
            if (b.GetDestRect().Intersects(Rect(0, 0, width, height))) continue;
            b.x = wrap(b.x, width);
            b.y = wrap(b.y, height);
            ++wrapped;
        }
        int onField = 0;
        float sizes = 0;
        for (const Blot& b : fields[which].blots) {
            Rect r = b.GetDestRect();
            onField += r.Intersects(Rect(0, 0, width, height)) ? 1 : 0;
            sizes += b.size;
        }
        std::fprintf(stderr,
                     "%zu blots (%d on the field, %d of them wrapped back onto it), mean size "
                     "%.2f (%.0f pixels a side)\n",
                     count, onField, wrapped,
                     static_cast<double>(sizes / static_cast<float>(count)),
                     static_cast<double>(sizes / static_cast<float>(count) * 64));
        return true;
    }

    NullPlatform* null;
};

BenchApp* app = nullptr;

// Puts the field of the benchmark's argument (300 or 500 blots) on the board.
Board* UseField(benchmark::State& state) {
    Board* board = app->GetBoard();
    const Field& field = app->fields[state.range(0) == kFieldBlots[0] ? 0 : 1];
    board->blots = field.blots;
    board->nibs = field.nibs;
    return board;
}

// Frames of play: between two frames the blots swell by one smooth step of
// the 60 Hz display, so now and then a blot is drawn at a new size and its
// stretch is filtered afresh, as in the game. Every 120 frames (two seconds)
// the field goes back to where it was, outside the timing.
template <typename DrawOne> void PlayFrames(benchmark::State& state, DrawOne drawOne) {
    Board* board = UseField(state);
    const Field start{board->blots, board->nibs};
    const float step = 1000.0f / static_cast<float>(app->frameTimeMs * app->refreshRate);
    int frames = 0;
    for (auto _ : state) {
        if (++frames % 120 == 0) {
            state.PauseTiming();
            board->blots = start.blots;
            board->nibs = start.nibs;
            state.ResumeTiming();
        }
        board->UpdateSmooth(step);
        board->inkDirty = true;
        drawOne(board);
    }
    board->blots = start.blots;
    board->nibs = start.nibs;
}

void Ours_WholeFrame(benchmark::State& state) {
    PlayFrames(state, [](Board* board) {
        board->MarkDirty();
        benchmark::DoNotOptimize(app->DrawFrame());
    });
}

void Ours_PlayFrame(benchmark::State& state) {
    Graphics g(app->GetScreenImage());
    PlayFrames(state, [&g](Board* board) {
        board->Draw(&g);
        benchmark::ClobberMemory();
    });
}

void Ours_PlayFrameCold(benchmark::State& state) {
    auto* drip = dynamic_cast<MemoryImage*>(app->GetBoard()->dripImage);
    if (!drip) {
        state.SkipWithError("the drip art is not a memory image");
        return;
    }
    Graphics g(app->GetScreenImage());
    PlayFrames(state, [&g, drip](Board* board) {
        drip->PurgeBits();
        board->Draw(&g);
        benchmark::ClobberMemory();
    });
}

// The playfield's images as pixman sees them: premultiplied copies, made
// before timing.
struct PixmanBoard {
    static std::unique_ptr<PixmanImage> Copy(Image* image) {
        auto* mem = dynamic_cast<MemoryImage*>(image);
        if (!mem || !mem->GetBits()) return nullptr;
        std::vector<uint32_t> px(mem->GetBits(),
                                 mem->GetBits() + static_cast<size_t>(mem->width) * mem->height);
        return std::make_unique<PixmanImage>(px, mem->width, mem->height);
    }

    explicit PixmanBoard(Board* board)
        : w(app->width), h(app->height), screenPx(static_cast<size_t>(w) * h, 0xFF808080u),
          inkPx(screenPx.size()), parchment(Copy(board->parchmentImage)),
          drip(Copy(board->dripImage)), target(Copy(board->targetImage.get())),
          outline(Copy(board->outlineImage.get())), particle(Copy(board->particleImage)) {
        screen = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, screenPx.data(), w * 4);
        ink = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, inkPx.data(), w * 4);
        if (drip) pixman_image_set_filter(drip->img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    }
    ~PixmanBoard() {
        pixman_image_unref(screen);
        pixman_image_unref(ink);
    }
    PixmanBoard(const PixmanBoard&) = delete;
    PixmanBoard& operator=(const PixmanBoard&) = delete;

    bool Complete() const { return parchment && drip && target && outline; }

    // A colour laid over an image as our tint does: every channel scaled.
    static void Tinted(pixman_image_t* src, pixman_image_t* dst, Color c, int x, int y, int w,
                       int h) {
        const pixman_color_t tint = PixmanColor(c.red, c.green, c.blue, c.alpha);
        pixman_image_t* mask = pixman_image_create_solid_fill(&tint);
        pixman_image_set_component_alpha(mask, 1);
        pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, 0, 0, 0, 0, x, y, w, h);
        pixman_image_unref(mask);
    }

    void Fill(Color c, const Rect& r, pixman_op_t op = PIXMAN_OP_OVER) {
        const pixman_color_t colour = PixmanColor(c.red, c.green, c.blue, c.alpha);
        const pixman_rectangle16_t rect{static_cast<int16_t>(r.x), static_cast<int16_t>(r.y),
                                        static_cast<uint16_t>(r.width),
                                        static_cast<uint16_t>(r.height)};
        pixman_image_fill_rectangles(op, screen, &colour, 1, &rect);
    }

    void Draw(Board* board) {
        Image* art = board->parchmentImage;
        const int celW = art->GetCelWidth(), celH = art->GetCelHeight();
        const Rect cel = art->GetCelRect(board->parchmentCel, 0);
        for (int x = 0; x < w; x += celW)
            for (int y = 0; y < h; y += celH)
                pixman_image_composite32(PIXMAN_OP_SRC, parchment->img, nullptr, screen, cel.x,
                                         cel.y, 0, 0, x, y, celW, celH);
        Tinted(target->img, screen, Color(255, 255, 255, 16), 0, 0, w, h);

        const pixman_color_t white = PixmanColor(255, 255, 255, 255);
        const pixman_rectangle16_t whole{0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h)};
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, ink, &white, 1, &whole);
        const int side = board->dripImage->GetCelWidth();
        auto stamp = [&](const Blot& b) {
            const Rect dest = b.GetDestRect();
            if (dest.width <= 0) return;
            PixmanStretch(drip->img, ink, b.celColumn * side, b.celRow * side, side, dest.x, dest.y,
                          dest.width);
        };
        for (const Blot& b : board->blots)
            stamp(b);
        for (const Blot& nib : board->nibs)
            stamp(nib);
        const pixman_color_t addColour = PixmanColor(255, 255, 255, 96);
        pixman_image_t* add = pixman_image_create_solid_fill(&addColour);
        pixman_image_composite32(PIXMAN_OP_ADD, target->img, add, ink, 0, 0, 0, 0, 0, 0, w, h);
        pixman_image_unref(add);
        InkPass(inkPx.data(), w * h);
        pixman_image_composite32(PIXMAN_OP_OVER, ink, nullptr, screen, 0, 0, 0, 0, 0, 0, w, h);

        Tinted(outline->img, screen, Color(175, 57, 137, 128), 0, 0, w, h);
        if (particle)
            for (const Particle& p : board->particles)
                Tinted(particle->img, screen, Color(255, 255, 255, p.alpha),
                       static_cast<int>(p.x) - board->particleImage->width / 2,
                       static_cast<int>(p.y) - board->particleImage->height / 2,
                       board->particleImage->width, board->particleImage->height);
        for (int d = 0; d < kNumDirections; ++d) {
            const Rect& sq = kDirections[d].square;
            Fill(Color(175, 57, 137, board->directionDown[d] ? 128 : 32), sq);
            const Color edge(175, 57, 137, 255);
            Fill(edge, Rect(sq.x, sq.y, sq.width, 1), PIXMAN_OP_SRC);
            Fill(edge, Rect(sq.x, sq.y + sq.height - 1, sq.width, 1), PIXMAN_OP_SRC);
            Fill(edge, Rect(sq.x, sq.y, 1, sq.height), PIXMAN_OP_SRC);
            Fill(edge, Rect(sq.x + sq.width - 1, sq.y, 1, sq.height), PIXMAN_OP_SRC);
        }
    }

    int w, h;
    std::vector<uint32_t> screenPx, inkPx;
    std::unique_ptr<PixmanImage> parchment, drip, target, outline, particle;
    pixman_image_t* screen = nullptr;
    pixman_image_t* ink = nullptr;
};

void Pixman_PlayFrame(benchmark::State& state) {
    PixmanBoard pix(app->GetBoard());
    if (!pix.Complete()) {
        state.SkipWithError("the playfield's images are not memory images");
        return;
    }
    PlayFrames(state, [&pix](Board* board) {
        pix.Draw(board);
        benchmark::ClobberMemory();
    });
}

void GameFrame(benchmark::State& state) {
    Board* board = UseField(state);
    for (auto _ : state) {
        // What a tick leaves for the next frame during play.
        board->inkDirty = true;
        board->MarkDirty();
        benchmark::DoNotOptimize(app->DrawFrame());
    }
}

void BoardDrawClean(benchmark::State& state) {
    Board* board = UseField(state);
    Graphics g(app->GetScreenImage());
    for (auto _ : state) {
        board->inkDirty = false;
        board->Draw(&g);
        benchmark::ClobberMemory();
    }
}

void InkRebuild(benchmark::State& state) {
    Board* board = UseField(state);
    for (auto _ : state) {
        board->RebuildInk();
        benchmark::ClobberMemory();
    }
}

void Register(benchmark::internal::Benchmark* b) {
    b->Arg(kFieldBlots[0])->Arg(kFieldBlots[1])->Unit(benchmark::kMillisecond);
}

BENCHMARK(Ours_WholeFrame)->Apply(Register);
BENCHMARK(Ours_PlayFrame)->Apply(Register);
BENCHMARK(Ours_PlayFrameCold)->Apply(Register);
BENCHMARK(Pixman_PlayFrame)->Apply(Register);
BENCHMARK(GameFrame)->Apply(Register);
BENCHMARK(BoardDrawClean)->Apply(Register);
BENCHMARK(InkRebuild)->Apply(Register);

} // namespace

int main(int argc, char** argv) {
    // --record-demo=FILE: no benchmarks; the way into play and the filling of
    // the two fields are recorded as a demo the real game can play back
    // (bench/real-frame.sh does), and the stage is played to its end.
    std::string demo;
    const std::string recordFlag = "--record-demo=";
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]).rfind(recordFlag, 0) == 0) {
            std::error_code ec;
            demo = std::filesystem::absolute(argv[i] + recordFlag.size(), ec).string();
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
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
    if (!demo.empty()) game->RecordTo(demo);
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

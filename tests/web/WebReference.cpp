// web-reference: the desktop side of the browser tests, on the null platform.
//
//   web-reference record DATA DEMO
//       in the game data folder DATA, plays the first stage with a fixed
//       pattern of keys (through the title and the menu with the space bar,
//       then Q D Z X) and records it to DEMO; the window closes at the end.
//   web-reference record-full DATA DEMO
//       the same way into play, then all eight directions again and again
//       until 300 blots lie on the field, a few seconds of swelling, close:
//       the field of the frame-time budget.
//   web-reference frame DATA DEMO TICK OUT.ppm [FRAMES]
//       replays DEMO up to TICK as the browser build does with --freeze-at
//       and writes the frame the display got then (binary PPM); with FRAMES,
//       also times that many whole frames there (the browser's --time-frames).
//   web-reference first-frame DATA
//       the game on the desktop backend; "first frame" on standard error at
//       its first picture, then it closes.
//
// Exit 0 on success, 1 with a message when the run fails, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "framework/platform/null/NullPlatform.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/StageRules.h"
#include "tools/spattix-web/ProbeApp.h"

namespace {

using namespace Vell;

constexpr long kMaxPasses = 50000000;

class ReferenceApp : public ProbeApp {
  public:
    explicit ReferenceApp(std::unique_ptr<NullPlatform> p)
        : ProbeApp(std::move(p)), null(static_cast<NullPlatform*>(platform.get())) {}

    void ShowFatalError(const std::string& text) override {
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    // The space bar as the keyboard gives it: down, its character, up.
    void PressSpace() {
        null->PushMessage(WM_KEYDOWN, VK_SPACE);
        null->PushMessage(WM_CHAR, ' ');
        null->PushMessage(WM_KEYUP, VK_SPACE);
        RunHeadlessPass();
    }

    // The space bar on the title, then on the menu (its Start Game has the focus).
    bool ThroughTitleAndMenu() {
        PressSpace();
        if (!RunHeadlessUntil([&] { return GetMenuScreen() != nullptr; }, kMaxPasses)) return false;
        PressSpace();
        return true;
    }

    // The scripted game; false when a step never came.
    bool PlayFirstStage() {
        if (!RunHeadlessUntil([&] { return static_cast<bool>(loadingComplete); }, kMaxPasses))
            return false;
        if (!ThroughTitleAndMenu()) return false;
        if (!RunHeadlessUntil([&] { return GetBoard() && !GetBlotFade(); }, kMaxPasses))
            return false;
        Board* board = GetBoard();
        static const int kKeys[4] = {'Q', 'D', 'Z', 'X'};
        for (int i = 0; board->phase == Board::PHASE_PLAYING && i < 10000; ++i) {
            null->PushMessage(WM_KEYDOWN, static_cast<uint32_t>(kKeys[i % 4]));
            RunHeadlessTicks(4, kMaxPasses);
            null->PushMessage(WM_KEYUP, static_cast<uint32_t>(kKeys[i % 4]));
            RunHeadlessTicks(7, kMaxPasses);
        }
        if (!RunHeadlessUntil([&] { return board->stagesFinished == 1; }, kMaxPasses)) return false;
        RunHeadlessTicks(20, kMaxPasses);
        null->PushMessage(WM_CLOSE);
        RunHeadlessUntil([&] { return static_cast<bool>(shuttingDown); }, 1000);
        return true;
    }

    // Into play, then 300 blots on the field; false when the field did not fill.
    bool FillField() {
        if (!RunHeadlessUntil([&] { return static_cast<bool>(loadingComplete); }, kMaxPasses))
            return false;
        if (!ThroughTitleAndMenu()) return false;
        if (!RunHeadlessUntil([&] { return GetBoard() && !GetBlotFade(); }, kMaxPasses))
            return false;
        Board* board = GetBoard();
        // Every direction at once, released two ticks later: short jumps keep
        // the nibs on the field.
        while (board->blots.size() < 300 && board->phase == Board::PHASE_PLAYING) {
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYDOWN, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, kMaxPasses);
            for (const DirectionInfo& d : kDirections)
                null->PushMessage(WM_KEYUP, static_cast<uint32_t>(d.letterKey));
            RunHeadlessTicks(2, kMaxPasses);
        }
        RunHeadlessTicks(200, kMaxPasses);
        bool full = board->blots.size() >= 300 && board->phase == Board::PHASE_PLAYING;
        null->PushMessage(WM_CLOSE);
        RunHeadlessUntil([&] { return static_cast<bool>(shuttingDown); }, 1000);
        return full;
    }

    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return ProbeApp::RunMessageLoop(modalDialogId);
        if (mode == Mode::Record) {
            played = PlayFirstStage();
            return;
        }
        if (mode == Mode::RecordFull) {
            played = FillField();
            return;
        }
        RunHeadlessUntil([&] { return IsFrozen() || !IsPlayingDemo(); }, kMaxPasses);
    }

    enum class Mode { Record, RecordFull, Frame } mode = Mode::Record;
    bool played = false;
    NullPlatform* null;
};

int Usage() {
    std::fprintf(stderr, "usage: web-reference record DATA DEMO\n"
                         "       web-reference record-full DATA DEMO\n"
                         "       web-reference frame DATA DEMO TICK OUT.ppm [FRAMES]\n"
                         "       web-reference first-frame DATA\n");
    return 2;
}

// The real desktop game up to its first picture.
class FirstFrameApp : public ProbeApp {
  public:
    void PresentScreen(const Rect* rect) override {
        ProbeApp::PresentScreen(rect);
        quitRequested = true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::string command = argv[1];
    bool known = ((command == "record" || command == "record-full") && argc == 4) ||
                 (command == "frame" && (argc == 6 || argc == 7)) ||
                 (command == "first-frame" && argc == 3);
    if (!known) return Usage();
    std::error_code ec;
    std::string demo = argc > 3 ? std::filesystem::absolute(argv[3], ec).string() : "";
    std::string out = command == "frame" ? std::filesystem::absolute(argv[5], ec).string() : "";
    std::filesystem::current_path(argv[2], ec);
    if (ec) {
        std::fprintf(stderr, "No game data folder %s\n", argv[2]);
        return 1;
    }
    if (command == "first-frame") {
        const char* self[] = {"spattix"};
        SetProcessArguments(1, self);
        auto app = std::make_unique<FirstFrameApp>();
        app->reportFirstFrame = true;
        app->Init();
        app->Start();
        return 0;
    }

    auto platform = std::make_unique<NullPlatform>();
    platform->programFolder.clear();
    // Browsers animate at 60 Hz; the demo keeps the rate it was recorded at.
    platform->display.refreshRate = 60;
    if (command != "frame") {
        platform->commandLine = "web-reference -record -demofile=\"" + demo + "\"";
        auto app = std::make_unique<ReferenceApp>(std::move(platform));
        if (command == "record-full") app->mode = ReferenceApp::Mode::RecordFull;
        app->Init();
        app->Start();
        bool played = app->played;
        app.reset(); // writes the demo
        if (!played) {
            std::fprintf(stderr, "The scripted game did not get where it was going\n");
            return 1;
        }
        return std::filesystem::exists(demo, ec) ? 0 : 1;
    }

    int tick = std::atoi(argv[4]);
    if (tick <= 0) return Usage();
    platform->commandLine = "web-reference -play -demofile=\"" + demo + "\"";
    auto app = std::make_unique<ReferenceApp>(std::move(platform));
    app->mode = ReferenceApp::Mode::Frame;
    app->freezeTick = tick;
    app->timedFrames = argc == 7 ? std::atoi(argv[6]) : 0;
    app->Init();
    app->Start();
    NullPlatform* null = app->null;
    if (!app->IsFrozen() || null->lastFrame.empty()) {
        std::fprintf(stderr, "The replay ended before tick %d\n", tick);
        return 1;
    }
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "Cannot write %s\n", out.c_str());
        return 1;
    }
    std::fprintf(f, "P6\n%d %d\n255\n", null->lastPresentWidth, null->lastPresentHeight);
    for (uint32_t p : null->lastFrame) {
        unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                static_cast<unsigned char>(p >> 8), static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, f);
    }
    bool ok = std::fclose(f) == 0;
    std::printf("frozen at tick %d\n", app->TicksDone());
    return ok ? 0 : 1;
}

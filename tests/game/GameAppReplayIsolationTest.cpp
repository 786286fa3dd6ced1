// What the live player does while a demo plays (switching the display mode,
// losing and regaining the focus, moving or minimising the window, silencing
// the sound, pressing stray keys and clicking) and what the live display is
// (another refresh rate, a lost display) leave the replay alone: the same
// stage report and the same state after every tick as the recording.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameAppFixture.h"
#include "framework/widget/Checkbox.h"
#include "game/Board.h"
#include "game/OptionsDialog.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

using TickSums = std::vector<std::pair<int, uint64_t>>;

class StageReportingApp : public ScriptedGameApp {
  public:
    using ScriptedGameApp::ScriptedGameApp;
    std::vector<std::string> stages;
    void OnStageFinished(const std::string& line) override { stages.push_back(line); }
    int DemoEndTick() const { return demo.endTick; }
};

std::unique_ptr<StageReportingApp> MakeReportingApp(int refreshRate) {
    auto p = std::make_unique<NullPlatform>();
    p->programFolder.clear();
    p->display.refreshRate = refreshRate;
    return std::make_unique<StageReportingApp>(std::move(p));
}

struct RunResult {
    std::vector<std::string> stages;
    TickSums sums;
    // What the replay did to the display: windows made, boxes shown.
    int windowsMade = 0;
    std::vector<std::string> boxes;
};

// Escape opens the options, a click toggles full screen, Close applies it.
void ToggleFullScreen(StageReportingApp& app) {
    app.Key(VK_ESCAPE, true);
    app.Pump();
    app.Key(VK_ESCAPE, false);
    app.Pump();
    auto* options = dynamic_cast<OptionsDialog*>(app.GetDialog(GameApp::kOptionsDialogId));
    ASSERT_NE(options, nullptr);
    app.ClickWidget(options->fullScreenCheckbox.get());
    ASSERT_NE(options->yesButton, nullptr);
    app.ClickWidget(options->yesButton.get());
    ASSERT_EQ(app.GetDialog(GameApp::kOptionsDialogId), nullptr);
}

// A whole stage played with the keyboard, with a stretch in full screen on a
// display mode of another refresh rate: the demo and the recording's run.
void RecordStage(const std::string& demo, RunResult& run) {
    auto app = MakeReportingApp(20);
    app->UseCommandLine("-record -demofile=\"" + demo + "\"");
    app->onTickChecksum = [&run](int tick, uint64_t sum) { run.sums.emplace_back(tick, sum); };
    app->Init();
    ASSERT_TRUE(app->IsRecordingDemo());
    app->script = [&] {
        ASSERT_NO_FATAL_FAILURE(app->PressThroughTitleAndMenu());
        ASSERT_TRUE(app->PumpUntil([&] { return app->GetBoard() && !app->GetBlotFade(); }));
        Board* board = app->GetBoard();
        static const int kKeys[4] = {'Q', 'D', 'Z', 'X'};
        for (int i = 0; board->phase == Board::PHASE_PLAYING; ++i) {
            if (i == 6 || i == 14) {
                app->null->display.refreshRate = i == 6 ? 25 : 20;
                ASSERT_NO_FATAL_FAILURE(ToggleFullScreen(*app));
                ASSERT_EQ(app->windowed, i != 6);
            }
            app->Key(kKeys[i % 4], true);
            app->PumpTicks(4);
            app->Key(kKeys[i % 4], false);
            app->PumpTicks(7);
        }
        ASSERT_TRUE(app->PumpUntil([&] { return board->stagesFinished == 1; }));
        app->PumpTicks(20);
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
    run.stages = app->stages;
}

// What the live player does at one tick of the replay.
struct Interference {
    int tick;
    const char* what;
    std::function<void(StageReportingApp&)> act;
};

void Push(StageReportingApp& app, uint32_t message, uint32_t wParam = 0, uint32_t lParam = 0) {
    app.null->PushMessage(message, wParam, lParam);
}

std::vector<Interference> LivePlayer() {
    auto at = [](int x, int y) {
        return static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 16;
    };
    return {
        {30, "Alt+Enter",
         [](StageReportingApp& a) {
             Push(a, WM_SYSKEYDOWN, VK_RETURN);
             Push(a, WM_SYSKEYUP, VK_RETURN);
         }},
        {120, "F8", [](StageReportingApp& a) { Push(a, WM_KEYDOWN, VK_F8); }},
        {200, "focus lost", [](StageReportingApp& a) { Push(a, WM_ACTIVATEAPP, 0); }},
        {260, "focus back", [](StageReportingApp& a) { Push(a, WM_ACTIVATEAPP, 1); }},
        {330, "window moved", [at](StageReportingApp& a) { Push(a, WM_MOVE, 0, at(300, 200)); }},
        {400, "minimised", [](StageReportingApp& a) { Push(a, WM_SIZE, SIZE_MINIMIZED); }},
        {470, "restored", [](StageReportingApp& a) { Push(a, WM_SIZE, SIZE_RESTORED); }},
        {520, "sound off", [](StageReportingApp& a) { Push(a, WM_CHAR, 's'); }},
        {560, "stray keys",
         [](StageReportingApp& a) {
             for (int key : {int{'Q'}, int{VK_ESCAPE}, int{VK_SPACE}, int{'E'}}) {
                 Push(a, WM_KEYDOWN, static_cast<uint32_t>(key));
                 Push(a, WM_KEYUP, static_cast<uint32_t>(key));
             }
             Push(a, WM_CHAR, ' ');
         }},
        {600, "stray mouse",
         [at](StageReportingApp& a) {
             Push(a, WM_MOUSEMOVE, 0, at(320, 240));
             Push(a, WM_LBUTTONDOWN, 1, at(320, 240));
             Push(a, WM_LBUTTONUP, 0, at(320, 240));
             Push(a, WM_MOUSEWHEEL, static_cast<uint32_t>(-120) << 16, at(320, 240));
             a.null->SetMouseState(MouseState{.x = 10, .y = 20, .overWindow = true});
         }},
        {700, "display lost", [](StageReportingApp& a) { a.null->failPresents = 1; }},
        {760, "faster playback", [](StageReportingApp& a) { Push(a, WM_CHAR, '+'); }},
        {900, "Alt+Enter again",
         [](StageReportingApp& a) {
             Push(a, WM_SYSKEYDOWN, VK_RETURN);
             Push(a, WM_SYSKEYUP, VK_RETURN);
         }},
        {950, "usual speed, sound on",
         [](StageReportingApp& a) {
             Push(a, WM_CHAR, '=');
             Push(a, WM_CHAR, 's');
         }},
        {1100, "F8 again", [](StageReportingApp& a) { Push(a, WM_KEYDOWN, VK_F8); }},
        {1300, "focus lost for good", [](StageReportingApp& a) { Push(a, WM_ACTIVATEAPP, 0); }},
    };
}

// Plays the demo in this process on a display of `refreshRate`, with the
// live player's doings at their ticks.
void Replay(const std::string& demo, int refreshRate, const std::vector<Interference>& live,
            RunResult& run) {
    auto app = MakeReportingApp(refreshRate);
    app->UseCommandLine("-play -demofile=\"" + demo + "\"");
    app->onTickChecksum = [&run](int tick, uint64_t sum) { run.sums.emplace_back(tick, sum); };
    app->Init();
    ASSERT_TRUE(app->IsPlayingDemo());
    app->script = [&] {
        size_t next = 0;
        while (!app->shuttingDown && app->IsPlayingDemo() &&
               app->updateCount <= app->DemoEndTick() + 100) {
            while (next < live.size() && app->updateCount >= live[next].tick) {
                SCOPED_TRACE(live[next].what);
                live[next++].act(*app);
            }
            app->Pump();
        }
        EXPECT_EQ(next, live.size()) << "the replay ended before the live player was done";
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
    run.stages = app->stages;
    run.windowsMade = app->null->createWindowCount;
    for (const auto& box : app->null->boxes)
        run.boxes.push_back(box.title + ": " + box.text);
}

// The first tick whose state differs, or "" when the replay followed the
// recording tick for tick to its end.
std::string FirstDivergence(const TickSums& recorded, const TickSums& replayed) {
    for (size_t i = 0; i < recorded.size(); ++i) {
        if (i >= replayed.size())
            return "the replay stopped before tick " + std::to_string(recorded[i].first);
        if (replayed[i] != recorded[i])
            return "first differing tick " + std::to_string(recorded[i].first);
    }
    return "";
}

TEST(GameAppReplayIsolation, NothingTheLivePlayerDoesChangesTheReplay) {
    const std::string dir = GameData::Make();
    InFolder in(dir);
    const std::string demo = dir + "/game.dmo";
    RunResult recorded;
    RecordStage(demo, recorded);
    if (HasFatalFailure()) return;
    ASSERT_EQ(recorded.stages.size(), 1u);
    ASSERT_GT(recorded.sums.size(), 1400u) << "a whole stage was recorded";

    const struct {
        const char* what;
        int refreshRate;
        bool interfere;
    } cases[] = {
        {"left alone on the recording's display", 20, false},
        {"left alone on a 144 Hz display", 144, false},
        {"with the live player busy on a 60 Hz display", 60, true},
    };
    RunResult undisturbed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunResult replayed;
        Replay(demo, c.refreshRate, c.interfere ? LivePlayer() : std::vector<Interference>{},
               replayed);
        if (HasFatalFailure()) return;
        EXPECT_EQ(replayed.stages, recorded.stages);
        EXPECT_EQ(FirstDivergence(recorded.sums, replayed.sums), "");
        if (!c.interfere) {
            undisturbed = replayed;
            continue;
        }
        // The replay switched the display where the recording did, and only
        // there: the live Alt+Enter and F8 left the recorded mode alone.
        EXPECT_EQ(replayed.windowsMade, undisturbed.windowsMade);
        EXPECT_EQ(replayed.boxes, undisturbed.boxes);
    }
}

} // namespace

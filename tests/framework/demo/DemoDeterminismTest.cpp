// Exact replay: a scripted session (keys, mouse, focus changes, minimising,
// the mouse leaving and coming back, settings reads and writes) runs through
// the real window procedure and message queue while recording; the demo file
// is then played in a fresh application with other settings, another clock and
// live input of its own, and every tick's checksum of the widget tree and the
// random draws must match. A divergence names the first tick that differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "framework/app/AppTestSupport.h"
#include "framework/util/Rand.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;

// Each step folds the earlier hash into the new one, so the same values in another order give a
// different result.
uint64_t Mix(uint64_t h, int64_t v) {
    h ^= static_cast<uint64_t>(v) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Stands for the game: its state follows the input and draws from Rand every
// tick, and it keeps a best score in the settings.
class GameStandIn : public Widget {
  public:
    // The 640 by 480 area holds the script's in-window points, while (-20, -5) and (700, 10) fall
    // outside it.
    GameStandIn() { Resize(0, 0, 640, 480); }
    bool WantsFocus() override { return true; }
    void Update() override {
        Widget::Update();
        ++ticks;
        // One draw every tick ties the state to the generator's sequence, so a replay with
        // different random draws diverges on its first tick.
        state = Mix(state, Rand() % 1000);
        // Held keys add the tick number on every tick, so a key-up that came late or never came
        // changes the state of every tick after it.
        for (int k : {int{'Q'}, int{'W'}, int{VK_LEFT}})
            if (held[k]) state = Mix(state, k + ticks);
        // Every 50 ticks the game reads and writes settings; a missing value mixes in -1, so
        // during playback the values must come from the demo to match.
        if (ticks % 50 == 0) {
            int best = 0;
            state = Mix(state, gVellApp->RegistryReadInteger("Stage\\Best", best) ? best : -1);
            gVellApp->RegistryWriteInteger("Stage\\Best", best + ticks);
            std::string name;
            state = Mix(state, gVellApp->RegistryReadString("Player", name)
                                   ? static_cast<int64_t>(name.size())
                                   : -1);
        }
    }
    void KeyDown(int k) override {
        // Masking to 0 to 255 keeps the index inside held for any key code.
        held[k & 255] = true;
        state = Mix(state, 1000 + k);
    }
    void KeyUp(int k) override {
        held[k & 255] = false;
        state = Mix(state, 2000 + k);
    }
    void KeyChar(char c) override { state = Mix(state, 3000 + c); }
    void MouseMove(int x, int y) override { state = Mix(state, x * 1000 + y); }
    void MouseDrag(int x, int y) override { state = Mix(state, 7 + x * 1000 + y); }
    void MouseDown(int x, int y, int code) override {
        Widget::MouseDown(x, y, code);
        state = Mix(state, 4000 + code * 10 + x + y);
    }
    void MouseUp(int x, int y, int code) override {
        Widget::MouseUp(x, y, code);
        state = Mix(state, 5000 + code * 10 + x + y);
    }
    void MouseWheel(int d) override { state = Mix(state, 6000 + d); }
    void MouseEnter() override { state = Mix(state, 8000); }
    void MouseLeave() override { state = Mix(state, 8001); }
    void GotFocus() override {
        Widget::GotFocus();
        state = Mix(state, 9000);
    }
    void LostFocus() override {
        Widget::LostFocus();
        state = Mix(state, 9001);
    }

    // The state hashes every input the game has seen; ticks counts its Update calls.
    uint64_t state = 0;
    int ticks = 0;
    bool held[256] = {};
};

using Script = std::multimap<int, std::function<void(NullPlatform&)>>;

class SessionApp : public TestApp {
  public:
    using TestApp::TestApp;

    void PerformUpdate() override {
        // The base update runs first, so each checksum describes the tree after that tick.
        VellAppBase::PerformUpdate();
        uint64_t h = Mix(0, updateCount);
        for (Widget* w : widgetManager->widgets)
            h = Mix(Mix(Mix(h, w->x), w->y), w->visible);
        h = Mix(h, game.state);
        h = Mix(h, widgetManager->focus == &game);
        // This draw happens in both runs, so it checks that both generators sit at the same
        // position without disturbing the match.
        h = Mix(h, Rand()); // the generator's position itself
        // Sums are indexed by tick number; any tick index skipped by the resize stays 0.
        if (static_cast<size_t>(updateCount) >= sums.size())
            sums.resize(static_cast<size_t>(updateCount) + 1);
        sums[static_cast<size_t>(updateCount)] = h;
        // Script actions run after the checksum and only push messages, which the next Pass then
        // polls as live input.
        auto range = script.equal_range(updateCount);
        for (auto it = range.first; it != range.second; ++it)
            it->second(Null());
    }

    // One pass of the main loop, as RunMessageLoop makes it.
    void Pass() {
        // The order follows the main loop: drain platform messages, play demo events due now,
        // handle the queue, then step one frame.
        WindowMessage m;
        while (!shuttingDown && Null().PollMessage(&m))
            WindowProc(m);
        PlayDueDemoEvents();
        ProcessQueuedMessages();
        if (shuttingDown) return;
        uint32_t before = Now();
        int ticks = updateCount;
        RunFrameStep(true);
        // When the step neither moved the clock nor ran a tick, the fake clock is pushed 1 ms so
        // the next pass sees time advance instead of repeating the same state.
        if (Now() == before && updateCount == ticks) Null().clock.Advance(1);
    }

    // maxPasses bounds the run when the close message never arrives.
    void Run(int maxPasses) {
        StartLoadingThread();
        WaitForLoadingThread(); // the hand-over then comes with the first tick
        running = true;
        for (int i = 0; i < maxPasses && !shuttingDown; ++i)
            Pass();
        running = false;
    }

    GameStandIn game;
    std::vector<uint64_t> sums;
    Script script;
};

// The key code goes in wParam and lParam is 1.
void Key(NullPlatform& p, uint32_t msg, int vk) {
    p.PushMessage(msg, static_cast<uint32_t>(vk), 1);
}
// Both coordinates are packed into lParam.
void Mouse(NullPlatform& p, uint32_t msg, int x, int y) {
    p.PushMessage(msg, 0, MakeLParam(x, y));
}

// The multimap keys actions by tick and allows several actions at the same tick.
Script RecordedSession() {
    Script s;
    s.emplace(3, [](NullPlatform& p) { Mouse(p, WM_MOUSEMOVE, 100, 100); }); // absolute, enters
    s.emplace(5, [](NullPlatform& p) {
        Key(p, WM_KEYDOWN, 'Q');
        p.PushMessage(WM_CHAR, 'q', 1);
    });
    s.emplace(9, [](NullPlatform& p) { Key(p, WM_KEYUP, 'Q'); });
    s.emplace(12, [](NullPlatform& p) { Mouse(p, WM_MOUSEMOVE, 131, 69); }); // 31 pixels: relative
    s.emplace(13, [](NullPlatform& p) { Mouse(p, WM_LBUTTONDOWN, 131, 69); });
    s.emplace(14, [](NullPlatform& p) { Mouse(p, WM_MOUSEMOVE, 163, 70); }); // 32 pixels: absolute
    s.emplace(16, [](NullPlatform& p) { Mouse(p, WM_LBUTTONUP, 160, 72); });
    s.emplace(20, [](NullPlatform& p) {
        Mouse(p, WM_RBUTTONDBLCLK, 300, 200);
        Mouse(p, WM_RBUTTONUP, 300, 200);
    });
    s.emplace(22, [](NullPlatform& p) {
        Mouse(p, WM_MOUSEMOVE, -20, -5);
    }); // captured outside the window
    // MakeLParam(0, -240) is passed as wParam, placing the wheel amount -240 in its high half.
    s.emplace(30, [](NullPlatform& p) { p.PushMessage(WM_MOUSEWHEEL, MakeLParam(0, -240), 0); });
    s.emplace(33, [](NullPlatform& p) { Key(p, WM_KEYDOWN, 'W'); });
    s.emplace(40,
              [](NullPlatform& p) { p.PushMessage(WM_ACTIVATEAPP, 0); }); // focus lost, W released
    s.emplace(70, [](NullPlatform& p) { p.PushMessage(WM_ACTIVATEAPP, 1); });
    s.emplace(80, [](NullPlatform& p) { p.PushMessage(WM_SIZE, SIZE_MINIMIZED); });
    s.emplace(95, [](NullPlatform& p) { p.PushMessage(WM_SIZE, SIZE_RESTORED); });
    s.emplace(100, [](NullPlatform& p) {
        p.SetMouseState(MouseState{700, 10, false});
        p.PushMessage(WM_TIMER, kWindowTimerId); // the pointer left
    });
    s.emplace(110, [](NullPlatform& p) {
        p.SetMouseState(MouseState{50, 60, true});
        p.PushMessage(WM_TIMER, kWindowTimerId); // and came back
    });
    s.emplace(118, [](NullPlatform& p) { Key(p, WM_KEYDOWN, VK_LEFT); });
    s.emplace(158, [](NullPlatform& p) { Key(p, WM_KEYUP, VK_LEFT); }); // a 40-tick gap
    // The close at tick 230 ends recording, which is why at least 230 ticks are required below.
    s.emplace(230, [](NullPlatform& p) { p.PushMessage(WM_CLOSE); });
    return s;
}

TEST(DemoDeterminism, ARecordedSessionReplaysTickForTick) {
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "demo-determinism";
    fs::create_directories(dir);
    std::string file = (dir / "session.dmo").string();
    // Deleting the old file keeps a leftover demo from passing for this run's recording.
    fs::remove(file);

    std::vector<uint64_t> recorded;
    int recordedTicks = 0;
    {
        auto p = std::make_unique<NullPlatform>();
        p->commandLine = "spattix -record -demofile=" + file;
        p->clock.Set(123457);
        auto hive = p->settingsHive;
        auto app = std::make_unique<SessionApp>(std::move(p));
        app->registryKey = "FernwoodWorks\\Spattix";
        // These values give MusicVolume 40 for the 0.40 check, Best 7, and Player "Ink" of length
        // 3.
        hive->keys["FernwoodWorks\\Spattix"][""]["MusicVolume"] =
            SettingsValue{REG_DWORD, {40, 0, 0, 0}};
        hive->keys["FernwoodWorks\\Spattix"][""]["Player"] =
            SettingsValue{REG_SZ, {'I', 'n', 'k', 0}};
        hive->keys["FernwoodWorks\\Spattix"]["Stage"]["Best"] =
            SettingsValue{REG_DWORD, {7, 0, 0, 0}};
        app->Init();
        ASSERT_TRUE(app->IsRecordingDemo());
        app->widgetManager->AddWidget(&app->game);
        app->widgetManager->SetFocus(&app->game);
        app->script = RecordedSession();
        app->Run(100000);
        ASSERT_TRUE(app->shuttingDown) << "the recorded close never came";
        EXPECT_DOUBLE_EQ(app->musicVolume, 0.40);
        recorded = app->sums;
        recordedTicks = app->updateCount;
        // The game is a member of the app, so it leaves the manager before the app is destroyed at
        // the closing brace.
        app->widgetManager->RemoveWidget(&app->game);
    } // writes the demo file
    ASSERT_TRUE(fs::exists(file));
    ASSERT_GE(recordedTicks, 230);

    auto p = std::make_unique<NullPlatform>();
    p->commandLine = "spattix -demofile=" + file + " -play";
    p->clock.Set(9);             // another machine, another time
    // The hive is empty and is kept only to count settings reads and writes during playback.
    auto hive = p->settingsHive; // and no settings at all
    auto app = std::make_unique<SessionApp>(std::move(p));
    app->registryKey = "FernwoodWorks\\Spattix";
    app->Init();
    ASSERT_TRUE(app->IsPlayingDemo());
    // The volume still comes out as 0.40 although this hive holds no MusicVolume.
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.40); // the recorded read, not this machine's
    app->widgetManager->AddWidget(&app->game);
    app->widgetManager->SetFocus(&app->game);
    // Live input during playback is not the program's input.
    app->script.emplace(50, [](NullPlatform& np) {
        // If any of this live input reached the game, the checksums from tick 50 onward would stop
        // matching the recording.
        Key(np, WM_KEYDOWN, 'W');
        Mouse(np, WM_LBUTTONDOWN, 10, 10);
        np.PushMessage(WM_ACTIVATEAPP, 0);
    });
    app->Run(100000);
    EXPECT_TRUE(app->shuttingDown) << "the recorded close was not replayed";
    // An equal tick count shows the replayed close arrives on the same tick as the recorded one.
    EXPECT_EQ(app->updateCount, recordedTicks);
    EXPECT_EQ(hive->writeCount + hive->readCount, 0) << "playback touched the settings";

    // Only the shared length is compared, and firstDiff stays n when nothing differs; the line
    // after it checks that the lengths match.
    size_t n = std::min(recorded.size(), app->sums.size());
    size_t firstDiff = n;
    for (size_t i = 0; i < n; ++i)
        if (recorded[i] != app->sums[i]) {
            firstDiff = i;
            break;
        }
    EXPECT_EQ(firstDiff, n) << "replay diverges at tick " << firstDiff;
    EXPECT_EQ(app->sums.size(), recorded.size());
    // As in the recording, the game is removed from the manager before the app is destroyed.
    app->widgetManager->RemoveWidget(&app->game);
}

} // namespace
} // namespace Vell::apptest

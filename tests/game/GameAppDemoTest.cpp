// A scripted game recorded to a demo file and replayed by spattix-replay in a
// fresh process gives the same stage report and the same state after every
// tick; a damaged demo is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GameAppFixture.h"
#include "framework/util/Rand.h"
#include "game/BlotFade.h"
#include "game/Board.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

const std::string kReplay = std::string(VELL_BUILD_DIR) + "/spattix-replay";

// Runs the replay tool in a folder; its output and exit code. A replay that
// stalls is ended after five minutes (exit code 124) instead of hanging the test.
std::string RunReplay(const std::string& dir, const std::string& args, int& code) {
    // The closing statistics (the draw count) are developer output.
    std::string cmd =
        "cd '" + dir + "' && VELL_VERBOSE=1 timeout 300 '" + kReplay + "' " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    int status = pipe ? pclose(pipe.release()) : -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// One checksum per logic tick, in tick order.
using TickSums = std::vector<std::pair<int, uint64_t>>;

// Reads the replay tool's "TICK CHECKSUM" lines.
TickSums ReadChecksums(const std::string& path) {
    TickSums sums;
    std::ifstream in(path);
    int tick = 0;
    std::string hex;
    while (in >> tick >> hex)
        sums.emplace_back(tick, std::stoull(hex, nullptr, 16));
    return sums;
}

// Empty when the replay went through every recorded tick with the recorded
// state; otherwise names the first tick where it did not.
std::string FirstDivergence(const TickSums& recorded, const TickSums& replayed) {
    for (size_t i = 0; i < recorded.size(); ++i) {
        char text[160];
        if (i >= replayed.size()) {
            std::snprintf(text, sizeof text, "the replay stopped before tick %d",
                          recorded[i].first);
            return text;
        }
        if (replayed[i] != recorded[i]) {
            std::snprintf(text, sizeof text,
                          "first differing tick %d: recorded %016llx, replayed tick %d %016llx",
                          recorded[i].first, static_cast<unsigned long long>(recorded[i].second),
                          replayed[i].first, static_cast<unsigned long long>(replayed[i].second));
            return text;
        }
    }
    return "";
}

// The frames the replay drew, from the statistics the application prints at exit.
int DrawCount(const std::string& out) {
    size_t at = out.find("Draw Count    = ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 16);
}

// A scripted stage recorded to game.dmo in a fresh data folder, with the
// stage report and the checksum of every tick of the recording run.
struct Recording {
    std::string dir;
    std::string report;
    TickSums sums;
};

// How the recorded stage is played: direction keys, or a game controller
// plugged in on the way into play, steered with its D-pad and stick, pulled
// out once (which pauses) and plugged back in (Start resumes).
enum class Hands { Keys, Controller };

// One jump per step of the controller script: the D-pad, then the stick, in turn.
void SetControllerStep(FakeJoysticks::Device& pad, int step, bool down) {
    Joysticks::ControllerState& s = pad.state;
    s = Joysticks::ControllerState();
    if (!down) return;
    static const int kPad[3] = {Joysticks::BUTTON_DPAD_UP, Joysticks::BUTTON_DPAD_RIGHT,
                                Joysticks::BUTTON_DPAD_DOWN};
    if (step % 2 == 0) {
        s.buttons[kPad[step / 2 % 3]] = 1;
    } else {
        s.axes[Joysticks::AXIS_LEFT_X] = static_cast<int16_t>(step % 4 == 1 ? -30000 : 25000);
        s.axes[Joysticks::AXIS_LEFT_Y] = 25000;
    }
}

// The whole first stage, or with `wholeStage` false only the way into play
// and a few jumps (no stage report then). `refreshRate` is the display's.
void RecordGame(Recording& rec, bool wholeStage = true, int refreshRate = 20,
                Hands hands = Hands::Keys) {
    rec.dir = GameData::Make();
    std::string demo = rec.dir + "/game.dmo";
    InFolder in(rec.dir);
    auto app = MakeApp();
    app->null->display.refreshRate = refreshRate;
    app->UseCommandLine("-record -demofile=\"" + demo + "\"");
    app->onTickChecksum = [&rec](int tick, uint64_t sum) { rec.sums.emplace_back(tick, sum); };
    app->Init();
    ASSERT_TRUE(app->IsRecordingDemo());
    app->script = [&] {
        ASSERT_NO_FATAL_FAILURE(app->PressThroughTitleAndMenu());
        FakeJoysticks& joysticks = app->null->joysticks;
        if (hands == Hands::Controller) {
            joysticks.attached.emplace_back();
            joysticks.attached[0].controller = true;
        }
        ASSERT_TRUE(app->PumpUntil([&] { return app->GetBoard() && !app->GetBlotFade(); }));
        Board* board = app->GetBoard();
        static const int kKeys[4] = {'Q', 'D', 'Z', 'X'};
        for (int i = 0; board->phase == Board::PHASE_PLAYING && i < (wholeStage ? 10000 : 8); ++i) {
            if (hands == Hands::Keys) {
                app->Key(kKeys[i % 4], true);
                app->PumpTicks(4);
                app->Key(kKeys[i % 4], false);
                app->PumpTicks(7);
                continue;
            }
            FakeJoysticks::Device& pad = joysticks.attached.back();
            if (i == 20) {
                // Out and back in: the game waits paused until Start.
                pad.plugged = false;
                app->PumpTicks(30);
                EXPECT_EQ(board->pauseCount, 1) << "pulled out: paused";
                joysticks.attached.emplace_back();
                joysticks.attached.back().controller = true;
                joysticks.attached.back().state.buttons[Joysticks::BUTTON_START] = 1;
                app->PumpTicks(3);
                joysticks.attached.back().state.buttons[Joysticks::BUTTON_START] = 0;
                app->PumpTicks(3);
                EXPECT_EQ(board->pauseCount, 0) << "Start resumed";
                continue;
            }
            SetControllerStep(pad, i, true);
            app->PumpTicks(4);
            SetControllerStep(pad, i, false);
            app->PumpTicks(7);
        }
        if (!wholeStage) {
            app->PumpTicks(20);
            return;
        }
        ASSERT_TRUE(app->PumpUntil([&] { return board->stagesFinished == 1; }));
        char line[128];
        std::snprintf(line, sizeof line, "stage 1 level %d score %d coverage %.2f", board->level,
                      board->score, static_cast<double>(board->lastCoverage));
        rec.report = line;
        app->PumpTicks(20);
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

// Replayed in a fresh process, the recording gives the same stage report and
// the same state after every tick, however often the replay draws: the
// stage result must not depend on when frames happen (the test display runs
// at 20 Hz, so 200 ms per frame leaves four tick groups between draws).
TEST(GameAppDemo, RecordedGameReplaysTickForTickAtAnyFramePacing) {
    Recording rec;
    RecordGame(rec);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(rec.report.empty());
    ASSERT_TRUE(fs::exists(rec.dir + "/game.dmo")) << "written when the application ends";
    ASSERT_GT(rec.sums.size(), 1500u) << "a whole stage was recorded";

    int draws[2] = {0, 0};
    const int frameMs[2] = {0, 200};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("frame cost " + std::to_string(frameMs[i]) + " ms");
        std::string sumsPath = rec.dir + "/replay" + std::to_string(i) + ".sums";
        int code = -1;
        std::string out = RunReplay(rec.dir,
                                    "--checksums '" + sumsPath + "' --frame-ms " +
                                        std::to_string(frameMs[i]) + " game.dmo",
                                    code);
        EXPECT_EQ(code, 0) << out;
        EXPECT_NE(out.find(rec.report + "\n"), std::string::npos)
            << "replay printed:\n"
            << out << "recorded: " << rec.report;
        EXPECT_EQ(FirstDivergence(rec.sums, ReadChecksums(sumsPath)), "");
        draws[i] = DrawCount(out);
    }
    EXPECT_GT(draws[1], 0);
    // How many frames the loading phase draws depends on when the loading
    // thread is scheduled, so only the direction is certain.
    EXPECT_LT(draws[1], draws[0]) << "the slow display drew fewer frames";
}

// A stage played with a game controller (plugged in on the way into play,
// pulled out and plugged back in during it) replays exactly in a process that
// has no controller at all: the controller's state comes from the demo.
TEST(GameAppDemo, RecordedControllerGameReplaysTickForTick) {
    Recording rec;
    RecordGame(rec, true, 20, Hands::Controller);
    if (HasFatalFailure()) return;
    ASSERT_FALSE(rec.report.empty());
    std::string sumsPath = rec.dir + "/replay.sums";
    int code = -1;
    std::string out = RunReplay(rec.dir, "--checksums '" + sumsPath + "' game.dmo", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find(rec.report + "\n"), std::string::npos) << "replay printed:\n"
                                                              << out << "recorded: " << rec.report;
    EXPECT_EQ(FirstDivergence(rec.sums, ReadChecksums(sumsPath)), "");
}

// On a 60 Hz display a frame lasts 16.67 ms while the clock counts whole
// milliseconds, so the loop is often owed a fraction of a millisecond that
// truncates to a sleep of 0 ms. Neither the recording's loop nor the replay
// tool may stall there, and the replay still follows tick for tick.
TEST(GameAppDemo, SixtyHertzRecordingReplaysWithoutStalling) {
    Recording rec;
    RecordGame(rec, false, 60);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(fs::exists(rec.dir + "/game.dmo"));
    ASSERT_GT(rec.sums.size(), 600u) << "the transition and some play were recorded";
    std::string sumsPath = rec.dir + "/replay.sums";
    int code = -1;
    std::string out = RunReplay(rec.dir, "--checksums '" + sumsPath + "' game.dmo", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(FirstDivergence(rec.sums, ReadChecksums(sumsPath)), "");
}

// Every ingredient of the state moves the checksum, and nothing else does:
// the same state hashes the same, drawing (which only changes images) leaves
// it alone.
TEST(GameAppDemo, StateChecksumCoversTheLogicState) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    auto app = MakeApp();
    app->Init();
    ASSERT_NE(app->GetTitleScreen(), nullptr);
    Board* board = nullptr;
    app->script = [&] {
        ASSERT_NO_FATAL_FAILURE(app->PressThroughTitleAndMenu());
        ASSERT_TRUE(app->PumpUntil([&] { return app->GetBoard() && app->GetBlotFade(); }));
        board = app->GetBoard();
        BlotFade* fade = app->GetBlotFade();
        board->blots.push_back(board->nibs[0]);
        const uint64_t base = app->StateChecksum();
        EXPECT_EQ(app->StateChecksum(), base);
        app->DrawFrame();
        board->RebuildInk();
        EXPECT_EQ(app->StateChecksum(), base) << "drawing is not logic";

        const struct {
            const char* what;
            std::function<void()> change, undo;
        } cases[] = {
            {"a random draw", [] { Rand(); }, nullptr},
            {"a blot's size", [&] { board->blots[0].size += 0.001f; },
             [&] { board->blots[0].size -= 0.001f; }},
            {"a blot more", [&] { board->blots.push_back(board->blots[0]); },
             [&] { board->blots.pop_back(); }},
            {"a nib's cel", [&] { board->nibs[7].celRow ^= 1; },
             [&] { board->nibs[7].celRow ^= 1; }},
            {"a held key", [&] { board->directionDown[3] = true; },
             [&] { board->directionDown[3] = false; }},
            {"the timer", [&] { --board->timer; }, [&] { ++board->timer; }},
            {"the score", [&] { ++board->score; }, [&] { --board->score; }},
            {"the level", [&] { ++board->level; }, [&] { --board->level; }},
            {"the scan row", [&] { ++board->scanRow; }, [&] { --board->scanRow; }},
            {"the pause", [&] { ++board->pauseCount; }, [&] { --board->pauseCount; }},
            {"the message", [&] { board->message = "x"; }, [&] { board->message.clear(); }},
            {"a widget's place", [&] { board->x += 1; }, [&] { board->x -= 1; }},
            {"a widget's visibility", [&] { fade->visible = false; },
             [&] { fade->visible = true; }},
            {"the transition's counter", [&] { ++fade->counter; }, [&] { --fade->counter; }},
            {"a transition blot", [&] { fade->fadeBlots.emplace_back(); },
             [&] { fade->fadeBlots.pop_back(); }},
        };
        uint64_t now = base;
        for (const auto& c : cases) {
            c.change();
            EXPECT_NE(app->StateChecksum(), now) << c.what;
            if (c.undo) {
                c.undo();
                EXPECT_EQ(app->StateChecksum(), now) << c.what << " undone";
            } else {
                now = app->StateChecksum();
            }
        }
        board->blots.pop_back();
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(board, nullptr);
}

// The comparison itself: a state that differs at one tick is reported at
// that tick, and a replay that ends early at the first tick it lacks.
TEST(GameAppDemo, DivergenceNamesTheFirstDifferingTick) {
    const TickSums recorded = {{1, 10}, {2, 20}, {3, 30}, {4, 40}};
    EXPECT_EQ(FirstDivergence(recorded, recorded), "");
    TickSums changed = recorded;
    changed[2].second = 31;
    changed[3].second = 41;
    EXPECT_EQ(FirstDivergence(recorded, changed).rfind("first differing tick 3:", 0), 0u);
    EXPECT_EQ(FirstDivergence(recorded, TickSums(recorded.begin(), recorded.begin() + 2)),
              "the replay stopped before tick 3");
}

// The tool's command line: a bad option or frame cost is a usage error, an
// unwritable checksum file a clear message, before any replay starts.
TEST(GameAppDemo, ReplayToolRefusesABadCommandLine) {
    std::string dir = GameData::Make();
    const struct {
        std::string args, message;
    } cases[] = {
        {"", "usage: spattix-replay"},
        {"a.dmo b.dmo", "usage: spattix-replay"},
        {"--speed 2 a.dmo", "usage: spattix-replay"},
        {"--frame-ms -1 a.dmo", "--frame-ms takes"},
        {"--frame-ms 5x a.dmo", "--frame-ms takes"},
        {"--frame-ms 1001 a.dmo", "--frame-ms takes"},
        {"--checksums /nonexistent/dir/sums a.dmo", "Cannot write the checksums to "},
    };
    for (const auto& c : cases) {
        int code = -1;
        std::string out = RunReplay(dir, c.args, code);
        EXPECT_EQ(code, 2) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << "\n" << out;
    }
}

// A recording cut short (a kill, a crash, a copy that stopped) replays up to
// where it stops and then fails, saying so: once it replayed to the header's
// end tick with its events missing and exit status 0.
TEST(GameAppDemo, ATruncatedDemoReplaysUpToItsCutAndFails) {
    Recording rec;
    RecordGame(rec, false);
    if (HasFatalFailure()) return;
    const fs::path whole = rec.dir + "/game.dmo";
    const auto size = fs::file_size(whole);
    for (auto keep : {size / 2, size - 1}) {
        SCOPED_TRACE("kept " + std::to_string(keep) + " of " + std::to_string(size) + " bytes");
        fs::copy_file(whole, rec.dir + "/cut.dmo", fs::copy_options::overwrite_existing);
        fs::resize_file(rec.dir + "/cut.dmo", keep);
        int code = -1;
        std::string out = RunReplay(rec.dir, "cut.dmo", code);
        EXPECT_EQ(code, 1) << out;
        EXPECT_NE(out.find("The demo is truncated: replayed up to tick "), std::string::npos)
            << out;
    }
}

TEST(GameAppDemo, DamagedDemoIsRefused) {
    std::string dir = GameData::Make();
    std::ofstream(dir + "/bad.dmo", std::ios::binary) << "not a demo at all";
    int code = -1;
    std::string out = RunReplay(dir, "bad.dmo", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("Invalid demo file."), std::string::npos) << out;
    out = RunReplay(dir, "missing.dmo", code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("Demo file not found: "), std::string::npos) << out;
}

} // namespace

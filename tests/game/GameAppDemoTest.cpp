// A scripted game recorded to a demo file and replayed by spattix-replay in a
// fresh process gives the same stage report; a damaged demo is refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "GameAppFixture.h"
#include "game/Board.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

const std::string kReplay = std::string(VELL_BUILD_DIR) + "/spattix-replay";

// Runs a command in a folder; its standard output and exit code.
std::string RunReplay(const std::string& dir, const std::string& args, int& code) {
    std::string cmd = "cd '" + dir + "' && '" + kReplay + "' " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 256> buf{};
    while (pipe && fgets(buf.data(), buf.size(), pipe.get()))
        out += buf.data();
    int status = pipe ? pclose(pipe.release()) : -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(GameAppDemo, RecordedGameReplaysToTheSameStage) {
    std::string dir = GameData::Make();
    std::string demo = dir + "/game.dmo";
    std::string report;
    {
        InFolder in(dir);
        auto app = MakeApp();
        app->UseCommandLine("-record -demofile=\"" + demo + "\"");
        app->Init();
        ASSERT_TRUE(app->IsRecordingDemo());
        app->script = [&] {
            ASSERT_TRUE(app->PumpUntil([&] { return app->loadingComplete; }, 50000000));
            app->Char(' ');
            app->Pump();
            app->Char(' ');
            app->Pump();
            ASSERT_TRUE(app->PumpUntil([&] { return app->GetBoard() && !app->GetBlotFade(); }));
            Board* board = app->GetBoard();
            static const int kKeys[4] = {'Q', 'D', 'Z', 'X'};
            for (int i = 0; board->phase == Board::PHASE_PLAYING && i < 10000; ++i) {
                app->Key(kKeys[i % 4], true);
                app->PumpTicks(4);
                app->Key(kKeys[i % 4], false);
                app->PumpTicks(7);
            }
            ASSERT_TRUE(app->PumpUntil([&] { return board->stagesFinished == 1; }));
            char line[128];
            std::snprintf(line, sizeof line, "stage 1 level %d score %d coverage %.2f",
                          board->level, board->score, static_cast<double>(board->lastCoverage));
            report = line;
            app->PumpTicks(20);
        };
        ::testing::internal::CaptureStderr();
        app->Start();
        ::testing::internal::GetCapturedStderr();
    }
    ASSERT_FALSE(report.empty());
    ASSERT_TRUE(fs::exists(demo));

    int code = -1;
    std::string out = RunReplay(dir, "game.dmo", code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find(report + "\n"), std::string::npos) << "replay printed:\n"
                                                          << out << "recorded: " << report;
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

// Starting the game as a player does, again and again: every launch deals a
// new game, a player's terminal stays quiet, and a copy without the music
// library plays all the same.
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <ostream>

#include "GameDesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;
using namespace Spattix;

// Milliseconds since the machine started, as a 32-bit tick count runs.
uint32_t MachineTicks() {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // The product is formed in 64 bits and only then cut to 32, so the count wraps the way a
    // 32-bit tick counter does: 4294967 seconds and 296 ms give 4294967296, which becomes 0.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

class LaunchTest : public GameDesktopTest {
  protected:
    // The seed written into a recorded demo, read by the developer tool.
    bool DemoSeed(const std::string& file, uint32_t* seed) {
        // Returns false when the tool cannot be launched, does not exit, or prints no seed line; a
        // nonzero status is reported but does not change the result.
        auto tool = Launch(BuildDir() + "/vell-tool", {"demo-info", file});
        if (!tool || !tool->WaitForExit()) return false;
        const std::string out = tool->Out();
        const size_t at = out.find("seed\t");
        EXPECT_EQ(tool->Status().Describe(), "exit status 0") << tool->Err();
        // sscanf starts at the found text, so "seed\t" is matched again before %u; output such as
        // "seed\t1234\n" yields 1234.
        return at != std::string::npos && std::sscanf(out.c_str() + at, "seed\t%u", seed) == 1;
    }
};

TEST_F(LaunchTest, EveryLaunchDealsANewGameSeededFromTheMachinesTickCount) {
    StartDesktop();
    uint32_t seeds[2] = {};
    for (int i = 0; i < 2; ++i) {
        const std::string demo = scratch + "/launch" + std::to_string(i) + ".dmo";
        const uint32_t before = MachineTicks();
        RunningGame game = StartGame({"-record", "-demofile=" + demo});
        ASSERT_NE(game.window.id, 0u);
        // The seed is taken before the window is made.
        const uint32_t after = MachineTicks();
        ASSERT_TRUE(Close(game));
        ASSERT_TRUE(DemoSeed(demo, &seeds[i])) << "no seed in " << demo;
        // Unsigned subtraction keeps this check right across a wrap: with before 4294967290, after
        // 5 and seed 2, the differences are 8 and 11, so it passes, while a seed below before
        // gives a huge difference and fails.
        EXPECT_LE(seeds[i] - before, after - before)
            << "seed " << seeds[i] << " is no tick count between " << before << " and " << after;
    }
    EXPECT_NE(seeds[0], seeds[1]) << "two launches dealt the same game";
}

struct QuietCase {
    const char* name;
    std::vector<std::string> args;
    const char* variable; // set to 1, or null
    bool statistics;      // the closing statistics are printed
};

// Test names and failure messages show only the case's name.
void PrintTo(const QuietCase& c, std::ostream* os) {
    *os << c.name;
}

class QuietTest : public LaunchTest, public ::testing::WithParamInterface<QuietCase> {};

TEST_P(QuietTest, TheClosingStatisticsAppearOnlyWhenADeveloperAsks) {
    const QuietCase& c = GetParam();
    StartDesktop();
    Environment env = ProgramEnvironment();
    // The variable is set only for the case that names one, always to "1".
    if (c.variable) env.Set(c.variable, "1");
    RunningGame game = StartGame(c.args, env);
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    ASSERT_TRUE(Close(game));
    const std::string err = game.process->Err();
    // Each statistic line must appear exactly when the case expects statistics, and be absent
    // otherwise.
    for (const char* line : {"Update Count  = ", "Draw Count    = ", "Resource Loading Time: "})
        EXPECT_EQ(err.find(line) != std::string::npos, c.statistics) << line << " in:\n" << err;
    if (!c.statistics) {
        EXPECT_EQ(err, "") << "a player's terminal should stay quiet";
    }
    EXPECT_EQ(game.process->Out(), "");
}

// The case's name becomes the test's suffix, as in
// Askers/QuietTest.TheClosingStatisticsAppearOnlyWhenADeveloperAsks/Player.
INSTANTIATE_TEST_SUITE_P(Askers, QuietTest,
                         ::testing::Values(QuietCase{"Player", {}, nullptr, false},
                                           QuietCase{"Switch", {"-verbose"}, nullptr, true},
                                           QuietCase{"Environment", {}, "VELL_VERBOSE", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchTest, ACopyWithoutTheMusicLibraryPlaysAllTheSame) {
    StartDesktop();
    // The installed copy leaves the music library out; the title link must still lead to the menu.
    RunningGame game = StartGame({}, FolderContents{.musicLibrary = false});
    ASSERT_NE(game.window.id, 0u);
    Spot link = WaitForTitle(game);
    ASSERT_TRUE(link.Found());
    ASSERT_TRUE(player->Click(game.window.id, link.x, link.y));
    Picture screen;
    EXPECT_TRUE(WaitUntil([&] {
        screen = session.X().Capture(game.window.id);
        return MenuShown(screen);
    })) << Keep(screen, "menu");
    ASSERT_TRUE(Close(game));
    // The missing library must not be reported on the player's terminal.
    EXPECT_EQ(game.process->Err().find("libbass"), std::string::npos) << game.process->Err();
}

TEST_F(LaunchTest, TheExampleProgramStartsWithoutTheMusicLibraryAndClosesWithStatusZero) {
    StartDesktop();
    const std::string bounce =
        InstallProgram("vell-bounce", "bounce", {.data = false, .musicLibrary = false});
    auto example = Launch(bounce);
    ASSERT_TRUE(example);
    auto window = WaitForWindow(*example, "Vell Bounce");
    ASSERT_TRUE(window);
    // The close request goes through the X server, as a window manager's close button would send
    // it.
    session.X().RequestClose(window->id);
    ASSERT_TRUE(example->WaitForExit());
    EXPECT_EQ(example->Status().Describe(), "exit status 0") << example->Err();
}

} // namespace
} // namespace Desktop

// Starts that cannot go on: no display, missing data, a bad parameter. Each
// ends at once with a non-zero status and a message a person can act on
// (standard error always, a box too when there is a display), takes no lock
// and writes no settings; a box on the screen never keeps the program, or
// its lock, alive after it was told to end.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>

#include "DesktopTest.h"
#include "SpattixScreens.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;

class FatalStartTest : public DesktopTest {
  protected:
    // Nothing of the program is left in the user's folders: no settings, no
    // lock or doorbell in the runtime folder.
    void ExpectNothingLeft() {
        EXPECT_FALSE(fs::exists(scratch + "/home/.config/FernwoodWorks"))
            << "settings were written";
        EXPECT_TRUE(fs::is_empty(scratch + "/run")) << "the runtime folder holds the lock";
    }
    // A program that ended after taking its lock has let go of it: the lock
    // file (kept between starts) can be locked again.
    bool LockIsFree() {
        const std::string path = scratch + "/run/Spattix.lock";
        if (!fs::exists(path)) return true;
        int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) return false;
        bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }
};

struct NoDisplayCase {
    const char* name;
    const char* display; // DISPLAY, or null for none
    const char* says;    // on standard error
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) {
    *os << c.name;
}

class NoDisplayTest : public FatalStartTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplayTest, EndsAtOnceWithAReasonAndLeavesNothing) {
    const NoDisplayCase& c = GetParam();
    Environment env = ProgramEnvironment();
    if (c.display)
        env.Set("DISPLAY", c.display);
    else
        env.Unset("DISPLAY");
    auto game = Launch(InstallGame(), {}, env);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->WaitForExit()) << "the game runs on without a display";
    ExitStatus s = game->Status();
    EXPECT_TRUE(s.exited && s.code != 0) << s.Describe();
    EXPECT_NE(game->Err().find("FATAL ERROR: "), std::string::npos) << game->Err();
    EXPECT_NE(game->Err().find(c.says), std::string::npos) << game->Err();
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest,
                         ::testing::Values(NoDisplayCase{"Unset", nullptr, "DISPLAY is not set"},
                                           // A display number no server listens on.
                                           NoDisplayCase{"Unreachable", ":4094",
                                                         "\":4094\" named by DISPLAY"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FatalStartTest, AHeadlessDriverNamedByTheUserRunsTheGameUntilItIsToldToEnd) {
    Environment env = ProgramEnvironment();
    env.Unset("DISPLAY").Set("SDL_VIDEODRIVER", "offscreen");
    auto game = Launch(InstallGame(), {}, env);
    ASSERT_TRUE(game);
    // Running: it took its lock, and its settings say a game is in progress.
    ASSERT_TRUE(WaitUntil([&] {
        return (fs::exists(scratch + "/run/Spattix.lock") &&
                fs::exists(scratch + "/home/.config/FernwoodWorks/Spattix")) ||
               game->HasExited();
    }));
    ASSERT_FALSE(game->HasExited()) << game->Status().Describe() << "\n" << game->Err();
    // SIGTERM asks the game to close, as closing its window does.
    game->Signal(SIGTERM);
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "exit status 0");
}

// What is wrong with the game's data, and what the player is told: the file
// named as a person types it (from the root, with '/').
struct DataFaultCase {
    const char* name;
    enum Fault { NoDataFolder, BrokenManifest, MissingGameImage } fault;
    const char* says;  // before the file
    const char* file;  // in the program's folder
    const char* after; // after the file
};

void PrintTo(const DataFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFaultTest : public FatalStartTest, public ::testing::WithParamInterface<DataFaultCase> {
  protected:
    // The game with a copy of the build's data that the test may break.
    std::string InstallGameWithOwnData() {
        const std::string program = InstallGame({.data = false});
        const fs::path folder = fs::path(program).parent_path();
        for (const char* dir : {"properties", "images", "fonts"})
            fs::copy(fs::path(BuildDir()) / dir, folder / dir, fs::copy_options::recursive);
        return program;
    }
};

// Found at the start (the manifest) or by the loading thread behind the title
// screen (an image of the game): a box and a line on standard error, then
// status 1 once the box is answered, and the lock is let go.
TEST_P(DataFaultTest, NamesTheFileInABoxAndOnStandardErrorAndEndsWithStatusOne) {
    const DataFaultCase& c = GetParam();
    StartDesktop();
    std::string program;
    if (c.fault == DataFaultCase::NoDataFolder) {
        program = InstallGame({.data = false});
    } else {
        program = InstallGameWithOwnData();
        const fs::path folder = fs::path(program).parent_path();
        if (c.fault == DataFaultCase::BrokenManifest)
            std::ofstream(folder / "properties/resources.xml", std::ios::trunc)
                << "<ResourceManifest>\n<Resources id=\"Init\">\n</ResourceManifest>\n";
        else
            fs::remove(folder / c.file);
    }
    auto game = Launch(program);
    ASSERT_TRUE(game);
    const std::string told = std::string("FATAL ERROR: ") + c.says +
                             fs::path(program).parent_path().string() + "/" + c.file + c.after;
    EXPECT_TRUE(game->WaitForOutput(told)) << game->Err();
    auto box = WaitForBox("FATAL ERROR");
    ASSERT_TRUE(box);
    EXPECT_FALSE(game->HasExited()) << "the box went away by itself";
    ASSERT_TRUE(player->Focus(box->id));
    ASSERT_TRUE(player->Key("Return"));
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "exit status 1");
    EXPECT_TRUE(LockIsFree()) << "the lock outlived the program";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DataFaultTest,
    ::testing::Values(DataFaultCase{"NoDataFolder", DataFaultCase::NoDataFolder,
                                    "Resource file not found: ", "properties/resources.xml", "\n"},
                      DataFaultCase{"BrokenManifest", DataFaultCase::BrokenManifest,
                                    "End 'ResourceManifest' Doesn't Match Start 'Resources' on "
                                    "Line 3 in File '",
                                    "properties/resources.xml", "'\n"},
                      DataFaultCase{"MissingGameImage", DataFaultCase::MissingGameImage,
                                    "Failed to load image: ", "images/parchment.jpg", "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FatalStartTest, ABoxNeverKeepsTheProgramOrItsLockAfterItIsToldToEnd) {
    StartDesktop();
    auto broken = Launch(InstallProgram("spattix", "broken", {.data = false}));
    ASSERT_TRUE(broken);
    auto box = WaitForBox("FATAL ERROR");
    ASSERT_TRUE(box);

    broken->Signal(SIGTERM);
    ASSERT_TRUE(broken->WaitForExit()) << "the box kept the program from ending";
    EXPECT_NE(broken->Status().Describe(), "exit status 0");
    // The box was a part of the program: it goes with it.
    EXPECT_TRUE(WaitUntil([&] { return !session.X().Exists(box->id); }))
        << "the box outlived the program";

    // The lock went too: the next start is the only instance and plays.
    auto game = Launch(InstallGame());
    ASSERT_TRUE(game);
    auto window = WaitForWindow(*game, Spattix::kWindowTitle);
    EXPECT_TRUE(window) << "the next start did not open its window";
}

TEST_F(FatalStartTest, ASettingsFolderThatCannotBeWrittenIsNamedAndEndsWithStatusOne) {
    StartDesktop();
    // Where the settings should go is a file, not a folder.
    const std::string config = scratch + "/config";
    std::ofstream(config) << "not a folder\n";
    Environment env = ProgramEnvironment();
    env.Set("XDG_CONFIG_HOME", config);
    auto game = Launch(InstallGame(), {}, env);
    ASSERT_TRUE(game);
    EXPECT_TRUE(game->WaitForOutput("FATAL ERROR: The settings folder " + config +
                                    "/FernwoodWorks/Spattix cannot be written"))
        << game->Err();
    auto box = WaitForBox("FATAL ERROR");
    ASSERT_TRUE(box);
    ASSERT_TRUE(player->Focus(box->id));
    ASSERT_TRUE(player->Key("Return"));
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "exit status 1");
    EXPECT_TRUE(fs::is_empty(scratch + "/run")) << "the runtime folder holds the lock";
}

TEST_F(FatalStartTest, AnUnknownParameterIsNamedAndEndsWithStatusTwo) {
    auto game = Launch(InstallGame(), {"-fullscreen"});
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "exit status 2");
    EXPECT_NE(game->Err().find("Invalid Command Line Param: -fullscreen"), std::string::npos)
        << game->Err();
    ExpectNothingLeft();
}

struct InfoCase {
    const char* argument;
    const char* says; // the start of standard output
};

void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.argument;
}

class InfoTest : public FatalStartTest, public ::testing::WithParamInterface<InfoCase> {};

// Asked of the program in a terminal, with no display at all: the answer on
// standard output, status 0, and nothing else done.
TEST_P(InfoTest, PrintsOnStandardOutputAndEndsWithStatusZeroWithoutAWindowOrLock) {
    Environment env = ProgramEnvironment();
    env.Unset("DISPLAY");
    auto game = Launch(InstallGame(), {GetParam().argument}, env);
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "exit status 0");
    EXPECT_EQ(game->Out().rfind(GetParam().says, 0), 0u) << game->Out();
    EXPECT_EQ(game->Err(), "");
    ExpectNothingLeft();
}

INSTANTIATE_TEST_SUITE_P(Arguments, InfoTest,
                         ::testing::Values(InfoCase{"--help", "Usage: spattix "},
                                           InfoCase{"-h", "Usage: spattix "},
                                           InfoCase{"--version", "Spattix 1.0\n"},
                                           InfoCase{"-v", "Spattix 1.0\n"}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.argument; *p; ++p)
                                 if (*p != '-') name += *p;
                             return name;
                         });

} // namespace
} // namespace Desktop

// The command line: how the text splits into parameters, what each parameter
// does, the fatal message for unknown ones and the numbered demo files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "AppTestSupport.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;
using Params = std::vector<std::pair<std::string, std::string>>;

class ParamApp : public TestApp {
  public:
    using TestApp::TestApp;
    void HandleCommandLineParam(const std::string& name, const std::string& value) override {
        params.emplace_back(name, value);
    }
    bool CommandLineWasRead() const { return commandLineRead; }
    Params params;
};

std::unique_ptr<ParamApp> MakeParamApp(const std::string& commandLine = {}) {
    auto p = std::make_unique<NullPlatform>();
    p->commandLine = commandLine;
    return std::make_unique<ParamApp>(std::move(p));
}

TEST(CommandLine, ParsingCharacterByCharacter) {
    struct Case {
        const char* text;
        Params expect;
    };
    const Case cases[] = {
        {"-demofile=my.dmo -play", {{"-demofile", "my.dmo"}, {"-play", ""}}},
        {"-demofile=\"my file.dmo\"", {{"-demofile", "my file.dmo"}}},
        {"\"-demofile=my file.dmo\"", {{"-demofile", "my file.dmo"}}},
        // The space after a closing quote does not make an empty parameter.
        {"-demofile=\"my file.dmo\" -play", {{"-demofile", "my file.dmo"}, {"-play", ""}}},
        {"-demofile my.dmo", {{"-demofile", ""}, {"my.dmo", ""}}},
        {"-a  -b", {{"-a", ""}, {"", ""}, {"-b", ""}}},
        {"-x=a=b", {{"-x", "ab"}}},
        {"-x=\"a=b\"", {{"-x", "ab"}}},
        {"-x=\"unclosed value", {{"-x", "unclosed value"}}},
        {"-play ", {{"-play", ""}}},
        {"\"", {{"", ""}}},
        {"\"\"", {{"", ""}}},
        {"=", {{"", ""}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        auto app = MakeParamApp();
        app->ParseCommandLine(c.text);
        EXPECT_EQ(app->params, c.expect) << "[" << c.text << "]";
    }
}

TEST(CommandLine, ReadingSkipsTheProgramPath) {
    struct Case {
        const char* line;
        Params expect;
    };
    const Case cases[] = {
        {"/opt/spattix/spattix -play", {{"-play", ""}}},
        {"\"/opt/my games/spattix\" -record -demofile=x", {{"-record", ""}, {"-demofile", "x"}}},
        {"\"/opt/my games/spattix\"", {}},
        {"\"/opt/unclosed -play", {}},
        {"/opt/spattix/spattix", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        auto app = MakeParamApp(c.line);
        app->ReadCommandLine();
        EXPECT_EQ(app->params, c.expect) << c.line;
        EXPECT_TRUE(app->CommandLineWasRead());
    }
}

TEST(CommandLine, InitReadsTheCommandLineOnce) {
    auto app = MakeParamApp("spattix -screensaver");
    app->Init();
    EXPECT_EQ(app->params, (Params{{"-screensaver", ""}}));
}

std::unique_ptr<TestApp> MakeApp() {
    return std::make_unique<TestApp>(std::make_unique<NullPlatform>());
}

TEST(CommandLine, DemoParametersChooseRecordingOrPlayback) {
    auto app = MakeApp();
    app->ParseCommandLine("-demofile=my.dmo -play");
    EXPECT_TRUE(app->IsPlayingDemo());
    EXPECT_EQ(app->demoFileName, "my.dmo");
    app->ParseCommandLine("-record");
    EXPECT_TRUE(app->IsRecordingDemo());
    EXPECT_FALSE(app->IsPlayingDemo());
    app->ParseCommandLine("-play");
    EXPECT_FALSE(app->IsRecordingDemo());
    EXPECT_EQ(app->demoFileName, "my.dmo");

    auto fresh = MakeApp();
    fresh->ParseCommandLine("-record -screensaver");
    EXPECT_EQ(fresh->demoFileName, "vellapp.dmo");
    EXPECT_TRUE(fresh->screensaverMode);
    fresh->ParseCommandLine("-play"); // no recording to write when it goes
}

TEST(CommandLineDeathTest, AnUnknownParameterIsFatalWithExitCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [](const char* text) {
        auto p = std::make_unique<NullPlatform>();
        p->videoAvailable = false; // the fatal box then shows on stderr
        TestApp app(std::move(p));
        app.ParseCommandLine(text);
    };
    EXPECT_EXIT(run("-demofile my.dmo"), ::testing::ExitedWithCode(0),
                "FATAL ERROR: Invalid Command Line Param: my.dmo");
    EXPECT_EXIT(run("-Play"), ::testing::ExitedWithCode(0), "Invalid Command Line Param: -Play");
    EXPECT_EXIT(run("-play  -record"), ::testing::ExitedWithCode(0),
                "Invalid Command Line Param: \n");
}

// A harness that hands over the parameters alone would otherwise lose the
// first one as the program's name.
TEST(CommandLineDeathTest, ALineWithoutTheProgramNameIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [](const char* line) {
        auto p = std::make_unique<NullPlatform>();
        p->videoAvailable = false; // the fatal box then shows on stderr
        p->commandLine = line;
        TestApp app(std::move(p));
        app.Init();
    };
    EXPECT_EXIT(run("-play -demofile=game.dmo"), ::testing::ExitedWithCode(1),
                "FATAL ERROR: Invalid Command Line: \"-play -demofile=game.dmo\" starts with a "
                "parameter; the program's name must come first");
    EXPECT_EXIT(run("-play"), ::testing::ExitedWithCode(1), "\"game -play\"");
}

class NumberedDemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        oldDir = fs::current_path();
        // one folder per test: CTest runs the tests of this fixture side by side
        dir = fs::path(VELL_TEST_OUT_DIR) / "numbered-demos" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(oldDir); }
    void Touch(const std::string& name) { std::ofstream(dir / name) << "x"; }

    fs::path oldDir, dir;
};

TEST_F(NumberedDemoTest, RecordingRotatesAndPlaybackCountsBackFromTheNewest) {
    for (const char* n : {"vellapp4.dmo", "vellapp5.dmo", "vellapp6.dmo", "vellapp.dmo",
                          "vellappx.dmo", "vellapp9.txt", "other8.dmo"})
        Touch(n);
    auto app = MakeApp();
    app->ParseCommandLine("-recnum=3");
    EXPECT_TRUE(app->IsRecordingDemo());
    EXPECT_EQ(app->demoFileName, "vellapp7.dmo");
    EXPECT_FALSE(fs::exists(dir / "vellapp4.dmo"));
    EXPECT_TRUE(fs::exists(dir / "vellapp5.dmo"));
    Touch("vellapp7.dmo");

    app->ParseCommandLine("-playnum=2");
    EXPECT_TRUE(app->IsPlayingDemo());
    EXPECT_FALSE(app->IsRecordingDemo());
    EXPECT_EQ(app->demoFileName, "vellapp6.dmo");
    app->ParseCommandLine("-playnum=1");
    EXPECT_EQ(app->demoFileName, "vellapp7.dmo");
    app->ParseCommandLine("-playnum=0"); // taken as the newest
    EXPECT_EQ(app->demoFileName, "vellapp7.dmo");

    // A count that is not positive keeps five: 5, 6, 7 stay.
    app->ParseCommandLine("-recnum=0");
    EXPECT_EQ(app->demoFileName, "vellapp8.dmo");
    EXPECT_TRUE(fs::exists(dir / "vellapp5.dmo"));
}

// The program makes its own folder current once the command line is read;
// demo files named there stay in the folder it was started from, where the
// numbered ones were counted.
TEST_F(NumberedDemoTest, DemoFilesOnTheCommandLineStayInTheStartingFolder) {
    Touch("vellapp4.dmo");
    struct Case {
        const char* line;
        std::string expected;
    };
    const Case cases[] = {
        {"spattix -recnum=3", (dir / "vellapp5.dmo").string()},
        {"spattix -record", (dir / "vellapp.dmo").string()},
        {"spattix -record -demofile=sub\\..\\mine.dmo", (dir / "mine.dmo").string()},
        {"spattix -record -demofile=/elsewhere/x.dmo", "/elsewhere/x.dmo"},
        {"spattix -screensaver", "vellapp.dmo"}, // no demo: the name is left alone
    };
    for (const Case& c : cases) {
        auto p = std::make_unique<NullPlatform>();
        p->commandLine = c.line;
        TestApp app(std::move(p));
        app.ReadCommandLine();
        EXPECT_EQ(app.demoFileName, c.expected) << c.line;
        app.ParseCommandLine("-play"); // nothing to write when it goes
    }
}

TEST_F(NumberedDemoTest, TheFirstNumberedRecordingIsOne) {
    auto app = MakeApp();
    app->demoFilePrefix = "spattix";
    app->ParseCommandLine("-recnum=2");
    EXPECT_EQ(app->demoFileName, "spattix1.dmo");
    app->ParseCommandLine("-playnum=1");
    EXPECT_EQ(app->demoFileName, "spattix0.dmo"); // nothing recorded yet: a file that is not there
}

} // namespace
} // namespace Vell::apptest

// The command line: how the text splits into parameters, what each parameter
// does, the fatal message for unknown ones and the numbered demo files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "AppTestSupport.h"
#include "framework/util/DeveloperOutput.h"
#include "support/ExpectExit.h"

namespace Vell::apptest {
namespace {

namespace fs = std::filesystem;
using Test::ExpectExit;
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
        // Inside quotes a doubled quote is one quote of the argument.
        {"\"-demofile=say \"\"hi\"\".dmo\" -play",
         {{"-demofile", "say \"hi\".dmo"}, {"-play", ""}}},
        {"-x=\"\"\"\"", {{"-x", "\""}}},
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
        {"\"/opt/my \"\"games\"\"/spattix\" -play", {{"-play", ""}}},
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

// What the entry point hands over reaches the parameters as it was typed:
// spaces, double quotes and all (once a quote ended the parameter early).
TEST(CommandLine, ArgumentsReachTheProgramIntact) {
    const std::vector<std::string> args = {"/opt/my \"games\"/spattix",
                                           "-demofile=my \"best\" run.dmo",
                                           "-play",
                                           "-demofile=\"",
                                           "-demofile= lead",
                                           "-x"};
    std::string line;
    for (const std::string& arg : args)
        line += (line.empty() ? "" : " ") + QuoteArgument(arg);
    auto app = MakeParamApp(line);
    app->ReadCommandLine();
    EXPECT_EQ(app->params, (Params{{"-demofile", "my \"best\" run.dmo"},
                                   {"-play", ""},
                                   {"-demofile", "\""},
                                   {"-demofile", " lead"},
                                   {"-x", ""}}))
        << line;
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

// A mistyped start is a usage error: the design's message, and status 2.
TEST(CommandLine, AnUnknownParameterIsFatalWithStatusTwo) {
    for (auto [text, named] : {std::pair{"-demofile my.dmo", "my.dmo"}, std::pair{"-Play", "-Play"},
                               std::pair{"-play  -record", ""}}) {
        auto p = std::make_unique<NullPlatform>();
        p->videoAvailable = false; // the message then shows on stderr only
        TestApp app(std::move(p));
        ::testing::internal::CaptureStderr();
        ExpectExit([&] { app.ParseCommandLine(text); }, 2);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  std::string("FATAL ERROR: Invalid Command Line Param: ") + named + "\n")
            << text;
    }
}

struct InfoCase {
    const char* line;
    const char* out; // what standard output begins with
};

// Answered before anything is started: no display asked for, no lock taken.
TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputWithStatusZeroAndStartNothing) {
    for (const InfoCase& c :
         {InfoCase{"/opt/game/spattix --help", "Usage: spattix [PARAMETER]...\nStarts Product."},
          InfoCase{"spattix -h", "Usage: spattix [PARAMETER]..."},
          InfoCase{"\"/my games/spattix\" --version", "Product 2.5\n"},
          InfoCase{"spattix -v -play", "Product 2.5\n"}}) {
        auto p = std::make_unique<NullPlatform>();
        NullPlatform* np = p.get();
        np->commandLine = c.line;
        TestApp app(std::move(p));
        if (std::string(c.line).find("-v") != std::string::npos) app.productVersion = "2.5";
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        ExpectExit([&] { app.Init(); }, 0);
        std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.line;
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << c.line << ":\n" << out;
        EXPECT_EQ(np->lockedName, "") << c.line;
        EXPECT_FALSE(np->hasWindow) << c.line;
        EXPECT_FALSE(app.IsPlayingDemo()) << "nothing after it is read";
    }
}

TEST(CommandLine, TheHelpNamesEveryParameter) {
    TestApp app(std::make_unique<NullPlatform>());
    const std::string usage = app.CommandLineUsage();
    for (const char* p : {"--help", "--version", "-verbose", "-record", "-play", "-demofile=FILE",
                          "-recnum=N", "-playnum=N", "-colordepth=16|32", "-screensaver", "-crash"})
        EXPECT_NE(usage.find(p), std::string::npos) << p;
}

TEST(CommandLine, VerboseAsksForTheDeveloperOutput) {
    TestApp app(std::make_unique<NullPlatform>());
    app.ParseCommandLine("-verbose");
    EXPECT_TRUE(DeveloperOutputOn());
    SetDeveloperOutput(false);
}

// A harness that hands over the parameters alone would otherwise lose the
// first one as the program's name.
TEST(CommandLineTest, ALineWithoutTheProgramNameIsRefused) {
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"-play -demofile=game.dmo",
         "FATAL ERROR: Invalid Command Line: \"-play -demofile=game.dmo\" "
         "starts with a parameter; the program's name must come first"},
        {"-play", "\"game -play\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto p = std::make_unique<NullPlatform>();
        p->videoAvailable = false; // the fatal box then shows on stderr
        p->commandLine = c.line;
        TestApp app(std::move(p));
        const std::string said = ExpectExit([&] { app.Init(); }, 1);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
    }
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

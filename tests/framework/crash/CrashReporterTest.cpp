// The crash reporter: child processes fault in each way and leave their
// "crash.txt"; the report's submission goes to a server of the test's own.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfenv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "framework/app/AppTestSupport.h"
#include "framework/crash/CrashReporter.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/net/LoopbackServer.h"
#include "support/UnderAsan.h"

namespace Vell {

// The faults, out of line and with names a stack can show.
// The pointer comes through a volatile so that the compiler cannot see the
// null and put a trap instruction in place of the store.
volatile int* volatile gCrashTestNowhere = nullptr;
// A store through the volatile null pointer, which ends in SIGSEGV.
__attribute__((noinline)) void CrashTestNullWrite() {
    *gCrashTestNowhere = 42;
}
__attribute__((noinline)) int CrashTestIntegerDivide(int a, int b) {
    // The volatile copies keep the division from being folded away, so dividing by 0 happens at
    // run time and raises SIGFPE.
    volatile int x = a, y = b;
    return x / y;
}
__attribute__((noinline)) double CrashTestFloatDivide(double a, double b) {
    // feenableexcept unmasks the division-by-zero exception, so 1.0 / 0.0 traps with SIGFPE
    // instead of giving infinity.
    feenableexcept(FE_DIVBYZERO);
    volatile double x = a, y = b;
    return x / y;
}
__attribute__((noinline)) void CrashTestIllegal() {
    // __builtin_trap ends the process with SIGILL.
    __builtin_trap();
}
// Deep enough to exhaust any stack; the bound only keeps the compiler from
// calling the recursion endless.
__attribute__((noinline)) int CrashTestRecurse(int depth) {
    volatile char pad[512];
    // The 512-byte pad makes each frame large, so the stack runs out quickly. Adding pad[0] after
    // the call keeps it from being a tail call that would reuse the frame.
    pad[0] = static_cast<char>(depth);
    if (depth > (1 << 30)) return pad[0];
    return CrashTestRecurse(depth + 1) + pad[0];
}
__attribute__((noinline)) void CrashTestThrow() {
    // Nothing catches this, so std::terminate ends the child with SIGABRT.
    throw std::runtime_error("nobody catches this");
}

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, which the tests treat as no report.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One folder per test, named suite.test and emptied first, so a crash.txt from an earlier run
// can't pass for this one's.
fs::path ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path dir = fs::path(VELL_TEST_OUT_DIR) / "crash" /
                   (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A TestApp on a NullPlatform that exposes recordingDemo and adds the field level=7 to every
// report, which the submission test reads back.
class CrashApp : public apptest::TestApp {
  public:
    CrashApp() : TestApp(std::make_unique<NullPlatform>()) {}
    using VellAppBase::recordingDemo;
    void GetCrashReportFields(std::map<std::string, std::string>& f) override { f["level"] = "7"; }
};

// How the child ended: whether a signal killed it, and which one.
struct ChildEnd {
    bool signaled = false;
    int signal = 0;
};

// Runs the fault in a child whose current folder is dir, with an application
// unless withApp is off. The crash window program is the one given (none by
// default).
ChildEnd RunCrashingChild(const fs::path& dir, const std::function<void()>& fault,
                          bool withApp = true, const std::string& program = "",
                          bool record = false) {
    // Flushing before fork keeps output buffered in the parent from being written a second time by
    // the child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The child moves into dir, so crash.txt is written there; it exits with 100 if it cannot.
        if (chdir(dir.c_str()) != 0) _exit(100);
        CrashReporter& r = CrashReporter::Get();
        r.crashProgram = program;
        // A crash window is shown only when a program is given. The server host is cleared, and
        // the submission then carries it as empty.
        r.showCrashWindow = !program.empty();
        r.reportServerHost.clear();
        // The unary plus turns the captureless lambda into a plain function pointer.
        InstallFaultHandler(+[](const FaultInfo& f) { CrashReporter::Get().HandleFault(f); });
        std::unique_ptr<CrashApp> app;
        if (withApp) {
            app = std::make_unique<CrashApp>();
            app->productName = "CrashTest";
            app->productVersion = "1.2";
            if (record) {
                app->recordingDemo = true;
                app->demoFileName = "crashed.dmo";
            }
        }
        // Nothing may leave the child: an exception ends it through terminate.
        [&fault]() noexcept { fault(); }();
        // A fault that does not end the child lets it exit normally, so signaled is false and the
        // case fails.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

// One fault: the signal that must end the child, the start of the report's first line, a function
// the stack must name, and whether AddressSanitizer takes that signal first.
struct FaultCase {
    const char* name;
    std::function<void()> fault;
    int signal;
    const char* firstLine; // the start of the first line
    const char* function;  // a function the stack must show
    bool asanOwnsIt;
};

// Each case runs in its own child and folder. The child must die by the case's signal and leave a
// crash.txt that starts with the case's line, names a thread and shows the function.
TEST(CrashReporter, EachKindOfFaultLeavesItsReport) {
    const FaultCase cases[] = {
        {"null write", [] { CrashTestNullWrite(); }, SIGSEGV,
         "Exception: Access Violation (code 0xc0000005) at address ", "Vell::CrashTestNullWrite()",
         true},
        {"integer division", [] { CrashTestIntegerDivide(1, 0); }, SIGFPE,
         "Exception: Integer Divide by Zero (code 0xc0000094) at address ",
         "Vell::CrashTestIntegerDivide", true},
        {"float division", [] { CrashTestFloatDivide(1.0, 0.0); }, SIGFPE,
         "Exception: Divide by Zero (code 0xc000008e) at address ", "Vell::CrashTestFloatDivide",
         true},
        {"illegal instruction", [] { CrashTestIllegal(); }, SIGILL,
         "Exception: Illegal Instruction (code 0xc000001d) at address ", "Vell::CrashTestIllegal()",
         false},
        {"stack overflow", [] { CrashTestRecurse(0); }, SIGSEGV,
         "Exception: Stack Overflow (code 0xc00000fd) at address ", "Vell::CrashTestRecurse(int)",
         true},
        {"abort", [] { std::abort(); }, SIGABRT,
         "Exception: Abort (SIGABRT) (code 0x40000015) at address ", "abort", false},
        // Sent by kill: named after the signal, not as a fault of the code it stopped.
        {"SIGBUS by kill", [] { kill(getpid(), SIGBUS); }, SIGBUS,
         "Exception: SIGBUS sent by kill (code 0xe0510007) at address ", "kill", true},
        {"SIGFPE by kill", [] { kill(getpid(), SIGFPE); }, SIGFPE,
         "Exception: SIGFPE sent by kill (code 0xe0510008) at address ", "kill", true},
        {"SIGSEGV by kill", [] { kill(getpid(), SIGSEGV); }, SIGSEGV,
         "Exception: SIGSEGV sent by kill (code 0xe051000b) at address ", "kill", true},
        {"SIGILL by kill", [] { kill(getpid(), SIGILL); }, SIGILL,
         "Exception: SIGILL sent by kill (code 0xe0510004) at address ", "kill", false},
        {"SIGABRT by kill", [] { kill(getpid(), SIGABRT); }, SIGABRT,
         "Exception: Abort (SIGABRT) (code 0x40000015) at address ", "kill", false},
        {"-crash on the command line", [] { gVellApp->HandleCommandLineParam("-crash", ""); },
         SIGSEGV, "Exception: Access Violation (code 0xc0000005) at address ", "RunCrashingChild",
         true},
        {"CrashNow", [] { CrashReporter::CrashNow(); }, SIGSEGV,
         "Exception: Access Violation (code 0xc0000005) at address ",
         "Vell::CrashReporter::CrashNow()", true},
        {"uncaught exception", [] { CrashTestThrow(); }, SIGABRT,
         "Unknown exception: (code 0xe06d7363) at address ", "Vell::CrashTestThrow()", false},
    };
    for (const FaultCase& c : cases) {
        // AddressSanitizer handles these signals itself, so such cases are skipped under it.
        if (VELL_TEST_UNDER_ASAN && c.asanOwnsIt) continue;
        fs::path dir = ScratchDir() / c.name;
        fs::create_directories(dir);
        ChildEnd end = RunCrashingChild(dir, c.fault);
        EXPECT_TRUE(end.signaled) << c.name;
        EXPECT_EQ(end.signal, c.signal) << c.name;
        std::string report = ReadFile(dir / "crash.txt");
        ASSERT_FALSE(report.empty()) << c.name;
        // rfind from position 0 matches only at the very start.
        EXPECT_EQ(report.rfind(c.firstLine, 0), 0u) << c.name << "\n" << report;
        EXPECT_NE(report.find(" in thread "), std::string::npos);
        EXPECT_NE(report.find(c.function), std::string::npos) << c.name << "\n" << report;
    }
}

// Each piece must be found after the end of the one before, so the report's sections must come in
// this order, with CR LF line ends.
TEST(CrashReporter, TheReportHasItsLinesInOrder) {
    if (VELL_TEST_UNDER_ASAN) GTEST_SKIP() << "AddressSanitizer owns SIGSEGV";
    fs::path dir = ScratchDir();
    RunCrashingChild(dir, [] { CrashTestNullWrite(); });
    std::string r = ReadFile(dir / "crash.txt");
    // The child is a fork of this test binary, so the Module line names this executable.
    std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    std::vector<std::string> inOrder = {
        "Exception: Access Violation",
        "\r\nModule: " + program + "\r\n",
        "Logical Address: ",
        "\r\n\r\n",
        "CrashTestNullWrite",
        "\r\n\r\nRAX:",
        "RIP:",
        "Flags:",
        "\r\n\r\nOS: Linux ",
        "SDL Ver: ",
        "\r\n\r\nProduct: CrashTest\r\nVersion: 1.2\r\nTime Loaded: 00:00:00\r\nFullscreen: "
        "No\r\nPrimary ThreadId: ",
    };
    size_t pos = 0;
    for (const std::string& piece : inOrder) {
        size_t at = r.find(piece, pos);
        ASSERT_NE(at, std::string::npos) << "missing after offset " << pos << ": " << piece << "\n"
                                         << r;
        pos = at + piece.size();
    }
    // The report text ends in CR LF, and the file adds one line feed after it.
    EXPECT_EQ(r.substr(r.size() - 3), "\r\n\n"); // the text, then one line feed
}

// Without an application the report still names the system, but it has no product or SDL lines.
TEST(CrashReporter, WithoutAnApplicationTheReportEndsWithTheSystem) {
    fs::path dir = ScratchDir();
    RunCrashingChild(
        dir, [] { CrashTestIllegal(); }, false);
    std::string r = ReadFile(dir / "crash.txt");
    EXPECT_NE(r.find("OS: "), std::string::npos);
    EXPECT_EQ(r.find("Product: "), std::string::npos);
    EXPECT_EQ(r.find("SDL Ver: "), std::string::npos);
}

TEST(CrashReporter, TheCrashProgramGetsTheSubmissionAndTheFinishedDemo) {
    fs::path dir = ScratchDir();
    // The crash program is a script that copies what it is given; the test
    // adopts it (as a subreaper) so that it can wait for it.
    fs::path script = dir / "fake-crash";
    // The crash program gets a submission file as its first argument, and this script copies it to
    // received.txt in the current folder.
    std::ofstream(script) << "#!/bin/sh\ncp \"$1\" received.txt\n";
    fs::permissions(script, fs::perms::owner_all);
    // As a subreaper, the test process adopts the script once the crashed child that started it is
    // gone, so waitpid(-1) can wait for it. The loop ends when waitpid fails because no child is
    // left.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    RunCrashingChild(
        dir, [] { CrashTestIllegal(); }, true, script.string(), true);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);

    CrashSubmission s;
    ASSERT_TRUE(s.Parse(ReadFile(dir / "received.txt")));
    std::string report = ReadFile(dir / "crash.txt");
    // The submission's errorText is the report text without the line feed the file adds.
    EXPECT_EQ(s.errorText + "\n", report);
    EXPECT_EQ(s.errorTitle.rfind("Exception at 0", 0), 0u);
    EXPECT_EQ(s.productName, "CrashTest");
    EXPECT_EQ(s.reportServerHost, "");
    EXPECT_TRUE(s.hasApplication);
    EXPECT_TRUE(s.attachDemo);
    EXPECT_EQ(s.attachmentPath, "crashed.dmo");
    // The CrashApp's own field comes through.
    EXPECT_EQ(s.fields.at("level"), "7");
    // The frames for the crash program to find source lines: this program's own among them.
    EXPECT_NE(s.frames.find(" " + fs::read_symlink("/proc/self/exe").string() + "\n"),
              std::string::npos)
        << s.frames;
    // The demo being recorded was written out to crashed.dmo in the child's folder.
    EXPECT_TRUE(fs::exists(dir / "crashed.dmo"));
    EXPECT_GT(fs::file_size(dir / "crashed.dmo"), 20u);
}

TEST(CrashReporter, ExceptionNamesAndCodes) {
    EXPECT_STREQ(CrashReporter::ExceptionName(0xC0000005u), "Access Violation");
    EXPECT_STREQ(CrashReporter::ExceptionName(0xC00000FDu), "Stack Overflow");
    EXPECT_STREQ(CrashReporter::ExceptionName(0xC0000094u), "Integer Divide by Zero");
    EXPECT_EQ(CrashReporter::ExceptionName(0xE06D7363u), nullptr);
    // A touch right beside the stack pointer is an overflow; far away it is not.
    EXPECT_EQ(ExceptionCodeForSignal(SIGSEGV, SEGV_MAPERR, 0x7ffd0000ff8, 0x7ffd0001000, false),
              0xC00000FDu);
    EXPECT_EQ(ExceptionCodeForSignal(SIGSEGV, SEGV_MAPERR, 0x10, 0x7ffd0001000, false),
              0xC0000005u);
    // A general protection fault comes without an address (SI_KERNEL).
    EXPECT_EQ(ExceptionCodeForSignal(SIGSEGV, SI_KERNEL, 0, 0x7ffd0001000, false), 0xC0000005u);
    // Sent by a process, any fatal signal is named after itself.
    for (int code : {SI_USER, SI_TKILL, SI_QUEUE})
        for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            EXPECT_EQ(ExceptionCodeForSignal(sig, code, 0, 0, false),
                      kSentSignalCodeBase | static_cast<uint32_t>(sig));
    EXPECT_STREQ(CrashReporter::ExceptionName(kSentSignalCodeBase | SIGBUS), "SIGBUS sent by kill");
    EXPECT_EQ(ExceptionCodeForSignal(SIGABRT, SI_USER, 0, 0, false), 0x40000015u);
    EXPECT_STREQ(CrashReporter::ExceptionName(0x40000015u), "Abort (SIGABRT)");
    EXPECT_EQ(ExceptionCodeForSignal(SIGBUS, BUS_ADRALN, 1, 0, false), 0x80000002u);
    // With the last argument true, the code used for uncaught exceptions wins whatever the signal.
    EXPECT_EQ(ExceptionCodeForSignal(SIGABRT, 0, 0, 0, true), 0xE06D7363u);
}

// The values hold CR LF, a bare line feed, a space in a field name and an empty string.
// Serialising the parsed copy must give the same text again, and each malformed text must make
// Parse return false.
TEST(CrashReportSubmission, ASubmissionFileSurvivesTheRoundTripAndJunkIsRefused) {
    CrashSubmission s;
    s.reportServerHost = "reports.example:8080";
    s.errorText = "line 1\r\nline 2\n3 7\n";
    s.userText = "";
    s.fields["a b"] = "x\ny";
    s.attachDemo = true;
    s.frames = "00000000004011A0 11A0 /opt/spattix/spattix\n";
    CrashSubmission back;
    ASSERT_TRUE(back.Parse(s.Serialize()));
    EXPECT_EQ(back.Serialize(), s.Serialize());
    EXPECT_EQ(back.frames, s.frames);
    for (const char* junk :
         {"server 99\nabc\n", "server x\n\n", "server 3\nabcd", "noseparator", "server 1\nab\n"})
        EXPECT_FALSE(back.Parse(junk)) << junk;
}

TEST(CrashReportSubmission, TheExactMultipartRequestReachesTheServer) {
    fs::path dir = ScratchDir();
    // The demo holds a NUL, CR LF and "--", which the exact match below requires to be sent as
    // they are. The length 13 keeps the string going past the NUL.
    std::string demo("DMO\0\r\n--bytes", 13);
    std::ofstream(dir / "run.dmo", std::ios::binary) << demo;

    // The server answers 200 with a two-byte body; Request() returns what it received.
    nettest::LoopbackServer server([](nettest::LoopbackServer&, int fd, const std::string&) {
        nettest::LoopbackServer::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
    });
    CrashSubmission s;
    s.reportServerHost = "127.0.0.1:" + std::to_string(server.Port());
    s.productName = "Spattix";
    s.productVersion = "1.0";
    s.userText = "it broke";
    s.errorTitle = "Exception at 0002:00000010";
    s.errorText = "Exception: Access Violation";
    s.fields["level"] = "7";
    s.attachDemo = true;
    s.attachmentPath = (dir / "run.dmo").string();

    HTTPTransfer t;
    StartCrashReportSubmission(t, s);
    t.WaitFinish();
    EXPECT_EQ(t.GetResultState(), HTTPTransfer::RESULT_DONE);
    server.Join();

    // The body has one multipart part per field, in this order: custom fields, prod, version,
    // usertext, errortitle, errortext. The demo comes last as a file part under a fixed filename,
    // whatever attachmentPath calls it, followed by the closing boundary.
    const std::string b = "---------------------------7d3e1f30eec";
    std::string body =
        "--" + b + "\r\nContent-Disposition: form-data; name=\"level\"\r\n\r\n7\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"prod\"\r\n\r\nSpattix\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"version\"\r\n\r\n1.0\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"usertext\"\r\n\r\nit broke\r\n" + "--" + b +
        "\r\nContent-Disposition: form-data; name=\"errortitle\"\r\n\r\nException at "
        "0002:00000010\r\n" +
        "--" + b +
        "\r\nContent-Disposition: form-data; name=\"errortext\"\r\n\r\nException: Access "
        "Violation\r\n" +
        "--" + b +
        "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"wexley.dmo\"\r\n" +
        "Content-Type: application/octet-stream\r\n\r\n" + demo + "\r\n" + "--" + b + "--\r\n";
    // Content-Length is the body's exact byte count, demo bytes included.
    std::string expected =
        "POST /tarvel_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + b +
        "\r\nUser-Agent: Mozilla/4.0 (compatible; wexley)\r\nHost: " + s.reportServerHost +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
        body;
    EXPECT_EQ(server.Request(), expected);
}

TEST(CrashReportSubmission, WithoutAReadableAttachmentThereIsNoFilePart) {
    CrashSubmission s;
    std::string body = BuildCrashReportBody(s, "ignored");
    EXPECT_EQ(body.find("demofile"), std::string::npos);
    // The last 44 bytes are the closing delimiter: two dashes, the 38-character boundary, two
    // dashes and CR LF.
    EXPECT_EQ(body.substr(body.size() - 44), "-----------------------------7d3e1f30eec--\r\n");
    // A demo that cannot be read does not hold back the report itself.
    s.attachDemo = true;
    s.attachmentPath = "/nonexistent/where.dmo";
    // An unreadable demo only drops the file part; the rest of the report is still built.
    std::string request = PrepareCrashReportRequest(s);
    EXPECT_EQ(request.find("demofile"), std::string::npos);
    EXPECT_NE(request.find("name=\"errortext\""), std::string::npos);
}

} // namespace
} // namespace Vell

// Source lines of a crash report, found by the crash program from the frames
// the reporter noted: file and line from the module's debugging information,
// frames without it left as they are; and the whole way from a crash of the
// built game to its stored report.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ToolRunner.h"
#include "framework/crash/CrashReporter.h"
#include "framework/platform/CrashSignals.h"
#include "support/UnderAsan.h"
#include "tools/spattix-crash/SourceLines.h"

namespace {

// Lines of the function below, for the checks.
constexpr int kFirstLine = __LINE__ + 1;
__attribute__((noinline)) int SourceLinesMarker(int n) {
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += i * n;
    return sum;
}
constexpr int kLastLine = __LINE__ - 1;

struct StackLine {
    std::string line;  // as the report has it
    std::string frame; // as the reporter notes it
};

// The report's line and the noted frame for an address of this program.
StackLine FrameOf(uint64_t address, bool withSymbol) {
    Vell::CodeLocation at;
    EXPECT_TRUE(Vell::LocateCode(address, at));
    char text[1024];
    std::snprintf(text, sizeof text, "%016" PRIX64 "  %04X:%08" PRIX64 " %s", address, at.segment,
                  at.offset, at.module);
    std::string line = text;
    if (withSymbol && at.hasSymbol) line += std::string(" ") + at.symbol + "+0x1";
    std::snprintf(text, sizeof text, "%016" PRIX64 " %" PRIX64 " %s\n", address, at.fileAddress,
                  at.path);
    return {line, text};
}

// The stack line that starts with `start`, and the line after it.
struct Found {
    std::string stack, next;
};
Found LinesFrom(const std::string& report, const std::string& start) {
    Found f;
    size_t at = report.find(start);
    if (at == std::string::npos) return f;
    size_t end = report.find("\r\n", at);
    f.stack = report.substr(at, end - at);
    if (end == std::string::npos) return f;
    size_t after = report.find("\r\n", end + 2);
    f.next = report.substr(end + 2, after == std::string::npos ? after : after - end - 2);
    return f;
}

// N of "    .../FILE line N +0xOFFSET", 0 for anything else.
int LineOf(const std::string& source, const std::string& fileEnd) {
    size_t mark = source.find(" line ");
    if (source.compare(0, 5, "    /") != 0 || mark == std::string::npos || mark < fileEnd.size() ||
        source.compare(mark - fileEnd.size(), fileEnd.size(), fileEnd) != 0 ||
        source.find(" +0x", mark) == std::string::npos)
        return 0;
    return std::atoi(source.c_str() + mark + 6);
}

TEST(SpattixCrashSources, FramesOfAModuleWithDebuggingInformationGetTheirFileAndLine) {
    volatile int keep = SourceLinesMarker(3);
    (void)keep;
    const auto address = reinterpret_cast<uint64_t>(&SourceLinesMarker) + 4;
    for (bool withSymbol : {true, false}) {
        SCOPED_TRACE(withSymbol ? "the symbol table named the function" : "no symbol");
        StackLine f = FrameOf(address, withSymbol);
        const std::string report = "Exception: Access Violation\r\n\r\n" + f.line + "\r\n\r\nRAX:0";
        const std::string out = SpattixCrash::AddSourceLines(report, f.frame);
        Found lines = LinesFrom(out, f.line);
        // Without a symbol the function comes from the debugging information.
        if (withSymbol)
            EXPECT_EQ(lines.stack, f.line);
        else
            EXPECT_NE(lines.stack.find(" (anonymous namespace)::SourceLinesMarker(int)"),
                      std::string::npos)
                << out;
        const int line = LineOf(lines.next, "/tests/tools/SpattixCrashSourcesTest.cpp");
        EXPECT_GE(line, kFirstLine) << out;
        EXPECT_LE(line, kLastLine) << out;
        EXPECT_EQ(out.substr(out.size() - 7), "\r\nRAX:0") << "the rest is as it was";
    }
}

TEST(SpattixCrashSources, WhatCannotBeLookedUpIsLeftAsItWas) {
    StackLine f = FrameOf(reinterpret_cast<uint64_t>(&SourceLinesMarker), true);
    const std::string report = "Exception\r\n\r\n" + f.line + "\r\n";
    const std::string cases[] = {
        "",
        "junk\n",
        f.frame.substr(0, 17) + "12 /nonexistent/module\n",
        f.frame.substr(0, 17) + "zz " + std::string(VELL_BUILD_DIR) + "/test_tools\n",
        // A module file without debugging information: the submission file.
        f.frame.substr(0, 17) + "10 " + std::string(VELL_TEST_DATA_DIR) + "/fonts/shadowed.txt\n",
    };
    for (const std::string& frames : cases)
        EXPECT_EQ(SpattixCrash::AddSourceLines(report, frames), report) << frames;
}

// The built game crashed with -crash: its crash program (headless here)
// looks up the source lines and stores the report with them.
TEST(SpattixCrashSources, TheGamesStoredReportShowsWhereItCrashed) {
    if (VELL_TEST_UNDER_ASAN) GTEST_SKIP() << "AddressSanitizer owns SIGSEGV";
    namespace fs = std::filesystem;
    const fs::path dir = ToolTest::ScratchDir();
    // The programs as hard links, so the game finds its crash program here
    // and the report is written here.
    for (const char* program : {"spattix", "spattix-crash"})
        fs::create_hard_link(fs::path(VELL_BUILD_DIR) / program, dir / program);
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string cmd =
        "cd " + ToolTest::Quote(dir.string()) +
        " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME=" + ToolTest::Quote(dir.string()) +
        " ./spattix -crash >out 2>err";
    const int status = std::system(cmd.c_str());
    // The crash program was started detached; it ends on its own.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_NE(status, 0);
    const std::string report = ToolTest::ReadAll((dir / "crash.txt").string());
    Found lines = LinesFrom(report, "");
    for (size_t at = 0; (at = report.find("\r\n", at)) != std::string::npos; at += 2) {
        Found here = LinesFrom(report.substr(at + 2), "");
        if (here.stack.find("Vell::CrashReporter::CrashNow()") != std::string::npos) {
            lines = here;
            break;
        }
    }
    ASSERT_NE(lines.stack.find("Vell::CrashReporter::CrashNow()"), std::string::npos) << report;
    EXPECT_GT(LineOf(lines.next, "/framework/crash/CrashReporter.cpp"), 0) << report;
}

} // namespace

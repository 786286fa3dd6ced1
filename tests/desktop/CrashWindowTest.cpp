// The game's crash on a real desktop: the report is stored, the crash
// program's windows come one after another each with its own caption, and
// the report stays on the clipboard after the last window closed.
#include <string>

#include "../support/UnderAsan.h"
#include "ClipboardReader.h"
#include "DesktopTest.h"

namespace Desktop {
namespace {

using CrashWindowTest = DesktopTest;

bool Shown(XConnection& x, const std::string& title) {
    for (const WindowInfo& w : x.ClientWindows())
        if (w.viewable && w.name == title) return true;
    return false;
}

TEST_F(CrashWindowTest, EachWindowHasItsCaptionAndTheReportStaysOnTheClipboard) {
    if (VELL_TEST_UNDER_ASAN) GTEST_SKIP() << "AddressSanitizer owns SIGSEGV: no crash window";
    StartDesktop();
    // A report server on this machine that nobody answers for: sending fails.
    auto game = Launch(InstallGame(), {"-crash"},
                       ProgramEnvironment().Set("VELL_REPORT_SERVER", "127.0.0.1:1"));
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->WaitForExit());
    EXPECT_EQ(game->Status().Describe(), "killed by signal 11 (Segmentation fault)");
    const std::string report = "Exception: Access Violation (code 0xc0000005)";

    auto fatal = WaitForBox("Fatal Error!");
    ASSERT_TRUE(fatal);
    ASSERT_TRUE(player->Click(fatal->id, 100, 280)); // Send Report
    auto details = WaitForBox("Error Details");
    ASSERT_TRUE(details) << "the second window kept the first one's caption";
    ASSERT_TRUE(player->Click(details->id, 100, 280)); // Continue
    auto failed = WaitForBox("Connection Failed");
    ASSERT_TRUE(failed);
    ASSERT_TRUE(player->Click(failed->id, 210, 80)); // Cancel
    ASSERT_TRUE(WaitUntil([&] { return !Shown(session.X(), "Connection Failed"); }));

    std::string pasted;
    EXPECT_TRUE(WaitUntil([&] {
        pasted = ReadClipboard(session.Display()).value_or("");
        return pasted.rfind(report, 0) == 0;
    })) << "pasted: "
        << pasted;
}

} // namespace
} // namespace Desktop

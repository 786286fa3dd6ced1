// An X protocol error on a real desktop: another program destroys the crash
// window (its owner's next requests on it fail). The crash program used to
// end at once inside Xlib with "X Error of failed request", before it could
// keep the report on the clipboard; now it ends as when its window is
// closed: status 0, a plain message, the stored report as it was, and the
// report still pasteable.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "../support/UnderAsan.h"
#include "ClipboardReader.h"
#include "DesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;

using XErrorTest = DesktopTest;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Running, and not a zombie left for its parent to reap.
bool Running(pid_t pid) {
    std::string stat = ReadAll("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] != 'Z';
}

TEST_F(XErrorTest, ACrashWindowDestroyedByAnotherProgramEndsCleanlyWithTheReportKept) {
    if (VELL_TEST_UNDER_ASAN) GTEST_SKIP() << "AddressSanitizer owns SIGSEGV: no crash window";
    StartDesktop();
    const std::string program = InstallGame();
    const fs::path folder = fs::path(program).parent_path();
    auto game = Launch(program, {"-crash"});
    ASSERT_TRUE(game);
    ASSERT_TRUE(game->WaitForExit());

    // The crash program the game started (a session of its own): its window
    // destroyed, it ends by itself.
    auto first = WaitForBox("Fatal Error!");
    ASSERT_TRUE(first);
    ASSERT_NE(first->pid, 0);
    session.X().Destroy(first->id);
    EXPECT_TRUE(WaitUntil([&] { return !Running(first->pid); }))
        << "the crash program hung after its window was destroyed";
    // The game's report is stored in the folder it started in.
    const fs::path report = fs::path(scratch) / "crash.txt";
    const std::string stored = ReadAll(report);
    ASSERT_NE(stored.find("Access Violation"), std::string::npos) << stored;

    // The same again with the crash program started here, to see how it ends.
    auto crash =
        Launch(folder / "spattix-crash", {(fs::path(scratch) / "crash_submit.txt").string()});
    ASSERT_TRUE(crash);
    std::optional<WindowInfo> window = WaitForWindow(*crash, "Fatal Error!");
    ASSERT_TRUE(window);
    session.X().Destroy(window->id);
    ASSERT_TRUE(crash->WaitForExit()) << "the crash program hung after its window was destroyed";
    EXPECT_EQ(crash->Status().Describe(), "exit status 0");
    EXPECT_NE(crash->Err().find("The window \"Fatal Error!\" was destroyed by another program"),
              std::string::npos)
        << crash->Err();
    EXPECT_EQ(crash->Err().find("X Error of failed request"), std::string::npos) << crash->Err();

    std::string pasted;
    EXPECT_TRUE(WaitUntil([&] {
        pasted = ReadClipboard(session.Display()).value_or("");
        return pasted.rfind("Exception: Access Violation", 0) == 0;
    })) << "pasted: "
        << pasted;
    EXPECT_EQ(ReadAll(report), stored) << "the stored report changed";
    EXPECT_FALSE(fs::exists(fs::path(scratch) / "spattix-crash-window.txt"))
        << "the crash program faulted: " << ReadAll(fs::path(scratch) / "spattix-crash-window.txt");
}

// The game's own window destroyed by another program: the game used to end
// inside Xlib with status 1, its settings unsaved; it now ends as when its
// window is closed.
TEST_F(XErrorTest, TheGameWhoseWindowIsDestroyedEndsAsWhenItIsClosed) {
    StartDesktop();
    auto game = Launch(InstallGame());
    ASSERT_TRUE(game);
    std::optional<WindowInfo> window = WaitForWindow(*game, "Spattix - 1.0");
    ASSERT_TRUE(window);
    session.X().Destroy(window->id);
    ASSERT_TRUE(game->WaitForExit()) << "the game hung after its window was destroyed";
    EXPECT_EQ(game->Status().Describe(), "exit status 0") << game->Err();
    EXPECT_NE(game->Err().find("was destroyed by another program"), std::string::npos)
        << game->Err();
    // Saved on the way out: the mark of a run in progress is cleared.
    const std::string settings =
        ReadAll(fs::path(scratch) / "home/.config/FernwoodWorks/Spattix/settings.reg");
    EXPECT_NE(settings.find("\"InProgress\"=dword:0"), std::string::npos) << settings;
}

} // namespace
} // namespace Desktop

/*
 * Starts the installed game and drives it: StartGame installs it once per test into the cached
 * program path, counts screenshots already there and waits for its titled window; ScreenOf,
 * WaitForTitle and WaitForMenu read the window's capture scaled back to the game's size;
 * Screenshot makes the game write one with F10 and loads it; Close asks the window to close and
 * checks how the game ended.
 */
#include "GameDesktopTest.h"

namespace Desktop {

namespace fs = std::filesystem;

RunningGame GameDesktopTest::StartGame(const std::vector<std::string>& args,
                                       const FolderContents& contents) {
    // program is kept, so later starts in the same test run the same installed copy; contents
    // counts only on the first.
    if (program.empty()) program = InstallGame(contents);
    return StartGame(args, ProgramEnvironment());
}

RunningGame GameDesktopTest::StartGame(const std::vector<std::string>& args,
                                       const Environment& env) {
    if (program.empty()) program = InstallGame();
    RunningGame game;
    game.folder = fs::path(program).parent_path().string();
    // Screenshots of an earlier run in the same folder count on.
    std::error_code ec;
    // The game numbers its files on from there: with two already present, the next F10 is awaited
    // as image3.png. A missing folder leaves the count at 0 through ec.
    for (const auto& entry : fs::directory_iterator(game.folder + "/_screenshots", ec)) {
        (void)entry;
        ++game.screenshots;
    }
    game.process = Launch(program, args, env);
    if (!game.process) return game;
    if (auto w = WaitForWindow(*game.process, Spattix::kWindowTitle)) game.window = *w;
    return game;
}

Picture GameDesktopTest::ScreenOf(const RunningGame& game) {
    return Unletterbox(session.X().Capture(game.window.id), Spattix::kWidth, Spattix::kHeight);
}

Spattix::Spot GameDesktopTest::WaitForTitle(const RunningGame& game) {
    Spattix::Spot link;
    WaitUntil([&] {
        link = Spattix::ContinueLink(ScreenOf(game));
        return link.Found() || game.process->HasExited();
    });
    EXPECT_TRUE(link.Found()) << "the title screen never offered to continue: "
                              << Keep(session.X().Capture(game.window.id), "title");
    return link;
}

bool GameDesktopTest::WaitForMenu(const RunningGame& game) {
    Picture screen;
    // The wait also ends when the game exits, so the menu is checked again after it.
    bool shown = WaitUntil([&] {
                     screen = ScreenOf(game);
                     return Spattix::MenuShown(screen) || game.process->HasExited();
                 }) &&
                 Spattix::MenuShown(screen);
    if (!shown) ADD_FAILURE() << "no menu: " << Keep(screen, "no-menu");
    return shown;
}

Picture GameDesktopTest::Screenshot(RunningGame& game) {
    if (!player->Focus(game.window.id)) return {};
    // ctrl+alt+d is sent once per running game, recorded in debugKeys, before the first F10.
    if (!game.debugKeys) {
        if (!player->Key("ctrl+alt+d")) return {};
        game.debugKeys = true;
    }
    if (!player->Key("F10")) return {};
    const std::string file =
        game.folder + "/_screenshots/image" + std::to_string(game.screenshots + 1) + ".png";
    Picture shot;
    bool written = WaitUntil([&] {
        shot = LoadPicture(file);
        return !shot.Empty() || game.process->HasExited();
    });
    EXPECT_TRUE(written && !shot.Empty()) << "F10 wrote no " << file;
    if (!shot.Empty()) ++game.screenshots;
    return shot;
}

bool GameDesktopTest::Close(RunningGame& game) {
    session.X().RequestClose(game.window.id);
    if (!game.process->WaitForExit()) {
        ADD_FAILURE() << "the game did not end when its window was closed";
        return false;
    }
    EXPECT_EQ(game.process->Status().Describe(), "exit status 0");
    // The expectation shows the described status; the result compares the whole ExitStatus.
    return game.process->Status() == ExitStatus{true, 0, 0};
}

} // namespace Desktop

#pragma once
// The fixture for tests that play the built game: starting it from a folder
// of the test's own, waiting for its screens, its own screenshots (F10 with
// the developer keys) and closing it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DesktopTest.h"
#include "SpattixScreens.h"

namespace Desktop {

struct RunningGame {
    std::unique_ptr<Process> process;
    WindowInfo window;
    std::string folder;     // the program's folder
    bool debugKeys = false; // Ctrl+Alt+D was pressed
    int screenshots = 0;    // taken so far (the game numbers them on)
};

class GameDesktopTest : public DesktopTest {
  protected:
    // A copy of the game (made once per test and contents) started with the
    // arguments; its window found. Check the result before use: a game that
    // failed to start leaves the test failed and the window empty.
    RunningGame StartGame(const std::vector<std::string>& args = {},
                          const FolderContents& contents = {});
    RunningGame StartGame(const std::vector<std::string>& args, const Environment& env);

    // The game's screen as the window shows it, at the game's own size
    // (whatever the window's scale).
    Picture ScreenOf(const RunningGame& game);
    // The title screen once loading is done: the continue link's middle, in
    // the game's coordinates.
    Spattix::Spot WaitForTitle(const RunningGame& game);
    // Until the main menu shows (false, with the screen kept, when it does not).
    bool WaitForMenu(const RunningGame& game);
    // The game's own picture of its screen: the developer keys once, then
    // F10, and the file it writes.
    Picture Screenshot(RunningGame& game);
    // Closes the window as its close button does; true when the game then
    // ended with status 0.
    bool Close(RunningGame& game);

    std::string program; // the installed copy, once made
};

} // namespace Desktop

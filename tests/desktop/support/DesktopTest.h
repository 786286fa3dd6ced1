#pragma once
// The fixture of a desktop test: a fresh scratch folder for the test (kept
// after a failure, for a look at what the programs left), the test's own
// desktop, a player acting on it, and the built programs started as a user
// starts them, with a home and XDG folders of their own.
//
//   TEST_F(GameDesktopTest, ...) {
//       StartDesktop();                              // Xvfb + openbox
//       auto game = Launch(InstallGame());           // a copy of the built game
//       auto window = WaitForWindow(*game);          // mapped and viewable
//       ASSERT_TRUE(player->Click(window->id, 320, 416));
//       ASSERT_TRUE(game->WaitForExit());
//       EXPECT_EQ(game->Status().Describe(), "exit status 0");
//   }
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "Player.h"
#include "Process.h"
#include "Wait.h"
#include "XConnection.h"

namespace Desktop {

// What a folder laid out like the build's program folder holds besides the program.
struct FolderContents {
    bool data = true;         // properties/, images/, fonts/
    bool musicLibrary = true; // libbass.so, libfmod.so
    bool crashWindow = true;  // spattix-crash
};

// The build folder (programs, data, music library).
std::string BuildDir();

// Pixels of a PNG file; empty when it does not decode.
Picture LoadPicture(const std::string& path);
// Writes the picture as a PNG file (for a look after a failure).
bool SavePicture(const Picture& picture, const std::string& path);
// How many pixels differ (all of them when the sizes differ).
long CountDifferences(const Picture& a, const Picture& b);
// The part of a picture at (x, y) with the given size.
Picture Crop(const Picture& p, int x, int y, int width, int height);
// How many pixels of `shown` differ from `drawn` put into it as the game
// does: at the largest whole scale that fits, centred, every pixel a sharp
// block, black bars around (all of them when `drawn` does not fit once).
long CountLetterboxDifferences(const Picture& shown, const Picture& drawn);
// The picture of `width` by `height` that `shown` letterboxes (as above): the
// middle pixel of every block; empty when it does not fit once.
Picture Unletterbox(const Picture& shown, int width, int height);

class DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The test's desktop; the test fails when it does not come up.
    void StartDesktop(const SessionOptions& options = {});

    // A folder named `name` in the scratch folder laid out like the build's
    // program folder: the program itself (a hard link, so it finds its
    // folder there) and the parts asked for. Returns the program's path.
    std::string InstallProgram(const std::string& program, const std::string& name = "install",
                               const FolderContents& contents = {});
    std::string InstallGame(const FolderContents& contents = {}) {
        return InstallProgram("spattix", "install", contents);
    }

    // What a user's session hands a program: a home and XDG folders in the
    // scratch folder (the runtime folder private, as the system makes it),
    // DISPLAY when the desktop runs, no SDL driver chosen, silent audio.
    Environment ProgramEnvironment();
    // Starts the program with that environment (or the given one) in the scratch folder.
    std::unique_ptr<Process> Launch(const std::string& program,
                                    const std::vector<std::string>& args = {});
    std::unique_ptr<Process> Launch(const std::string& program,
                                    const std::vector<std::string>& args, const Environment& env);

    // The program's viewable window (titled `name` when given); fails the
    // test when none shows up or the program ends first.
    std::optional<WindowInfo> WaitForWindow(Process& program, const std::string& name = {});
    // A viewable window titled `title` of any process (a message box may be
    // shown by a child of the program); fails the test when none shows up.
    std::optional<WindowInfo> WaitForBox(const std::string& title);

    // Writes the picture beside the test's files and names it in the failure message.
    std::string Keep(const Picture& picture, const std::string& name);

    std::string scratch;
    DesktopSession session;
    std::unique_ptr<Player> player;
};

} // namespace Desktop

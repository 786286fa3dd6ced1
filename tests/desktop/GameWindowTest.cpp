// The built game on a real desktop, as a player first meets it: its window
// maps under a window manager, shows exactly the picture the game drew, takes
// keys and clicks, and closing it ends the program with status 0.
#include <filesystem>

#include "GameDesktopTest.h"

namespace Desktop {
namespace {

namespace fs = std::filesystem;
using namespace Spattix;

using GameWindowTest = GameDesktopTest;

TEST_F(GameWindowTest, TheWindowMapsUnderTheWindowManagerAtTheScreenSize) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    EXPECT_EQ(game.window.className, "spattix") << "the desktop entry names this class";
    auto g = session.X().GetGeometry(game.window.id);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, kWidth);
    EXPECT_EQ(g->height, kHeight);
    // Managed: the window manager framed it, and the frame lies on the screen.
    auto frame = session.X().GetFrameExtents(game.window.id);
    ASSERT_TRUE(frame) << "openbox did not frame the window";
    EXPECT_GT(frame->top, 0);
    EXPECT_GE(g->x - frame->left, 0);
    EXPECT_GE(g->y - frame->top, 0);
    EXPECT_LE(g->x + g->width + frame->right, session.X().ScreenWidth());
    EXPECT_LE(g->y + g->height + frame->bottom, session.X().ScreenHeight());
    EXPECT_FALSE(game.process->HasExited());
}

TEST_F(GameWindowTest, TheWindowShowsExactlyTheScreenTheGameDrew) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    Picture drawn = Screenshot(game);
    ASSERT_EQ(drawn.width, kWidth);
    ASSERT_EQ(drawn.height, kHeight);

    // The title screen stands still, so the window must come to show the very
    // same pixels (a present may still be on its way).
    Picture shown;
    bool same = WaitUntil([&] {
        shown = session.X().Capture(game.window.id);
        return CountDifferences(shown, drawn) == 0;
    });
    EXPECT_TRUE(same) << CountDifferences(shown, drawn)
                      << " pixels differ: " << Keep(shown, "shown") << " against "
                      << Keep(drawn, "drawn");
}

TEST_F(GameWindowTest, ClicksReachTheGameAndItsQuitButtonEndsItWithStatusZero) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    Spot link = WaitForTitle(game);
    ASSERT_TRUE(link.Found());

    ASSERT_TRUE(player->Click(game.window.id, link.x, link.y));
    ASSERT_TRUE(WaitForMenu(game)) << "the click on the link did not lead to the menu";

    ASSERT_TRUE(player->Click(game.window.id, kQuitButton.x, kQuitButton.y));
    ASSERT_TRUE(game.process->WaitForExit()) << "Quit did not end the game";
    EXPECT_EQ(game.process->Status().Describe(), "exit status 0");
}

TEST_F(GameWindowTest, ClosingTheWindowEndsTheGameWithStatusZeroAndKeepsTheSettings) {
    StartDesktop();
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(Close(game));
    EXPECT_TRUE(fs::exists(scratch + "/home/.config/FernwoodWorks/Spattix"))
        << "no settings were saved";
}

TEST_F(GameWindowTest, WithoutAWindowManagerTheWindowShowsAndTakesKeys) {
    StartDesktop({.windowManager = false});
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    ASSERT_TRUE(player->Focus(game.window.id));
    ASSERT_TRUE(player->Key("space"));
    EXPECT_TRUE(WaitForMenu(game)) << "space on the title screen did not lead to the menu";
    EXPECT_TRUE(Close(game));
}

} // namespace
} // namespace Desktop

// Where the game's window stands and how big it is: where the player left
// it, start after start; back on the screen when the screen got smaller;
// covering the whole screen in full screen, with the picture letterboxed,
// with or without a window manager; back to the same window after Alt+Enter;
// and scaled up on a large screen when the player made it bigger.
#include "GameDesktopTest.h"

namespace Desktop {
namespace {

using namespace Spattix;

class WindowPlacementTest : public GameDesktopTest {
  protected:
    Geometry WindowGeometry(const RunningGame& game) {
        auto g = session.X().GetGeometry(game.window.id);
        EXPECT_TRUE(g) << "the window is gone";
        return g.value_or(Geometry{});
    }
    bool GeometryBecomes(const RunningGame& game, const Geometry& want) {
        Geometry now;
        bool ok = WaitUntil([&] {
            now = WindowGeometry(game);
            return now.x == want.x && now.y == want.y && now.width == want.width &&
                   now.height == want.height;
        });
        EXPECT_TRUE(ok) << "the window stands at " << now.x << "," << now.y << " " << now.width
                        << "x" << now.height << ", not at " << want.x << "," << want.y << " "
                        << want.width << "x" << want.height;
        return ok;
    }
    // The first placement: centred across, at 38.2 percent of the free height.
    static Geometry FirstPlacement(int screenWidth, int screenHeight) {
        return {(screenWidth - kWidth) / 2, static_cast<int>((screenHeight - kHeight) * 0.382),
                kWidth, kHeight};
    }
};

TEST_F(WindowPlacementTest, TheWindowStandsWhereThePlayerLeftItStartAfterStart) {
    StartDesktop();
    {
        RunningGame game = StartGame();
        ASSERT_NE(game.window.id, 0u);
        ASSERT_TRUE(GeometryBecomes(game, FirstPlacement(1280, 1024)));
        ASSERT_TRUE(player->DragWindowTo(game.window.id, 400, 300));
        ASSERT_TRUE(Close(game));
    }
    // Twice: a window that creeps moves a little further every start.
    for (int start = 0; start < 2; ++start) {
        RunningGame game = StartGame();
        ASSERT_NE(game.window.id, 0u);
        EXPECT_TRUE(GeometryBecomes(game, {400, 300, kWidth, kHeight})) << "start " << start;
        ASSERT_TRUE(Close(game));
    }
}

TEST_F(WindowPlacementTest, APlaceOffTheSmallerScreenGivesWayToTheFirstPlacement) {
    StartDesktop({.width = 1600, .height = 1200});
    {
        RunningGame game = StartGame();
        ASSERT_NE(game.window.id, 0u);
        ASSERT_TRUE(player->DragWindowTo(game.window.id, 900, 650));
        ASSERT_TRUE(Close(game));
    }
    session.Stop();
    StartDesktop({.width = 800, .height = 600});
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    EXPECT_TRUE(GeometryBecomes(game, FirstPlacement(800, 600)));
    ASSERT_TRUE(Close(game));
}

class FullScreenTest : public WindowPlacementTest, public ::testing::WithParamInterface<bool> {};

// 640 by 480 on 1280 by 1024 shows at twice the size, with bars of 32 lines
// above and below.
TEST_P(FullScreenTest, AltEnterCoversTheScreenLetterboxedAndComesBackToTheSameWindow) {
    StartDesktop({.windowManager = GetParam()});
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    ASSERT_TRUE(WaitForTitle(game).Found());
    // The title screen stands still once loaded and focused (the focused
    // button shows its focus mark only while the window has the focus): the
    // picture every mode must show.
    ASSERT_TRUE(player->Focus(game.window.id));
    const Picture drawn = Screenshot(game);
    ASSERT_FALSE(drawn.Empty());
    const Geometry before = WindowGeometry(game);
    auto coversTheScreen = [&](const char* name) {
        Picture shown;
        bool same = WaitUntil([&] {
            shown = session.X().CaptureScreen();
            return CountLetterboxDifferences(shown, drawn) == 0;
        });
        EXPECT_TRUE(same) << Keep(drawn, "drawn") << CountLetterboxDifferences(shown, drawn)
                          << " pixels differ from the letterboxed picture: " << Keep(shown, name);
        return same;
    };

    ASSERT_TRUE(player->Key("alt+Return"));
    ASSERT_TRUE(GeometryBecomes(game, {0, 0, 1280, 1024}));
    coversTheScreen("full-screen");

    ASSERT_TRUE(player->Focus(game.window.id)); // a mode switch may move the focus
    ASSERT_TRUE(player->Key("alt+Return"));
    EXPECT_TRUE(GeometryBecomes(game, before));

    // Closed in full screen, the next start is full screen at once.
    ASSERT_TRUE(player->Focus(game.window.id));
    ASSERT_TRUE(player->Key("alt+Return"));
    ASSERT_TRUE(GeometryBecomes(game, {0, 0, 1280, 1024}));
    ASSERT_TRUE(Close(game));
    RunningGame again = StartGame();
    ASSERT_NE(again.window.id, 0u);
    EXPECT_TRUE(GeometryBecomes(again, {0, 0, 1280, 1024}));
    ASSERT_TRUE(WaitForTitle(again).Found());
    ASSERT_TRUE(player->Focus(again.window.id));
    coversTheScreen("full-screen-at-start");
    ASSERT_TRUE(Close(again));
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FullScreenTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Openbox" : "None");
});

TEST_F(WindowPlacementTest, AWindowMadeBiggerShowsTheScreenScaledUpAndKeepsItsScale) {
    StartDesktop({.width = 1920, .height = 1200});
    {
        RunningGame game = StartGame();
        ASSERT_NE(game.window.id, 0u);
        ASSERT_TRUE(
            player->Xdotool({"windowsize", std::to_string(game.window.id), "1300", "1000"}));
        Geometry g;
        ASSERT_TRUE(WaitUntil([&] {
            g = WindowGeometry(game);
            return g.width == 1300 && g.height == 1000;
        }));
        ASSERT_TRUE(Close(game));
    }
    RunningGame game = StartGame();
    ASSERT_NE(game.window.id, 0u);
    Geometry g = WindowGeometry(game);
    EXPECT_EQ(g.width, 2 * kWidth);
    EXPECT_EQ(g.height, 2 * kHeight);
    ASSERT_TRUE(WaitForTitle(game).Found());
    Picture drawn = Screenshot(game);
    Picture shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = session.X().Capture(game.window.id);
        return CountLetterboxDifferences(shown, drawn) == 0;
    })) << Keep(shown, "scaled");
    ASSERT_TRUE(Close(game));
}

} // namespace
} // namespace Desktop

// The game as a keyboard-only and a controller player meet it, on the null
// platform: the focus moves over the menu and the options, keys click what
// has the focus, the focus comes back after a dialog closes; controllers
// plugged in and pulled out during play, their Start and Back buttons; the
// countdown waiting under a pause.
#include <gtest/gtest.h>

#include "GameAppFixture.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/Slider.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/DancePad.h"
#include "game/MenuScreen.h"
#include "game/OptionsDialog.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

// Runs the script in a started game over the test data set.
void RunGame(const std::function<void(ScriptedGameApp&)>& body) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    auto app = MakeApp();
    app->Init();
    app->script = [&] { body(*app); };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

OptionsDialog* Options(ScriptedGameApp& app) {
    return dynamic_cast<OptionsDialog*>(app.GetDialog(GameApp::kOptionsDialogId));
}

void ToMenu(ScriptedGameApp& app) {
    ASSERT_TRUE(app.PumpUntil([&] { return static_cast<bool>(app.loadingComplete); }, 50000000));
    app.Press(VK_RETURN); // Enter continues like Space
    app.Pump();
    ASSERT_NE(app.GetMenuScreen(), nullptr);
}

// The menu and its options with the keyboard alone. (Before, after Options ->
// Close nothing had the focus and Space no longer clicked a menu button.)
TEST(GameAppKeyboard, MenuAndOptionsWithTheKeyboardAlone) {
    RunGame([](ScriptedGameApp& app) {
        ASSERT_NO_FATAL_FAILURE(ToMenu(app));
        MenuScreen* menu = app.GetMenuScreen();
        WidgetManager& wm = *app.widgetManager;
        EXPECT_EQ(wm.focus, menu->startButton.get()) << "the first button has the focus";

        struct Step {
            int key;
            Widget* focus;
        };
        const Step moves[] = {
            {VK_DOWN, menu->optionsButton.get()}, {VK_DOWN, menu->quitButton.get()},
            {VK_DOWN, menu->startButton.get()},   {VK_UP, menu->quitButton.get()},
            {VK_TAB, menu->startButton.get()},    {VK_TAB, menu->optionsButton.get()}};
        for (const Step& m : moves) {
            app.Press(m.key);
            app.Pump();
            EXPECT_EQ(wm.focus, m.focus) << "after key " << m.key;
        }

        for (int closeKey : {VK_ESCAPE, VK_RETURN, VK_SPACE}) {
            SCOPED_TRACE("closed with key " + std::to_string(closeKey));
            app.Press(VK_SPACE);
            app.Pump();
            OptionsDialog* options = Options(app);
            ASSERT_NE(options, nullptr) << "Space clicks the focused menu button";
            EXPECT_EQ(wm.focus, options->yesButton.get()) << "the dialog's button has the focus";
            app.Press(closeKey);
            app.Pump();
            EXPECT_EQ(Options(app), nullptr);
            EXPECT_EQ(wm.focus, menu->optionsButton.get()) << "the focus came back";
        }

        // Escape in the menu points at "Quit" and quits nothing.
        app.Press(VK_ESCAPE);
        app.Pump();
        EXPECT_EQ(wm.focus, menu->quitButton.get());
        EXPECT_FALSE(app.shuttingDown);

        app.Press(VK_UP);
        app.Press(VK_UP);
        app.Press(VK_RETURN);
        app.Pump();
        EXPECT_NE(app.GetBlotFade(), nullptr) << "Enter on the start button";
    });
}

// In play: Escape opens the options (the release that opened them does not
// close them), the arrows reach every control, Left and Right set a volume,
// Escape returns to the game with nothing left over.
TEST(GameAppKeyboard, OptionsDuringPlayWithTheKeyboard) {
    RunGame([](ScriptedGameApp& app) {
        ASSERT_NO_FATAL_FAILURE(app.PressThroughTitleAndMenu());
        ASSERT_TRUE(app.PumpUntil([&] { return app.GetBoard() && !app.GetBlotFade(); }));
        Board* board = app.GetBoard();
        WidgetManager& wm = *app.widgetManager;
        app.Press(VK_ESCAPE);
        app.PumpTicks(2);
        OptionsDialog* options = Options(app);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(board->pauseCount, 1);
        EXPECT_EQ(wm.focus, options->yesButton.get());

        // Reading order: the two sliders, the two boxes, Quit, Return.
        const std::vector<Widget*> order = {
            options->musicSlider.get(),    options->sfxSlider.get(),
            options->threeDCheckbox.get(), options->fullScreenCheckbox.get(),
            options->quitButton.get(),     options->yesButton.get()};
        EXPECT_EQ(wm.GetFocusOrder(), order);
        for (int i = static_cast<int>(order.size()) - 2; i >= 0; --i) {
            app.Press(VK_UP);
            app.Pump();
            EXPECT_EQ(wm.focus, order[static_cast<size_t>(i)]) << i;
        }
        const double music = app.GetMusicVolume();
        app.Press(VK_LEFT);
        app.Pump();
        EXPECT_LT(app.GetMusicVolume(), music) << "Left turns the music down";

        app.Press(VK_ESCAPE);
        app.PumpTicks(2);
        EXPECT_EQ(Options(app), nullptr);
        EXPECT_EQ(board->pauseCount, 0);
        EXPECT_EQ(wm.focus, board);
        app.PumpTicks(5);
        EXPECT_EQ(Options(app), nullptr) << "no stray Escape reopened them";
    });
}

// Controllers come and go during play: one plugged in mid-stage steers at
// once, one pulled out pauses the game, Start resumes it, Back opens and
// closes the options.
TEST(GameAppController, PluggedInMidGamePulledOutPausesStartAndBack) {
    RunGame([](ScriptedGameApp& app) {
        ASSERT_NO_FATAL_FAILURE(app.PressThroughTitleAndMenu());
        ASSERT_TRUE(app.PumpUntil([&] { return app.GetBoard() && !app.GetBlotFade(); }));
        Board* board = app.GetBoard();
        FakeJoysticks& joys = app.null->joysticks;
        app.PumpTicks(5);

        joys.attached.emplace_back();
        joys.attached[0].controller = true;
        joys.attached[0].state.buttons[Joysticks::BUTTON_DPAD_RIGHT] = 1;
        app.PumpTicks(1);
        EXPECT_TRUE(board->directionDown[3]) << "steers from the first tick";
        app.PumpTicks(3);
        EXPECT_EQ(board->blots.size(), 1u);
        joys.attached[0].state.buttons[Joysticks::BUTTON_DPAD_RIGHT] = 0;
        app.PumpTicks(2);
        EXPECT_FALSE(board->directionDown[3]);

        joys.attached[0].state.buttons[Joysticks::BUTTON_DPAD_UP] = 1; // held as it goes
        app.PumpTicks(2);
        joys.attached[0].plugged = false;
        app.PumpTicks(2);
        EXPECT_EQ(board->pauseCount, 1) << "pulled out: paused";
        EXPECT_FALSE(board->directionDown[1]) << "what it held is let go";
        const int timer = board->timer;
        app.PumpTicks(50);
        EXPECT_EQ(board->timer, timer);

        joys.attached[0].plugged = true;
        joys.attached[0].state = Joysticks::ControllerState();
        app.PumpTicks(2);
        EXPECT_EQ(board->pauseCount, 1) << "plugging in does not resume by itself";
        joys.attached[0].state.buttons[Joysticks::BUTTON_START] = 1;
        app.PumpTicks(2);
        joys.attached[0].state.buttons[Joysticks::BUTTON_START] = 0;
        app.PumpTicks(2);
        EXPECT_EQ(board->pauseCount, 0) << "Start resumes";

        joys.attached[0].state.buttons[Joysticks::BUTTON_BACK] = 1;
        app.PumpTicks(3);
        joys.attached[0].state.buttons[Joysticks::BUTTON_BACK] = 0;
        app.PumpTicks(2);
        ASSERT_NE(Options(app), nullptr) << "Back opens the options";
        EXPECT_EQ(board->pauseCount, 1);
        joys.attached[0].state.buttons[Joysticks::BUTTON_BACK] = 1;
        app.PumpTicks(3);
        joys.attached[0].state.buttons[Joysticks::BUTTON_BACK] = 0;
        app.PumpTicks(2);
        EXPECT_EQ(Options(app), nullptr) << "and closes them";
        EXPECT_EQ(board->pauseCount, 0);
    });
}

// Paused during the countdown (the window lost the focus, or Start, or
// Space), the countdown waits under the "Paused" veil and goes on after.
TEST(GameAppController, CountdownWaitsUnderThePause) {
    RunGame([](ScriptedGameApp& app) {
        ASSERT_NO_FATAL_FAILURE(app.PressThroughTitleAndMenu());
        ASSERT_TRUE(app.PumpUntil([&] {
            return app.GetBlotFade() && app.GetBlotFade()->state == BlotFade::STATE_COUNTING;
        }));
        BlotFade* fade = app.GetBlotFade();
        Board* board = app.GetBoard();
        ASSERT_NE(board, nullptr);
        const int counter = fade->counter;

        app.OnLostFocus();
        app.PumpTicks(400);
        EXPECT_EQ(app.GetBlotFade(), fade) << "still counting";
        EXPECT_EQ(fade->counter, counter);
        EXPECT_FALSE(fade->visible) << "the veil shows, not the count";
        EXPECT_EQ(board->phase, Board::PHASE_IDLE);
        app.OnGotFocus();
        app.PumpTicks(2);
        EXPECT_TRUE(fade->visible);
        EXPECT_LT(fade->counter, counter);

        // Space during the countdown pauses too (the keyboard is with the transition).
        app.Press(VK_SPACE);
        app.PumpTicks(100);
        EXPECT_EQ(board->pauseCount, 1);
        EXPECT_NE(app.GetBlotFade(), nullptr);
        app.Press(VK_SPACE);
        ASSERT_TRUE(app.PumpUntil([&] { return !app.GetBlotFade(); }));
        EXPECT_EQ(board->phase, Board::PHASE_PLAYING);
        EXPECT_EQ(board->pauseCount, 0);
    });
}

} // namespace

// The whole game under the null platform: start-up with the data set, title,
// menu, options, a stage played with scripted keys to the end of its scan,
// the stage report, and the next stage's transition; plus the failures of
// start-up and the screen-flow rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "GameAppFixture.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/HyperlinkWidget.h"
#include "framework/widget/Slider.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/DancePad.h"
#include "game/MenuScreen.h"
#include "game/OptionsDialog.h"
#include "game/StageRules.h"
#include "game/TitleScreen.h"
#include "support/ExpectExit.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

// Runs the whole game on the null platform, driven by scripted keys, clicks, mouse messages and
// joystick buttons, and checks the screens, dialogs and stage results that follow. Most tests make
// an app with MakeApp, call Init, set a script that pumps frames until a condition holds, and then
// call Start, which runs the game with that script. Start-up failures are checked straight after
// Init, through ExpectExit and the app's fatalErrors. PlayOneStage fills a StageResult from the
// board and from the report line captured on standard error, and the determinism test compares two
// such results field by field.
struct StageResult {
    int stages = 0, level = 0, score = 0;
    float coverage = 0;
    std::string message;
    std::string report; // the line written to standard error
    bool operator==(const StageResult&) const = default;
};

// Title → menu (hover, options opened and closed) → transition → one stage
// played with the direction keys → scan → report → the next transition.
StageResult PlayOneStage(ScriptedGameApp& app) {
    // The script fills r by reference, and r is read after Start returns, so it must live as long
    // as that call does.
    StageResult r;
    app.script = [&] {
        // Loading runs on its own thread; the title offers to continue once it is done.
        ASSERT_TRUE(app.PumpUntil([&] { return app.loadingComplete; }, 50000000))
            << "shutting down " << app.shuttingDown << ", ticks " << app.updateCount;
        // A screen is only inspected after loadingComplete, because the continue link is the
        // title's sign that loading has finished.
        TitleScreen* title = app.GetTitleScreen();
        ASSERT_NE(title, nullptr);
        ASSERT_TRUE(title->continueLink->visible);
        EXPECT_EQ(app.GetLoadingProgress(), 1.0);
        // A space on the title goes to the menu within one Pump, so the title is already gone when
        // it is checked below.
        app.Char(' ');
        app.Pump();
        ASSERT_EQ(app.GetTitleScreen(), nullptr);
        MenuScreen* menu = app.GetMenuScreen();
        ASSERT_NE(menu, nullptr);

        // Hovering names the button; the options open over the menu and close again.
        app.null->PushMessage(WM_MOUSEMOVE, 0,
                              static_cast<uint32_t>(menu->optionsButton->x + 5) |
                                  (static_cast<uint32_t>(menu->optionsButton->y + 5) << 16));
        // The pushed message is handled by this Pump; its last parameter packs x into the low 16
        // bits and y into the high 16 bits. For a button at (270, 200) that is 275 | 205<<16 =
        // 13435155, five pixels inside its corner.
        app.Pump();
        EXPECT_EQ(menu->hoverText, "Game Options");
        app.ClickWidget(menu->optionsButton.get());
        // dynamic_cast gives null when the dialog is missing or of another type, and the assertion
        // stops the script in both cases.
        auto* options = dynamic_cast<OptionsDialog*>(app.GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);
        // When the options are opened from the menu they show "Close" and no quit button, and they
        // sit at (120, 65), the place OptionsDialogTest lays them out from.
        EXPECT_FALSE(options->inGame);
        EXPECT_EQ(options->yesButton->label, "Close");
        EXPECT_FALSE(options->quitButton->visible);
        EXPECT_EQ(options->x, 120);
        EXPECT_EQ(options->y, 65);
        app.ClickWidget(options->yesButton.get());
        app.Pump();
        EXPECT_EQ(app.GetDialog(GameApp::kOptionsDialogId), nullptr);
        ASSERT_EQ(app.GetMenuScreen(), menu) << "the menu stays under the options";

        // The start button begins a blot fade with no delay; PumpUntil waits until the board
        // exists and the fade is over.
        app.ClickWidget(menu->startButton.get());
        ASSERT_NE(app.GetBlotFade(), nullptr);
        EXPECT_EQ(app.GetBlotFade()->delay, 0);
        ASSERT_TRUE(app.PumpUntil([&] { return app.GetBoard() && !app.GetBlotFade(); }));
        EXPECT_EQ(app.GetMenuScreen(), nullptr);
        Board* board = app.GetBoard();
        // The new stage is already playing and holds the keyboard focus, so the keys below reach
        // the board.
        ASSERT_EQ(board->phase, Board::PHASE_PLAYING);
        EXPECT_EQ(app.widgetManager->focus, board);

        // Tap the eight directions in turn until the timer runs out.
        static const int kKeys[8] = {'Q', 'W', 'E', 'D', 'C', 'X', 'Z', 'A'};
        // The cap of 10000 presses makes a timer that never runs out fail instead of hang. Each
        // key is held for 3 ticks and released for 9, so one round of the eight keys takes 96
        // ticks.
        for (int i = 0; board->phase == Board::PHASE_PLAYING && i < 10000; ++i) {
            int key = kKeys[i % 8];
            app.Key(key, true);
            app.PumpTicks(3);
            app.Key(key, false);
            app.PumpTicks(9);
        }
        // The loop stops when the phase leaves PLAYING; stagesFinished reaching 1 is waited for
        // separately, once the scan is over.
        ASSERT_TRUE(app.PumpUntil([&] { return board->stagesFinished == 1; }));
        // These values are read before the next transition, which starts the next stage on the
        // same board.
        r.stages = board->stagesFinished;
        r.level = board->level;
        r.score = board->score;
        r.coverage = board->lastCoverage;
        r.message = board->message;

        // The stage's end schedules the next transition after 300 ticks.
        BlotFade* fade = app.GetBlotFade();
        ASSERT_NE(fade, nullptr);
        // (The ticks after the stage's end in the same frame have counted down.)
        EXPECT_LE(fade->delay, 300);
        // Delays from 291 to 300 allow up to nine ticks to have been counted down in the frame
        // that ended the stage.
        EXPECT_GT(fade->delay, 290);
        ASSERT_TRUE(app.PumpUntil([&] { return !app.GetBlotFade(); }));
        // The same board plays on: its timer is reset to StageTimer of its current level, and
        // stagesFinished keeps the 1.
        EXPECT_EQ(board->phase, Board::PHASE_PLAYING);
        EXPECT_EQ(board->timer, StageTimer(board->level));
        EXPECT_EQ(board->stagesFinished, 1);
    };
    // The stage reports are developer output.
    SetDeveloperOutput(true);
    ::testing::internal::CaptureStderr();
    // Developer output is on only around Start, so the stage report line is written to the
    // captured stream.
    app.Start();
    std::string err = ::testing::internal::GetCapturedStderr();
    SetDeveloperOutput(false);
    std::smatch m;
    // The pattern matches, for example, "stage 1 level 2 score 340 coverage 0.87", with exactly
    // two decimals, as %.2f prints them. With no match, report stays empty and the test's
    // comparison fails.
    std::regex line("stage [0-9]+ level [0-9]+ score [0-9]+ coverage [0-9]+\\.[0-9][0-9]");
    if (std::regex_search(err, m, line)) r.report = m.str();
    return r;
}

// The stage is played twice, each time in a fresh app over the same generated data folder, and the
// two results are compared.
TEST(GameApp, PlaysAStageFromTitleToTheNextTransitionDeterministically) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    StageResult first, second;
    {
        auto app = MakeApp();
        app->Init();
        // The message part is only evaluated when the assertion fails, so front() is never called
        // on an empty list.
        ASSERT_TRUE(app->fatalErrors.empty()) << app->fatalErrors.front();
        first = PlayOneStage(*app);
        // By the time Start returns the script has ended and the app is shutting down.
        EXPECT_TRUE(app->shuttingDown);
    }
    {
        auto app = MakeApp();
        app->Init();
        second = PlayOneStage(*app);
    }
    ASSERT_EQ(first.stages, 1);
    char expected[128];
    // The expected line uses the same format as the report, so the captured line must carry
    // exactly the board's numbers; a coverage of 0.874 prints as 0.87.
    std::snprintf(expected, sizeof expected, "stage 1 level %d score %d coverage %.2f", first.level,
                  first.score, static_cast<double>(first.coverage));
    EXPECT_EQ(first.report, expected);
    EXPECT_GT(first.score, 0) << "inked outline pixels score";
    EXPECT_GT(first.coverage, 0.0f);
    EXPECT_EQ(first.level, LevelAfterStage(0, first.coverage));
    StageBonus bonus = BonusForCoverage(first.coverage);
    // The board's message is checked only when this coverage earns a bonus message.
    if (!bonus.message.empty()) {
        EXPECT_EQ(first.message, bonus.message);
    }
    // The same clock, keys and seed give the same stage.
    EXPECT_EQ(first, second);
}

TEST(GameApp, SettingsOfTheGame) {
    // These are read straight after construction; Init is not needed for them.
    auto app = MakeApp();
    EXPECT_EQ(app->productName, "Spattix");
    EXPECT_EQ(app->productVersion, "1.0");
    EXPECT_EQ(app->windowTitle, "Spattix - 1.0");
    EXPECT_EQ(app->registryKey, "FernwoodWorks\\Spattix");
    EXPECT_EQ(app->width, 640);
    EXPECT_EQ(app->height, 480);
    EXPECT_TRUE(app->vsyncPacing);
}

// The data folder named as a player would type it to look for it.
TEST(GameApp, MissingDataFolderShowsTheResourceErrorAndEndsWithStatusOne) {
    // The folder exists but is empty, so the manifest is missing.
    std::string dir = std::string(VELL_TEST_OUT_DIR) + "/game/empty";
    fs::remove_all(dir);
    fs::create_directories(dir);
    InFolder in(dir);
    auto app = MakeApp();
    // Init ends the program with status 1 after recording exactly one error. The path in the
    // message is the canonical folder plus /properties/resources.xml.
    Vell::Test::ExpectExit([&] { app->Init(); }, 1);
    ASSERT_EQ(app->fatalErrors.size(), 1u);
    EXPECT_EQ(app->fatalErrors[0],
              "Resource file not found: " + fs::weakly_canonical(dir).string() +
                  "/properties/resources.xml");
}

TEST(GameApp, MissingIdOfTheInitGroupShowsTheLookupErrorAndEndsWithStatusOne) {
    std::string dir = GameData::Make();
    // Without the logo the "Init" binding step fails.
    std::string manifest = dir + "/properties/resources.xml";
    std::ifstream inFile(manifest);
    std::string text((std::istreambuf_iterator<char>(inFile)), std::istreambuf_iterator<char>());
    inFile.close();
    // Only the first IMG_LOGO is renamed, and 8 is the length of that id. The file is written in
    // binary, so its line endings stay as they were read.
    text.replace(text.find("IMG_LOGO"), 8, "IMG_LOGX");
    std::ofstream(manifest, std::ios::binary) << text;
    InFolder in(dir);
    auto app = MakeApp();
    Vell::Test::ExpectExit([&] { app->Init(); }, 1);
    ASSERT_FALSE(app->fatalErrors.empty());
    // The error names the id the code asks for, IMG_LOGO, not the renamed one; back() is the last
    // error recorded.
    EXPECT_EQ(app->fatalErrors.back(), "Image resource not found: IMG_LOGO");
}

TEST(GameApp, FailedGameGroupEndsTheProgramWithoutContinue) {
    // This data folder makes Init succeed, but the game group fails later, on the loading thread.
    std::string dir = GameData::Make(false);
    InFolder in(dir);
    auto app = MakeApp();
    app->Init();
    ASSERT_TRUE(app->fatalErrors.empty());
    EXPECT_EQ(app->loadTotal, 0);
    // The wait's result is not asserted, since the failed load ends the program; the outcome is
    // read from the app after Start.
    app->script = [&] { app->PumpUntil([&] { return app->loadingComplete; }, 50000000); };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(app->loadingFailed);
    ASSERT_EQ(app->fatalErrors.size(), 1u);
    EXPECT_EQ(app->fatalErrors[0], "Font resource not found: FNT_POINTS");
    EXPECT_TRUE(app->shuttingDown);
    EXPECT_EQ(app->exitStatus, 1) << "a start that cannot load its data has failed";
    // The title stays on screen without a continue link, so there is no way into the game.
    ASSERT_NE(app->GetTitleScreen(), nullptr);
    EXPECT_FALSE(app->GetTitleScreen()->continueLink->visible);
}

// From the title to a running stage, for the flow tests below.
void ReachPlay(ScriptedGameApp& app) {
    // A fatal failure here returns from this helper only, not from the caller's script.
    ASSERT_NO_FATAL_FAILURE(app.PressThroughTitleAndMenu());
    ASSERT_TRUE(app.PumpUntil([&] { return app.GetBoard() && !app.GetBlotFade(); }));
}

TEST(GameApp, OptionsDuringPlayPauseAndReturnAndFocusChangesKeepTheCount) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    auto app = MakeApp();
    app->Init();
    app->script = [&] {
        ReachPlay(*app);
        Board* board = app->GetBoard();
        ASSERT_NE(board, nullptr);
        EXPECT_EQ(board->pauseCount, 0);

        // Losing and regaining the window focus leaves the pause count at zero, with no pause left
        // behind.
        app->OnLostFocus();
        app->OnGotFocus();
        EXPECT_EQ(board->pauseCount, 0);

        // Escape during play opens the options in their in-game form and adds one pause.
        app->Key(VK_ESCAPE, true);
        app->Key(VK_ESCAPE, false);
        app->Pump();
        auto* options = dynamic_cast<OptionsDialog*>(app->GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(board->pauseCount, 1);
        EXPECT_TRUE(options->inGame);
        EXPECT_EQ(options->yesButton->label, "Return");
        EXPECT_TRUE(options->quitButton->visible);
        EXPECT_FALSE(options->quitButton->disabled);

        // Volumes follow the sliders at once.
        options->musicSlider->SetValue(0.25);
        // SliderValueChanged is called directly, with the slider's id and new value, and the app's
        // volumes change at once.
        options->SliderValueChanged(OptionsDialog::MUSIC_SLIDER, 0.25);
        options->SliderValueChanged(OptionsDialog::SFX_SLIDER, 0.5);
        EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.25);
        EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.5);

        // Closing with Return removes the pause and gives the focus back to the board.
        app->ClickWidget(options->yesButton.get());
        app->Pump();
        EXPECT_EQ(app->GetDialog(GameApp::kOptionsDialogId), nullptr);
        EXPECT_EQ(board->pauseCount, 0);
        EXPECT_EQ(app->widgetManager->focus, board);

        // The quit button of the options ends the program.
        app->ShowOptions();
        options = dynamic_cast<OptionsDialog*>(app->GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);
        app->ClickWidget(options->quitButton.get());
        EXPECT_TRUE(app->shuttingDown);
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

TEST(GameApp, RefusedChoicesShowMessageDialogs) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    auto app = MakeApp();
    app->Init();
    app->script = [&] {
        ASSERT_TRUE(app->PumpUntil([&] { return app->loadingComplete; }, 50000000));
        app->Char(' ');
        app->Pump();
        app->ShowOptions();
        auto* options = dynamic_cast<OptionsDialog*>(app->GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);

        // No 3D test has passed here: ticking 3D is undone and explained.
        options->threeDCheckbox->SetChecked(true, true);
        EXPECT_FALSE(options->threeDCheckbox->checked);
        Dialog* msg = app->GetDialog(GameApp::kMessageDialogId);
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->dialogHeader, "Not Supported");
        EXPECT_EQ(msg->dialogLines,
                  "Hardware acceleration can not be enabled on this computer. \nYour "
                  "\t\t\t\t\tvideo card does not meet the minimum requirements for this game.");
        EXPECT_EQ(msg->yesButton->label, "OK");
        app->ClickWidget(msg->yesButton.get());
        app->Pump();
        EXPECT_EQ(app->GetDialog(GameApp::kMessageDialogId), nullptr);

        // A desktop that cannot show windows keeps full screen.
        app->forceFullScreen = true;
        // The box is ticked first; unticking it with true as the second argument is refused while
        // forceFullScreen is set.
        options->fullScreenCheckbox->SetChecked(true, false);
        options->fullScreenCheckbox->SetChecked(false, true);
        EXPECT_TRUE(options->fullScreenCheckbox->checked);
        msg = app->GetDialog(GameApp::kMessageDialogId);
        ASSERT_NE(msg, nullptr);
        EXPECT_EQ(msg->dialogHeader, "No Windowed Mode");
        // The flag is cleared again and the message is removed without a click, so the steps below
        // start from a plain state.
        app->forceFullScreen = false;
        app->KillDialog(GameApp::kMessageDialogId);

        // From the menu closing focuses nothing and pauses nothing.
        options->fullScreenCheckbox->SetChecked(false, false);
        app->ClickWidget(options->yesButton.get());
        EXPECT_EQ(app->GetDialog(GameApp::kOptionsDialogId), nullptr);
        EXPECT_TRUE(app->windowed);
        EXPECT_NE(app->GetMenuScreen(), nullptr);
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

TEST(GameApp, DancePadDrivesTitleAndMenu) {
    std::string dir = GameData::Make();
    InFolder in(dir);
    auto platform = std::make_unique<NullPlatform>();
    platform->programFolder.clear();
    // One pad is attached to the platform before the app is made and Init runs.
    platform->joysticks.attached.resize(1);
    auto app = std::make_unique<ScriptedGameApp>(std::move(platform));
    app->Init();
    FakeJoysticks& pad = app->null->joysticks;
    // holdLoading keeps loading from completing until it is cleared.
    app->holdLoading = true;
    app->script = [&] {
        // Before loading is complete button 0 does nothing.
        pad.attached[0].buttons[8] = 1;
        app->PumpTicks(2);
        pad.attached[0].buttons[8] = 0;
        app->PumpTicks(2);
        EXPECT_FALSE(app->loadingComplete);
        app->holdLoading = false;
        ASSERT_TRUE(app->PumpUntil([&] { return app->loadingComplete; }, 50000000));
        ASSERT_NE(app->GetTitleScreen(), nullptr);
        // After loading, the same press leaves the title for the menu within those two ticks.
        pad.attached[0].buttons[8] = 1;
        app->PumpTicks(2);
        pad.attached[0].buttons[8] = 0;
        ASSERT_EQ(app->GetTitleScreen(), nullptr);
        ASSERT_NE(app->GetMenuScreen(), nullptr);
        app->PumpTicks(2);
        // Button 1 (raw 9) opens the options.
        pad.attached[0].buttons[9] = 1;
        app->PumpTicks(2);
        pad.attached[0].buttons[9] = 0;
        EXPECT_NE(app->GetDialog(GameApp::kOptionsDialogId), nullptr);
    };
    ::testing::internal::CaptureStderr();
    app->Start();
    ::testing::internal::GetCapturedStderr();
}

} // namespace

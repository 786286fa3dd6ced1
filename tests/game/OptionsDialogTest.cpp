// The options dialog's layout, its labels by context and the volumes it sets,
// and the menu's hover text; both over a GameApp that was never started.
#include <gtest/gtest.h>

#include <tuple>

#include "framework/graphics/MemoryImage.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/Slider.h"
#include "game/GameApp.h"
#include "game/MenuScreen.h"
#include "game/OptionsDialog.h"

using namespace Vell;

namespace {

// Builds the options dialog and the menu screen over a GameApp made on the null platform but never
// initialised or started, and checks their layout, labels, starting values and callbacks by
// calling them directly. Blank makes empty images of a given size. Before each test the fixture
// points the game's shared image resources at such images and clears the main font, so the widget
// sizes below follow from these images. The images are fixture members, and the shared pointers
// refer to them only during the test.
std::unique_ptr<MemoryImage> Blank(int w, int h) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(w, h);
    return img;
}

class GameScreens : public ::testing::Test {
  protected:
    // GameRes holds globals, so they are set again for each test to point at this fixture's
    // images.
    void SetUp() override {
        GameRes::IMG_SLIDER_THUMB = thumb.get();
        GameRes::IMG_SLIDER_TRACK = track.get();
        GameRes::IMG_DIALOG_BTN = button.get();
        GameRes::IMG_DIALOG_BOX = box.get();
        GameRes::IMG_CHECKBOX = check.get();
        GameRes::FNT_MAIN = nullptr;
    }
    // The 90-pixel-tall button image holds three 30-pixel states (normal, over and down), as the
    // rects below show; the 40-pixel-wide checkbox image gives 20 by 20 boxes.
    std::unique_ptr<MemoryImage> thumb = Blank(12, 16), track = Blank(30, 8),
                                 button = Blank(90, 90), box = Blank(60, 60), check = Blank(40, 20);
    GameApp app{std::make_unique<NullPlatform>()};
};

TEST_F(GameScreens, OptionsLayoutFollowsTheDialogPlace) {
    OptionsDialog d(&app, false);
    // The expected places follow from this rectangle. The yes button's x of 275 is 120 + (400 −
    // 90) / 2, and its y of 375 is 65 + 310; the sliders start at 120 + 73 = 193.
    d.Resize(120, 65, 400, 350);
    auto rect = [](Widget* w) { return std::tuple(w->x, w->y, w->width, w->height); };
    auto of = [](const Rect& r) { return std::tuple(r.x, r.y, r.width, r.height); };
    EXPECT_EQ(rect(d.musicSlider.get()), std::tuple(193, 140, 250, 16));
    EXPECT_EQ(rect(d.sfxSlider.get()), std::tuple(193, 196, 250, 16));
    EXPECT_EQ(rect(d.yesButton.get()), std::tuple(275, 375, 90, 30));
    EXPECT_EQ(rect(d.quitButton.get()), std::tuple(275, 337, 90, 30));
    EXPECT_EQ(rect(d.threeDCheckbox.get()), std::tuple(248, 262, 20, 20));
    EXPECT_EQ(rect(d.fullScreenCheckbox.get()), std::tuple(348, 262, 20, 20));
    EXPECT_EQ(of(d.quitButton->normalRect), std::tuple(0, 0, 90, 30));
    EXPECT_EQ(of(d.quitButton->overRect), std::tuple(0, 30, 90, 30));
    EXPECT_EQ(of(d.quitButton->downRect), std::tuple(0, 60, 90, 30));
    EXPECT_EQ(d.dialogHeader, "Game Options");
    EXPECT_EQ(d.yesButton->label, "Close");
    EXPECT_EQ(d.id, GameApp::kOptionsDialogId);
    EXPECT_TRUE(d.isModal);
}

TEST_F(GameScreens, OptionsStartFromTheApplicationsValues) {
    app.musicVolume = 0.3;
    app.sfxVolume = 0.6;
    app.windowed = false;
    // true selects the in-game form, with "Return". Since windowed is false, the full-screen box
    // starts ticked.
    OptionsDialog d(&app, true);
    EXPECT_EQ(d.yesButton->label, "Return");
    EXPECT_DOUBLE_EQ(d.musicSlider->value, 0.3);
    EXPECT_DOUBLE_EQ(d.sfxSlider->value, 0.6);
    EXPECT_TRUE(d.fullScreenCheckbox->checked);
    EXPECT_FALSE(d.threeDCheckbox->checked);
    // The callbacks write straight into the app's volumes, which the getters return.
    d.SliderValueChanged(OptionsDialog::MUSIC_SLIDER, 0.1);
    d.SliderValueChanged(OptionsDialog::SFX_SLIDER, 0.9);
    EXPECT_DOUBLE_EQ(app.GetMusicVolume(), 0.1);
    EXPECT_DOUBLE_EQ(app.GetSfxVolume(), 0.9);
    // Unticking 3D and ticking full screen refuse nothing.
    d.CheckboxToggled(OptionsDialog::THREED_CHECKBOX, false);
    d.CheckboxToggled(OptionsDialog::FULLSCREEN_CHECKBOX, true);
    EXPECT_EQ(app.GetDialog(GameApp::kMessageDialogId), nullptr);
}

TEST_F(GameScreens, MenuHoverTextFollowsTheButtonUnderTheMouse) {
    MenuScreen menu(&app);
    menu.Init();
    EXPECT_EQ(menu.startButton->label, "Start Game");
    EXPECT_EQ(menu.optionsButton->label, "Options");
    EXPECT_EQ(menu.quitButton->label, "Quit");
    menu.ButtonMouseEnter(MenuScreen::START_BUTTON);
    EXPECT_EQ(menu.hoverText, "Start the Game");
    // Straight from one button onto the next: the leave comes first.
    menu.ButtonMouseLeave(MenuScreen::START_BUTTON);
    menu.ButtonMouseEnter(MenuScreen::QUIT_BUTTON);
    EXPECT_EQ(menu.hoverText, "Quit the Game");
    // An unknown button id leaves the hover text unchanged, and a leave then clears it to an empty
    // string.
    menu.ButtonMouseEnter(7);
    EXPECT_EQ(menu.hoverText, "Quit the Game");
    menu.ButtonMouseLeave(MenuScreen::QUIT_BUTTON);
    EXPECT_EQ(menu.hoverText, "");
}

} // namespace

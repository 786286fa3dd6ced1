/*
 * Builds the game's settings box on top of Dialog and owns its extra controls: two sliders, a Quit
 * button and two check boxes. Those controls are separate widgets, so AddedToManager and
 * RemovedFromManager register and unregister them together with the box, and Resize places them
 * relative to the box and its main button. Slider moves reach the app at once. Check box changes
 * are only checked against what the app allows; ButtonClicked applies them when the main button
 * closes the box. Quit shuts the app down, and Update lets a game pad's options button press the
 * main button.
 */
#include "game/OptionsDialog.h"

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "game/Board.h"
#include "game/GameApp.h"

namespace Vell {

namespace {

// Three stacked looks in one strip: normal, over, pressed.
void SetStackedLooks(ButtonWidget* b, Image* strip) {
    // Either pointer may be missing, for example when an image failed to load; the button then
    // keeps its default looks.
    if (!b || !strip) return;
    // The strip is cut into three equal rows with integer division. A 90-pixel strip gives rows at
    // 0, 30 and 60, each 30 high; a 91-pixel strip gives the same rows, and its last pixel row is
    // never shown.
    int w = strip->width, h = strip->height;
    b->normalRect = Rect(0, 0, w, h / 3);
    b->overRect = Rect(0, h / 3, w, h / 3);
    b->downRect = Rect(0, 2 * h / 3, w, h / 3);
    b->SetColor(0, Color::Black);
    b->SetColor(1, Color::White);
}

} // namespace

OptionsDialog::OptionsDialog(GameApp* application, bool game)
    : Dialog(GameRes::IMG_DIALOG_BOX, GameRes::IMG_DIALOG_BTN, GameApp::kOptionsDialogId, true,
             "Game Options", "", "Close", 3),
      app(application), inGame(game) {
    // The base Dialog may not have made a main button, so it is checked first. During a game the
    // button reads "Return" instead of "Close".
    if (inGame && yesButton) yesButton->label = "Return";
    contentInsets = Insets(23, 4, 23, 20);
    spaceAfterHeader = 30;
    SetHeaderFont(GameRes::FNT_MAIN);
    SetLinesFont(GameRes::FNT_MAIN);
    SetButtonFont(GameRes::FNT_MAIN);
    SetColor(0, Color::Black);
    SetColor(1, Color::Black);

    // The ids passed here are the ids SliderValueChanged and CheckboxToggled later test. `this` is
    // the listener that receives those calls.
    musicSlider = std::make_unique<Slider>(GameRes::IMG_SLIDER_TRACK, GameRes::IMG_SLIDER_THUMB,
                                           MUSIC_SLIDER, this);
    sfxSlider = std::make_unique<Slider>(GameRes::IMG_SLIDER_TRACK, GameRes::IMG_SLIDER_THUMB,
                                         SFX_SLIDER, this);
    quitButton = std::make_unique<DialogButton>(GameRes::IMG_DIALOG_BTN, QUIT_BUTTON, this);
    quitButton->label = "Quit";
    quitButton->SetFont(GameRes::FNT_MAIN);
    threeDCheckbox = std::make_unique<Checkbox>(GameRes::IMG_CHECKBOX, GameRes::IMG_CHECKBOX,
                                                THREED_CHECKBOX, this);
    fullScreenCheckbox = std::make_unique<Checkbox>(GameRes::IMG_CHECKBOX, GameRes::IMG_CHECKBOX,
                                                    FULLSCREEN_CHECKBOX, this);

    // The main button and Quit share one strip image. That is why Resize takes a third of the
    // strip's height as the button height.
    SetStackedLooks(quitButton.get(), GameRes::IMG_DIALOG_BTN);
    SetStackedLooks(yesButton.get(), GameRes::IMG_DIALOG_BTN);

    for (Widget* control :
         {static_cast<Widget*>(musicSlider.get()), static_cast<Widget*>(sfxSlider.get()),
          static_cast<Widget*>(quitButton.get()), static_cast<Widget*>(threeDCheckbox.get()),
          static_cast<Widget*>(fullScreenCheckbox.get())})
        control->focusParent = this; // Escape from any of them closes the box

    // The controls start from the app's current settings, so opening and closing the box unchanged
    // changes nothing.
    musicSlider->SetValue(app->GetMusicVolume());
    sfxSlider->SetValue(app->GetSfxVolume());
    threeDCheckbox->checked = app->Is3DAccelerated();
    fullScreenCheckbox->checked = !app->windowed;
}

// The controls are owned through unique_ptr and are destroyed after this body runs. Any control
// still registered with a manager is taken out first.
OptionsDialog::~OptionsDialog() {
    for (Widget* w :
         {static_cast<Widget*>(musicSlider.get()), static_cast<Widget*>(sfxSlider.get()),
          static_cast<Widget*>(quitButton.get()), static_cast<Widget*>(threeDCheckbox.get()),
          static_cast<Widget*>(fullScreenCheckbox.get())})
        if (w && w->manager) w->manager->RemoveWidget(w);
}

// The base class registers the box itself before its controls are added.
void OptionsDialog::AddedToManager(WidgetManager* mgr) {
    Dialog::AddedToManager(mgr);
    mgr->AddWidget(musicSlider.get());
    mgr->AddWidget(sfxSlider.get());
    // Outside a game, Quit is still registered but hidden and disabled, so it cannot be clicked or
    // reached.
    if (!inGame) {
        quitButton->SetDisabled(true);
        quitButton->SetVisible(false);
    }
    mgr->AddWidget(quitButton.get());
    // The check box image holds two side-by-side halves: unchecked on the left, checked on the
    // right. A 40-by-20 image gives two 20-by-20 looks.
    if (Image* box = GameRes::IMG_CHECKBOX) {
        int w = box->width, h = box->height;
        for (Checkbox* c : {threeDCheckbox.get(), fullScreenCheckbox.get()}) {
            c->uncheckedRect = Rect(0, 0, w / 2, h);
            c->checkedRect = Rect(w / 2, 0, w / 2, h);
        }
    }
    // The check marks are read from the app again each time the box is added, so a change made
    // while the box was away shows up.
    threeDCheckbox->SetChecked(app->Is3DAccelerated(), false);
    fullScreenCheckbox->SetChecked(!app->windowed, false);
    mgr->AddWidget(threeDCheckbox.get());
    mgr->AddWidget(fullScreenCheckbox.get());
}

// This mirrors AddedToManager and also removes the hidden Quit button, which is registered in
// every case.
void OptionsDialog::RemovedFromManager(WidgetManager* mgr) {
    Dialog::RemovedFromManager(mgr);
    mgr->RemoveWidget(musicSlider.get());
    mgr->RemoveWidget(sfxSlider.get());
    mgr->RemoveWidget(quitButton.get());
    mgr->RemoveWidget(threeDCheckbox.get());
    mgr->RemoveWidget(fullScreenCheckbox.get());
}

// The controls are placed in screen coordinates from the box's new position. With a left inset of
// 23, the music slider starts 73 pixels in and 75 down. The sound slider sits 40 pixels below the
// music slider's bottom, so with a 20-pixel thumb it lands at y + 135. Any missing image gives
// zero sizes instead of failing.
void OptionsDialog::Resize(int newX, int newY, int newWidth, int newHeight) {
    Dialog::Resize(newX, newY, newWidth, newHeight);
    Image* thumb = GameRes::IMG_SLIDER_THUMB;
    Image* btn = GameRes::IMG_DIALOG_BTN;
    Image* box = GameRes::IMG_CHECKBOX;
    int thumbHeight = thumb ? thumb->height : 0;
    musicSlider->Resize(x + contentInsets.left + 50, y + 75, 250, thumbHeight);
    sfxSlider->Resize(musicSlider->x, musicSlider->y + musicSlider->height + 40, 250, thumbHeight);
    int buttonWidth = btn ? btn->width : 0, buttonHeight = btn ? btn->height / 3 : 0;
    if (yesButton)
        yesButton->Resize(x + width / 2 - buttonWidth / 2, y + height - 40, buttonWidth,
                          buttonHeight);
    // Without a main button, Quit is still anchored at the place that button would have taken, 8
    // pixels above it.
    int mainX = yesButton ? yesButton->x : x + width / 2 - buttonWidth / 2;
    int mainY = yesButton ? yesButton->y : y + height - 40;
    quitButton->Resize(mainX, mainY - 8 - buttonHeight, buttonWidth, buttonHeight);
    // A check box is as wide as one half of its image. The full-screen box sits 80 pixels to the
    // right of the 3D box, on the same row.
    int boxW = box ? box->width / 2 : 0, boxH = box ? box->height : 0;
    threeDCheckbox->Resize(sfxSlider->x + 55, sfxSlider->y + sfxSlider->height + 50, boxW, boxH);
    fullScreenCheckbox->Resize(threeDCheckbox->x + threeDCheckbox->width + 80, threeDCheckbox->y,
                               boxW, boxH);
}

// The captions are drawn in the box's own coordinates: each control's screen position minus the
// box's x and y, 10 pixels above the control. Check box captions also start 25 pixels further
// left.
void OptionsDialog::Draw(Graphics* g) {
    Dialog::Draw(g);
    Font* font = GameRes::FNT_MAIN;
    if (!font) return;
    g->SetFont(font);
    g->SetColor(Color::Black);
    g->DrawString(captions[0], musicSlider->x - x, musicSlider->y - y - 10);
    g->DrawString(captions[1], sfxSlider->x - x, sfxSlider->y - y - 10);
    g->DrawString(captions[2], threeDCheckbox->x - x - 25, threeDCheckbox->y - y - 10);
    g->DrawString(captions[3], fullScreenCheckbox->x - x - 25, fullScreenCheckbox->y - y - 10);
}

// The value goes to the app unchanged while the slider moves; there is no undo when the box is
// closed.
void OptionsDialog::SliderValueChanged(int id, double value) {
    if (id == MUSIC_SLIDER)
        app->SetMusicVolume(value);
    else if (id == SFX_SLIDER)
        app->SetSfxVolume(value);
}

// Only turning 3D on is checked. If the app reports no support, the box is unticked again and a
// message explains why. If 3D is supported but not recommended, the tick stays and a warning is
// shown. Turning full screen off while the app forces full screen shows a message and ticks the
// box again.
void OptionsDialog::CheckboxToggled(int id, bool checked) {
    if (id == THREED_CHECKBOX && checked) {
        if (!app->Is3DSupported()) {
            threeDCheckbox->SetChecked(false, true);
            app->ShowDialog(
                GameApp::kMessageDialogId, true, "Not Supported",
                "Hardware acceleration can not be enabled on this computer. \nYour "
                "\t\t\t\t\tvideo card does not meet the minimum requirements for this game.",
                "OK", 3);
        } else if (!app->Is3DRecommended()) {
            app->ShowDialog(GameApp::kMessageDialogId, true, "Warning",
                            "Your video card may not fully support this feature.\n\t\t\t\t\tIf you "
                            "experience slower performance, please disable Hardware Acceleration.",
                            "OK", 3);
        }
    } else if (id == FULLSCREEN_CHECKBOX && !checked && app->forceFullScreen) {
        app->ShowDialog(
            GameApp::kMessageDialogId, true, "No Windowed Mode",
            "Windowed mode is only available if your desktop is running in\n\t\t\t\teither "
            "16 bit or 32 bit color mode, which it is not.",
            "OK", 3);
        fullScreenCheckbox->SetChecked(true, true);
    }
}

// The main button's id is the dialog id plus kYesOffset. The screen mode is switched while the box
// still exists, because the call reads both check boxes; windowed is the opposite of the
// full-screen tick. The box is killed only after that, and then the app is told the options
// closed.
void OptionsDialog::ButtonClicked(int id) {
    Dialog::ButtonClicked(id);
    if (id == GameApp::kOptionsDialogId + kYesOffset) {
        app->SwitchScreenMode(!fullScreenCheckbox->checked, threeDCheckbox->checked);
        app->KillDialog(this);
        app->OnOptionsClosed();
    } else if (id == QUIT_BUTTON) {
        app->Shutdown();
    }
}

} // namespace Vell

namespace Vell {

// updateCount > 1 skips the box's first tick.
void OptionsDialog::Update() {
    Dialog::Update();
    // Not in the tick that opened the box: the same press opened it.
    if (updateCount > 1 && app->PadIsGameController() && app->PadJustPressed(Board::kPadOptions))
        ClickButton(yesButton.get());
}

} // namespace Vell

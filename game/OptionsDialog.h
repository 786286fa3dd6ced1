#pragma once
// The game's settings box: music and sound volume sliders (applied while they
// move), 3D and full-screen check boxes (applied when the box is closed with
// its main button; refused choices are answered with a message and undone),
// and during a game a "Quit" button.
#include <memory>
#include <string>

#include "framework/widget/CheckboxListener.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/SliderListener.h"

namespace Vell {

class Checkbox;
class DialogButton;
class GameApp;
class Slider;

class OptionsDialog : public Dialog, public SliderListener, public CheckboxListener {
  public:
    enum {
        MUSIC_SLIDER = 0,
        SFX_SLIDER = 1,
        QUIT_BUTTON = 2,
        FULLSCREEN_CHECKBOX = 3,
        THREED_CHECKBOX = 4
    };

    OptionsDialog(GameApp* app, bool inGame);
    ~OptionsDialog() override;

    void AddedToManager(WidgetManager* mgr) override;
    void RemovedFromManager(WidgetManager* mgr) override;
    using Dialog::Resize;
    void Resize(int newX, int newY, int newWidth, int newHeight) override;
    void Draw(Graphics* g) override;
    void SliderValueChanged(int id, double value) override;
    void CheckboxToggled(int id, bool checked) override;
    void ButtonClicked(int id) override;
    // A game controller's Back closes the box as its main button does.
    void Update() override;

    GameApp* app; // not owned
    bool inGame;
    std::unique_ptr<Slider> musicSlider;
    std::unique_ptr<Slider> sfxSlider;
    std::unique_ptr<DialogButton> quitButton;
    std::unique_ptr<Checkbox> threeDCheckbox;
    std::unique_ptr<Checkbox> fullScreenCheckbox;
    // The captions over the music slider, the sound slider, the 3D box and
    // the full-screen box.
    std::string captions[4] = {"Music volume:", "Sound volume:", "3D Mode:", "Full Screen:"};
};

} // namespace Vell

#pragma once
// The main menu: the logo, "Start Game", "Options" and "Quit", and a line
// under the logo that describes the button under the mouse.
#include <memory>
#include <string>

#include "framework/widget/ButtonListener.h"
#include "framework/widget/Widget.h"

namespace Vell {

class ButtonWidget;
class GameApp;

class MenuScreen : public Widget, public ButtonListener {
  public:
    enum { START_BUTTON = 0, OPTIONS_BUTTON = 1, QUIT_BUTTON = 2 };

    explicit MenuScreen(GameApp* app);
    ~MenuScreen() override;

    void Init();
    void AddedToManager(WidgetManager* mgr) override;
    void RemovedFromManager(WidgetManager* mgr) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void ButtonClicked(int id) override;
    void KeyChar(char c) override;
    // The keyboard goes on to the start button; Escape takes it to "Quit".
    void GotFocus() override;
    void KeyUp(int keyCode) override;
    void Update() override;
    // Shows or hides the three buttons (they hide under the options dialog).
    void SetButtonsVisible(bool show);
    void Draw(Graphics* g) override;
    bool WantsFocus() override { return true; }

    GameApp* app; // not owned
    std::unique_ptr<ButtonWidget> startButton;
    std::unique_ptr<ButtonWidget> optionsButton;
    std::unique_ptr<ButtonWidget> quitButton;
    std::string hoverText;
};

} // namespace Vell

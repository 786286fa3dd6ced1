#pragma once
// The first screen: the logo and a loading bar while the "Game" group loads,
// "Loading..." under it, then an underlined "CLICK TO CONTINUE" link. The
// link, Space or pad button 0 leaves for the main menu.
#include <memory>
#include <string>

#include "framework/widget/ButtonListener.h"
#include "framework/widget/Widget.h"

namespace Vell {

class GameApp;
class HyperlinkWidget;

class TitleScreen : public Widget, public ButtonListener {
  public:
    explicit TitleScreen(GameApp* app);
    ~TitleScreen() override;

    void Init();
    void AddedToManager(WidgetManager* mgr) override;
    void RemovedFromManager(WidgetManager* mgr) override;
    void ShowContinue();
    void ButtonClicked(int id) override;
    void KeyChar(char c) override;
    void KeyDown(int keyCode) override; // Enter continues like Space
    void Update() override;
    void Draw(Graphics* g) override;
    bool WantsFocus() override { return true; }
    void GoToMenu();

    GameApp* app; // not owned
    std::unique_ptr<HyperlinkWidget> continueLink;
    std::string loadingText = "Loading..."; // under the bar until the link shows

  private:
    int seenLoadDone = -1;
};

} // namespace Vell

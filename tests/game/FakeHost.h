#pragma once
// A stand-in for the game application: records what the screens ask of it
// and plays a scripted dance pad (controller 0).
#include <set>
#include <string>
#include <vector>

#include "framework/widget/WidgetManager.h"
#include "game/GameHost.h"

namespace Vell::Test {

class FakeHost : public GameHost {
  public:
    std::vector<std::string> calls;
    std::vector<Widget*> deferred;
    std::set<int> padPressed;  // buttons that are just pressed in the current tick
    std::set<int> padReleased; // buttons that are just released in the current tick

    void ShowBlotFade(int delay) override {
        calls.push_back("ShowBlotFade " + std::to_string(delay));
    }
    void ShowOptions() override { calls.push_back("ShowOptions"); }
    void StartGame() override { calls.push_back("StartGame"); }
    void OnBlotFadeDone() override { calls.push_back("OnBlotFadeDone"); }
    void DeferDelete(Widget* widget) override {
        calls.push_back("DeferDelete");
        deferred.push_back(widget);
    }
    bool PadJustPressed(int button) override { return padPressed.count(button) != 0; }
    bool PadJustReleased(int button) override { return padReleased.count(button) != 0; }
    bool PadIsGameController() override { return padIsController; }
    bool PadJustDisconnected() override { return padDisconnected; }
    bool IsPlayPaused() override { return playPaused; }
    void PlayfieldKeyUp(int keyCode) override {
        calls.push_back("PlayfieldKeyUp " + std::to_string(keyCode));
    }

    bool padIsController = false;
    bool padDisconnected = false; // a controller was pulled out in the current tick
    bool playPaused = false;
};

} // namespace Vell::Test

#pragma once
// A bare application object for widget tests: it becomes the current
// application, keeps the cursor kinds asked of it and logs the button events
// that reach it (dialogs pass theirs on to the application).
#include <type_traits>
#include <vector>

#include "framework/app/VellAppBase.h"
#include "support/RecordingListeners.h"

namespace Vell::Test {

// The application class is itself a button listener; until VellAppBase says so
// the test application adds the interface itself (never twice).
struct AppWithListener : VellAppBase, ButtonListener {};
using TestAppBase = std::conditional_t<std::is_base_of_v<ButtonListener, VellAppBase>, VellAppBase,
                                       AppWithListener>;

class TestApp : public TestAppBase {
  public:
    std::vector<std::string> buttonLog;

    void ButtonPress(int id, int clickCount) override {
        ButtonListener::ButtonPress(id, clickCount);
    }
    void ButtonPress(int id) override { buttonLog.push_back("press " + std::to_string(id)); }
    void ButtonClicked(int id) override { buttonLog.push_back("clicked " + std::to_string(id)); }
    void ButtonHeldTick(int id) override { buttonLog.push_back("held " + std::to_string(id)); }
};

} // namespace Vell::Test

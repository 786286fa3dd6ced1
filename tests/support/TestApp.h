#pragma once
// A bare application object on the null platform for widget tests: it becomes
// the current application, keeps the cursor kinds asked of it, logs the button
// events that reach it (dialogs pass theirs on to the application) and the
// dialog waits and kills asked of it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/VellAppBase.h"
#include "framework/platform/null/NullPlatform.h"

namespace Vell::Test {

class TestApp : public VellAppBase {
  public:
    std::vector<std::string> buttonLog;
    std::vector<std::string> dialogLog;
    // Runs in place of the message loop's passes while a dialog is awaited.
    std::function<void()> whileWaiting;

    TestApp() : VellAppBase(std::make_unique<NullPlatform>()) {}

    void ButtonPress(int id, int clickCount) override { VellAppBase::ButtonPress(id, clickCount); }
    void ButtonPress(int id) override { buttonLog.push_back("press " + std::to_string(id)); }
    void ButtonClicked(int id) override { buttonLog.push_back("clicked " + std::to_string(id)); }
    void ButtonHeldTick(int id) override { buttonLog.push_back("held " + std::to_string(id)); }

    void RunMessageLoop(int modalDialogId) override {
        dialogLog.push_back("wait " + std::to_string(modalDialogId));
        if (whileWaiting) whileWaiting();
    }
    bool KillDialog(int id) override {
        dialogLog.push_back("kill " + std::to_string(id));
        return false;
    }
    using VellAppBase::KillDialog;
};

} // namespace Vell::Test

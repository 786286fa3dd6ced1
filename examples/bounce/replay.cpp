// vell-bounce-replay FILE.dmo: plays a recorded game of the example headless,
// as fast as the machine allows, and prints where the square ended. The guide
// (docs/framework.md, "Replaying a demo headless") quotes this file.
#include <cstdio>
#include <memory>
#include <string>

#include "BounceApp.h"
#include <vell/platform/null/NullPlatform.h>

class ReplayApp : public Bounce::BounceApp {
  public:
    using BounceApp::BounceApp;
    // Start's loop, one headless pass at a time, until the demo has played out.
    void RunMessageLoop(int modalDialogId) override {
        if (modalDialogId != -1) return BounceApp::RunMessageLoop(modalDialogId);
        while (!shuttingDown && IsPlayingDemo() && updateCount <= demo.endTick + 100)
            RunHeadlessPass();
    }
};

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: vell-bounce-replay FILE.dmo\n");
        return 2;
    }
    auto platform = std::make_unique<Vell::NullPlatform>();
    // A command line starts with the program's name, as a real one does.
    platform->commandLine = std::string("vell-bounce -play -demofile=\"") + argv[1] + "\"";
    ReplayApp app(std::move(platform));
    try {
        app.Init();  // reads the command line and the demo
        app.Start(); // starts the loading thread, then runs the loop above
    } catch (const Vell::ProcessExit& end) {
        // The null platform's way of ending the program (a refused demo file).
        std::fprintf(stderr, "%s\n", end.what());
        return end.code;
    }
    const Bounce::Field* field = app.GetField();
    std::printf("ticks %d square %d %d bounces %d\n", app.updateCount, field->squareX,
                field->squareY, field->bounces);
    return 0;
}

// The spattix program: one application object, Init, Start, delete.
#include <memory>

#include "framework/platform/Platform.h"
#include "game/GameApp.h"

int main(int argc, char** argv) {
    Vell::SetProcessArguments(argc, argv);
    auto app = std::make_unique<Vell::GameApp>();
    app->Init();
    app->Start();
    // Non-zero when something the player relies on failed (settings not saved).
    const int status = app->exitStatus;
    app.reset();
    return status;
}

// The spattix program: one application object, Init, Start, delete.
#include <memory>

#include "framework/platform/Platform.h"
#include "game/GameApp.h"

int main(int argc, char** argv) {
    Vell::SetProcessArguments(argc, argv);
    auto app = std::make_unique<Vell::GameApp>();
    app->Init();
    app->Start();
    app.reset();
    return 0;
}

// vell-bounce: the example program. Init opens the window, Start runs the
// main loop until the window closes.
#include <memory>

#include "BounceApp.h"
#include <vell/platform/Platform.h>

int main(int argc, char** argv) {
    Vell::SetProcessArguments(argc, argv); // the command line, as the application parses it
    auto app = std::make_unique<Bounce::BounceApp>();
    app->Init();
    app->Start();
    return 0;
}

// vell-bounce-headless [TICKS]: the same game with no window, no sound and no
// machine clock, on the null platform: the application's own main loop runs
// pass by pass on a clock that moves only as the loop sleeps, so the result is
// the same on every machine and arrives as fast as the machine allows. Tests
// (and servers, and demo checkers) run a Vell game this way.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "BounceApp.h"
#include <vell/platform/VirtualKeys.h>
#include <vell/platform/WindowMessage.h>
#include <vell/platform/null/NullPlatform.h>

int main(int argc, char** argv) {
    const int ticks = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (ticks <= 0 || argc > 2) {
        std::fprintf(stderr, "usage: vell-bounce-headless [TICKS]  (TICKS > 0, default 1000)\n");
        return 2;
    }
    auto owned = std::make_unique<Vell::NullPlatform>();
    Vell::NullPlatform* platform = owned.get();
    Bounce::BounceApp app(std::move(owned));
    app.Init();
    if (app.shuttingDown) {
        std::fprintf(stderr, "vell-bounce-headless: the application did not start\n");
        return 1;
    }
    // Input is scripted: these arrive as if typed before the first tick.
    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_LEFT, 1);
    platform->PushMessage(Vell::WM_KEYDOWN, Vell::VK_UP, 1);
    // Bounded: a loop that stopped ticking must not hang the caller.
    if (!app.RunHeadlessTicks(ticks, 1000 * ticks)) {
        std::fprintf(stderr, "vell-bounce-headless: the loop stopped before %d ticks\n", ticks);
        return 1;
    }
    const Bounce::Field* field = app.GetField();
    std::printf("ticks %d square %d %d bounces %d\n", ticks, field->squareX, field->squareY,
                field->bounces);
    return 0;
}

// Test clock: see FakeClock.h.
#include "framework/platform/null/FakeClock.h"

namespace Vell {

void FakeClock::SleepMs(int ms) {
    ++sleepCalls;
    if (ms <= 0) return;
    sleptMs += ms;
    now += static_cast<uint32_t>(ms);
}

} // namespace Vell

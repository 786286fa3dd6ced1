// The real clock: steady_clock, which never jumps with the wall time.
#include <chrono>
#include <thread>

#include "framework/platform/Clock.h"

namespace Vell {

uint32_t SystemClock::NowMs() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SystemClock::SleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace Vell

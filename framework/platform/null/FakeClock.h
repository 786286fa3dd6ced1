#pragma once
// Test clock: time moves only when told (Advance) or when someone sleeps on it.
// Sleeping never blocks, so a loop that "sleeps until the next tick" runs
// instantly and deterministically. Readable from any thread.
#include <atomic>

#include "framework/platform/Clock.h"

namespace Vell {

class FakeClock final : public Clock {
  public:
    // Starts at 1: several timers treat a stored 0 as "never".
    explicit FakeClock(uint32_t start = 1) : now(start) {}
    uint32_t NowMs() override { return now.load(); }
    void SleepMs(int ms) override;
    void Advance(int ms) { now += static_cast<uint32_t>(ms); }
    void Set(uint32_t ms) { now = ms; }

    std::atomic<int> sleepCalls{0};
    std::atomic<long long> sleptMs{0};

  private:
    std::atomic<uint32_t> now;
};

} // namespace Vell

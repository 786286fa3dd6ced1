#pragma once
// Milliseconds for the main loop. The application takes its clock from the
// platform it was given, so tests can drive time by hand.
#include <cstdint>

namespace Vell {

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start; wraps like a 32-bit tick count.
    virtual uint32_t NowMs() = 0;
    // Block the calling thread about ms milliseconds (a fake clock just advances).
    virtual void SleepMs(int ms) = 0;
};

// The real clock: steady_clock milliseconds counted from the clock's creation
// (so a long machine uptime never puts the first values near the wrap), sleeping
// with 1 ms resolution.
class SystemClock final : public Clock {
  public:
    SystemClock();
    uint32_t NowMs() override;
    void SleepMs(int ms) override;

  private:
    int64_t startMs;
};

} // namespace Vell

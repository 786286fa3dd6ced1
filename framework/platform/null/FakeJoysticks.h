#pragma once
// Scripted game controllers for tests: a test lists the attached devices and
// sets their buttons and failures; the calls made are counted.
// Leaves out: anything but buttons. Limits: main thread only.
#include <vector>

#include "framework/platform/Joystick.h"

namespace Vell {

class FakeJoysticks final : public Joysticks {
  public:
    struct Device {
        uint8_t buttons[kMaxButtons] = {};
        bool pollFails = false;  // Poll answers JOY_FAILED
        int lostAcquires = 0;    // Acquire answers JOY_INPUT_LOST this many times first
        bool stateFails = false; // GetButtons fails
        int pollCount = 0, acquireCount = 0, stateCount = 0;
    };

    int Open() override;
    void Close() override {
        ++closeCount;
        open = 0;
    }
    Result Poll(int index) override;
    Result Acquire(int index) override;
    bool GetButtons(int index, uint8_t* buttons) override;

    std::vector<Device> attached; // in the system's order; only the first four are opened
    int open = 0, openCount = 0, closeCount = 0;
};

} // namespace Vell

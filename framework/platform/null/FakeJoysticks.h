#pragma once
// Scripted game controllers for tests: a test lists the devices, plugs and
// pulls them (plugged), sets their buttons, sticks and failures; the calls made
// are counted. Slots follow the contract: Open and Refresh take plugged
// devices into the lowest free slot in list order and empty the slots of
// pulled ones.
// Leaves out: nothing of the contract. Limits: main thread only.
#include <vector>

#include "framework/platform/Joystick.h"

namespace Vell {

class FakeJoysticks final : public Joysticks {
  public:
    struct Device {
        bool plugged = true;
        bool controller = false;           // read in the standard layout
        uint8_t buttons[kMaxButtons] = {}; // raw buttons
        ControllerState state;             // standard layout (controllers only)
        bool pollFails = false;            // Poll answers JOY_FAILED
        int lostAcquires = 0;              // Acquire answers JOY_INPUT_LOST this many times first
        bool stateFails = false;           // GetButtons and GetControllerState fail
        int pollCount = 0, acquireCount = 0, stateCount = 0;
    };

    int Open() override;
    void Close() override;
    unsigned Refresh() override;
    Kind GetKind(int index) override;
    Result Poll(int index) override;
    Result Acquire(int index) override;
    bool GetButtons(int index, uint8_t* buttons) override;
    bool GetControllerState(int index, ControllerState* state) override;

    // The device in a slot, or null.
    Device* InSlot(int index);

    std::vector<Device> attached; // in the system's order; never shrinks (pull with plugged)
    bool serviceMissing = false;  // Open answers -1
    int open = 0, openCount = 0, closeCount = 0, refreshCount = 0;
    int slots[kMaxDevices] = {-1, -1, -1, -1}; // index into attached, -1 empty
};

} // namespace Vell

#include "game/DancePad.h"

#include "framework/platform/Joystick.h"

namespace Vell {

Joysticks* DancePad::devices = nullptr;
int DancePad::deviceCount = 0;
int DancePad::instanceCount = 0;

DancePad::DancePad(Joysticks* joysticks) {
    if (instanceCount == 0 && !devices && deviceCount == 0 && joysticks) {
        // Open acquires what it opened; a failure leaves the game without a pad.
        int opened = joysticks->Open();
        if (opened > 0) {
            devices = joysticks;
            deviceCount = opened > kControllers ? kControllers : opened;
        }
    }
    ++instanceCount;
}

DancePad::~DancePad() {
    if (--instanceCount == 0 && devices) {
        devices->Close();
        devices = nullptr;
        deviceCount = 0;
    }
}

void DancePad::Update() {
    Widget::Update();
    if (deviceCount == 0 || !devices) return;
    for (int i = 0; i < deviceCount; ++i) {
        if (devices->Poll(i) != Joysticks::JOY_OK) {
            // Lost: take it back, and leave this and every later controller
            // as it was for this tick.
            for (int tries = 0; tries < kMaxReacquireTries; ++tries)
                if (devices->Acquire(i) != Joysticks::JOY_INPUT_LOST) break;
            return;
        }
        uint8_t raw[Joysticks::kMaxButtons];
        if (!devices->GetButtons(i, raw)) continue;
        for (int b = 0; b < kButtons; ++b) {
            int idx = b + kButtons * i;
            previous[idx] = current[idx];
            current[idx] = raw[kRawButton[b]] != 0 ? 1 : 0;
        }
    }
}

bool DancePad::JustPressed(int button, int controller) const {
    if (button < 0 || button >= kButtons || controller < 0 || controller >= kControllers)
        return false;
    int i = button + kButtons * controller;
    return current[i] && !previous[i];
}

bool DancePad::JustReleased(int button, int controller) const {
    if (button < 0 || button >= kButtons || controller < 0 || controller >= kControllers)
        return false;
    int i = button + kButtons * controller;
    return previous[i] && !current[i];
}

} // namespace Vell

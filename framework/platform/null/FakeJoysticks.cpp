#include "framework/platform/null/FakeJoysticks.h"

#include <algorithm>
#include <cstring>

namespace Vell {

int FakeJoysticks::Open() {
    ++openCount;
    open = std::min<int>(static_cast<int>(attached.size()), kMaxDevices);
    return open;
}

Joysticks::Result FakeJoysticks::Poll(int index) {
    if (index < 0 || index >= open) return JOY_FAILED;
    Device& d = attached[index];
    ++d.pollCount;
    return d.pollFails ? JOY_FAILED : JOY_OK;
}

Joysticks::Result FakeJoysticks::Acquire(int index) {
    if (index < 0 || index >= open) return JOY_FAILED;
    Device& d = attached[index];
    ++d.acquireCount;
    if (d.lostAcquires > 0) {
        --d.lostAcquires;
        return JOY_INPUT_LOST;
    }
    return JOY_OK;
}

bool FakeJoysticks::GetButtons(int index, uint8_t* buttons) {
    if (index < 0 || index >= open) return false;
    Device& d = attached[index];
    ++d.stateCount;
    if (d.stateFails) return false;
    std::memcpy(buttons, d.buttons, kMaxButtons);
    return true;
}

} // namespace Vell

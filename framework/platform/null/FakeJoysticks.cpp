/*
 * Scripted joystick backend whose slot table maps each slot to an index into attached. Open clears
 * every slot and lets Refresh fill them. Refresh drops pulled devices, places newly plugged ones
 * in the lowest free slot in list order, recounts open and returns a mask of the filled slots.
 * Each per-slot query first goes through InSlot, counts the call on that device and then answers
 * from its scripted flags. The pointer InSlot returns points into attached, so it stays valid only
 * until attached grows.
 */
#include "framework/platform/null/FakeJoysticks.h"

#include <algorithm>
#include <cstring>

namespace Vell {

int FakeJoysticks::Open() {
    ++openCount;
    if (serviceMissing) return -1;
    std::fill(std::begin(slots), std::end(slots), -1);
    Refresh();
    --refreshCount; // the caller's refreshes are the ones counted
    // The result is the number of filled slots that Refresh just stored in open.
    return open;
}

void FakeJoysticks::Close() {
    ++closeCount;
    std::fill(std::begin(slots), std::end(slots), -1);
    open = 0;
}

unsigned FakeJoysticks::Refresh() {
    ++refreshCount;
    // Pulled devices are emptied first so the second pass can reuse their slots. With A and B in
    // slots 0 and 1, pulling A and plugging a new C puts C in slot 0, giving mask 3 and open 2.
    for (int& s : slots)
        if (s >= 0 && !attached[static_cast<size_t>(s)].plugged) s = -1;
    for (int d = 0; d < static_cast<int>(attached.size()); ++d) {
        if (!attached[static_cast<size_t>(d)].plugged) continue;
        if (std::find(std::begin(slots), std::end(slots), d) != std::end(slots)) continue;
        int* free = std::find(std::begin(slots), std::end(slots), -1);
        // Once every slot is taken, the remaining plugged devices get no slot until one frees up.
        if (free == std::end(slots)) break;
        *free = d;
    }
    unsigned mask = 0;
    open = 0;
    for (int i = 0; i < kMaxDevices; ++i)
        if (slots[i] >= 0) {
            // Bit i is set for each filled slot i: slots {-1, 2, -1, 0} give mask 0b1010 (10) and
            // open 2.
            mask |= 1u << i;
            ++open;
        }
    return mask;
}

FakeJoysticks::Device* FakeJoysticks::InSlot(int index) {
    if (index < 0 || index >= kMaxDevices || slots[index] < 0) return nullptr;
    return &attached[static_cast<size_t>(slots[index])];
}

Joysticks::Kind FakeJoysticks::GetKind(int index) {
    Device* d = InSlot(index);
    if (!d) return KIND_NONE;
    return d->controller ? KIND_CONTROLLER : KIND_RAW;
}

Joysticks::Result FakeJoysticks::Poll(int index) {
    Device* d = InSlot(index);
    if (!d) return JOY_FAILED;
    ++d->pollCount;
    return d->pollFails ? JOY_FAILED : JOY_OK;
}

Joysticks::Result FakeJoysticks::Acquire(int index) {
    Device* d = InSlot(index);
    if (!d) return JOY_FAILED;
    ++d->acquireCount;
    // With lostAcquires 2, the first two calls answer JOY_INPUT_LOST and the third JOY_OK;
    // acquireCount grows every time.
    if (d->lostAcquires > 0) {
        --d->lostAcquires;
        return JOY_INPUT_LOST;
    }
    return JOY_OK;
}

bool FakeJoysticks::GetButtons(int index, uint8_t* buttons) {
    Device* d = InSlot(index);
    if (!d) return false;
    ++d->stateCount;
    if (d->stateFails) return false;
    // Copies exactly kMaxButtons bytes, so the caller's buffer must hold that many.
    std::memcpy(buttons, d->buttons, kMaxButtons);
    return true;
}

bool FakeJoysticks::GetControllerState(int index, ControllerState* state) {
    Device* d = InSlot(index);
    // Raw devices refuse without counting the call in stateCount.
    if (!d || !d->controller) return false;
    ++d->stateCount;
    if (d->stateFails) return false;
    *state = d->state;
    return true;
}

} // namespace Vell

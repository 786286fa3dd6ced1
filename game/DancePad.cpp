/*
 * Reads dance mats and game controllers into one grid of logical buttons per controller. The
 * previous tick is kept beside the current one, so presses and releases can be found as edges. The
 * device service is shared by every instance: the first instance opens it and the last one
 * destroyed closes it. Each Update either polls the attached devices and, when recording, hands
 * the packed state to the demo, or, when playing a demo, takes the recorded state instead. The
 * Just and IsGameController queries then answer the same way on playback.
 */
#include "game/DancePad.h"

#include <cmath>

#include "framework/app/VellAppBase.h"

namespace Vell {

Joysticks* DancePad::devices = nullptr;
int DancePad::deviceCount = 0;
int DancePad::instanceCount = 0;

namespace {

// Direction of a pad cross: h and v are -1, 0 or 1 (v positive downwards).
int EightWay(int h, int v) {
    // The row is chosen by the vertical part and the column by the horizontal part: 0 is up-left,
    // the numbers go clockwise to 7 for left, and -1 is the centre.
    static constexpr int kByCell[3][3] = {{0, 1, 2}, {7, -1, 3}, {6, 5, 4}}; // [v + 1][h + 1]
    return kByCell[v + 1][h + 1];
}

int Cross(const uint8_t* b, int up, int down, int left, int right) {
    // Opposite buttons held together cancel, so up and down at once give no vertical part.
    int h = (b[right] ? 1 : 0) - (b[left] ? 1 : 0);
    int v = (b[down] ? 1 : 0) - (b[up] ? 1 : 0);
    return EightWay(h, v);
}

} // namespace

DancePad::DancePad(Joysticks* joysticks, VellAppBase* application) : app(application) {
    // Only the first instance opens the service. A negative result leaves devices null, and Update
    // then does nothing beyond demo playback.
    if (instanceCount == 0 && !devices && deviceCount == 0 && joysticks) {
        // Open takes what is attached now; later arrivals come in through
        // Refresh, so only a machine without the service at all goes without.
        int opened = joysticks->Open();
        if (opened >= 0) {
            devices = joysticks;
            // Any number of opened devices above kControllers is counted as kControllers.
            deviceCount = opened > kControllers ? kControllers : opened;
        }
    }
    ++instanceCount;
}

DancePad::~DancePad() {
    // The last instance to go closes the service and clears the shared state, so a later instance
    // can open it again.
    if (--instanceCount == 0 && devices) {
        devices->Close();
        devices = nullptr;
        deviceCount = 0;
    }
}

int DancePad::StickDirection(int x, int y, int previousDirection) {
    const double dx = x, dy = y;
    const double reach = std::sqrt(dx * dx + dy * dy);
    // A stick that points somewhere lets go a little closer to the centre
    // than where it caught, for the same reason as the angle below.
    const double deadZone = previousDirection >= 0 ? kStickDeadZone * 0.8 : kStickDeadZone;
    if (reach < deadZone) return -1;
    const double degrees = std::atan2(dy, dx) * 180.0 / 3.141592653589793; // 0 right, 90 down
    if (previousDirection >= 0) {
        // Each direction's centre lies at (d - 3) * 45 degrees, with right being 3 at 0 degrees.
        // remainder folds the difference into -180 to 180, and the previous direction is kept
        // while the stick stays within 22.5 degrees plus the hysteresis of its centre.
        double off = degrees - (previousDirection - 3) * 45.0;
        off = std::remainder(off, 360.0);
        if (std::fabs(off) <= 22.5 + kStickHysteresisDegrees) return previousDirection;
    }
    // Otherwise the nearest 45-degree sector wins: 90 degrees (down) gives sector 2 and direction
    // 5, while -180 gives sector -4, and the double modulo turns 3 - 4 = -1 into 7.
    int sector = static_cast<int>(std::lround(degrees / 45.0));
    return ((3 + sector) % 8 + 8) % 8;
}

// stick carries the last direction from tick to tick for the hysteresis and is updated in place.
void DancePad::ControllerButtons(const Joysticks::ControllerState& s, int& stick,
                                 uint8_t out[kButtons]) {
    for (int b = 0; b < kButtons; ++b)
        out[b] = 0;
    out[0] = s.buttons[Joysticks::BUTTON_START] ? 1 : 0;
    out[1] = s.buttons[Joysticks::BUTTON_BACK] ? 1 : 0;
    stick = StickDirection(s.axes[Joysticks::AXIS_LEFT_X], s.axes[Joysticks::AXIS_LEFT_Y], stick);
    const int directions[3] = {
        Cross(s.buttons, Joysticks::BUTTON_DPAD_UP, Joysticks::BUTTON_DPAD_DOWN,
              Joysticks::BUTTON_DPAD_LEFT, Joysticks::BUTTON_DPAD_RIGHT),
        stick,
        // The face buttons by position: Y up, A down, X left, B right.
        Cross(s.buttons, Joysticks::BUTTON_Y, Joysticks::BUTTON_A, Joysticks::BUTTON_X,
              Joysticks::BUTTON_B),
    };
    // The three sources combine: any of them pointing a way presses that direction's button, 2 +
    // d.
    for (int d : directions)
        if (d >= 0) out[2 + d] = 1;
}

void DancePad::PollDevices() {
    // Attachment bits beyond kControllers are dropped.
    const unsigned mask = devices->Refresh() & ((1u << kControllers) - 1);
    previousAttached = attached;
    attached = static_cast<uint8_t>(mask);
    deviceCount = 0;
    for (int i = 0; i < kControllers; ++i) {
        if (mask & (1u << i)) {
            ++deviceCount;
            continue;
        }
        // A pulled-out controller holds nothing down any more.
        for (int b = 0; b < kButtons; ++b) {
            int idx = b + kButtons * i;
            previous[idx] = current[idx];
            current[idx] = 0;
        }
        controllers &= static_cast<uint8_t>(~(1u << i));
        stickDirection[i] = -1;
    }
    for (int i = 0; i < kControllers; ++i) {
        if (!(mask & (1u << i))) continue;
        if (devices->Poll(i) != Joysticks::JOY_OK) {
            // Lost: take it back, and leave this and every later controller
            // as it was for this tick.
            for (int tries = 0; tries < kMaxReacquireTries; ++tries)
                if (devices->Acquire(i) != Joysticks::JOY_INPUT_LOST) break;
            return;
        }
        uint8_t logical[kButtons];
        if (devices->GetKind(i) == Joysticks::KIND_CONTROLLER) {
            Joysticks::ControllerState state;
            // A state that cannot be read leaves this controller's buttons as they were for this
            // tick.
            if (!devices->GetControllerState(i, &state)) continue;
            ControllerButtons(state, stickDirection[i], logical);
            controllers |= static_cast<uint8_t>(1u << i);
        } else {
            uint8_t raw[Joysticks::kMaxButtons];
            if (!devices->GetButtons(i, raw)) continue;
            for (int b = 0; b < kButtons; ++b)
                logical[b] = raw[kRawButton[b]] != 0 ? 1 : 0;
            controllers &= static_cast<uint8_t>(~(1u << i));
        }
        // Moving current into previous once per tick for each polled controller is what makes the
        // Just queries edges.
        for (int b = 0; b < kButtons; ++b) {
            int idx = b + kButtons * i;
            previous[idx] = current[idx];
            current[idx] = logical[b];
        }
    }
}

std::vector<uint8_t> DancePad::PackState() const {
    std::vector<uint8_t> out(kStateBytes, 0);
    // Byte 0 holds attached in its low four bits and the controller flags above them. Next come
    // the current bits, eight per byte, then the previous bits; index 10, for example, sets bit 2
    // of byte 2.
    out[0] = static_cast<uint8_t>((attached & 0x0F) | (controllers << 4));
    for (size_t i = 0; i < current.size(); ++i) {
        if (current[i]) out[1 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
        if (previous[i]) out[1 + current.size() / 8 + i / 8] |= static_cast<uint8_t>(1u << (i % 8));
    }
    return out;
}

void DancePad::UnpackState(const std::vector<uint8_t>& state) {
    if (state.size() != kStateBytes) return; // nothing recorded yet: all released
    attached = state[0] & 0x0F;
    controllers = static_cast<uint8_t>(state[0] >> 4);
    for (size_t i = 0; i < current.size(); ++i) {
        current[i] = (state[1 + i / 8] >> (i % 8)) & 1;
        previous[i] = (state[1 + current.size() / 8 + i / 8] >> (i % 8)) & 1;
    }
}

void DancePad::Update() {
    Widget::Update();
    if (app && app->IsPlayingDemo()) {
        // The state is the recording's; the controllers on this machine are not asked.
        previousAttached = attached;
        std::vector<uint8_t> state;
        // The same call fills the state on playback and stores it when recording.
        app->DemoSyncPolledInput(state);
        UnpackState(state);
        return;
    }
    // Without an opened service, there is nothing to poll or record.
    if (!devices) return;
    PollDevices();
    if (app && app->IsRecordingDemo()) {
        std::vector<uint8_t> state = PackState();
        app->DemoSyncPolledInput(state);
    }
}

bool DancePad::JustPressed(int button, int controller) const {
    if (button < 0 || button >= kButtons || controller < 0 || controller >= kControllers)
        return false;
    // One controller's buttons are contiguous: controller 1, button 3 is index kButtons + 3.
    int i = button + kButtons * controller;
    return current[i] && !previous[i];
}

bool DancePad::JustReleased(int button, int controller) const {
    if (button < 0 || button >= kButtons || controller < 0 || controller >= kControllers)
        return false;
    int i = button + kButtons * controller;
    return previous[i] && !current[i];
}

bool DancePad::JustDisconnected(int controller) const {
    if (controller < 0 || controller >= kControllers) return false;
    // True only for a controller that was attached on the previous tick and is gone now.
    return ((previousAttached & ~attached) >> controller) & 1;
}

bool DancePad::IsGameController(int controller) const {
    if (controller < 0 || controller >= kControllers) return false;
    return (controllers >> controller) & 1;
}

} // namespace Vell

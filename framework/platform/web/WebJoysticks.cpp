// Game controllers in the browser: the Gamepad API's pads in up to four slots.
// A pad the browser maps to its standard layout is read as a game controller
// (named buttons, sticks, triggers); any other (a dance mat) by its raw
// buttons in the device's own order.
// Implements: hotplug (Refresh, every tick: a pad that appears takes the lowest
// free slot, one that goes empties its slot), the standard layout, raw buttons.
// Leaves out: rumble, the axes of raw devices.
// Limits: browsers report pads only after a button has been pressed while the
// page is shown; a raw device has at most 64 buttons (the API's record).
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>

#include "framework/platform/web/WebDevices.h"

namespace Vell {
namespace {

// The browser's standard layout: which of its buttons is each of ours.
constexpr int kStandardButton[Joysticks::kNumButtons] = {
    0,  // A (bottom)
    1,  // B (right)
    2,  // X (left)
    3,  // Y (top)
    8,  // Back
    16, // Guide
    9,  // Start
    10, // left stick
    11, // right stick
    4,  // left shoulder
    5,  // right shoulder
    12, // D-pad up
    13, // D-pad down
    14, // D-pad left
    15, // D-pad right
};
constexpr int kLeftTrigger = 6, kRightTrigger = 7;

int16_t StickValue(double v) {
    // The API's -1..1 (negative left and up, as ours).
    if (!(v > -1.0)) return -32768;
    if (v >= 1.0) return 32767;
    return static_cast<int16_t>(v * 32767.0);
}

int16_t TriggerValue(double v) {
    if (!(v > 0.0)) return 0;
    return static_cast<int16_t>(std::min(v, 1.0) * 32767.0);
}

class WebJoysticks final : public Joysticks {
  public:
    int Open() override {
        Close();
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return -1;
        open = true;
        unsigned mask = Refresh();
        int count = 0;
        for (int i = 0; i < kMaxDevices; ++i)
            if (mask & (1u << i)) ++count;
        return count;
    }

    void Close() override {
        for (Slot& s : slots)
            s = Slot();
        open = false;
    }

    unsigned Refresh() override {
        unsigned mask = 0;
        if (!open || emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return 0;
        // A pad keeps its place in the browser's list while it stays connected.
        for (Slot& s : slots) {
            EmscriptenGamepadEvent now;
            if (s.pad < 0) continue;
            if (Read(s.pad, &now) && std::strcmp(now.id, s.state.id) == 0)
                s.state = now;
            else
                s = Slot(); // gone, or another pad took its place in the list
        }
        const int total = emscripten_get_num_gamepads();
        for (int pad = 0; pad < total; ++pad) {
            bool held = false;
            for (const Slot& s : slots)
                held = held || s.pad == pad;
            if (held) continue;
            EmscriptenGamepadEvent state;
            if (!Read(pad, &state)) continue;
            int free = 0;
            while (free < kMaxDevices && slots[free].pad >= 0)
                ++free;
            if (free == kMaxDevices) break; // a fifth pad waits for a free slot
            slots[free].pad = pad;
            slots[free].standard = std::strcmp(state.mapping, "standard") == 0;
            slots[free].state = state;
        }
        for (int i = 0; i < kMaxDevices; ++i)
            if (slots[i].pad >= 0) mask |= 1u << i;
        return mask;
    }

    Kind GetKind(int index) override {
        if (!Holds(index)) return KIND_NONE;
        return slots[index].standard ? KIND_CONTROLLER : KIND_RAW;
    }

    Result Poll(int index) override {
        // Refresh has read every pad this tick; one that went is let go there.
        return Holds(index) ? JOY_OK : JOY_FAILED;
    }

    Result Acquire(int index) override { return Poll(index); }

    bool GetButtons(int index, uint8_t* out) override {
        if (!Holds(index) || !out) return false;
        const EmscriptenGamepadEvent& st = slots[index].state;
        std::memset(out, 0, kMaxButtons);
        const int n = std::clamp(st.numButtons, 0, std::min(kMaxButtons, 64));
        for (int b = 0; b < n; ++b)
            out[b] = st.digitalButton[b] ? 0x80 : 0;
        return true;
    }

    bool GetControllerState(int index, ControllerState* out) override {
        if (!Holds(index) || !slots[index].standard || !out) return false;
        const EmscriptenGamepadEvent& st = slots[index].state;
        auto pressed = [&](int b) { return b < st.numButtons && b < 64 && st.digitalButton[b]; };
        auto analog = [&](int b) { return b < st.numButtons && b < 64 ? st.analogButton[b] : 0.0; };
        auto axis = [&](int a) { return a < st.numAxes && a < 64 ? st.axis[a] : 0.0; };
        for (int b = 0; b < kNumButtons; ++b)
            out->buttons[b] = pressed(kStandardButton[b]) ? 1 : 0;
        out->axes[AXIS_LEFT_X] = StickValue(axis(0));
        out->axes[AXIS_LEFT_Y] = StickValue(axis(1));
        out->axes[AXIS_RIGHT_X] = StickValue(axis(2));
        out->axes[AXIS_RIGHT_Y] = StickValue(axis(3));
        out->axes[AXIS_TRIGGER_LEFT] = TriggerValue(analog(kLeftTrigger));
        out->axes[AXIS_TRIGGER_RIGHT] = TriggerValue(analog(kRightTrigger));
        return true;
    }

  private:
    struct Slot {
        int pad = -1; // the browser's index of the pad, -1: empty
        bool standard = false;
        EmscriptenGamepadEvent state{};
    };

    static bool Read(int pad, EmscriptenGamepadEvent* state) {
        return emscripten_get_gamepad_status(pad, state) == EMSCRIPTEN_RESULT_SUCCESS &&
               state->connected;
    }

    bool Holds(int index) const {
        return index >= 0 && index < kMaxDevices && slots[index].pad >= 0;
    }

    Slot slots[kMaxDevices];
    bool open = false;
};

} // namespace

std::unique_ptr<Joysticks> CreateWebJoysticks() {
    return std::make_unique<WebJoysticks>();
}

} // namespace Vell

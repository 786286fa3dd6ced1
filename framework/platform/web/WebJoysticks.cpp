// Game controllers in the browser: the Gamepad API's pads, up to four, in the
// order the page lists them, buttons by the API's indices (its standard
// layout for pads it knows, the device's own order for others, such as dance
// mats).
// Leaves out: axes and triggers as values (a pressed trigger counts as a
// button), rumble.
// Limits: browsers report pads only after a button has been pressed while the
// page is shown; a pad unplugged and plugged in again comes back at the same
// place only when the page gives it the same index.
#include <emscripten/html5.h>

#include <cstring>

#include "framework/platform/web/WebDevices.h"

namespace Vell {
namespace {

class WebJoysticks final : public Joysticks {
  public:
    int Open() override {
        Close();
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return 0;
        int total = emscripten_get_num_gamepads();
        for (int i = 0; i < total && count < kMaxDevices; ++i) {
            EmscriptenGamepadEvent state;
            if (emscripten_get_gamepad_status(i, &state) == EMSCRIPTEN_RESULT_SUCCESS &&
                state.connected)
                indices[count++] = i;
        }
        return count;
    }

    void Close() override {
        count = 0;
        std::memset(buttons, 0, sizeof buttons);
    }

    Result Poll(int index) override {
        if (index < 0 || index >= count) return JOY_FAILED;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return JOY_FAILED;
        EmscriptenGamepadEvent state;
        if (emscripten_get_gamepad_status(indices[index], &state) != EMSCRIPTEN_RESULT_SUCCESS ||
            !state.connected)
            return JOY_INPUT_LOST;
        std::memset(buttons[index], 0, kMaxButtons);
        int n = state.numButtons < kMaxButtons ? state.numButtons : kMaxButtons;
        for (int b = 0; b < n && b < 64; ++b)
            buttons[index][b] = state.digitalButton[b] ? 0x80 : 0;
        return JOY_OK;
    }

    Result Acquire(int index) override {
        if (index < 0 || index >= count) return JOY_FAILED;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return JOY_FAILED;
        EmscriptenGamepadEvent state;
        bool there =
            emscripten_get_gamepad_status(indices[index], &state) == EMSCRIPTEN_RESULT_SUCCESS &&
            state.connected;
        return there ? JOY_OK : JOY_INPUT_LOST;
    }

    bool GetButtons(int index, uint8_t* out) override {
        if (index < 0 || index >= count || !out) return false;
        std::memcpy(out, buttons[index], kMaxButtons);
        return true;
    }

  private:
    int indices[kMaxDevices] = {};
    int count = 0;
    uint8_t buttons[kMaxDevices][kMaxButtons] = {};
};

} // namespace

std::unique_ptr<Joysticks> CreateWebJoysticks() {
    return std::make_unique<WebJoysticks>();
}

} // namespace Vell

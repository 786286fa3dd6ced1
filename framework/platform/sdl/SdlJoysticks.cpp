#include "framework/platform/sdl/SdlJoysticks.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace Vell {

namespace {

// The standard layout's order is SDL's own; these pin that down.
static_assert(int(Joysticks::BUTTON_A) == int(SDL_CONTROLLER_BUTTON_A));
static_assert(int(Joysticks::BUTTON_START) == int(SDL_CONTROLLER_BUTTON_START));
static_assert(int(Joysticks::BUTTON_DPAD_RIGHT) == int(SDL_CONTROLLER_BUTTON_DPAD_RIGHT));
static_assert(int(Joysticks::AXIS_LEFT_X) == int(SDL_CONTROLLER_AXIS_LEFTX));
static_assert(int(Joysticks::AXIS_TRIGGER_RIGHT) == int(SDL_CONTROLLER_AXIS_TRIGGERRIGHT));

} // namespace

SdlJoysticks::~SdlJoysticks() {
    Close();
}

int SdlJoysticks::Open() {
    if (!subsystemReady) {
        // The game-controller subsystem brings the joystick one with it, and
        // reads SDL_GAMECONTROLLERCONFIG (and the file it may name) as it starts.
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return -1;
        subsystemReady = true;
    }
    unsigned mask = Refresh();
    int count = 0;
    for (int i = 0; i < kMaxDevices; ++i)
        if (mask & (1u << i)) ++count;
    return count;
}

void SdlJoysticks::Close() {
    for (int i = 0; i < kMaxDevices; ++i)
        Release(i);
    refused.clear();
    if (subsystemReady) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    subsystemReady = false;
}

bool SdlJoysticks::Holds(int index) const {
    return index >= 0 && index < kMaxDevices && slots[index].joystick;
}

bool SdlJoysticks::Take(int deviceIndex, int slot) {
    Slot& s = slots[slot];
    if (SDL_IsGameController(deviceIndex)) {
        s.controller = SDL_GameControllerOpen(deviceIndex);
        s.joystick = s.controller ? SDL_GameControllerGetJoystick(s.controller) : nullptr;
    } else {
        s.joystick = SDL_JoystickOpen(deviceIndex);
    }
    if (!s.joystick) {
        if (s.controller) SDL_GameControllerClose(s.controller);
        s = Slot();
        return false;
    }
    s.instance = SDL_JoystickInstanceID(s.joystick);
    return true;
}

void SdlJoysticks::Release(int slot) {
    Slot& s = slots[slot];
    if (s.controller)
        SDL_GameControllerClose(s.controller); // closes its joystick too
    else if (s.joystick)
        SDL_JoystickClose(s.joystick);
    s = Slot();
}

unsigned SdlJoysticks::Refresh() {
    if (!subsystemReady) return 0;
    // Pumps the devices' state and SDL's own look for devices that came or went.
    SDL_GameControllerUpdate();
    for (int i = 0; i < kMaxDevices; ++i)
        if (slots[i].joystick && !SDL_JoystickGetAttached(slots[i].joystick)) Release(i);
    const int n = SDL_NumJoysticks();
    for (int d = 0; d < n; ++d) {
        const int32_t id = SDL_JoystickGetDeviceInstanceID(d);
        if (id < 0) continue;
        bool known = std::find(refused.begin(), refused.end(), id) != refused.end();
        for (const Slot& s : slots)
            known = known || s.instance == id;
        if (known) continue;
        int free = 0;
        while (free < kMaxDevices && slots[free].joystick)
            ++free;
        if (free == kMaxDevices) break; // a fifth device waits for a free slot
        if (!Take(d, free)) refused.push_back(id);
    }
    unsigned mask = 0;
    for (int i = 0; i < kMaxDevices; ++i)
        if (slots[i].joystick) mask |= 1u << i;
    return mask;
}

Joysticks::Kind SdlJoysticks::GetKind(int index) {
    if (!Holds(index)) return KIND_NONE;
    return slots[index].controller ? KIND_CONTROLLER : KIND_RAW;
}

Joysticks::Result SdlJoysticks::Poll(int index) {
    // Refresh has pumped the state; a device still attached always has fresh input.
    return Holds(index) && SDL_JoystickGetAttached(slots[index].joystick) ? JOY_OK : JOY_FAILED;
}

Joysticks::Result SdlJoysticks::Acquire(int index) {
    // A device that went away is let go by Refresh and comes back as a new one.
    return Poll(index);
}

bool SdlJoysticks::GetButtons(int index, uint8_t* buttons) {
    if (!Holds(index)) return false;
    SDL_Joystick* j = slots[index].joystick;
    std::memset(buttons, 0, kMaxButtons);
    int n = SDL_JoystickNumButtons(j);
    if (n < 0) return false;
    n = std::min(n, kMaxButtons);
    for (int b = 0; b < n; ++b)
        buttons[b] = SDL_JoystickGetButton(j, b) ? 0x80 : 0;
    return true;
}

bool SdlJoysticks::GetControllerState(int index, ControllerState* state) {
    if (!Holds(index) || !slots[index].controller) return false;
    SDL_GameController* c = slots[index].controller;
    for (int b = 0; b < kNumButtons; ++b)
        state->buttons[b] =
            SDL_GameControllerGetButton(c, static_cast<SDL_GameControllerButton>(b)) ? 1 : 0;
    for (int a = 0; a < kNumAxes; ++a)
        state->axes[a] = SDL_GameControllerGetAxis(c, static_cast<SDL_GameControllerAxis>(a));
    return true;
}

} // namespace Vell

#include "framework/platform/sdl/SdlJoysticks.h"

#include <SDL.h>

#include <cstring>

namespace Vell {

SdlJoysticks::~SdlJoysticks() {
    Close();
}

int SdlJoysticks::Open() {
    if (!subsystemReady) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return 0;
        subsystemReady = true;
    }
    count = 0;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n && count < kMaxDevices; ++i) {
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) continue; // one that cannot be opened is skipped
        SDL_JoystickGUID g = SDL_JoystickGetGUID(j);
        std::memcpy(guids[count], g.data, sizeof guids[count]);
        devices[count++] = j;
    }
    return count;
}

void SdlJoysticks::Close() {
    for (int i = 0; i < count; ++i)
        if (devices[i]) SDL_JoystickClose(devices[i]);
    count = 0;
    if (subsystemReady) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystemReady = false;
}

Joysticks::Result SdlJoysticks::Poll(int index) {
    if (index < 0 || index >= count || !devices[index]) return JOY_FAILED;
    if (index == 0) SDL_JoystickUpdate();
    return SDL_JoystickGetAttached(devices[index]) ? JOY_OK : JOY_FAILED;
}

Joysticks::Result SdlJoysticks::Acquire(int index) {
    if (index < 0 || index >= count) return JOY_FAILED;
    if (devices[index] && SDL_JoystickGetAttached(devices[index])) return JOY_OK;
    // Unplugged: look for the same controller among the attached ones.
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
        if (std::memcmp(g.data, guids[index], sizeof guids[index]) != 0) continue;
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) continue;
        if (devices[index]) SDL_JoystickClose(devices[index]);
        devices[index] = j;
        return JOY_OK;
    }
    return JOY_FAILED;
}

bool SdlJoysticks::GetButtons(int index, uint8_t* buttons) {
    if (index < 0 || index >= count || !devices[index]) return false;
    std::memset(buttons, 0, kMaxButtons);
    int n = SDL_JoystickNumButtons(devices[index]);
    if (n < 0) return false;
    if (n > kMaxButtons) n = kMaxButtons;
    for (int b = 0; b < n; ++b)
        buttons[b] = SDL_JoystickGetButton(devices[index], b) ? 0x80 : 0;
    return true;
}

} // namespace Vell

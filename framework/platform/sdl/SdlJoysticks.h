#pragma once
// Game controllers through SDL's joystick API.
// Implements: up to four joysticks in SDL's device order, raw button indices.
// Leaves out: axes, hats, balls; force feedback. A controller that is
// unplugged is looked for again (same GUID) when the game re-acquires it.
#include <cstdint>

#include "framework/platform/Joystick.h"

struct _SDL_Joystick;

namespace Vell {

class SdlJoysticks final : public Joysticks {
  public:
    ~SdlJoysticks() override;
    int Open() override;
    void Close() override;
    Result Poll(int index) override;
    Result Acquire(int index) override;
    bool GetButtons(int index, uint8_t* buttons) override;

  private:
    _SDL_Joystick* devices[kMaxDevices] = {};
    uint8_t guids[kMaxDevices][16] = {};
    int count = 0;
    bool subsystemReady = false;
};

} // namespace Vell

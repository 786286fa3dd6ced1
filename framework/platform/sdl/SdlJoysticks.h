#pragma once
// Game controllers through SDL: devices SDL knows as game controllers (its
// mapping database, SDL_GAMECONTROLLERCONFIG, SDL_GAMECONTROLLERCONFIG_FILE)
// are read in the standard layout; every other joystick (a dance mat) by its
// raw button numbers.
// Implements: up to four slots with hotplug (Refresh, every tick), the
// standard layout's buttons and axes, raw buttons.
// Leaves out: hats and balls of raw devices, rumble, LEDs, touchpads, sensors.
// Limits: main thread only (SDL's joystick state is pumped from here).
#include <cstdint>
#include <vector>

#include "framework/platform/Joystick.h"

struct _SDL_Joystick;
struct _SDL_GameController;

namespace Vell {

class SdlJoysticks final : public Joysticks {
  public:
    ~SdlJoysticks() override;
    int Open() override;
    void Close() override;
    unsigned Refresh() override;
    Kind GetKind(int index) override;
    Result Poll(int index) override;
    Result Acquire(int index) override;
    bool GetButtons(int index, uint8_t* buttons) override;
    bool GetControllerState(int index, ControllerState* state) override;

  private:
    struct Slot {
        _SDL_Joystick* joystick = nullptr;         // also the controller's own
        _SDL_GameController* controller = nullptr; // null: a raw device
        int32_t instance = -1;
    };

    bool Holds(int index) const;
    bool Take(int deviceIndex, int slot);
    void Release(int slot);

    Slot slots[kMaxDevices];
    std::vector<int32_t> refused; // devices that would not open; not tried again
    bool subsystemReady = false;
};

} // namespace Vell

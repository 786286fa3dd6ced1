#pragma once
// Game controllers: up to four, in the order the system lists them, read as
// raw button bytes. The game polls each one once per logic tick; nothing here
// runs on its own. Axes and hats are not offered: the game reads buttons only.
#include <cstdint>

namespace Vell {

class Joysticks {
  public:
    enum Result { JOY_OK = 0, JOY_FAILED = 1, JOY_INPUT_LOST = 2 };
    static constexpr int kMaxDevices = 4;
    static constexpr int kMaxButtons = 128;

    virtual ~Joysticks() = default;
    virtual int Open() = 0;   // opens and acquires the attached controllers; how many (0..4)
    virtual void Close() = 0; // unacquires and releases every open controller
    virtual Result
    Poll(int index) = 0; // fresh state for controller index; failure means it was lost
    virtual Result Acquire(int index) = 0; // take the controller back; JOY_INPUT_LOST: try again
    virtual bool GetButtons(int index,
                            uint8_t* buttons) = 0; // kMaxButtons bytes, non-zero = pressed
};

} // namespace Vell

#pragma once
// Game controllers: up to four slots, read once per logic tick by the game;
// nothing here runs on its own. A device the system knows as a game
// controller (through SDL's mapping database, SDL_GAMECONTROLLERCONFIG and the
// mapping files it names) is read in the standard layout: named buttons and
// sticks. Any other device (a dance mat) is read as raw button bytes in the
// system's own numbering.
//
// Devices come and go while the game runs. Refresh takes every device attached
// since the last call into the lowest free slot and empties the slot of every
// device that was pulled out; the other slots keep their device, so a
// controller keeps its slot for as long as it stays plugged in.
#include <cstdint>

namespace Vell {

class Joysticks {
  public:
    enum Result { JOY_OK = 0, JOY_FAILED = 1, JOY_INPUT_LOST = 2 };
    enum Kind { KIND_NONE = 0, KIND_RAW = 1, KIND_CONTROLLER = 2 };
    // The standard layout's buttons; A, B, X and Y by position (A at the
    // bottom, B on the right, X on the left, Y on top).
    enum Button {
        BUTTON_A,
        BUTTON_B,
        BUTTON_X,
        BUTTON_Y,
        BUTTON_BACK,
        BUTTON_GUIDE,
        BUTTON_START,
        BUTTON_LEFT_STICK,
        BUTTON_RIGHT_STICK,
        BUTTON_LEFT_SHOULDER,
        BUTTON_RIGHT_SHOULDER,
        BUTTON_DPAD_UP,
        BUTTON_DPAD_DOWN,
        BUTTON_DPAD_LEFT,
        BUTTON_DPAD_RIGHT,
        kNumButtons
    };
    // Sticks run -32768..32767 (negative left and up); triggers 0..32767.
    enum Axis {
        AXIS_LEFT_X,
        AXIS_LEFT_Y,
        AXIS_RIGHT_X,
        AXIS_RIGHT_Y,
        AXIS_TRIGGER_LEFT,
        AXIS_TRIGGER_RIGHT,
        kNumAxes
    };
    struct ControllerState {
        uint8_t buttons[kNumButtons] = {}; // non-zero = pressed
        int16_t axes[kNumAxes] = {};
    };

    static constexpr int kMaxDevices = 4;
    static constexpr int kMaxButtons = 128;

    virtual ~Joysticks() = default;
    // Starts the service and takes the attached devices into slots 0.. in the
    // system's order; how many (0..4), or -1 when the machine has no
    // controller service at all (the game then runs without one).
    virtual int Open() = 0;
    virtual void Close() = 0; // lets go of every device and the service
    // Hotplug, above; bit i set: slot i holds a device afterwards.
    virtual unsigned Refresh() = 0;
    // How the device in slot index is read; KIND_NONE for an empty slot.
    virtual Kind GetKind(int index) = 0;
    // Fresh state for slot index; failure means its input was lost.
    virtual Result Poll(int index) = 0;
    virtual Result Acquire(int index) = 0; // takes it back; JOY_INPUT_LOST: try again
    // A raw device's kMaxButtons bytes, non-zero = pressed (a game controller
    // answers with its underlying device's raw buttons).
    virtual bool GetButtons(int index, uint8_t* buttons) = 0;
    // A game controller's state in the standard layout; false for any other slot.
    virtual bool GetControllerState(int index, ControllerState* state) = 0;
};

} // namespace Vell

#pragma once
// An invisible widget that polls up to four game controllers every logic tick
// and keeps the current and the previous state of ten logical buttons per
// controller, so that the screens can ask for presses and releases as edges.
// The controllers are opened with the first pad object and closed with the last.
//
// A dance mat (any device that is not a game controller) feeds the logical
// buttons from its raw button numbers (kRawButton). A game controller feeds
// them from its standard layout: Start is button 0, Back button 1, and the
// D-pad, the left stick and the face buttons each point one of the eight
// directions (buttons 2..9), the stick once it leaves its dead zone.
// Controllers plugged in during play are read from the next tick on; one
// pulled out reads as released and is reported once (JustDisconnected).
//
// During demo playback nothing is read from the devices: the state comes from
// the demo, which records it whenever it changes.
#include <array>
#include <cstdint>
#include <vector>

#include "framework/platform/Joystick.h"
#include "framework/widget/Widget.h"

namespace Vell {

class VellAppBase;

class DancePad : public Widget {
  public:
    static constexpr int kButtons = 10;
    static constexpr int kControllers = 4;
    // Raw controller button that feeds each logical button.
    static constexpr int kRawButton[kButtons] = {8, 9, 6, 2, 7, 3, 5, 1, 4, 0};
    // A controller that keeps answering "input lost" is given up for the tick
    // after this many re-acquire attempts (a pad must never hang the game).
    static constexpr int kMaxReacquireTries = 64;
    // The left stick points nowhere until it is pushed this far (of 32767)...
    static constexpr int kStickDeadZone = 12000;
    // ... and keeps its direction until it turns this many degrees past the
    // edge of that direction's sector, so a thumb resting on an edge does not
    // flicker between two directions (each change is a jump).
    static constexpr double kStickHysteresisDegrees = 8.0;
    // Bytes of one recorded state: slot masks, current and previous buttons.
    static constexpr size_t kStateBytes = 1 + 2 * (kButtons * kControllers / 8);

    // joysticks is the platform's service (not owned; null: no controllers);
    // app (not owned, may be null) records and replays the state in demos.
    explicit DancePad(Joysticks* joysticks, VellAppBase* app = nullptr);
    ~DancePad() override;

    void Update() override;
    bool JustPressed(int button, int controller) const;
    bool JustReleased(int button, int controller) const;
    // The controller in that slot was pulled out in this tick.
    bool JustDisconnected(int controller) const;
    bool AnyJustDisconnected() const { return (previousAttached & ~attached) != 0; }
    // The slot holds a game controller (read in the standard layout).
    bool IsGameController(int controller) const;

    // Logical buttons of a game controller's state; stickDirection is the
    // stick's direction of the tick before (-1 none) and becomes this tick's.
    static void ControllerButtons(const Joysticks::ControllerState& state, int& stickDirection,
                                  uint8_t out[kButtons]);
    // Direction 0..7 (up-left, up, up-right, right, down-right, down,
    // down-left, left) of a stick position, -1 inside the dead zone.
    static int StickDirection(int x, int y, int previous);

    std::array<uint8_t, kButtons * kControllers> current{};
    std::array<uint8_t, kButtons * kControllers> previous{};
    uint8_t attached = 0;         // slot bits holding a device
    uint8_t previousAttached = 0; // the same a tick before
    uint8_t controllers = 0;      // slot bits holding a game controller
    std::array<int, kControllers> stickDirection{-1, -1, -1, -1};

    // Shared by every pad object.
    static Joysticks* devices;
    static int deviceCount;
    static int instanceCount;

  private:
    void PollDevices();
    std::vector<uint8_t> PackState() const;
    void UnpackState(const std::vector<uint8_t>& state);

    VellAppBase* app;
};

} // namespace Vell

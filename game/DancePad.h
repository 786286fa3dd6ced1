#pragma once
// An invisible widget that polls up to four game controllers every logic tick
// and keeps the current and the previous state of ten logical buttons per
// controller, so that the screens can ask for presses and releases as edges.
// The controllers are opened with the first pad object and closed with the last.
#include <array>
#include <cstdint>

#include "framework/widget/Widget.h"

namespace Vell {

class Joysticks;

class DancePad : public Widget {
  public:
    static constexpr int kButtons = 10;
    static constexpr int kControllers = 4;
    // Raw controller button that feeds each logical button.
    static constexpr int kRawButton[kButtons] = {8, 9, 6, 2, 7, 3, 5, 1, 4, 0};
    // A controller that keeps answering "input lost" is given up for the tick
    // after this many re-acquire attempts (a pad must never hang the game).
    static constexpr int kMaxReacquireTries = 64;

    // joysticks is the platform's service (not owned; null: no controllers).
    explicit DancePad(Joysticks* joysticks);
    ~DancePad() override;

    void Update() override;
    bool JustPressed(int button, int controller) const;
    bool JustReleased(int button, int controller) const;

    std::array<uint8_t, kButtons * kControllers> current{};
    std::array<uint8_t, kButtons * kControllers> previous{};

    // Shared by every pad object.
    static Joysticks* devices;
    static int deviceCount;
    static int instanceCount;
};

} // namespace Vell

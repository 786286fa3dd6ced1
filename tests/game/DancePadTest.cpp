// The dance pad over scripted controllers: the button table, edges, the
// four-controller limit, lost controllers, the shared opening and closing,
// game controllers in the standard layout and controllers that come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "framework/platform/null/FakeJoysticks.h"
#include "game/DancePad.h"

using namespace Vell;

namespace {

class DancePadTest : public ::testing::Test {
  protected:
    FakeJoysticks joysticks;
    void Press(int controller, int raw, bool down) {
        joysticks.attached[controller].buttons[raw] = down ? 1 : 0;
    }
};

TEST_F(DancePadTest, EveryRawButtonFeedsItsLogicalButton) {
    joysticks.attached.resize(1);
    DancePad pad(&joysticks);
    const int raw[10] = {8, 9, 6, 2, 7, 3, 5, 1, 4, 0};
    for (int logical = 0; logical < 10; ++logical) {
        Press(0, raw[logical], true);
        pad.Update();
        for (int other = 0; other < 10; ++other)
            EXPECT_EQ(pad.JustPressed(other, 0), other == logical) << logical << " vs " << other;
        Press(0, raw[logical], false);
        pad.Update();
        EXPECT_TRUE(pad.JustReleased(logical, 0));
    }
}

TEST_F(DancePadTest, AHeldButtonGivesOnePressAndOneRelease) {
    joysticks.attached.resize(1);
    DancePad pad(&joysticks);
    Press(0, 8, true);
    int presses = 0, releases = 0;
    for (int tick = 0; tick < 20; ++tick) {
        if (tick == 15) Press(0, 8, false);
        pad.Update();
        presses += pad.JustPressed(0, 0);
        releases += pad.JustReleased(0, 0);
    }
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(pad.JustPressed(10, 0)) << "logical buttons stop at 9";
    EXPECT_FALSE(pad.JustReleased(10, 0));
    EXPECT_FALSE(pad.JustPressed(0, 4));
}

TEST_F(DancePadTest, FifthControllerIsIgnoredAndEachHasItsOwnButtons) {
    joysticks.attached.resize(5);
    DancePad pad(&joysticks);
    EXPECT_EQ(DancePad::deviceCount, 4);
    Press(3, 0, true); // logical 9 of controller 3
    Press(4, 0, true);
    pad.Update();
    EXPECT_TRUE(pad.JustPressed(9, 3));
    EXPECT_FALSE(pad.JustPressed(9, 0));
    EXPECT_EQ(joysticks.attached[4].pollCount, 0);
}

TEST_F(DancePadTest, FailedPollReacquiresAndSkipsTheRestOfTheTick) {
    joysticks.attached.resize(3);
    DancePad pad(&joysticks);
    joysticks.attached[1].pollFails = true;
    joysticks.attached[1].lostAcquires = 2;
    Press(0, 8, true);
    Press(2, 8, true);
    pad.Update();
    EXPECT_TRUE(pad.JustPressed(0, 0)) << "controllers before the lost one are read";
    EXPECT_FALSE(pad.JustPressed(0, 2)) << "controllers after it never change";
    EXPECT_EQ(joysticks.attached[1].acquireCount, 3); // two "input lost", then success
    EXPECT_EQ(joysticks.attached[2].pollCount, 0);

    // A controller that is lost for good cannot hang the tick.
    joysticks.attached[1].lostAcquires = 1000000;
    pad.Update();
    EXPECT_LT(joysticks.attached[1].acquireCount, 1000);

    joysticks.attached[1].pollFails = false;
    joysticks.attached[1].lostAcquires = 0;
    pad.Update();
    EXPECT_TRUE(pad.JustPressed(0, 2));
}

TEST_F(DancePadTest, FailedStateSkipsOnlyThatController) {
    joysticks.attached.resize(2);
    DancePad pad(&joysticks);
    joysticks.attached[0].stateFails = true;
    Press(0, 8, true);
    Press(1, 8, true);
    pad.Update();
    EXPECT_FALSE(pad.JustPressed(0, 0));
    EXPECT_TRUE(pad.JustPressed(0, 1));
}

TEST_F(DancePadTest, DevicesOpenWithTheFirstPadAndCloseWithTheLast) {
    joysticks.attached.resize(1);
    {
        DancePad first(&joysticks);
        DancePad second(&joysticks);
        EXPECT_EQ(joysticks.openCount, 1);
        EXPECT_EQ(DancePad::instanceCount, 2);
    }
    EXPECT_EQ(joysticks.closeCount, 1);
    EXPECT_EQ(DancePad::instanceCount, 0);
    EXPECT_EQ(DancePad::deviceCount, 0);

    // No controllers yet: the service stays open for the ones plugged in
    // later, and closes with the last pad.
    FakeJoysticks none;
    {
        DancePad pad(&none);
        pad.Update();
        EXPECT_FALSE(pad.JustPressed(0, 0));
        EXPECT_EQ(none.refreshCount, 1) << "looked for new controllers";
    }
    EXPECT_EQ(none.closeCount, 1);

    // No service at all, or none given: no events, nothing asked, nothing to close.
    FakeJoysticks missing;
    missing.serviceMissing = true;
    {
        DancePad pad(&missing);
        DancePad without(nullptr);
        pad.Update();
        EXPECT_FALSE(pad.JustPressed(0, 0));
        EXPECT_EQ(missing.refreshCount, 0);
    }
    EXPECT_EQ(missing.closeCount, 0);
}

// A game controller in the standard layout: Start is button 0, Back button 1,
// and the D-pad, the stick and the face buttons each steer the eight
// directions (logical 2 up-left, 3 up, ... 9 left).
TEST_F(DancePadTest, GameControllerStandardLayoutFeedsTheLogicalButtons) {
    using J = Joysticks;
    struct Case {
        const char* what;
        std::vector<int> buttons;
        int x = 0, y = 0;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"start", {J::BUTTON_START}, 0, 0, {0}},
        {"back", {J::BUTTON_BACK}, 0, 0, {1}},
        {"guide is nothing", {J::BUTTON_GUIDE}, 0, 0, {}},
        {"d-pad up", {J::BUTTON_DPAD_UP}, 0, 0, {3}},
        {"d-pad up and right is up-right", {J::BUTTON_DPAD_UP, J::BUTTON_DPAD_RIGHT}, 0, 0, {4}},
        {"d-pad down and left", {J::BUTTON_DPAD_DOWN, J::BUTTON_DPAD_LEFT}, 0, 0, {8}},
        {"d-pad up and down cancel", {J::BUTTON_DPAD_UP, J::BUTTON_DPAD_DOWN}, 0, 0, {}},
        {"face Y is up", {J::BUTTON_Y}, 0, 0, {3}},
        {"face A is down", {J::BUTTON_A}, 0, 0, {7}},
        {"face X and Y is up-left", {J::BUTTON_X, J::BUTTON_Y}, 0, 0, {2}},
        {"face B is right", {J::BUTTON_B}, 0, 0, {5}},
        {"stick left", {}, -32768, 0, {9}},
        {"stick down-right", {}, 20000, 20000, {6}},
        {"stick up", {}, 0, -30000, {3}},
        {"stick in its dead zone", {}, 9000, -7000, {}},
        {"d-pad and stick together", {J::BUTTON_DPAD_LEFT}, 0, 32767, {7, 9}},
    };
    for (const Case& c : cases) {
        FakeJoysticks joys;
        joys.attached.resize(1);
        joys.attached[0].controller = true;
        DancePad pad(&joys);
        FakeJoysticks::Device& d = joys.attached[0];
        for (int b : c.buttons)
            d.state.buttons[b] = 1;
        d.state.axes[J::AXIS_LEFT_X] = static_cast<int16_t>(c.x);
        d.state.axes[J::AXIS_LEFT_Y] = static_cast<int16_t>(c.y);
        // The raw buttons say something else entirely: a controller is not read raw.
        d.buttons[8] = d.buttons[6] = 1;
        pad.Update();
        for (int logical = 0; logical < DancePad::kButtons; ++logical) {
            bool want =
                std::find(c.expected.begin(), c.expected.end(), logical) != c.expected.end();
            EXPECT_EQ(pad.JustPressed(logical, 0), want) << c.what << ", logical " << logical;
        }
        EXPECT_TRUE(pad.IsGameController(0)) << c.what;
    }
}

// A thumb resting where two directions meet does not flicker between them
// (each change of direction is a jump); it turns only well past the edge,
// and lets go a little inside the dead zone.
TEST_F(DancePadTest, StickHoldsItsDirectionNearTheEdges) {
    auto at = [](double degrees, double reach) {
        const double r = degrees * 3.141592653589793 / 180.0;
        return std::pair<int, int>(static_cast<int>(std::cos(r) * reach),
                                   static_cast<int>(std::sin(r) * reach));
    };
    struct Step {
        double degrees, reach;
        int previous, expected;
    };
    const Step steps[] = {
        {20, 30000, -1, 3},  // right (0 degrees, y down)
        {25, 30000, 3, 3},   // past the sector edge, within the margin
        {35, 30000, 3, 4},   // well past: down-right
        {25, 30000, -1, 4},  // fresh from the centre: the nearest sector
        {-100, 30000, 4, 1}, // up
        {0, DancePad::kStickDeadZone - 1, -1, -1},
        {0, DancePad::kStickDeadZone * 0.9, 3, 3}, // held: lets go only further in
        {0, DancePad::kStickDeadZone * 0.7, 3, -1},
        {180, 32767, -1, 7},
        {-180, 32767, 7, 7},
    };
    for (const Step& s : steps) {
        auto [x, y] = at(s.degrees, s.reach);
        EXPECT_EQ(DancePad::StickDirection(x, y, s.previous), s.expected)
            << s.degrees << " degrees at " << s.reach << " from " << s.previous;
    }
}

// Controllers come and go while the game runs: one plugged in is read from
// the next tick on, one pulled out reads as released and is reported once,
// and its slot is the next newcomer's.
TEST_F(DancePadTest, ControllersPluggedInAndPulledOutDuringPlay) {
    DancePad pad(&joysticks);
    pad.Update();
    EXPECT_EQ(DancePad::deviceCount, 0);

    joysticks.attached.emplace_back();
    joysticks.attached[0].controller = true;
    joysticks.attached[0].state.buttons[Joysticks::BUTTON_DPAD_LEFT] = 1;
    pad.Update();
    EXPECT_EQ(DancePad::deviceCount, 1);
    EXPECT_TRUE(pad.JustPressed(9, 0)) << "works at once";
    pad.Update();
    EXPECT_FALSE(pad.JustDisconnected(0));

    joysticks.attached[0].plugged = false;
    pad.Update();
    EXPECT_TRUE(pad.JustDisconnected(0));
    EXPECT_TRUE(pad.AnyJustDisconnected());
    EXPECT_TRUE(pad.JustReleased(9, 0)) << "what it held is let go";
    EXPECT_FALSE(pad.IsGameController(0));
    EXPECT_EQ(DancePad::deviceCount, 0);
    pad.Update();
    EXPECT_FALSE(pad.AnyJustDisconnected()) << "reported once";
    EXPECT_FALSE(pad.JustReleased(9, 0));

    // A dance mat takes the free slot and keeps its raw numbering beside a controller.
    joysticks.attached.emplace_back(); // the mat
    joysticks.attached.emplace_back(); // a second controller
    joysticks.attached[2].controller = true;
    Press(1, 8, true);
    joysticks.attached[2].state.buttons[Joysticks::BUTTON_BACK] = 1;
    pad.Update();
    EXPECT_FALSE(pad.IsGameController(0));
    EXPECT_TRUE(pad.IsGameController(1));
    EXPECT_TRUE(pad.JustPressed(0, 0)) << "the mat's raw button 8";
    EXPECT_TRUE(pad.JustPressed(1, 1)) << "the controller's Back";
    EXPECT_EQ(joysticks.slots[0], 1);
    EXPECT_EQ(joysticks.slots[1], 2);
}

} // namespace

// The dance pad over scripted controllers: the button table, edges, the
// four-controller limit, lost controllers and the shared opening and closing.
#include <gtest/gtest.h>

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

    // No controllers, or no service: no events and nothing to close.
    FakeJoysticks none;
    {
        DancePad pad(&none);
        pad.Update();
        EXPECT_FALSE(pad.JustPressed(0, 0));
        DancePad without(nullptr);
    }
    EXPECT_EQ(none.closeCount, 0);
}

} // namespace

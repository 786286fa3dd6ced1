// The logic clock keeps 100 ticks a second whatever the display's refresh:
// paced by a simulated vertical blank at each common rate, and by the clock
// for a display that reports none. (A 120 Hz display once ran the game at
// 120 to 125 ticks a second, and 0 Hz divided by zero.)
#include <gtest/gtest.h>

#include "framework/app/AppTestSupport.h"

namespace Vell::apptest {
namespace {

class PacedApp : public AppFixture {
  protected:
    void BeforeInit() override {
        platform->display.refreshRate = rate;
        platform->vblankHz = rate;
        app->vsyncPacing = true;
        app->windowed = false; // full screen: the loop follows the display's refresh
    }
    int rate = 60;
};

class FramePacing : public PacedApp, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        rate = GetParam();
        PacedApp::SetUp();
    }
};

TEST_P(FramePacing, FiveSecondsAreFiveHundredTicks) {
    ASSERT_EQ(app->refreshRate, rate) << "the display's own rate";
    RunFor(1000); // settled
    const int ticks = app->updateCount, draws = app->drawCount;
    RunFor(5000);
    EXPECT_NEAR(app->updateCount - ticks, 500, 2);
    if (rate > 0) {
        // One frame per refresh while the screen changes every tick.
        EXPECT_GE(app->drawCount - draws, std::min(rate, 100) * 5 * 9 / 10);
        EXPECT_FALSE(app->vsyncPacingBroken);
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FramePacing, ::testing::Values(60, 75, 100, 120, 144, 165, 240, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param ? std::to_string(info.param) + "Hz"
                                               : std::string("NoRateReported");
                         });

} // namespace
} // namespace Vell::apptest

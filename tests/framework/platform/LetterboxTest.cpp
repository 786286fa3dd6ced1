// Where the 640 by 480 screen lands in a resized window, and how pointer
// positions map back.
#include <gtest/gtest.h>

#include "framework/platform/Letterbox.h"

namespace Vell {
namespace {

// windowW and windowH are the window's size; expected is the rectangle, in window pixels, that the
// 640 by 480 screen should fill.
struct BoxCase {
    const char* name;
    int windowW, windowH;
    Rect expected;
};

// The screen keeps its 4:3 shape, centred, with the spare width or height split into bars and
// sizes truncated. For 1001 by 700 the height limits: width 700 * 640 / 480 = 933.3 becomes 933, x
// = (1001 - 933) / 2 = 34. For 320 by 200, width 266.7 becomes 266, x = 27. A zero-width window
// gives an empty rectangle.
const BoxCase kBoxes[] = {
    {"SameSize", 640, 480, Rect(0, 0, 640, 480)},
    {"Doubled", 1280, 960, Rect(0, 0, 1280, 960)},
    {"WideBarsLeftAndRight", 1280, 720, Rect(160, 0, 960, 720)},
    {"TallBarsAboveAndBelow", 800, 800, Rect(0, 100, 800, 600)},
    {"OddSizesTruncate", 1001, 700, Rect(34, 0, 933, 700)},
    {"Smaller", 320, 200, Rect(27, 0, 266, 200)},
    {"EmptyWindow", 0, 480, Rect(0, 0, 0, 0)},
};

class LetterboxTest : public ::testing::TestWithParam<BoxCase> {};

TEST_P(LetterboxTest, Geometry) {
    // Window size comes first, then the logical screen's size.
    Rect r = ComputeLetterbox(GetParam().windowW, GetParam().windowH, 640, 480);
    EXPECT_EQ(r.x, GetParam().expected.x);
    EXPECT_EQ(r.y, GetParam().expected.y);
    EXPECT_EQ(r.width, GetParam().expected.width);
    EXPECT_EQ(r.height, GetParam().expected.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole-number scales where the screen fits at least once; a window too small
// for one copy falls back to the smooth fit.
const BoxCase kIntegerBoxes[] = {
    {"SameSize", 640, 480, Rect(0, 0, 640, 480)},
    {"Doubled", 1280, 960, Rect(0, 0, 1280, 960)},
    {"FullHdTwice", 1920, 1080, Rect(320, 60, 1280, 960)},
    {"JustUnderTwiceStaysOnce", 1279, 1024, Rect(319, 272, 640, 480)},
    {"TallDesktop", 1280, 1024, Rect(0, 32, 1280, 960)},
    {"SmallerIsSmooth", 320, 200, Rect(27, 0, 266, 200)},
    {"EmptyWindow", 0, 480, Rect(0, 0, 0, 0)},
};

class IntegerLetterboxTest : public ::testing::TestWithParam<BoxCase> {};

// The largest whole scale that fits both ways is used, centred: 1920 by 1080 allows 3 across but 2
// down, so 1280 by 960 at (320, 60); 1279 wide allows only 1, so 640 by 480 at (319, 272).
TEST_P(IntegerLetterboxTest, Geometry) {
    Rect r = ComputeIntegerLetterbox(GetParam().windowW, GetParam().windowH, 640, 480);
    EXPECT_EQ(r.x, GetParam().expected.x);
    EXPECT_EQ(r.y, GetParam().expected.y);
    EXPECT_EQ(r.width, GetParam().expected.width);
    EXPECT_EQ(r.height, GetParam().expected.height);
}

INSTANTIATE_TEST_SUITE_P(Windows, IntegerLetterboxTest, ::testing::ValuesIn(kIntegerBoxes),
                         [](const auto& info) { return std::string(info.param.name); });

// Mapping subtracts the box's origin and divides by the scale: (1119 - 160) / 1.5 = 639.3 gives
// 639, (640 - 160) / 1.5 gives 320, 719 / 1.5 = 479.3 gives 479.
TEST(Letterbox, PointerMapsBackToLogicalPixels) {
    Rect box = ComputeLetterbox(1280, 720, 640, 480); // 960 by 720 at 160, 0: scale 1.5
    EXPECT_EQ(WindowToLogical(box, 640, 480, 160, 0), Point(0, 0));
    EXPECT_EQ(WindowToLogical(box, 640, 480, 1119, 719), Point(639, 479));
    EXPECT_EQ(WindowToLogical(box, 640, 480, 640, 360), Point(320, 240));
    // Over the left bar: left of column 0, not column 0.
    EXPECT_EQ(WindowToLogical(box, 640, 480, 159, 10).x, -1);
    // Over the bar, positions round down rather than toward zero: (0 - 160) / 1.5 = -106.7 gives
    // -107, as -0.67 gave -1 above.
    EXPECT_EQ(WindowToLogical(box, 640, 480, 0, 10).x, -107);
}

TEST(Letterbox, EmptyBoxLeavesThePointUnchanged) {
    // A zero-sized box gives no scale to divide by, so the window point is returned as it came in.
    EXPECT_EQ(WindowToLogical(Rect(0, 0, 0, 0), 640, 480, 5, 6), Point(5, 6));
}

} // namespace
} // namespace Vell

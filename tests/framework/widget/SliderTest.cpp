#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "support/RecordingImage.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;
using Strings = std::vector<std::string>;

namespace {

// A 110-wide slider with a 10-wide thumb: the thumb travels 100 pixels, so
// value v puts it at x = 100 * v.
class SliderTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    RecordingSliderListener listener;
    RecordingImage track{30, 6}, thumb{10, 20};
    Slider slider{&track, &thumb, 3, &listener};

    void SetUp() override {
        mgr.Resize(640, 480);
        slider.Resize(100, 200, 110, 20);
        mgr.AddWidget(&slider);
    }
    void TearDown() override { mgr.RemoveWidget(&slider); }
};

TEST_F(SliderTest, DraggingBeyondBothEndsStopsAndReportsEachChangeOnce) {
    mgr.MouseMove(105, 210);
    mgr.MouseDown(105, 210, 1); // on the thumb, grabbed 5 pixels in
    EXPECT_TRUE(slider.dragging);
    mgr.MouseMove(155, 210); // thumb at 50
    mgr.MouseMove(155, 260); // vertical moves change nothing
    mgr.MouseMove(900, 210); // far past the right end
    mgr.MouseMove(950, 210);
    mgr.MouseMove(-300, 210); // far past the left end
    mgr.MouseMove(-400, 210);
    mgr.MouseUp(-400, 210, 1); // the release always reports
    EXPECT_EQ(listener.values, std::vector<double>({0.5, 1.0, 0.0, 0.0}));
    EXPECT_FALSE(slider.dragging);
    EXPECT_EQ(app.cursorType, 0);
}

// With the keyboard focus Left and Right move the value a step (onto the
// steps' grid), Home and End to the ends, reporting each change once; Up and
// Down leave the slider to the focus order.
TEST_F(SliderTest, ArrowsStepTheFocusedSlider) {
    slider.SetValue(0.43);
    mgr.SetFocus(&slider);
    struct Step {
        int key;
        double value;
    };
    const Step steps[] = {{39, 0.5}, {39, 0.6}, {37, 0.5}, {35, 1.0},
                          {39, 1.0}, {36, 0.0}, {37, 0.0}, {39, 0.1}};
    for (const Step& s : steps) {
        mgr.KeyDown(s.key);
        mgr.KeyUp(s.key);
        EXPECT_NEAR(slider.value, s.value, 1e-9) << "key " << s.key;
    }
    ASSERT_EQ(listener.values.size(), 6u) << "no report where nothing changed";
    EXPECT_NEAR(listener.values.back(), 0.1, 1e-9);

    Widget next;
    next.Resize(100, 300, 50, 20);
    next.focusable = true;
    mgr.AddWidget(&next);
    mgr.KeyDown(40);
    EXPECT_EQ(mgr.focus, &next);
    EXPECT_NEAR(slider.value, 0.1, 1e-9);
    mgr.RemoveWidget(&next);
}

TEST_F(SliderTest, OnlyThePressOnTheThumbDrags) {
    slider.SetValue(0.5); // thumb at 50..59
    mgr.MouseDown(149, 210, 1);
    EXPECT_FALSE(slider.dragging);
    mgr.MouseMove(120, 210);
    EXPECT_EQ(slider.value, 0.5);
    mgr.MouseUp(120, 210, 1);
    EXPECT_EQ(listener.values, std::vector<double>({0.5}));

    listener.values.clear();
    mgr.MouseDown(159, 210, 1); // the thumb's last column, grab offset 9
    EXPECT_TRUE(slider.dragging);
    EXPECT_EQ(slider.grabOffset, 9);
    mgr.MouseMove(134, 210); // thumb at 25
    EXPECT_EQ(listener.values, std::vector<double>({0.25}));
}

TEST_F(SliderTest, CursorShowsWhereTheThumbCanBeGrabbed) {
    mgr.MouseMove(150, 210); // track, off the thumb
    EXPECT_EQ(app.cursorType, 0);
    mgr.MouseMove(109, 210); // thumb
    EXPECT_EQ(app.cursorType, 2);
    mgr.MouseMove(110, 210); // just past it
    EXPECT_EQ(app.cursorType, 0);

    mgr.MouseMove(101, 210);
    mgr.MouseDown(101, 210, 1);
    mgr.MouseMove(400, 400); // off the slider while dragging: keeps the drag cursor
    EXPECT_EQ(app.cursorType, 2);
    mgr.MouseUp(400, 400, 1);
    EXPECT_EQ(app.cursorType, 0);
}

TEST_F(SliderTest, SetValueIsNeitherClampedNorReported) {
    slider.SetValue(1.5);
    EXPECT_EQ(slider.value, 1.5);
    EXPECT_TRUE(listener.values.empty());

    RecordingImage screen(300, 100);
    Graphics g(&screen);
    slider.Draw(&g);
    ASSERT_FALSE(screen.calls.empty());
    const auto& thumbDraw = screen.calls.back();
    EXPECT_EQ(thumbDraw.src, &thumb);
    EXPECT_EQ(thumbDraw.x, 150); // beyond the track's end at 110
    EXPECT_EQ(thumbDraw.y, 0);
}

TEST_F(SliderTest, DrawsTheTrackFromThreeCells) {
    slider.SetValue(0.25);
    RecordingImage screen(300, 100);
    Graphics g(&screen);
    slider.Draw(&g);
    // Cells 10 wide, 6 high, centred at y 7; the middle tiled 9 times.
    Strings expected = {"Blt 0,7 src 0,0,10,6"};
    for (int x = 10; x <= 90; x += 10)
        expected.push_back("Blt " + std::to_string(x) + ",7 src 10,0,10,6");
    expected.push_back("Blt 100,7 src 20,0,10,6");
    expected.push_back("Blt 25,0 src 0,0,10,20");
    EXPECT_EQ(screen.Log(), expected);
}

TEST_F(SliderTest, AThumbAsWideAsTheSliderCannotMove) {
    RecordingImage wide(110, 20);
    slider.thumbImage = &wide;
    mgr.MouseDown(150, 210, 1);
    mgr.MouseMove(200, 210);
    EXPECT_EQ(slider.value, 0.0);
    mgr.MouseUp(200, 210, 1);
    EXPECT_EQ(listener.values, std::vector<double>({0.0}));
}

} // namespace

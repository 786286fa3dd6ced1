/*
 * Tests a Checkbox inside a WidgetManager sized 640x480. It checks toggling by each mouse button
 * code, toggling by key release while the box has focus, SetChecked with and without telling the
 * listener, the cursor while the mouse is over the box, and which image each state draws. The
 * fixture builds one box with id 4 and a listener that records lines such as "toggled 4 on". Each
 * test drives the manager and compares that log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/WidgetManager.h"
#include "support/RecordingImage.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;
using Strings = std::vector<std::string>;

namespace {

class CheckboxTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    RecordingCheckboxListener listener;
    RecordingImage off{20, 20}, on{20, 20};
    // The unchecked image is passed first and the checked one second, and id 4 shows up in every
    // logged toggle.
    Checkbox box{&off, &on, 4, &listener};

    void SetUp() override {
        mgr.Resize(640, 480);
        // The box covers 50..69 on both axes, so the point 55,55 used by the mouse tests is inside
        // it and 300,300 is outside.
        box.Resize(50, 50, 20, 20);
        mgr.AddWidget(&box);
    }
    // Members are destroyed in reverse order, so the box goes before the manager; it is taken out
    // of the manager first.
    void TearDown() override { mgr.RemoveWidget(&box); }
};

TEST_F(CheckboxTest, EveryButtonToggles) {
    // Four clicks alternate the state on, off, on, off, so the box ends unchecked.
    const int codes[] = {1, -1, 3, 2}; // left, right, middle, left double
    for (int code : codes) {
        mgr.MouseDown(55, 55, code);
        mgr.MouseUp(55, 55, code);
    }
    EXPECT_EQ(listener.log,
              Strings({"toggled 4 on", "toggled 4 off", "toggled 4 on", "toggled 4 off"}));
    EXPECT_FALSE(box.IsChecked());
}

// With the keyboard focus Space and Enter toggle the box as they come up;
// a release whose press went elsewhere does nothing.
TEST_F(CheckboxTest, SpaceAndEnterToggleTheFocusedBox) {
    mgr.SetFocus(&box);
    mgr.KeyUp(32);
    EXPECT_TRUE(listener.log.empty()) << "a release without its press";
    for (int key : {32, 13}) {
        mgr.KeyDown(key);
        // The second KeyDown stands in for auto-repeat; the log check below shows that no press
        // toggles.
        mgr.KeyDown(key); // repeats
        mgr.KeyChar(key == 32 ? ' ' : '\r');
        // Space toggles only on release, so the log is still empty here. For Enter the log already
        // holds the toggle from Space's release, so it has one entry.
        EXPECT_EQ(listener.log.size(), key == 32 ? 0u : 1u);
        mgr.KeyUp(key);
    }
    EXPECT_EQ(listener.log, Strings({"toggled 4 on", "toggled 4 off"}));
}

TEST_F(CheckboxTest, SetCheckedTellsTheListenerOnlyWhenAsked) {
    box.SetChecked(true, false);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(listener.log.empty());
    box.SetChecked(true, true); // reported even without a change
    EXPECT_EQ(listener.log, Strings({"toggled 4 on"}));
}

TEST_F(CheckboxTest, ShowsTheHandCursorWhileOver) {
    mgr.MouseMove(55, 55);
    EXPECT_EQ(app.cursorType, 1);
    mgr.MouseMove(300, 300);
    EXPECT_EQ(app.cursorType, 0);
}

TEST_F(CheckboxTest, DrawsTheImageOfItsState) {
    RecordingImage screen(100, 100);
    Graphics g(&screen);
    box.Draw(&g);
    box.SetChecked(true, false);
    box.Draw(&g);
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_EQ(screen.calls[0].src, &off);
    EXPECT_EQ(screen.calls[1].src, &on);

    // With rectangles both states come from the unchecked image as a sheet.
    screen.Clear();
    RecordingImage sheet(40, 20);
    box.uncheckedImage = &sheet;
    box.checkedRect = Rect(20, 0, 20, 20);
    box.uncheckedRect = Rect(0, 0, 20, 20);
    box.Draw(&g);
    box.SetChecked(false, false);
    box.Draw(&g);
    // The box is still checked from the earlier SetChecked(true), so the first blit takes the
    // right half at 20,0. After SetChecked(false) the second blit takes the left half at 0,0.
    EXPECT_EQ(screen.Log(), Strings({"Blt 0,0 src 20,0,20,20", "Blt 0,0 src 0,0,20,20"}));
    EXPECT_EQ(screen.calls[0].src, &sheet);
}

} // namespace

/*
 * Checks the hyperlink widget with id 9: its label centred in its box with an underline beneath,
 * drawn in color normally and in overColor while hovered, the cursor type it sets on the app while
 * hovered, the press and click it reports, and that moving onto it marks it dirty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/widget/HyperlinkWidget.h"
#include "framework/widget/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;
using Strings = std::vector<std::string>;

namespace {

class HyperlinkTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    RecordingButtonListener listener;
    HyperlinkWidget link{9, &listener};
    FakeFont font{5, 12, 16};

    void SetUp() override {
        mgr.Resize(640, 480);
        link.Resize(10, 10, 100, 20);
        link.label = "continue"; // 40 wide: x = 30
        link.SetFont(&font);
        link.color = Color(0, 0, 200);
        link.overColor = Color(200, 0, 0);
        mgr.AddWidget(&link);
    }
    void TearDown() override { mgr.RemoveWidget(&link); }
};

// The pointer at (50,15) lies inside the link's box at (10,10), so the second Draw uses the hover
// colour.
TEST_F(HyperlinkTest, DrawsCentredUnderlinedTextInTheColourOfItsState) {
    link.underlineSize = 2;
    RecordingImage screen(200, 100);
    Graphics g(&screen);
    link.Draw(&g);
    mgr.MouseMove(50, 15);
    link.Draw(&g);

    ASSERT_EQ(font.draws->size(), 2u);
    const auto& plain = font.draws->at(0);
    EXPECT_EQ(plain.x, 30);
    EXPECT_EQ(plain.y, 15); // (12 + 20) / 2 - 1
    EXPECT_EQ(plain.color, Color(0, 0, 200));
    EXPECT_EQ(font.draws->at(1).color, Color(200, 0, 0));
    // underlineSize 2 gives two 1-pixel rows at y 18 and 19, as wide as the 40-pixel label and
    // starting at its x; both draws give the same rows, and only the colour differs.
    EXPECT_EQ(screen.Log(), Strings({"FillRect 30,18,40,1", "FillRect 30,19,40,1",
                                     "FillRect 30,18,40,1", "FillRect 30,19,40,1"}));
    EXPECT_EQ(screen.calls[0].color, Color(0, 0, 200));
}

TEST_F(HyperlinkTest, HandCursorAndClick) {
    mgr.MouseMove(50, 15);
    EXPECT_EQ(app.cursorType, 1);
    mgr.MouseDown(50, 15, 1);
    mgr.MouseUp(50, 15, 1);
    mgr.MouseMove(300, 300);
    EXPECT_EQ(app.cursorType, 0);
    EXPECT_EQ(listener.Actions(), Strings({"press 9", "clicked 9"}));
}

TEST_F(HyperlinkTest, HoverRepaintsEvenWithEqualColours) {
    // The button rule would skip the repaint (no over look, equal label
    // colours); the link changes colour, so it always repaints.
    link.dirty = false;
    mgr.MouseMove(50, 15);
    EXPECT_TRUE(link.dirty);
}

} // namespace

// The list: selection by keys and clicks, choosing by Enter and double click,
// scrolling to keep the selection in view, and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/ListWidget.h"
#include "framework/widget/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

class Listener : public ListListener {
  public:
    std::vector<std::string> log;
    void ListSelectionChanged(int, int index) override {
        log.push_back("select " + std::to_string(index));
    }
    void ListChosen(int id, int index) override {
        log.push_back("chosen " + std::to_string(id) + " " + std::to_string(index));
    }
};

class ListWidgetTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    FakeFont font{5}; // line spacing 10
    Listener listener;
    ListWidget list{4, &listener};
    const std::vector<std::string> tenLines = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};

    void SetUp() override {
        mgr.Resize(640, 480);
        list.SetFont(&font);
        // Insets of 3 above and below leave room for four whole lines.
        list.Resize(100, 50, 120, 46);
        list.SetLines(tenLines);
        mgr.AddWidget(&list);
        mgr.SetFocus(&list);
    }
    void TearDown() override { mgr.RemoveWidget(&list); }

    void Key(int key) {
        mgr.KeyDown(key);
        mgr.KeyUp(key);
    }
    // Screen point on the given row of the list as shown.
    int RowY(int row) const { return 50 + 3 + row * 10 + 5; }
    void Click(int y, int code = 1) {
        mgr.MouseMove(110, y);
        mgr.MouseDown(110, y, code);
        mgr.MouseUp(110, y, code);
    }
};

TEST_F(ListWidgetTest, KeysMoveTheSelectionAndScrollItIntoView) {
    EXPECT_EQ(list.GetVisibleLines(), 4);
    struct Step {
        int key;
        int selected;
        int top;
    } steps[] = {
        {VK_UP, 0, 0},  {VK_DOWN, 1, 0}, {VK_DOWN, 2, 0},  {VK_DOWN, 3, 0}, {VK_DOWN, 4, 1},
        {VK_END, 9, 6}, {VK_DOWN, 9, 6}, {VK_PRIOR, 6, 6}, {VK_UP, 5, 5},   {VK_HOME, 0, 0},
        {VK_UP, 0, 0},  {VK_NEXT, 3, 0}, {VK_NEXT, 6, 3},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        Key(s.key);
        EXPECT_EQ(list.selectedIndex, s.selected);
        EXPECT_EQ(list.topIndex, s.top);
    }
}

TEST_F(ListWidgetTest, EnterChoosesTheSelectedLineOnly) {
    Key(VK_RETURN);
    EXPECT_TRUE(listener.log.empty()); // nothing selected yet
    Key(VK_DOWN);
    Key(VK_DOWN);
    Key(VK_RETURN);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"select 0", "select 1", "chosen 4 1"}));
}

TEST_F(ListWidgetTest, AClickSelectsAndADoubleClickOnTheSameLineChooses) {
    list.SetSelection(5); // scrolled to show lines 2 to 5
    listener.log.clear();
    EXPECT_EQ(list.topIndex, 2);
    Click(RowY(1));
    EXPECT_EQ(list.selectedIndex, 3);
    // The system's double click: press, release, then the second press as code 2.
    Click(RowY(1), 2);
    // A second press that lands on another line only selects it.
    Click(RowY(3), 2);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"select 3", "chosen 4 3", "select 5"}));
    listener.log.clear();
    // Below the last line, in the border and with the right button nothing happens.
    list.SetLines({"x", "y"});
    listener.log.clear();
    Click(RowY(3));
    Click(50 + 1);
    Click(RowY(0), -1);
    EXPECT_TRUE(listener.log.empty());
    EXPECT_EQ(list.selectedIndex, -1);
}

TEST_F(ListWidgetTest, TheWheelScrollsWithinTheList) {
    mgr.MouseWheel(-1);
    EXPECT_EQ(list.topIndex, 3);
    mgr.MouseWheel(-5);
    EXPECT_EQ(list.topIndex, 6); // the last four lines fill the view
    mgr.MouseWheel(1);
    EXPECT_EQ(list.topIndex, 3);
    mgr.MouseWheel(9);
    EXPECT_EQ(list.topIndex, 0);
    // A list that fits does not scroll at all.
    list.SetLines({"x", "y"});
    mgr.MouseWheel(-1);
    EXPECT_EQ(list.topIndex, 0);
}

TEST_F(ListWidgetTest, DrawsTheLinesInViewWithTheSelectionHighlighted) {
    RecordingImage image(640, 480);
    list.Resize(0, 0, 120, 46);
    list.SetSelection(4); // lines 1 to 4 in view, line 4 on the last whole row
    Graphics g(&image);
    list.Draw(&g);
    // The part-shown row under the last whole one is drawn too (clipped).
    EXPECT_EQ(font.Texts(), (std::vector<std::string>{"b", "c", "d", "e", "f"}));
    const TextDraw& selected = (*font.draws)[3];
    EXPECT_EQ(selected.x, 3);
    EXPECT_EQ(selected.y, 3 + 30 + 8);
    EXPECT_EQ(selected.color, Color(255, 255, 255));
    EXPECT_EQ((*font.draws)[0].color, Color(0, 0, 0));

    std::vector<ImageCall> fills = image.CallsOf("FillRect");
    ASSERT_EQ(fills.size(), 3u); // background, selection, scroll thumb
    EXPECT_EQ(fills[1].Describe(), "FillRect 1,33,112,10");
    EXPECT_EQ(fills[1].color, Color(0, 0, 128));
    // Thumb: 44 pixels of track, 4 of 10 lines shown, scrolled 1 of 6.
    EXPECT_EQ(fills[2].Describe(), "FillRect 114,5,4,17");
}

TEST_F(ListWidgetTest, SizingHelpers) {
    EXPECT_EQ(list.GetItemHeight(), 10);
    list.SetLines({"ab", "abcd", "a"});
    EXPECT_EQ(list.GetWidestLine(), 20);
    list.SetSelection(7);
    EXPECT_EQ(list.selectedIndex, 2); // clamped into the list
    list.SetSelection(-1);
    EXPECT_EQ(list.selectedIndex, -1);
}

} // namespace

// The text-entry field: editing keys as the manager delivers them, the
// selection, the length limit, Enter, sideways scrolling, the caret under the
// mouse and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

// Records each callback as one string, Enter as "enter <id> <text>" and a change as "changed
// <text>", so a test can check the whole sequence of reports with one vector comparison.
class Listener : public EditListener {
  public:
    std::vector<std::string> log;
    void EditWidgetText(int id, const std::string& text) override {
        log.push_back("enter " + std::to_string(id) + " " + text);
    }
    void EditWidgetTextChanged(int, const std::string& text) override {
        log.push_back("changed " + text);
    }
};

// The manager is declared before the field, so the field is destroyed first; TearDown takes it out
// of the manager beforehand so the manager is left holding no destroyed widget. SetUp focuses the
// field so keys handed to the manager reach it.
class EditWidgetTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    FakeFont font{5}; // 5 pixels per character, height 10, ascent 8
    Listener listener;
    EditWidget edit{7, &listener};

    void SetUp() override {
        mgr.Resize(640, 480);
        edit.SetFont(&font);
        edit.Resize(10, 10, 200, 20);
        mgr.AddWidget(&edit);
        mgr.SetFocus(&edit);
    }
    void TearDown() override { mgr.RemoveWidget(&edit); }

    // Plays keys through the manager: plain characters are typed; {L} {R} {H}
    // {E} {BS} {DEL} {ENTER} are keys, {S+} / {S-} press and release Shift,
    // {C+} / {C-} Ctrl, {A} the A key.
    void Play(const std::string& keys) {
        // A plain character goes to the manager as a typed character; a brace starts a token
        // naming a key or a modifier change.
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != '{') {
                mgr.KeyChar(keys[i]);
                continue;
            }
            // The index jumps to the closing brace, so the loop's increment resumes right after
            // the token; "{L}{L}X" thus gives two Left keys and then types X.
            size_t close = keys.find('}', i);
            std::string token = keys.substr(i + 1, close - i - 1);
            i = close;
            if (token == "S+")
                mgr.KeyDown(VK_SHIFT);
            else if (token == "S-")
                mgr.KeyUp(VK_SHIFT);
            else if (token == "C+")
                mgr.KeyDown(VK_CONTROL);
            else if (token == "C-")
                mgr.KeyUp(VK_CONTROL);
            else {
                // Named keys are pressed and released at once, while Shift and Ctrl stay down
                // until their "-" token, which is how "{S+}{L}{L}{S-}" extends a selection over
                // two steps. An unknown token maps to -1, and the assertion ends this Play call.
                int key = token == "L"       ? VK_LEFT
                          : token == "R"     ? VK_RIGHT
                          : token == "H"     ? VK_HOME
                          : token == "E"     ? VK_END
                          : token == "BS"    ? VK_BACK
                          : token == "DEL"   ? VK_DELETE
                          : token == "ENTER" ? VK_RETURN
                          : token == "A"     ? 'A'
                                             : -1;
                ASSERT_NE(key, -1) << token;
                mgr.KeyDown(key);
                mgr.KeyUp(key);
            }
        }
    }
    std::string Selected() const { return edit.HasSelection() ? edit.GetSelectedText() : "-"; }
};

TEST_F(EditWidgetTest, KeySequencesGiveTextCaretAndSelection) {
    struct Case {
        const char* name;
        const char* start;
        bool selectAll;
        int maxChars;
        const char* keys;
        const char* text;
        int caret;
        const char* selected; // "-" when nothing is selected
    } cases[] = {
        {"typing appends", "", false, -1, "1:30", "1:30", 4, "-"},
        {"typing at the caret", "abc", false, -1, "{L}{L}X", "aXbc", 2, "-"},
        {"home and end", "abc", false, -1, "{H}X{E}Y", "XabcY", 5, "-"},
        {"left stops at the start", "ab", false, -1, "{L}{L}{L}{L}", "ab", 0, "-"},
        {"right stops at the end", "ab", false, -1, "{H}{R}{R}{R}", "ab", 2, "-"},
        {"backspace at the start does nothing", "ab", false, -1, "{H}{BS}", "ab", 0, "-"},
        {"delete at the end does nothing", "ab", false, -1, "{DEL}", "ab", 2, "-"},
        {"backspace and delete around the caret", "abcd", false, -1, "{L}{L}{BS}{DEL}", "ad", 1,
         "-"},
        {"typing replaces a full selection", "2:00", true, -1, "1:30", "1:30", 4, "-"},
        {"an empty text selected takes typing", "", true, -1, "1:30", "1:30", 4, "-"},
        {"backspace removes the selection", "2:00", true, -1, "{BS}", "", 0, "-"},
        {"delete removes the selection", "2:00", true, -1, "{DEL}", "", 0, "-"},
        {"left collapses a selection to its start", "hello", true, -1, "{L}", "hello", 0, "-"},
        {"right collapses a selection to its end", "hello", true, -1, "{H}{S+}{R}{R}{S-}{R}",
         "hello", 2, "-"},
        {"shift extends from the caret", "hello", false, -1, "{S+}{L}{L}{S-}", "hello", 3, "lo"},
        {"shift home selects back to the start", "hello", false, -1, "{L}{S+}{H}{S-}", "hello", 0,
         "hell"},
        {"typing over a shift selection", "hello", false, -1, "{S+}{L}{L}{S-}X", "helX", 4, "-"},
        {"ctrl a selects everything", "hello", false, -1, "{C+}{A}{C-}", "hello", 5, "hello"},
        {"the limit stops typing", "", false, 3, "abcd", "abc", 3, "-"},
        {"a selection can be replaced at the limit", "abc", true, 3, "z", "z", 1, "-"},
        {"control characters are not typed", "ab", false, -1, "\b\r\x1b\t\x7f", "ab", 2, "-"},
    };
    // One field serves every case: maxChars and the text are set afresh each time, and SetText
    // leaves the caret at the end with no selection. In "typing at the caret" the caret starts at
    // 3, two Lefts bring it to 1 and X lands there, giving "aXbc" with the caret at 2.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit.maxChars = c.maxChars;
        edit.SetText(c.start);
        if (c.selectAll) edit.SelectAll();
        Play(c.keys);
        EXPECT_EQ(edit.text, c.text);
        EXPECT_EQ(edit.cursorPos, c.caret);
        EXPECT_EQ(Selected(), c.selected);
    }
}

// With a limit of 4, "123456" is cut to "1234" and the caret sits after it at 4.
TEST_F(EditWidgetTest, SetTextHonoursTheLimitAndPutsTheCaretAtTheEnd) {
    edit.maxChars = 4;
    edit.SetText("123456");
    EXPECT_EQ(edit.text, "1234");
    EXPECT_EQ(edit.cursorPos, 4);
    EXPECT_FALSE(edit.HasSelection());
    EXPECT_TRUE(listener.log.empty()); // setting is not typing
}

TEST_F(EditWidgetTest, EnterReportsTheWholeTextAndEditsReportChanges) {
    // Trace: a gives "a", b gives "ab", Backspace gives "a", Left moves the caret to 0 without a
    // report, Delete empties the text, and Enter reports id 7 with the empty text; Enter itself
    // adds no change report.
    Play("ab{BS}{L}{DEL}{ENTER}");
    EXPECT_EQ(listener.log, (std::vector<std::string>{"changed a", "changed ab", "changed a",
                                                      "changed ", "enter 7 "}));
    listener.log.clear();
    // Keys that change nothing report nothing.
    edit.SetText("x");
    // SetText leaves the caret after "x", so Delete at the end, Backspace after Home and Left at
    // the start all leave the text as it is.
    Play("{DEL}{H}{BS}{L}");
    EXPECT_TRUE(listener.log.empty());
}

// Tab moves the focus along edit's tabNext, so "a" goes to the first field and "b" to the second.
TEST_F(EditWidgetTest, OnlyTheFocusedFieldGetsTheKeys) {
    EditWidget other(8, &listener);
    other.Resize(10, 40, 200, 20);
    mgr.AddWidget(&other);
    EXPECT_TRUE(edit.WantsFocus());
    edit.tabNext = &other;
    Play("a");
    mgr.KeyDown(VK_TAB);
    Play("b");
    EXPECT_EQ(edit.text, "a");
    EXPECT_EQ(other.text, "b");
    EXPECT_FALSE(edit.hasFocus);
    EXPECT_TRUE(other.hasFocus);
    mgr.RemoveWidget(&other);
}

TEST_F(EditWidgetTest, ALongTextScrollsToKeepTheCaretInView) {
    // 30 pixels less the insets leave room for four 5-pixel characters.
    edit.Resize(10, 10, 30, 20);
    // Eight characters put the caret at 8; with four fitting, leftPos 4 shows "efgh" and keeps the
    // caret in view.
    Play("abcdefgh");
    EXPECT_EQ(edit.leftPos, 4);
    Play("{H}");
    EXPECT_EQ(edit.leftPos, 0);
    Play("{E}{BS}{BS}{BS}{BS}");
    EXPECT_EQ(edit.leftPos, 0); // the shortened text fits again
}

TEST_F(EditWidgetTest, AClickPutsTheCaretInTheNearestGapAndADoubleClickSelectsAll) {
    edit.SetText("hello");
    // Gaps lie at x = 3, 8, 13, 18, ... inside the field, which starts at 10.
    mgr.MouseMove(10 + 14, 15);
    mgr.MouseDown(10 + 14, 15, 1);
    mgr.MouseUp(10 + 14, 15, 1);
    EXPECT_EQ(edit.cursorPos, 2);
    EXPECT_FALSE(edit.HasSelection());
    // Dragging selects from where the press was.
    mgr.MouseDown(10 + 4, 15, 1);
    // The press at local 4 falls to the gap at 3 (index 0) and the release at 19 to the gap at 18
    // (index 3), so "hel" is selected with the caret at its end.
    mgr.MouseMove(10 + 19, 15);
    mgr.MouseUp(10 + 19, 15, 1);
    EXPECT_EQ(edit.cursorPos, 3);
    EXPECT_EQ(Selected(), "hel");
    // A press past the text puts the caret at the end, 5; a press with code 2 at the same place
    // selects the whole text.
    mgr.MouseDown(10 + 100, 15, 1);
    mgr.MouseUp(10 + 100, 15, 1);
    EXPECT_EQ(edit.cursorPos, 5);
    mgr.MouseDown(10 + 100, 15, 2);
    mgr.MouseUp(10 + 100, 15, 2);
    EXPECT_EQ(Selected(), "hello");
}

// The field is moved to the origin so drawn coordinates are its local ones. The whole text is
// drawn in black at the left inset of 3, then the selected "l" again in white at 3 + 2 × 5 = 13.
TEST_F(EditWidgetTest, DrawsTheTextSelectionAndCaretInItsFont) {
    RecordingImage image(640, 480);
    edit.Resize(0, 0, 100, 20);
    edit.SetText("hello");
    Play("{L}{L}{S+}{L}{S-}"); // "l" selected, caret before it
    Graphics g(&image);
    edit.Draw(&g);

    ASSERT_EQ(font.Texts(), (std::vector<std::string>{"hello", "l"}));
    const TextDraw& whole = (*font.draws)[0];
    EXPECT_EQ(whole.x, 3);
    EXPECT_EQ(whole.y, 5 + 8); // centred: (20 - 10) / 2 + ascent
    EXPECT_EQ(whole.color, Color(0, 0, 0));
    const TextDraw& selected = (*font.draws)[1];
    EXPECT_EQ(selected.x, 3 + 10);
    EXPECT_EQ(selected.color, Color(255, 255, 255));

    std::vector<ImageCall> fills = image.CallsOf("FillRect");
    // The first fill is not checked here; the selection covers one 5-pixel character at x 13, and
    // the caret is a 1-pixel column at the same x, both as tall as the font's 10.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_EQ(fills[1].Describe(), "FillRect 13,5,5,10"); // the selection
    EXPECT_EQ(fills[1].color, Color(0, 0, 128));
    EXPECT_EQ(fills[2].Describe(), "FillRect 13,5,1,10"); // the caret
    EXPECT_EQ(fills[2].color, Color(0, 0, 0));

    // Without the focus there is no caret.
    mgr.SetFocus(nullptr);
    image.Clear();
    edit.Draw(&g);
    EXPECT_EQ(image.CallsOf("FillRect").size(), 2u);
}

} // namespace

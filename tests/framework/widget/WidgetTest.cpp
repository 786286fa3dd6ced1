/*
 * Unit tests that pin down Widget behaviour without a running application: click-code decoding,
 * the growable colour table, geometry and dirty marking, hand-cursor requests made through a
 * WidgetManager, digit counting, drawing numbers from a strip image, and text placement. Two
 * recording doubles stand in for real drawing. FixedFont gives every character a width of 7, an
 * ascent of 10 and a height of 14, and logs each non-empty string with its position and colour.
 * BltImage logs the destination and source rectangle of each Blt. Tests compare these logs to
 * literal strings, so any change to a log format must also change the expected values.
 */
#include "framework/widget/Widget.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "framework/app/VellAppBase.h"
#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/WidgetManager.h"

using namespace Vell;

namespace {

using Log = std::vector<std::string>;

// Formats as "(x,y,width,height)" for BltImage's log and for failure messages.
std::string RectText(const Rect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height) + ")";
}

// Formats as "red/green/blue/alpha", so opaque black is "0/0/0/255".
std::string ColorText(const Color& c) {
    return std::to_string(c.red) + "/" + std::to_string(c.green) + "/" + std::to_string(c.blue) +
           "/" + std::to_string(c.alpha);
}

// Every character 7 pixels wide; records each string drawn.
class FixedFont : public Font {
  public:
    // The ascent and height feed the expected text rectangles: a baseline of 20 gives a top of 20
    // - 10 = 10 and a height of 14.
    explicit FixedFont(Log* drawn) : log(drawn) {
        ascent = 10;
        height = 14;
    }
    int StringWidth(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    int CharWidth(char) override { return 7; }
    void DrawString(Graphics*, int x, int y, const std::string& text, const Color& color,
                    const Rect&) override {
        // Skipping empty runs means the expected logs list only the text that is actually visible.
        if (text.empty()) return; // how a layout splits its runs is not our business here
        log->push_back("'" + text + "' at " + std::to_string(x) + "," + std::to_string(y) + " " +
                       ColorText(color));
    }
    // The copy shares the log pointer, so a duplicate records into the same vector.
    Font* Duplicate() override { return new FixedFont(*this); }
    Log* log;
};

// Only the destination image records anything; a strip that is used only as a source can be built
// with a null log.
class BltImage : public Image {
  public:
    BltImage(int w, int h, Log* blits) : log(blits) {
        width = w;
        height = h;
    }
    // Colour and draw mode are ignored, so the tests check only where each cell lands and which
    // part of the strip it comes from.
    void Blt(Image*, int bx, int by, const Rect& src, const Color&, int) override {
        log->push_back("at " + std::to_string(bx) + "," + std::to_string(by) + " src " +
                       RectText(src));
    }
    Log* log;
};

// ---- click codes ----------------------------------------------------------

TEST(ClickCodeTest, DecodesButtonClickCountAndMaskBit) {
    // Each case gives a code, the expected button, the click count and the ClickCodeButtonBit
    // mask. Positive codes map to button 0 and negative codes to button 1, with the magnitude as
    // the click count. Code 3 maps to button 2, and 0 gives no clicks but still bit 1.
    struct Case {
        int code, button, clicks, bit;
    } cases[] = {
        {1, 0, 1, 1}, {2, 0, 2, 1}, {-1, 1, 1, 2}, {-2, 1, 2, 2}, {3, 2, 1, 4}, {0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        ClickInfo info = DecodeClickCode(c.code);
        EXPECT_EQ(info.button, c.button) << c.code;
        EXPECT_EQ(info.clickCount, c.clicks) << c.code;
        EXPECT_EQ(ClickCodeButtonBit(c.code), c.bit) << c.code;
    }
}

// Each handler logs its arguments and whether isDown was already set when it ran. The
// using-declarations keep the base class's three-argument overloads visible, because the overrides
// would otherwise hide them.
class ClickWidget : public Widget {
  public:
    using Widget::MouseDown;
    using Widget::MouseUp;
    void MouseDown(int x, int y, int button, int clicks) override {
        log.push_back("down " + Args(x, y, button, clicks) + (isDown ? " isDown" : ""));
    }
    void MouseUp(int x, int y, int button, int clicks) override {
        log.push_back("up " + Args(x, y, button, clicks) + (isDown ? " isDown" : ""));
    }
    static std::string Args(int a, int b, int c, int d) {
        return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," +
               std::to_string(d);
    }
    Log log;
};

TEST(WidgetTest, ThreeArgumentMouseOperationsSetIsDownAndDecode) {
    ClickWidget w;
    // A code of -2 decodes to button 1 with 2 clicks, and 3 decodes to button 2 with 1 click.
    w.MouseDown(3, 4, -2);
    w.MouseUp(5, 6, 3);
    // The log shows that isDown is set before the four-argument MouseDown runs and cleared before
    // MouseUp runs.
    EXPECT_EQ(w.log, (Log{"down 3,4,1,2 isDown", "up 5,6,2,1"}));
    EXPECT_FALSE(w.isDown);
}

// ---- colours --------------------------------------------------------------

TEST(WidgetTest, GetColorGrowsTheTableWithOpaqueBlack) {
    Widget w;
    const int rows[][3] = {{255, 0, 0}, {0, 255, 0}};
    // Rows of three ints become opaque colours; the row count limits how many rows are read.
    w.SetColors(rows, 2);
    ASSERT_EQ(w.colors.size(), 2u);
    EXPECT_EQ(w.colors[1], Color(0, 255, 0, 255)); // three-int rows are opaque

    // An index past the end grows the table to index + 1 entries, filling it with opaque black;
    // here index 5 on two entries gives six.
    EXPECT_EQ(w.GetColor(5), Color(0, 0, 0, 255));
    EXPECT_EQ(w.colors.size(), 6u);
    EXPECT_EQ(w.GetColor(0), Color(255, 0, 0, 255));
    // A negative index resolves to entry 0 without growing the table; comparing addresses proves
    // that a reference into the table comes back.
    EXPECT_EQ(&w.GetColor(-3), &w.colors[0]); // never outside the table
    EXPECT_EQ(w.colors.size(), 6u);
}

TEST(WidgetTest, SetColorsReplacesTheTableAndSetColorStores) {
    Widget w;
    w.dirty = false;
    const int rows[][4] = {{1, 2, 3, 4}};
    // SetColor also grows the table (index 3 gives four entries) and marks the widget dirty.
    w.SetColor(3, Color(9, 9, 9));
    EXPECT_TRUE(w.dirty);
    EXPECT_EQ(w.colors.size(), 4u);
    // SetColors replaces the whole table rather than merging, so the four entries become one.
    w.SetColors(rows, 1);
    EXPECT_EQ(w.colors, (std::vector<Color>{Color(1, 2, 3, 4)}));
    w.GetColor(0).red = 77; // a reference into the table
    EXPECT_EQ(w.colors[0].red, 77);
}

// ---- geometry -------------------------------------------------------------

TEST(WidgetTest, RectanglesAndContainment) {
    Widget w;
    w.Resize(Rect(10, 20, 30, 40));
    // An inset rect of (11,22,26,34) shows that Insets is left, top, right, bottom: 30 - 1 - 3 =
    // 26 wide and 40 - 2 - 4 = 34 high.
    w.insets = Insets(1, 2, 3, 4);
    EXPECT_EQ(w.GetRect(), Rect(10, 20, 30, 40));
    EXPECT_EQ(w.GetInsetRect(), Rect(11, 22, 26, 34));
    // The top-left corner is inside; x + width and y + height are outside, so 39,59 hits while 40
    // or 60 misses.
    EXPECT_TRUE(w.Contains(10, 20));
    EXPECT_TRUE(w.Contains(39, 59));
    EXPECT_FALSE(w.Contains(40, 59));
    EXPECT_FALSE(w.Contains(39, 60));
    w.Move(0, 0);
    EXPECT_EQ(w.GetRect(), Rect(0, 0, 30, 40));
}

TEST(WidgetTest, IntersectsNeedsAStrictOverlap) {
    // Each pair is checked in both directions. Rects that only share an edge, or that have zero
    // width, do not count as overlapping.
    struct Case {
        Rect a, b;
        bool overlap;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true},
        {{0, 0, 10, 10}, {10, 0, 10, 10}, false}, // touching edges
        {{0, 0, 10, 10}, {0, 10, 10, 10}, false},
        {{0, 0, 10, 10}, {2, 2, 0, 5}, false}, // empty
        {{0, 0, 10, 10}, {2, 2, 1, 1}, true},
    };
    for (const Case& c : cases) {
        Widget a, b;
        a.Resize(c.a);
        b.Resize(c.b);
        EXPECT_EQ(a.Intersects(&b), c.overlap) << RectText(c.a) << RectText(c.b);
        EXPECT_EQ(b.Intersects(&a), c.overlap) << RectText(c.a) << RectText(c.b);
    }
}

// With no manager, marking only sets the flag. Setters given the value the widget already has (the
// default empty rect, visible, enabled) leave dirty clear.
TEST(WidgetTest, WithoutAManagerMarkingOnlySetsTheFlag) {
    Widget w;
    w.dirty = false;
    w.MarkDirty();
    EXPECT_TRUE(w.dirty);
    w.dirty = false;
    w.MarkDirtyFull();
    EXPECT_TRUE(w.dirty);
    w.dirty = false;
    w.Resize(0, 0, 0, 0); // unchanged
    EXPECT_FALSE(w.dirty);
    w.SetVisible(true); // unchanged
    w.SetDisabled(false);
    EXPECT_FALSE(w.dirty);
}

TEST(WidgetTest, BaseUpdateCountsAndFocusFlags) {
    Widget w;
    // The base Update only counts calls. The base IsPointHit accepts any point, even one far
    // outside the rect, and the base WantsFocus is false.
    w.Update();
    w.Update();
    EXPECT_EQ(w.updateCount, 2);
    w.GotFocus();
    EXPECT_TRUE(w.hasFocus);
    w.LostFocus();
    EXPECT_FALSE(w.hasFocus);
    EXPECT_FALSE(w.WantsFocus());
    EXPECT_TRUE(w.IsPointHit(-5, 1000));
}

// A pointer entering a widget that has showsHandCursor set makes the manager set the application's
// cursorType to 1; leaving sets it to 0.
TEST(WidgetTest, HandCursorIsAskedOfTheApplication) {
    VellAppBase app(std::make_unique<NullPlatform>());
    WidgetManager mgr(&app);
    Widget w;
    w.Resize(0, 0, 10, 10);
    w.showsHandCursor = true;
    mgr.AddWidget(&w);
    mgr.MouseMove(5, 5);
    EXPECT_TRUE(w.isOver);
    EXPECT_EQ(app.cursorType, 1);
    mgr.MouseMove(50, 5);
    EXPECT_FALSE(w.isOver);
    EXPECT_EQ(app.cursorType, 0);
    // Removing the widget before the end of the test leaves the manager holding no pointer to the
    // stack widget.
    mgr.RemoveWidget(&w);
}

// The preset cursorType of 2 survives an enter and a leave, which shows the manager changes the
// cursor only for hand-cursor widgets.
TEST(WidgetTest, NoHandCursorRequestUnlessAsked) {
    VellAppBase app(std::make_unique<NullPlatform>());
    app.cursorType = 2;
    WidgetManager mgr(&app);
    Widget w;
    w.Resize(0, 0, 10, 10);
    mgr.AddWidget(&w);
    mgr.MouseMove(5, 5);
    mgr.MouseMove(50, 5);
    EXPECT_EQ(app.cursorType, 2);
    mgr.RemoveWidget(&w);
}

// ---- numbers --------------------------------------------------------------

TEST(WidgetTest, GetNumDigits) {
    Widget w;
    struct Case {
        // Negative numbers give 1 here, -100 included, and INT_MAX has 10 digits.
        int n, digits;
    } cases[] = {{0, 1},  {9, 1},    {10, 2},        {99, 2},          {100, 3},
                 {-7, 1}, {-100, 1}, {999999999, 9}, {1000000000, 10}, {INT_MAX, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(w.GetNumDigits(c.n), c.digits) << c.n;
}

TEST(WidgetTest, WriteNumberFromStripClipsOneCellPerDigit) {
    // The strip is 100 wide with ten 10-pixel cells, so digit d comes from x = 10 * d. Each next
    // digit moves right by 10 plus the spacing: 305 with spacing 2 lands at 20, 32 and 44 from
    // sources 30, 0 and 50. A spacing of -1 makes digits overlap, and -42 draws only 4 and 2.
    struct Case {
        int number, spacing;
        Log blits;
    } cases[] = {
        {305,
         2,
         {"at 20,5 src (30,0,10,12)", "at 32,5 src (0,0,10,12)", "at 44,5 src (50,0,10,12)"}},
        {0, 2, {"at 20,5 src (0,0,10,12)"}},
        {90, -1, {"at 20,5 src (90,0,10,12)", "at 29,5 src (0,0,10,12)"}},
        {-42, 0, {"at 20,5 src (40,0,10,12)", "at 30,5 src (20,0,10,12)"}}, // magnitude only
    };
    for (const Case& c : cases) {
        Log blits;
        BltImage screen(200, 100, &blits);
        BltImage strip(100, 12, nullptr);
        Graphics g(&screen);
        Widget w;
        w.WriteNumberFromStrip(&g, c.number, 20, 5, &strip, c.spacing);
        EXPECT_EQ(blits, c.blits) << c.number;
        // Drawing clips to each cell on the way, but the clip rect is back to the full screen
        // afterwards.
        EXPECT_EQ(g.clipRect, Rect(0, 0, 200, 100)); // the caller's context is untouched
    }
}

TEST(WidgetTest, WriteNumberFromStripWithoutAStripDrawsNothing) {
    Log blits;
    BltImage screen(200, 100, &blits);
    Graphics g(&screen);
    Widget w;
    // With a null strip, nothing is blitted, whatever the number.
    w.WriteNumberFromStrip(&g, 12, 0, 0, nullptr, 0);
    EXPECT_EQ(blits, Log{});
}

// ---- text -----------------------------------------------------------------

class WidgetTextTest : public ::testing::Test {
  protected:
    // Each test draws through g with the fixed-width font into a 100 by 50 widget; tests change
    // the width as needed.
    WidgetTextTest() {
        g.SetFont(&font);
        w.Resize(0, 0, 100, 50);
    }
    Log drawn;
    FixedFont font{&drawn};
    Graphics g;
    Widget w;
};

TEST_F(WidgetTextTest, WriteCenteredLineCentresWithTruncatingDivision) {
    // x = (widgetWidth - textWidth) / 2 in C++ integer division, which truncates toward zero: (10
    // - 21) / 2 = -5. The returned rect starts at baseline minus ascent and is one font height
    // tall. The text uses the default opaque black.
    struct Case {
        int widgetWidth;
        const char* text;
        int x;
    } cases[] = {
        {100, "abcd", 36}, // (100 - 28) / 2
        {101, "abcd", 36}, // 73 / 2 truncated
        {10, "abc", -5},   // -11 / 2 truncates toward zero
    };
    for (const Case& c : cases) {
        drawn.clear();
        w.Resize(0, 0, c.widgetWidth, 50);
        Rect r = w.WriteCenteredLine(&g, 20, c.text);
        int textWidth = 7 * static_cast<int>(std::string(c.text).size());
        EXPECT_EQ(r, Rect(c.x, 10, textWidth, 14)) << c.text;
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0],
                  "'" + std::string(c.text) + "' at " + std::to_string(c.x) + ",20 0/0/0/255");
    }
}

TEST_F(WidgetTextTest, WriteCenteredLineShadowedDrawsShadowFirstAndCoversBoth) {
    // The shadow is drawn first, at the face position plus the offset, and the returned rect is
    // the union. With (2,-3), face (36,10,28,14) and shadow (38,7,28,14) give (36,7,30,17). With
    // (-1,2), shadow (35,12,28,14) gives (35,10,29,16).
    struct Case {
        Point offset;
        Log drawn;
        Rect rect;
    } cases[] = {
        {{2, -3}, {"'abcd' at 38,17 1/2/3/255", "'abcd' at 36,20 9/8/7/255"}, {36, 7, 30, 17}},
        {{-1, 2}, {"'abcd' at 35,22 1/2/3/255", "'abcd' at 36,20 9/8/7/255"}, {35, 10, 29, 16}},
    };
    for (const Case& c : cases) {
        drawn.clear();
        Rect r =
            w.WriteCenteredLineShadowed(&g, 20, "abcd", Color(9, 8, 7), Color(1, 2, 3), c.offset);
        EXPECT_EQ(drawn, c.drawn);
        EXPECT_EQ(r, c.rect) << RectText(r);
        EXPECT_EQ(g.GetColor(), Color(9, 8, 7)); // left at the face colour
    }
}

TEST_F(WidgetTextTest, WriteStringTurnsColourCodesOnForTheCallOnly) {
    g.SetColorCodes(false);
    // Colour codes are enabled during the call and the earlier setting is restored. "^FF0000^"
    // switches to red and adds no width, so the return is 4 * 7 = 28.
    int written = w.WriteString(&g, "ab^FF0000^cd", 0, 20);
    EXPECT_EQ(written, 28);
    EXPECT_EQ(drawn, (Log{"'ab' at 0,20 0/0/0/255", "'cd' at 14,20 255/0/0/255"}));
    EXPECT_FALSE(g.GetColorCodes());

    g.SetColorCodes(true);
    drawn.clear();
    w.WriteString(&g, "x", 0, 0);
    EXPECT_TRUE(g.GetColorCodes());
}

TEST_F(WidgetTextTest, WriteWordWrappedTurnsColourCodesOnAndHeightMatches) {
    g.SetColorCodes(false);
    // "ab cd" would be 35 wide, more than 30, so "cd" wraps. The first baseline is the top plus
    // the ascent of 10 and the next is 20 lower, and the green picked up on the first line carries
    // into the wrapped word.
    int used = w.WriteWordWrapped(&g, Rect(0, 0, 30, 100), "ab ^00FF00^cd", 20, -1);
    EXPECT_FALSE(g.GetColorCodes());
    EXPECT_EQ(drawn, (Log{"'ab' at 0,10 0/0/0/255", "'cd' at 0,30 0/255/0/255"}));
    // Restored colour after wrapping; height: descent + last baseline offset.
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0));
    // This is 30 for the last baseline's offset from the first line's top, plus a descent of 14 -
    // 10 = 4.
    EXPECT_EQ(used, 4 + 30);
    // The height-only query gives the same answer for the same text, width and line spacing.
    EXPECT_EQ(w.GetWordWrappedHeight(&g, 30, "ab ^00FF00^cd", 20), used);
    EXPECT_FALSE(g.GetColorCodes());
}

} // namespace

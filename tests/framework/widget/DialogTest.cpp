/*
 * Tests Dialog and DialogButton. It covers which buttons each mode creates, how those buttons join
 * the WidgetManager and keep their order in it, clicks by mouse and keyboard and the result they
 * set, dragging clamped to the screen, layout, preferred height, drawing and the modal wait loop.
 * The fixture makes dialogs with id 5 over recording images. Its FakeFont header and body fonts
 * have fixed metrics, so positions can be worked out by hand. With id 5 the buttons report ids
 * 2005 and 3005 into the TestApp's logs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;
using Strings = std::vector<std::string>;

namespace {

class DialogTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    RecordingImage box{9, 9};
    RecordingImage buttonBox{9, 20};
    // Header: height 10, ascent 8, padding 1, line spacing 12. Body: height 10,
    // ascent 8, line spacing 10. Both 5 pixels per character.
    FakeFont headerFont{5, 8, 10, 2, 1};
    FakeFont linesFont{5, 8, 10, 0, 0};
    std::vector<std::unique_ptr<Dialog>> dialogs;

    void SetUp() override { mgr.Resize(640, 480); }
    void TearDown() override {
        for (auto& d : dialogs)
            mgr.RemoveWidget(d.get());
    }

    // Make only constructs the dialog and sets its fonts. It neither sizes the dialog nor adds it
    // to the manager.
    Dialog* Make(int mode, const std::string& header = "Title", const std::string& lines = "hello",
                 const std::string& footer = "foot", int id = 5) {
        dialogs.push_back(
            std::make_unique<Dialog>(&box, &buttonBox, id, true, header, lines, footer, mode));
        Dialog* d = dialogs.back().get();
        d->SetHeaderFont(&headerFont);
        d->SetLinesFont(&linesFont);
        return d;
    }
    // Show places the dialog at 100,100 with size 300x200 and adds it, which brings its buttons
    // into the manager as well.
    Dialog* Show(int mode) {
        Dialog* d = Make(mode);
        d->Resize(100, 100, 300, 200);
        mgr.AddWidget(d);
        return d;
    }
    // A click is a move, a press and a release at one point, all with the left button code 1.
    void Click(int x, int y) {
        mgr.MouseMove(x, y);
        mgr.MouseDown(x, y, 1);
        mgr.MouseUp(x, y, 1);
    }
};

TEST_F(DialogTest, ModesGiveTheirButtons) {
    struct Case {
        int mode;
        const char* yes;
        const char* no;
    } cases[] = {
        {0, nullptr, nullptr}, {1, "YES", "NO"}, {2, "OK", "CANCEL"}, {3, "foot", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Dialog* d = Make(c.mode);
        ASSERT_EQ(d->yesButton != nullptr, c.yes != nullptr);
        ASSERT_EQ(d->noButton != nullptr, c.no != nullptr);
        if (c.yes) {
            EXPECT_EQ(d->yesButton->label, c.yes);
            // For dialog id 5 the first button gets id 2005 and the second 3005. The dialog
            // listens to both.
            EXPECT_EQ(d->yesButton->id, 2005);
            EXPECT_EQ(d->yesButton->listener, d);
            EXPECT_EQ(d->yesButton->componentImage, &buttonBox);
        }
        if (c.no) {
            EXPECT_EQ(d->noButton->label, c.no);
            EXPECT_EQ(d->noButton->id, 3005);
        }
    }
}

TEST_F(DialogTest, ButtonsJoinAndLeaveWithTheDialogAndStayAboveIt) {
    Dialog* d = Show(1);
    Widget* yes = d->yesButton.get();
    Widget* no = d->noButton.get();
    // The dialog comes first and its buttons follow, so the buttons sit above it.
    EXPECT_EQ(mgr.widgets, WidgetManager::WidgetList({d, yes, no}));

    Widget other;
    other.Resize(0, 0, 10, 10);
    mgr.AddWidget(&other);
    mgr.BringToFront(d);
    // Bringing the dialog forward moves its buttons above it as well, here in the order NO then
    // YES, and all three end up above the other widget.
    EXPECT_EQ(mgr.widgets, WidgetManager::WidgetList({&other, d, no, yes}));

    mgr.RemoveWidget(d);
    EXPECT_EQ(mgr.widgets, WidgetManager::WidgetList({&other}));
    // Removing the dialog also removes its buttons and clears their manager pointer.
    EXPECT_EQ(yes->manager, nullptr);
    mgr.RemoveWidget(&other);
}

TEST_F(DialogTest, ClickingNoGivesResultZeroAndTellsTheApplication) {
    Dialog* d = Show(1);
    EXPECT_EQ(d->result, -1);
    Rect no = d->noButton->GetRect();
    Click(no.x + 5, no.y + 5);
    EXPECT_EQ(d->result, 0);
    // Each click logs the press and then the click, with the button's id. NO sets the result to 0
    // and YES sets it to 1.
    EXPECT_EQ(app.buttonLog, Strings({"press 3005", "clicked 3005"}));

    app.buttonLog.clear();
    Rect yes = d->yesButton->GetRect();
    Click(yes.x + 5, yes.y + 5);
    EXPECT_EQ(d->result, 1);
    EXPECT_EQ(app.buttonLog, Strings({"press 2005", "clicked 2005"}));
}

// A modal dialog takes the keyboard to its first button; Escape, from the
// dialog or any of its buttons, clicks NO (or the only button) when it comes
// up, Enter on a focused button clicks that button, and the arrows move
// between the buttons.
TEST_F(DialogTest, KeyboardReachesTheButtonsAndEscapeCancels) {
    struct Case {
        int mode;
        std::vector<int> keys; // negative: released
        Strings expected;
        int result;
    };
    // In order: Escape clicks NO in mode 1 and the only button in mode 3; Enter clicks the focused
    // YES; Right then Enter reaches NO; Right, Left, then Space is back on YES; bare releases do
    // nothing; mode 0 has no button to click.
    const Case cases[] = {
        {1, {27, -27}, {"press 3005", "clicked 3005"}, 0},
        {3, {27, -27}, {"press 2005", "clicked 2005"}, 1},
        {1, {13, -13}, {"press 2005", "clicked 2005"}, 1},
        {1, {39, -39, 13, -13}, {"press 3005", "clicked 3005"}, 0},
        {1, {39, -39, 37, -37, 32, -32}, {"press 2005", "clicked 2005"}, 1},
        {1, {-27, -13}, {}, -1}, // releases whose presses went elsewhere
        {0, {27, -27, 13, -13}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", case " + std::to_string(&c - cases));
        app.buttonLog.clear();
        Widget below;
        below.Resize(0, 0, 10, 10);
        mgr.AddWidget(&below);
        mgr.SetFocus(&below);
        Dialog* d = Show(c.mode);
        mgr.SetModalBase(d);
        // Focus goes to the first button, or to the dialog itself when mode 0 gives it none.
        Widget* first = d->yesButton ? static_cast<Widget*>(d->yesButton.get()) : d;
        EXPECT_EQ(mgr.focus, first);
        for (int k : c.keys) {
            if (k > 0)
                mgr.KeyDown(k);
            else
                mgr.KeyUp(-k);
        }
        EXPECT_EQ(app.buttonLog, c.expected);
        EXPECT_EQ(d->result, c.result);
        mgr.RemoveWidget(d);
        EXPECT_EQ(mgr.focus, &below) << "the keyboard goes back where it was";
        mgr.RemoveWidget(&below);
    }
}

TEST_F(DialogTest, HeldButtonTicksReachTheApplication) {
    Dialog* d = Show(2);
    Rect yes = d->yesButton->GetRect();
    mgr.MouseMove(yes.x + 1, yes.y + 1);
    mgr.MouseDown(yes.x + 1, yes.y + 1, 1);
    mgr.UpdateFrame();
    // One frame with the button held logs a held tick after the press. Nothing is clicked, so the
    // result stays -1.
    EXPECT_EQ(app.buttonLog, Strings({"press 2005", "held 2005"}));
    EXPECT_EQ(d->result, -1);
}

TEST_F(DialogTest, EventsOfOtherIdsAreIgnored) {
    Dialog* d = Make(1);
    // None of these ids is 2005 or 3005, so nothing is logged and the result stays -1.
    d->ButtonClicked(42);
    d->ButtonPress(2006);
    d->ButtonHeldTick(3004);
    EXPECT_EQ(d->result, -1);
    EXPECT_TRUE(app.buttonLog.empty());
}

TEST_F(DialogTest, LaysOutTwoButtonsAndOneButton) {
    Dialog* two = Make(1);
    two->backgroundInsets = Insets(2, 3, 4, 5);
    two->buttonSidePadding = 6;
    two->Resize(100, 100, 300, 200);
    // Width (300 - 24 - 4 - 12 - 8 - 24 - 2) / 2 = 113; y 100 + 200 - 24 - 5 - 20.
    EXPECT_EQ(two->yesButton->GetRect(), Rect(132, 251, 113, 20));
    // NO starts at 132 + 113 + 8 = 253, which leaves 8 pixels between the two buttons.
    EXPECT_EQ(two->noButton->GetRect(), Rect(253, 251, 113, 20));

    Dialog* one = Make(3);
    one->backgroundInsets = Insets(2, 3, 4, 5);
    one->Resize(10, 20, 300, 200);
    // y works out as 20 + 200 - 24 - 5 - 20 = 171, the same sum as for two buttons.
    EXPECT_EQ(one->yesButton->GetRect(), Rect(36, 171, 246, 20));

    one->Move(0, 0); // buttons follow every move
    // Moving by -10,-20 shifts the button by the same amount, from 36,171 to 26,151.
    EXPECT_EQ(one->yesButton->GetRect(), Rect(26, 151, 246, 20));
}

TEST_F(DialogTest, DraggingFarOffScreenLeavesAtMostEightPixelsOutside) {
    Dialog* d = Show(1);
    mgr.MouseMove(150, 150);
    mgr.MouseDown(150, 150, 1);
    EXPECT_TRUE(d->dragging);
    // The drag starts at the grab point 50,50 inside the dialog, and the cursor type is 2 while
    // dragging.
    EXPECT_EQ(app.cursorType, 2);

    mgr.MouseMove(-1000, -1000);
    // Far past the top-left corner the dialog stops 8 pixels off the screen, and the grab offset
    // shrinks from 50,50 to 8,8.
    EXPECT_EQ(d->GetRect(), Rect(-8, -8, 300, 200));
    EXPECT_EQ(d->dragX, 8);
    EXPECT_EQ(d->dragY, 8);
    EXPECT_EQ(d->yesButton->GetRect().x, 16); // the buttons came along

    mgr.MouseMove(2000, 2000);
    // Past the bottom-right corner the dialog stops at 348,288, 8 pixels out on each side. The
    // offset becomes 291,191.
    EXPECT_EQ(d->GetRect(), Rect(640 + 8 - 300, 480 + 8 - 200, 300, 200));
    EXPECT_EQ(d->dragX, 300 - 9);
    EXPECT_EQ(d->dragY, 200 - 9);

    // Back on the screen the dialog follows at once, held at the clamped point.
    mgr.MouseMove(400, 400);
    // 400 - 291 = 109 and 400 - 191 = 209: the dialog uses the clamped offset, not the first grab
    // point 50,50.
    EXPECT_EQ(d->GetRect(), Rect(400 - 291, 400 - 191, 300, 200));

    mgr.MouseUp(400, 400, 1);
    EXPECT_FALSE(d->dragging);
    EXPECT_EQ(app.cursorType, 0);
    // Dragging ends without clicking a button, so the cursor goes back to 0 and the result stays
    // -1.
    EXPECT_EQ(d->result, -1);
}

TEST_F(DialogTest, OnlyALeftSingleClickDrags) {
    Dialog* d = Show(0);
    // Right (-1), left double (2) and middle (3) presses leave the dialog where Show put it.
    for (int code : {-1, 2, 3}) {
        mgr.MouseDown(150, 150, code);
        mgr.MouseMove(200, 200);
        mgr.MouseUp(200, 200, code);
        EXPECT_EQ(d->GetRect(), Rect(100, 100, 300, 200)) << code;
    }
}

TEST_F(DialogTest, PreferredHeight) {
    struct Case {
        const char* name;
        int mode;
        std::string header, lines, footer;
        int offset; // lineSpacingOffset
        int width;
        int expected;
    } cases[] = {
        // 48 of insets; header 10 - 1; one body line 2 + 8; footer line 12; button 20 + 8.
        {"body only", 0, "", "hello world", "", 0, 300, 48 + 10},
        {"header only", 0, "Title", "", "", 0, 300, 48 + 9},
        {"header and body", 0, "Title", "hello", "", 0, 300, 48 + 9 + 10 + 10},
        {"body and footer", 0, "", "hello", "foot", 0, 300, 48 + 10 + 8 + 12},
        {"footer only", 0, "", "", "foot", 0, 300, 48 + 12},
        {"body and buttons", 2, "", "hello", "", 0, 300, 48 + 10 + 8 + 28},
        {"buttons only", 1, "", "", "", 0, 300, 48 + 28},
        {"mode 3 footer is the button", 3, "", "hello", "foot", 0, 300, 48 + 10 + 8 + 28},
        // Body 100 - 52 = 48 wide: "aaaa bbbb" and "cccc", lines 15 apart.
        {"wrapped body with spacing", 0, "", "aaaa bbbb cccc", "", 5, 100, 48 + 2 + 8 + 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog* d = Make(c.mode, c.header, c.lines, c.footer);
        d->lineSpacingOffset = c.offset;
        // Each expected height is the 48 of insets plus the pieces listed above. For example,
        // header and body gives 48 + 9 + 10 + 10 = 77.
        EXPECT_EQ(d->GetPreferredHeight(c.width), c.expected);
    }
}

TEST_F(DialogTest, DrawsBoxHeaderBodyAndFooter) {
    Dialog* d = Make(0, "Title", "hello", "foot");
    d->Resize(0, 0, 300, 200);
    RecordingImage screen(300, 200);
    Graphics g(&screen);
    d->Draw(&g);

    ASSERT_FALSE(screen.calls.empty());
    // The 9x9 box image is drawn in 3x3 pieces. The first blit is the top-left corner at 0,0, and
    // the fourth is the bottom-right piece 6,6 placed at 297,197.
    EXPECT_EQ(screen.calls[0].Describe(), "Blt 0,0 src 0,0,3,3");
    EXPECT_EQ(screen.calls[3].Describe(), "Blt 297,197 src 6,6,3,3");

    ASSERT_EQ(headerFont.draws->size(), 2u);
    const auto& header = headerFont.draws->at(0);
    EXPECT_EQ(header.text, "Title");
    EXPECT_EQ(header.x, 137); // (300 - 25) / 2
    EXPECT_EQ(header.y, 31);  // 24 + 8 - 1
    EXPECT_EQ(header.color, Color(255, 255, 255));

    // Body from y 31 + 10 - 8 + 10 = 43, centred in 248 pixels from x 26.
    std::vector<TextDraw> body;
    for (const auto& t : *linesFont.draws)
        if (!t.text.empty()) body.push_back(t);
    ASSERT_EQ(body.size(), 1u);
    EXPECT_EQ(body[0].text, "hello");
    // 26 + (248 - 25) / 2 = 26 + 111 = 137 for the 25-pixel-wide "hello".
    EXPECT_EQ(body[0].x, 26 + (248 - 25) / 2);
    EXPECT_EQ(body[0].y, 43 + 8);
    // By default the header is white and the body yellow.
    EXPECT_EQ(body[0].color, Color(255, 255, 0));

    const auto& footer = headerFont.draws->at(1);
    EXPECT_EQ(footer.text, "foot");
    // The footer is centred like the header: (300 - 20) / 2 = 140 for the 20-pixel-wide "foot".
    EXPECT_EQ(footer.x, 140);
    // The body line starts at 43 and is 10 high; the header font's 12 spacing and its ascent of 8
    // follow, giving 73.
    EXPECT_EQ(footer.y, 43 + 10 + 12 + 8);
}

TEST_F(DialogTest, ModeThreeShowsTheFooterOnlyOnItsButton) {
    Dialog* d = Make(3, "Title", "hello", "Continue");
    d->Resize(0, 0, 300, 200);
    RecordingImage screen(300, 200);
    Graphics g(&screen);
    d->Draw(&g);
    // The header font draws only the title, and the footer appears solely as the button label.
    EXPECT_EQ(headerFont.Texts(), Strings({"Title"}));
    EXPECT_EQ(d->yesButton->label, "Continue");
}

TEST_F(DialogTest, ButtonColoursAndFontsComeThroughTheDialog) {
    Dialog* d = Make(1);
    d->SetColor(3, Color(1, 2, 3));
    d->SetColor(4, Color(4, 5, 6));
    d->SetColor(1, Color(7, 8, 9));
    for (DialogButton* b : {d->yesButton.get(), d->noButton.get()}) {
        // The dialog's colours 3 and 4 become colours 0 and 1 on each button, while colour 1 stays
        // with the dialog.
        EXPECT_EQ(b->GetColor(0), Color(1, 2, 3));
        EXPECT_EQ(b->GetColor(1), Color(4, 5, 6));
    }
    EXPECT_EQ(d->GetColor(1), Color(7, 8, 9));

    FakeFont buttonFont;
    d->SetButtonFont(&buttonFont);
    EXPECT_NE(d->yesButton->font, nullptr);
    EXPECT_NE(d->noButton->font, nullptr);
    // The dialog duplicates the font it is given once per button, so there are two duplicates.
    EXPECT_EQ(*buttonFont.duplicates, 2);
}

TEST_F(DialogTest, WaitForResultRunsTheMessageLoopUntilAButtonIsClicked) {
    Dialog* d = Show(1);
    Rect no = d->noButton->GetRect();
    // whileWaiting runs inside the TestApp's wait, so the click arrives while WaitForResult is
    // looping.
    app.whileWaiting = [&] { Click(no.x + 2, no.y + 2); };
    EXPECT_EQ(d->WaitForResult(false), 0);
    EXPECT_EQ(app.dialogLog, Strings({"wait 5"}));

    app.dialogLog.clear();
    Rect yes = d->yesButton->GetRect();
    app.whileWaiting = [&] { Click(yes.x + 2, yes.y + 2); };
    EXPECT_EQ(d->WaitForResult(true), 1);
    // With true, the app also logs a kill for id 5 after the wait.
    EXPECT_EQ(app.dialogLog, Strings({"wait 5", "kill 5"}));
    EXPECT_TRUE(d->IsModal());
}

TEST_F(DialogTest, OkAndCancelComeFromTheStringTable) {
    // Only OK is replaced through the string table; CANCEL keeps its built-in label.
    app.SetString("DIALOG_BUTTON_OK", "Fine");
    Dialog* d = Make(2);
    EXPECT_EQ(d->yesButton->label, "Fine");
    EXPECT_EQ(d->noButton->label, "CANCEL");
}

TEST(DialogButtonTest, BoxFaceAndLabelMoveWhenPressed) {
    RecordingImage face(9, 9);
    RecordingButtonListener listener;
    DialogButton b(&face, 1, &listener);
    FakeFont font(5, 12, 16, 0, 2);
    b.SetFont(&font);
    b.label = "OK";
    b.Resize(0, 0, 60, 20);
    RecordingImage screen(100, 100);
    Graphics g(&screen);

    b.Draw(&g);
    b.isDown = true;
    b.isOver = true;
    b.Draw(&g);
    // After drawing, image colourizing on the Graphics is off, even though the label was drawn
    // with it on.
    EXPECT_FALSE(g.GetColorizeImages());

    ASSERT_EQ(font.draws->size(), 2u);
    // x (60 - 10) / 2, y (12 + 20 - 2 - 2 - 1) / 2.
    EXPECT_EQ(font.draws->at(0).x, 25);
    EXPECT_EQ(font.draws->at(0).y, 13);
    EXPECT_TRUE(font.draws->at(0).colorizeImages);
    EXPECT_EQ(font.draws->at(0).color, Color(255, 255, 255));
    // Pressed and hovered, the label shifts one pixel right and down, just as the box corner moves
    // from 0,0 to 1,1.
    EXPECT_EQ(font.draws->at(1).x, 26);
    EXPECT_EQ(font.draws->at(1).y, 14);

    std::vector<std::string> corners;
    for (const auto& c : screen.calls)
        if (c.srcRect.x == 0 && c.srcRect.y == 0) corners.push_back(c.Describe());
    EXPECT_EQ(corners, Strings({"Blt 0,0 src 0,0,3,3", "Blt 1,1 src 0,0,3,3"}));
}

TEST(DialogButtonTest, StateRectanglesPickThePieceOfTheSheet) {
    RecordingImage sheet(9, 27);
    RecordingButtonListener listener;
    DialogButton b(&sheet, 1, &listener);
    b.normalRect = Rect(0, 0, 9, 9);
    b.overRect = Rect(0, 9, 9, 9);
    b.downRect = Rect(0, 18, 9, 9);
    b.Resize(0, 0, 9, 9);
    RecordingImage screen(100, 100);
    Graphics g(&screen);
    b.Draw(&g);
    b.isOver = true;
    b.Draw(&g);
    b.isDown = true;
    b.Draw(&g);
    std::vector<int> firstPieceY;
    for (const auto& c : screen.calls)
        if (c.x == 0 && c.y == 0) firstPieceY.push_back(c.srcRect.y);
    EXPECT_EQ(firstPieceY,
              std::vector<int>({0, 9, 18})); // never shifted: the sheet has its own pressed face
}

} // namespace

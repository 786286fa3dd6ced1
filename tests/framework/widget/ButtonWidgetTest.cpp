/*
 * Tests ButtonWidget in two ways. ButtonWidgetTest adds button 7 to a 640 by 480 WidgetManager and
 * drives it with mouse, key, focus and frame events, then checks what the recording listener logs.
 * ButtonDrawTest draws a lone button onto a RecordingImage with a FakeFont and checks the fills,
 * blits and label positions. It covers the plain look, image looks, sprite-sheet rectangles and
 * the font chosen when none is set. Both fixtures often set fields directly to reach a state
 * without routing events.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;
using Strings = std::vector<std::string>;

namespace {

class ButtonWidgetTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    RecordingButtonListener listener;
    ButtonWidget button{7, &listener};

    void SetUp() override {
        mgr.Resize(640, 480);
        // The button sits at 100,100 and is 80 by 30, so the manager point 110,110 is 10,10 in
        // button coordinates.
        button.Resize(100, 100, 80, 30);
        mgr.AddWidget(&button);
    }
    // The button member is destroyed before mgr, so it is taken out of the manager first and the
    // manager keeps no pointer to it.
    void TearDown() override { mgr.RemoveWidget(&button); }
};

TEST_F(ButtonWidgetTest, PressAndReleaseOverTheButtonClicks) {
    mgr.MouseMove(110, 110);
    mgr.MouseDown(110, 110, 1);
    mgr.MouseUp(112, 111, 1);
    // A release over the button logs clicked before the move to the release point, here 12,11
    // inside the button.
    EXPECT_EQ(listener.log,
              Strings({"enter 7", "move 7 10,10", "press 7", "clicked 7", "move 7 12,11"}));
}

TEST_F(ButtonWidgetTest, DraggingOffAndReleasingDoesNotClick) {
    mgr.MouseMove(110, 110);
    mgr.MouseDown(110, 110, 1);
    mgr.MouseMove(300, 300); // a move with the button held is a drag
    // Off the button while held, it stops showing as down but stays armed, as the next test shows.
    EXPECT_FALSE(button.IsButtonDown());
    mgr.MouseUp(300, 300, 1);
    EXPECT_EQ(listener.Actions(), Strings({"press 7"}));
}

TEST_F(ButtonWidgetTest, DraggingBackOnBeforeReleasingStillClicks) {
    mgr.MouseMove(110, 110);
    mgr.MouseDown(110, 110, 1);
    mgr.MouseMove(300, 300);
    // Back inside at 20,15 it shows down again, and a release there clicks.
    mgr.MouseMove(120, 115);
    EXPECT_TRUE(button.IsButtonDown());
    mgr.MouseUp(120, 115, 1);
    EXPECT_EQ(listener.Actions(), Strings({"press 7", "clicked 7"}));
}

TEST_F(ButtonWidgetTest, ReleaseWhileTheApplicationHasNoFocusDoesNotClick) {
    mgr.MouseMove(110, 110);
    mgr.MouseDown(110, 110, 1);
    // Losing the application focus while held cancels the click, so the later release only ends
    // the press.
    mgr.LostFocus();
    mgr.MouseUp(110, 110, 1);
    EXPECT_EQ(listener.Actions(), Strings({"press 7"}));

    mgr.GotFocus();
    mgr.MouseDown(110, 110, 1);
    mgr.MouseUp(110, 110, 1);
    EXPECT_EQ(listener.Actions(), Strings({"press 7", "press 7", "clicked 7"}));
}

TEST_F(ButtonWidgetTest, PressPassesTheClickCodeAndForwardsToThePlainPress) {
    listener.logPressCodes = true;
    mgr.MouseMove(110, 110);
    mgr.MouseDown(110, 110, -1); // right button
    mgr.MouseUp(110, 110, -1);
    mgr.MouseDown(110, 110, 2); // double click
    // Each press logs the code form and then the plain form it forwards to. The right button's
    // release still clicks, and the double click at code 2 is a press with no release yet.
    EXPECT_EQ(listener.Actions(),
              Strings({"press 7 code -1", "press 7", "clicked 7", "press 7 code 2", "press 7"}));
}

TEST_F(ButtonWidgetTest, HeldTickEveryUpdateWhileHeldOverTheButton) {
    mgr.MouseMove(110, 110);
    mgr.UpdateFrame(); // not pressed yet
    mgr.MouseDown(110, 110, 1);
    mgr.UpdateFrame();
    mgr.UpdateFrame();
    mgr.MouseMove(300, 300);
    mgr.UpdateFrame(); // held, but off the button
    mgr.MouseMove(110, 110);
    mgr.UpdateFrame();
    mgr.MouseUp(110, 110, 1);
    mgr.UpdateFrame();
    // Four frames pass while held, but the one with the pointer off the button gives no held, so
    // three are logged. Frames before the press and after the release give none.
    EXPECT_EQ(listener.Actions(), Strings({"press 7", "held 7", "held 7", "held 7", "clicked 7"}));
}

TEST_F(ButtonWidgetTest, DisabledButtonTellsTheListenerNothing) {
    button.disabled = true; // directly: the manager would no longer route to it
    button.MouseEnter();
    button.MouseMove(1, 1);
    button.MouseDown(1, 1, 1);
    button.Update();
    button.MouseUp(1, 1, 1);
    button.MouseLeave();
    // Not even enter, move or press reaches the listener, though each call goes straight to the
    // widget.
    EXPECT_TRUE(listener.log.empty());
}

// With the keyboard focus, Enter and Space click the button when they come
// up: a press and a click, as the mouse gives them, once however long the key
// repeats. A release without its press (the key that brought the focus here)
// does nothing, and neither does a disabled button.
TEST_F(ButtonWidgetTest, EnterAndSpaceClickTheFocusedButtonOnTheirRelease) {
    mgr.SetFocus(&button);
    for (int key : {13, 32}) {
        listener.log.clear();
        mgr.KeyDown(key);
        mgr.KeyDown(key); // the key repeats
        EXPECT_TRUE(button.IsButtonDown()) << "shows pressed while held";
        // The character the key also produces must not click the button by itself.
        mgr.KeyChar(key == 32 ? ' ' : '\r');
        EXPECT_EQ(listener.Actions(), Strings{}) << key;
        mgr.KeyUp(key);
        EXPECT_EQ(listener.Actions(), Strings({"press 7", "clicked 7"})) << key;
        EXPECT_FALSE(button.IsButtonDown());
    }

    listener.log.clear();
    mgr.KeyUp(13);
    EXPECT_EQ(listener.Actions(), Strings{}) << "a release without its press";
    mgr.KeyDown(13);
    // Return is down but Space comes up, and a release that does not match the pressed key does
    // nothing.
    mgr.KeyUp(32);
    EXPECT_EQ(listener.Actions(), Strings{}) << "another key's release";
    // Clearing and restoring the focus drops the pending Return press, so its later release has
    // nothing to finish.
    mgr.SetFocus(nullptr);
    mgr.SetFocus(&button);
    mgr.KeyUp(13);
    EXPECT_EQ(listener.Actions(), Strings{}) << "the focus went away in between";

    // Disabled through SetDisabled this time, and keys sent straight to the button still click
    // nothing.
    button.SetDisabled(true);
    button.KeyDown(13);
    button.KeyUp(13);
    EXPECT_EQ(listener.Actions(), Strings{});
}

// Alt+Return switches the screen mode: it must not also click whatever has
// the focus (the menu's Start Game, a dialog's button, a check box).
TEST_F(ButtonWidgetTest, AltReturnClicksNothing) {
    const int alt = 18, ret = 13;
    mgr.SetFocus(&button);
    mgr.KeyDown(alt);
    // With Alt already down, Return is not taken as a press, so neither its down nor its release
    // reaches the listener.
    mgr.KeyDown(ret);
    EXPECT_FALSE(button.IsButtonDown());
    mgr.KeyUp(ret);
    mgr.KeyUp(alt);
    EXPECT_EQ(listener.Actions(), Strings{});
    mgr.KeyDown(ret);
    mgr.KeyUp(ret);
    EXPECT_EQ(listener.Actions(), Strings({"press 7", "clicked 7"})) << "Return alone still clicks";
}

// The focused button wears the manager's focus mark inside its edges: an
// outer and an inner line in the mark's two colours, over whatever the look drew.
TEST_F(ButtonWidgetTest, FocusedButtonDrawsTheFocusMark) {
    // The mark colours appear in the image as the opaque words 0xFF0A141E and 0xFFC8D2DC, with
    // alpha in the top byte and red, green and blue below it.
    mgr.focusMarkColors[0] = Color(10, 20, 30);
    mgr.focusMarkColors[1] = Color(200, 210, 220);
    auto draw = [&] {
        MemoryImage image;
        // A fresh 80 by 30 image for each draw lets the two pictures be compared pixel for pixel.
        image.Create(80, 30);
        Graphics g(&image);
        button.Draw(&g);
        // Pixels are row-major with 80 per row, so x,y sits at y * 80 + x.
        std::vector<uint32_t> px(image.GetBits(), image.GetBits() + 80 * 30);
        return px;
    };
    std::vector<uint32_t> plain = draw();
    EXPECT_EQ(plain[0], 0xFFFFFFFFu) << "the plain look's light edge";
    mgr.SetFocus(&button);
    std::vector<uint32_t> marked = draw();
    // Three pixels in from the edges of an 80 by 30 button.
    for (auto [x, y, colour] : {std::tuple{3, 3, 0xFF0A141Eu}, std::tuple{76, 15, 0xFF0A141Eu},
                                std::tuple{40, 25, 0xFF0A141Eu}, std::tuple{4, 4, 0xFF0A141Eu},
                                std::tuple{5, 5, 0xFFC8D2DCu}, std::tuple{74, 24, 0xFFC8D2DCu}})
        EXPECT_EQ(marked[static_cast<size_t>(y * 80 + x)], colour) << x << "," << y;
    // Going by the checks above, the outer line covers offsets 3 and 4 from each edge and the
    // inner line offset 5. The centre, the corners and offset 6 keep the unfocused pixels.
    for (auto [x, y] : {std::pair{40, 15}, std::pair{0, 0}, std::pair{79, 29}, std::pair{6, 6}})
        EXPECT_EQ(marked[static_cast<size_t>(y * 80 + x)], plain[static_cast<size_t>(y * 80 + x)])
            << "the look's own pixels at " << x << "," << y;
}

// By default ButtonPress(id, count) forwards to ButtonPress(id) and ButtonClicked does nothing, so
// a listener may override only the plain press. The calls go through the base reference.
TEST(ButtonListenerTest, PressWithClickCountForwardsToThePlainPressByDefault) {
    struct PlainOnly : ButtonListener {
        std::vector<int> pressed;
        void ButtonPress(int id) override { pressed.push_back(id); }
    } plain;
    ButtonListener& asBase = plain;
    asBase.ButtonPress(4, -2);
    asBase.ButtonClicked(4); // empty by default
    EXPECT_EQ(plain.pressed, std::vector<int>({4}));
}

TEST_F(ButtonWidgetTest, OverLookFadesInAndOut) {
    RecordingImage normal(80, 30), over(80, 30);
    button.buttonImage = &normal;
    button.overImage = &over;
    // At 0.25 per frame the over look goes 0.25, 0.5, 0.75 and 1.0, then stays at 1.0.
    button.overAlphaFadeInSpeed = 0.25;
    // Fading out at 0.4 per frame from 1.0 gives 0.6, then 0.2 with floating error, then 0 rather
    // than -0.2.
    button.overAlphaSpeed = 0.4;
    mgr.MouseMove(110, 110);
    std::vector<double> seen;
    for (int i = 0; i < 5; ++i) {
        mgr.UpdateFrame();
        seen.push_back(button.overAlpha);
    }
    EXPECT_EQ(seen, std::vector<double>({0.25, 0.5, 0.75, 1.0, 1.0}));

    mgr.MouseMove(300, 300);
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        mgr.UpdateFrame();
        seen.push_back(button.overAlpha);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[0], 0.6);
    EXPECT_NEAR(seen[1], 0.2, 1e-12);
    EXPECT_EQ(seen[2], 0.0);

    // Without a fade-out speed the over look goes at once.
    button.overAlphaSpeed = 0;
    mgr.MouseMove(110, 110);
    mgr.UpdateFrame();
    mgr.MouseMove(300, 300);
    // With overAlphaSpeed 0, leaving sets overAlpha to 0 at once, before any frame runs.
    EXPECT_EQ(button.overAlpha, 0.0);
}

TEST_F(ButtonWidgetTest, LeavingWithAFadeOutSpeedStartsFromTheFullOverLook) {
    RecordingImage normal(80, 30), over(80, 30);
    button.buttonImage = &normal;
    button.overImage = &over;
    button.overAlphaSpeed = 0.5;
    mgr.MouseMove(110, 110);
    mgr.MouseMove(300, 300);
    // Leaving with a fade-out speed sets overAlpha to 1.0 even though no frame ran to fade it in.
    EXPECT_EQ(button.overAlpha, 1.0);

    RecordingImage screen(200, 100);
    Graphics g(&screen);
    button.Draw(&g);
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_EQ(screen.calls[0].src, &normal);
    EXPECT_EQ(screen.calls[0].color, Color::White);
    EXPECT_EQ(screen.calls[1].src, &over);
    // The over look is drawn over the normal one with its fade as the colour's alpha, 255 at full.
    EXPECT_EQ(screen.calls[1].color, Color(255, 255, 255, 255));
    mgr.UpdateFrame();
    screen.Clear();
    button.Draw(&g);
    // One frame at speed 0.5 takes overAlpha from 1.0 to 0.5.
    EXPECT_EQ(screen.calls[1].color, Color(255, 255, 255, 127)); // (int)(0.5 * 255)
    // The draw leaves image colourising off on the graphics afterwards.
    EXPECT_FALSE(g.GetColorizeImages());
}

// ---------------------------------------------------------------- drawing

class ButtonDrawTest : public testing::Test {
  protected:
    RecordingButtonListener listener;
    ButtonWidget button{1, &listener};
    RecordingImage screen{200, 100};
    Graphics g{&screen};
    FakeFont font{5, 12, 16}; // ascent 12: label y = (12 + 30 - 2 - 1) / 2 = 19

    void SetUp() override {
        button.Resize(0, 0, 80, 30);
        button.label = "GO"; // 10 wide: centred at x 35
        button.SetFont(&font);
        button.SetColor(0, Color(1, 1, 1));
        button.SetColor(1, Color(2, 2, 2));
    }
    void Press() {
        // Sets the pressed state without a manager, so no listener hears of it.
        button.isDown = true;
        button.isOver = true;
    }
    // The button draws with a duplicate of font, so the duplicate's draws must land in the record
    // that font.draws points to.
    std::vector<TextDraw> Texts() const { return *font.draws; }
};

TEST_F(ButtonDrawTest, SetFontKeepsADuplicate) {
    // SetFont made one duplicate and keeps that rather than the passed font. Passing nullptr
    // clears it.
    EXPECT_EQ(*font.duplicates, 1);
    EXPECT_NE(button.font.get(), &font);
    button.SetFont(nullptr);
    EXPECT_EQ(button.font, nullptr);
}

TEST_F(ButtonDrawTest, PlainLookReleased) {
    button.Draw(&g);
    // The face fill comes first. Then come a one-pixel outer frame, light on the top and left and
    // dark on the bottom and right, and a grey inner line on the bottom and right.
    EXPECT_EQ(screen.Log(), Strings({"FillRect 0,0,80,30", "FillRect 0,0,79,1", "FillRect 0,0,1,29",
                                     "FillRect 0,29,80,1", "FillRect 79,0,1,30",
                                     "FillRect 1,28,78,1", "FillRect 78,1,1,28"}));
    std::vector<Color> colors;
    for (const auto& c : screen.calls)
        colors.push_back(c.color);
    Color face(212, 212, 212), white(255, 255, 255), black(0, 0, 0), grey(132, 132, 132);
    EXPECT_EQ(colors, std::vector<Color>({face, white, white, black, black, grey, grey}));
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_EQ(Texts()[0].text, "GO");
    EXPECT_EQ(Texts()[0].x, 35);
    EXPECT_EQ(Texts()[0].y, 19);
    // The released label uses colour entry 0.
    EXPECT_EQ(Texts()[0].color, Color(1, 1, 1));
}

TEST_F(ButtonDrawTest, PlainLookPressedShiftsTheLabelInBlack) {
    Press();
    button.Draw(&g);
    EXPECT_EQ(screen.Log(), Strings({"FillRect 0,0,80,30", "FillRect 0,0,79,1", "FillRect 0,0,1,29",
                                     "FillRect 0,29,80,1", "FillRect 79,0,1,30",
                                     "FillRect 1,1,77,1", "FillRect 1,1,1,27"}));
    // Pressing swaps the frame to black on the top and left and white on the bottom and right, and
    // the inner line moves to the top and left.
    EXPECT_EQ(screen.calls[1].color, Color(0, 0, 0));
    EXPECT_EQ(screen.calls[3].color, Color(255, 255, 255));
    ASSERT_EQ(Texts().size(), 1u);
    // The label moves one pixel right and down, to 36,20, and turns black instead of using colour
    // 0.
    EXPECT_EQ(Texts()[0].x, 36);
    EXPECT_EQ(Texts()[0].y, 20);
    EXPECT_EQ(Texts()[0].color, Color(0, 0, 0));
}

TEST_F(ButtonDrawTest, FrameNoDrawDrawsOnlyTheLabel) {
    // frameNoDraw skips every fill in both states but still draws the label.
    button.frameNoDraw = true;
    button.Draw(&g);
    Press();
    button.Draw(&g);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_EQ(font.Texts(), Strings({"GO", "GO"}));
}

TEST_F(ButtonDrawTest, BtnNoDrawDrawsNothing) {
    button.btnNoDraw = true;
    button.Draw(&g);
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_TRUE(font.draws->empty());
}

TEST_F(ButtonDrawTest, LabelJustification) {
    // Justify 0 centres the label at 35, 1 right-aligns it at 80 - 10 = 70, and both -1 and 5 put
    // it at 0.
    const int cases[][2] = {{0, 35}, {1, 70}, {-1, 0}, {5, 0}};
    for (const auto& c : cases) {
        font.draws->clear();
        button.labelJustify = c[0];
        button.frameNoDraw = true;
        button.Draw(&g);
        ASSERT_EQ(Texts().size(), 1u);
        EXPECT_EQ(Texts()[0].x, c[1]) << "justify " << c[0];
    }
}

struct LookCase {
    const char* name;
    bool down, over, disabled, inverted;
    std::string expected; // "image@x,y"
    int labelShift;       // 1 when the label moves with a pressed look
    int labelColor;       // colour table entry
};

TEST_F(ButtonDrawTest, ImageLooksByState) {
    RecordingImage normal(80, 30), over(80, 30), down(80, 30), off(80, 30);
    // Held off the button shows the over image, and inverted swaps the pressed look with the
    // released over look. In this table colour entry 1 goes with isOver or inverted, and entry 0
    // otherwise.
    const LookCase cases[] = {
        {"normal", false, false, false, false, "normal@0,0", 0, 0},
        {"over", false, true, false, false, "over@0,0", 0, 1},
        {"held off the button", true, false, false, false, "over@0,0", 0, 0},
        {"pressed", true, true, false, false, "down@0,0", 1, 1},
        {"inverted shows pressed", false, false, false, true, "down@0,0", 1, 1},
        {"inverted and pressed shows the released look", true, true, false, true, "over@0,0", 0, 1},
        {"disabled", false, false, true, false, "off@0,0", 0, 0},
    };
    // Maps a blit source back to its case name, and any other image to "?".
    auto name = [&](const Image* img) -> std::string {
        if (img == &normal) return "normal";
        if (img == &over) return "over";
        if (img == &down) return "down";
        if (img == &off) return "off";
        return "?";
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        button.buttonImage = &normal;
        button.overImage = &over;
        button.downImage = &down;
        button.disabledImage = &off;
        button.isDown = c.down;
        button.isOver = c.over;
        button.disabled = c.disabled;
        button.inverted = c.inverted;
        screen.Clear();
        font.draws->clear();
        button.Draw(&g);
        ASSERT_EQ(screen.calls.size(), 1u);
        EXPECT_EQ(name(screen.calls[0].src) + "@" + std::to_string(screen.calls[0].x) + "," +
                      std::to_string(screen.calls[0].y),
                  c.expected);
        ASSERT_EQ(Texts().size(), 1u);
        // Only a look that reads as pressed moves the label one pixel right.
        EXPECT_EQ(Texts()[0].x, 35 + c.labelShift);
        EXPECT_EQ(Texts()[0].color, button.GetColor(c.labelColor));
    }
}

TEST_F(ButtonDrawTest, PressedWithoutADownLookShiftsTheOverOrNormalLook) {
    RecordingImage normal(80, 30), over(80, 30);
    button.buttonImage = &normal;
    Press();
    // With no down image the pressed button draws the normal image shifted by one pixel. Once an
    // over image exists, it draws that instead.
    button.Draw(&g);
    button.overImage = &over;
    button.Draw(&g);
    ASSERT_EQ(screen.calls.size(), 2u);
    EXPECT_EQ(screen.calls[0].src, &normal);
    EXPECT_EQ(screen.calls[1].src, &over);
    EXPECT_EQ(screen.calls[0].x, 1);
    EXPECT_EQ(screen.calls[1].y, 1);
}

TEST_F(ButtonDrawTest, SpriteSheetRectanglesDrawFromTheButtonImage) {
    RecordingImage sheet(80, 90);
    button.buttonImage = &sheet;
    button.normalRect = Rect(0, 0, 80, 30);
    button.overRect = Rect(0, 30, 80, 30);
    button.downRect = Rect(0, 60, 80, 30);
    // Each state takes its rectangle from the one sheet and draws it at the button's origin:
    // normal, then over, then down.
    button.Draw(&g);
    button.isOver = true;
    button.Draw(&g);
    button.isDown = true;
    button.Draw(&g);
    EXPECT_EQ(screen.Log(), Strings({"Blt 0,0 src 0,0,80,30", "Blt 0,0 src 0,30,80,30",
                                     "Blt 0,0 src 0,60,80,30"}));
    for (const auto& c : screen.calls)
        EXPECT_EQ(c.src, &sheet);
}

TEST_F(ButtonDrawTest, DefaultFontComesFromTheSystemFontSource) {
    ButtonWidget plain(2, &listener);
    plain.Resize(0, 0, 80, 30);
    plain.label = "OK";
    std::vector<std::string> asked;
    // The factory gets face, size, char set and bold. By default it is asked for SansSerif at 10,
    // char set 0, not bold.
    SetSystemFontFactory([&](const std::string& face, int size, int charSet, bool bold) {
        asked.push_back(face + " " + std::to_string(size) + " " + std::to_string(charSet) +
                        (bold ? " bold" : ""));
        return std::unique_ptr<Font>(font.Duplicate());
    });
    plain.Draw(&g);
    // The second draw reuses the font the first one made, so the factory is asked once.
    plain.Draw(&g); // made once
    SetSystemFontFactory(nullptr);
    EXPECT_EQ(asked, Strings({"SansSerif 10 0"}));
    EXPECT_NE(plain.font, nullptr);
    EXPECT_EQ(font.Texts(), Strings({"OK", "OK"}));
}

TEST_F(ButtonDrawTest, WithoutAnyFontTheFrameStillDraws) {
    ButtonWidget plain(2, &listener);
    plain.Resize(0, 0, 80, 30);
    plain.label = "OK";
    SetSystemFontFactory(
        [](const std::string&, int, int, bool) { return std::unique_ptr<Font>(); });
    plain.Draw(&g);
    SetSystemFontFactory(nullptr);
    EXPECT_EQ(plain.font, nullptr);
    // The seven calls are the plain look's fill and six frame lines, and the label is simply not
    // drawn.
    EXPECT_EQ(screen.calls.size(), 7u);
}

TEST_F(ButtonDrawTest, TheDefaultSourceIsTheSystemFont) {
    ButtonWidget plain(2, &listener);
    plain.Resize(0, 0, 80, 30);
    plain.label = "OK";
    plain.Draw(&g);
    ASSERT_NE(plain.font, nullptr);
    EXPECT_GT(plain.font->GetHeight(), 0); // the installed sans face, 10 points
}

} // namespace

// The title screen's loading bar and its way out, without the rest of the game.
#include <gtest/gtest.h>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/HyperlinkWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/GameApp.h"
#include "game/TitleScreen.h"

using namespace Vell;

namespace {

// Lets a test set the loading fraction the title screen reads, through progress.
class ProgressApp : public GameApp {
  public:
    ProgressApp() : GameApp(std::make_unique<NullPlatform>()) {}
    double progress = 0;
    int menus = 0;
    double GetLoadingProgress() override { return progress; }
};

// Fills every pixel with c and calls BitsChanged after the write.
std::unique_ptr<MemoryImage> Solid(int w, int h, uint32_t c) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(w, h);
    uint32_t* bits = img->GetBits();
    for (int i = 0; i < w * h; ++i)
        bits[i] = c;
    img->BitsChanged();
    return img;
}

// Equal within the blend's rounding (one step per channel).
bool Near(uint32_t got, uint32_t want) {
    // Checks each of the four bytes in turn, and any byte more than 1 apart fails the match.
    for (int shift = 0; shift < 32; shift += 8) {
        int a = static_cast<int>((got >> shift) & 0xFF),
            b = static_cast<int>((want >> shift) & 0xFF);
        if (a - b > 1 || b - a > 1) return false;
    }
    return true;
}

class TitleScreenTest : public ::testing::Test {
  protected:
    // Points the shared GameRes images at the fixture's own images before Init, with no main font,
    // so the screen is built and drawn from these test images alone.
    void SetUp() override {
        GameRes::IMG_LOGO = logo.get();
        GameRes::IMG_LOADER_BAR = bar.get();
        GameRes::IMG_LOADER_BG = bg.get();
        GameRes::IMG_LOADER_OUTLINE = outline.get();
        GameRes::FNT_MAIN = nullptr;
        screen.Create(640, 480);
        title.Resize(0, 0, 640, 480);
        title.Init();
    }
    uint32_t At(int x, int y) { return screen.GetBits()[y * 640 + x]; }
    void Draw() {
        Graphics g(&screen);
        title.Draw(&g);
    }

    std::unique_ptr<MemoryImage> logo = Solid(100, 20, 0xFF102030);
    std::unique_ptr<MemoryImage> bar = Solid(200, 10, 0xFF00FF00);
    std::unique_ptr<MemoryImage> bg = Solid(200, 10, 0xFF808080);
    // A frame: opaque red on the first and last column only.
    std::unique_ptr<MemoryImage> outline = [] {
        auto img = Solid(200, 10, 0x00000000);
        for (int y = 0; y < 10; ++y)
            img->GetBits()[y * 200] = img->GetBits()[y * 200 + 199] = 0xFFFF0000;
        img->BitsChanged();
        return img;
    }();
    ProgressApp app;
    // title is declared after app, so it is built after the app it points to and destroyed before
    // it.
    TitleScreen title{&app};
    MemoryImage screen;
};

TEST_F(TitleScreenTest, BarFollowsTheProgressAndTheFrameWaitsForTheFirstPixel) {
    // Bar at x = 320 - 100 = 220, y = 300; logo at 320 - 50 = 270, y = 50.
    Draw();
    EXPECT_PRED2(Near, At(0, 0), 0xFFFFFFFFu);
    EXPECT_PRED2(Near, At(270, 50), 0xFF102030u);
    EXPECT_PRED2(Near, At(220, 300), 0xFF808080u) << "empty bar: background, no frame";
    EXPECT_PRED2(Near, At(419, 305), 0xFF808080u);

    app.progress = 0.5; // trunc(0.5 * 200) = 100 pixels
    Draw();
    // Column 0 of the outline is opaque red, so the frame covers the first bar pixel at 220. Green
    // runs from 221 to 319, and 320 is background again.
    EXPECT_PRED2(Near, At(220, 300), 0xFFFF0000u) << "frame drawn once the bar has pixels";
    EXPECT_PRED2(Near, At(221, 300), 0xFF00FF00u);
    EXPECT_PRED2(Near, At(319, 305), 0xFF00FF00u);
    EXPECT_PRED2(Near, At(320, 305), 0xFF808080u);

    app.progress = 1.0;
    // A full bar spans x 220 to 419, so 418 is green and 419 is the outline's last red column.
    Draw();
    EXPECT_PRED2(Near, At(418, 309), 0xFF00FF00u);
    EXPECT_PRED2(Near, At(419, 309), 0xFFFF0000u);
}

TEST_F(TitleScreenTest, ContinueIsHiddenAndDisabledUntilLoadingIsDone) {
    WidgetManager wm(&app);
    wm.Resize(640, 480);
    wm.AddWidget(&title);
    HyperlinkWidget* link = title.continueLink.get();
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->label, "CLICK TO CONTINUE");
    EXPECT_FALSE(link->visible);
    EXPECT_TRUE(link->disabled);
    EXPECT_TRUE(wm.HasWidget(link));
    title.KeyChar(' ');
    // title.manager still being wm shows the key did not take the screen away.
    EXPECT_EQ(title.manager, &wm) << "Space does nothing before loading is done";

    title.ShowContinue();
    EXPECT_TRUE(link->visible);
    EXPECT_FALSE(link->disabled);
    wm.RemoveWidget(&title);
    EXPECT_FALSE(wm.HasWidget(link)) << "the link leaves with the screen";
}

// The hand shows over the continue link only (it used to be asked for once,
// as the link was made, and then stood over the whole title screen).
TEST_F(TitleScreenTest, TheHandShowsOverTheLinkOnly) {
    WidgetManager wm(&app);
    wm.Resize(640, 480);
    wm.AddWidget(&title);
    EXPECT_EQ(app.cursorType, CURSOR_POINTER);
    title.ShowContinue();
    HyperlinkWidget* link = title.continueLink.get();
    link->Resize(270, 380, 100, 20); // the test has no font to size it
    // (320, 390) lies inside the link's box of x 270 to 370 and y 380 to 400, and (60, 60) lies
    // outside it. The cursor must therefore switch to the hand and back.
    wm.MouseMove(320, 390);
    EXPECT_EQ(app.cursorType, CURSOR_HAND);
    wm.MouseMove(60, 60);
    EXPECT_EQ(app.cursorType, CURSOR_POINTER);
    wm.RemoveWidget(&title);
}

} // namespace

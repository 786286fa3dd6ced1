// Renders every stock control in its states into one screen image, checks a
// few tell-tale pixels of each and saves the picture as
// test-output/widget-gallery.png in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "framework/font/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/HyperlinkWidget.h"
#include "framework/widget/Slider.h"
#include "framework/widget/WidgetManager.h"
#include "support/RecordingListeners.h"
#include "support/TestApp.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

const Color kParchment(236, 224, 196);
const Color kNormal(40, 60, 120), kOver(70, 100, 180), kDown(20, 30, 70), kDisabled(128, 128, 128);
const Color kInk(60, 40, 20), kPaper(240, 225, 190), kThumb(150, 40, 40), kTrack(90, 70, 50);

uint32_t Argb(const Color& c) {
    return static_cast<uint32_t>(c.ToInt());
}

// Blits over a destination the image does not know to be opaque blend with a
// weight of 255/256, so copied colours may come out a step darker.
testing::AssertionResult Near(uint32_t pixel, const Color& c) {
    Color p(static_cast<int>(pixel));
    if (std::abs(p.red - c.red) <= 2 && std::abs(p.green - c.green) <= 2 &&
        std::abs(p.blue - c.blue) <= 2 && p.alpha == c.alpha)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << std::hex << pixel << " is not near " << static_cast<uint32_t>(c.ToInt());
}

std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::function<void(Graphics&)>& paint) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(w, h);
    Graphics g(img.get());
    paint(g);
    return img;
}

// A framed box: frame colour outside, fill inside, the frame 3 pixels wide.
std::unique_ptr<MemoryImage> MakeBox(int w, int h, const Color& frame, const Color& fill) {
    return MakeImage(w, h, [&](Graphics& g) {
        g.SetColor(frame);
        g.FillRect(0, 0, w, h);
        g.SetColor(fill);
        g.FillRect(3, 3, w - 6, h - 6);
    });
}

class ControlGalleryTest : public testing::Test {
  protected:
    TestApp app;
    WidgetManager mgr{&app};
    MemoryImage screen;
    RecordingButtonListener buttons;
    RecordingCheckboxListener boxes;
    RecordingSliderListener sliders;
    std::vector<std::unique_ptr<Widget>> widgets;

    void SetUp() override {
        screen.Create(640, 480);
        Graphics g(&screen);
        g.SetColor(kParchment);
        g.FillRect(0, 0, 640, 480);
        mgr.Resize(640, 480);
        mgr.screenImage = &screen;
    }
    void TearDown() override {
        for (auto& w : widgets)
            mgr.RemoveWidget(w.get());
    }

    template <typename T> T* Add(std::unique_ptr<T> w, int x, int y, int width, int height) {
        T* raw = w.get();
        raw->Resize(x, y, width, height);
        mgr.AddWidget(raw);
        widgets.push_back(std::move(w));
        return raw;
    }
    uint32_t Pixel(int x, int y) { return screen.GetBits()[y * 640 + x]; }
    // Pixels of the area that differ from the given colour.
    int CountOther(const Rect& r, const Color& c) {
        int n = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                n += Pixel(x, y) != Argb(c);
        return n;
    }
};

TEST_F(ControlGalleryTest, EveryControlInEachState) {
    SysFont font("SansSerif", 10, 0, false);
    ASSERT_TRUE(font.IsValid());

    // Plain buttons: released, over, pressed, disabled, frameless.
    const char* plainLabels[] = {"Plain", "Over", "Pressed", "Disabled", "No frame"};
    std::vector<ButtonWidget*> plain;
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_unique<ButtonWidget>(i, &buttons);
        b->label = plainLabels[i];
        b->SetFont(&font);
        plain.push_back(Add(std::move(b), 10 + 110 * i, 10, 100, 30));
    }
    plain[1]->isOver = true;
    plain[2]->isOver = plain[2]->isDown = true;
    plain[3]->SetDisabled(true);
    plain[4]->frameNoDraw = true;

    // Image buttons from one sprite sheet, plus a disabled image and a half-faded over look.
    auto sheet = MakeImage(100, 90, [](Graphics& g) {
        const Color states[] = {kNormal, kOver, kDown};
        for (int i = 0; i < 3; ++i) {
            g.SetColor(states[i]);
            g.FillRect(0, 30 * i, 100, 30);
        }
    });
    auto disabledLook = MakeBox(100, 30, kDisabled, kDisabled);
    auto overLook = MakeBox(100, 30, kOver, kOver);
    const char* imageLabels[] = {"Normal", "Over", "Down", "Disabled", "Fading"};
    std::vector<ButtonWidget*> looks;
    for (int i = 0; i < 5; ++i) {
        auto b = std::make_unique<ButtonWidget>(10 + i, &buttons);
        b->label = imageLabels[i];
        b->SetFont(&font);
        b->SetColor(0, Color(255, 255, 255));
        b->SetColor(1, Color(255, 255, 0));
        b->buttonImage = sheet.get();
        b->normalRect = Rect(0, 0, 100, 30);
        b->downRect = Rect(0, 60, 100, 30);
        b->disabledImage = disabledLook.get();
        if (i == 4)
            b->overImage = overLook.get(); // its own image, so the fade blends it
        else
            b->overRect = Rect(0, 30, 100, 30);
        looks.push_back(Add(std::move(b), 10 + 110 * i, 50, 100, 30));
    }
    looks[1]->isOver = true;
    looks[2]->isOver = looks[2]->isDown = true;
    looks[3]->SetDisabled(true);
    looks[4]->overAlpha = 0.5;

    // Links, plain and under the mouse.
    for (int i = 0; i < 2; ++i) {
        auto link = std::make_unique<HyperlinkWidget>(20 + i, &buttons);
        link->label = i ? "a link, hovered" : "a link";
        link->SetFont(&font);
        link->color = Color(30, 30, 160);
        link->overColor = Color(160, 30, 30);
        link->isOver = i == 1;
        Add(std::move(link), 10 + 160 * i, 90, 150, 24);
    }

    // Check boxes.
    auto unchecked = MakeBox(20, 20, kInk, Color(255, 255, 255));
    auto checked = MakeImage(20, 20, [](Graphics& g) {
        g.SetColor(kInk);
        g.FillRect(0, 0, 20, 20);
        g.SetColor(Color(255, 255, 255));
        g.FillRect(3, 3, 14, 14);
        g.SetColor(kInk);
        g.FillRect(6, 6, 8, 8);
    });
    Checkbox* boxOff = Add(std::make_unique<Checkbox>(unchecked.get(), checked.get(), 30, &boxes),
                           340, 92, 20, 20);
    Checkbox* boxOn = Add(std::make_unique<Checkbox>(unchecked.get(), checked.get(), 31, &boxes),
                          370, 92, 20, 20);
    boxOn->SetChecked(true, false);
    (void)boxOff;

    // Sliders at 0, 0.5 and 1.
    auto track = MakeImage(30, 8, [](Graphics& g) {
        g.SetColor(kTrack);
        g.FillRect(0, 0, 30, 8);
        g.SetColor(kPaper);
        g.FillRect(10, 3, 10, 2);
    });
    auto thumb = MakeBox(12, 20, kInk, kThumb);
    const double values[] = {0, 0.5, 1};
    for (int i = 0; i < 3; ++i) {
        Slider* s = Add(std::make_unique<Slider>(track.get(), thumb.get(), 40 + i, &sliders),
                        10 + 210 * i, 130, 200, 20);
        s->SetValue(values[i]);
    }

    // Dialogs: yes/no with a pressed NO, and one whose only button carries the footer.
    auto box = MakeBox(30, 30, kInk, kPaper);
    auto buttonBox = MakeBox(24, 24, kNormal, kOver);
    Dialog* ask = Add(
        std::make_unique<Dialog>(box.get(), buttonBox.get(), 50, false, "Save the ink?",
                                 "The blots you made will stay on the page. ^C00000^red^006000^ "
                                 "and green ink are both allowed.",
                                 "Choose one", 1),
        10, 170, 300, 10);
    ask->Resize(10, 170, 300, ask->GetPreferredHeight(300));
    ask->SetButtonFont(&font);
    ask->noButton->isOver = ask->noButton->isDown = true;
    Dialog* note =
        Add(std::make_unique<Dialog>(box.get(), buttonBox.get(), 51, false, "Stage clear",
                                     "Every blot counted.", "Continue", 3),
            330, 170, 300, 10);
    note->Resize(330, 170, 300, note->GetPreferredHeight(300));
    note->SetButtonFont(&font);

    // The framework's white and yellow text is meant for dark boxes; ink reads on paper.
    for (Dialog* d : {ask, note}) {
        d->SetColor(0, kInk);
        d->SetColor(1, Color(110, 70, 30));
        d->SetColor(2, kInk);
    }

    ASSERT_TRUE(mgr.DrawScreen());

    // Plain looks: face, bevel corners, and a label on it.
    EXPECT_TRUE(Near(Pixel(12, 12), Color(212, 212, 212)));
    EXPECT_TRUE(Near(Pixel(10, 10), Color(255, 255, 255)));
    EXPECT_TRUE(Near(Pixel(230, 10), Color(0, 0, 0))); // pressed: dark top-left
    EXPECT_TRUE(Near(Pixel(230 + 99, 39), Color(255, 255, 255)));
    EXPECT_GT(CountOther(Rect(20, 15, 80, 20), Color(212, 212, 212)), 10);
    EXPECT_TRUE(Near(Pixel(452, 12), kParchment)); // frameless: only the label
    EXPECT_GT(CountOther(Rect(450, 10, 100, 30), kParchment), 10);

    // Image looks by state.
    EXPECT_TRUE(Near(Pixel(12, 52), kNormal));
    EXPECT_TRUE(Near(Pixel(122, 52), kOver));
    EXPECT_TRUE(Near(Pixel(232, 52), kDown));
    EXPECT_TRUE(Near(Pixel(342, 52), kDisabled));
    uint32_t faded = Pixel(452, 52);
    uint32_t fadedBlue = faded & 0xFF;
    EXPECT_GT(fadedBlue, static_cast<uint32_t>(kNormal.blue));
    EXPECT_LT(fadedBlue, static_cast<uint32_t>(kOver.blue));

    // Check boxes.
    EXPECT_TRUE(Near(Pixel(350, 102), Color(255, 255, 255)));
    EXPECT_TRUE(Near(Pixel(380, 102), kInk));

    // Sliders: the thumb at 0, in the middle and at the right end (188 pixels of travel).
    EXPECT_TRUE(Near(Pixel(10 + 5, 140), kThumb));
    EXPECT_TRUE(Near(Pixel(220 + 94 + 5, 140), kThumb));
    EXPECT_TRUE(Near(Pixel(430 + 188 + 5, 140), kThumb));
    EXPECT_TRUE(Near(Pixel(430 + 5, 131), kParchment)); // above the track

    // Dialogs: frame, paper, body text, and the buttons drawn above them.
    EXPECT_TRUE(Near(Pixel(11, 171), kInk));
    EXPECT_TRUE(Near(Pixel(20, 180), kPaper));
    EXPECT_GT(CountOther(Rect(40, 200, 240, 40), kPaper), 50);
    Rect no = ask->noButton->GetRect();
    EXPECT_TRUE(Near(Pixel(no.x, no.y), kPaper)); // the pressed face moved off its corner
    EXPECT_TRUE(Near(Pixel(no.x + 1, no.y + 1), kNormal));

    // Saved for a person to look at.
    std::filesystem::create_directories(VELL_TEST_OUT_DIR);
    auto out = ImageLib::Image::Create(640, 480);
    ASSERT_NE(out, nullptr);
    std::memcpy(out->GetBits(), screen.GetBits(), 640 * 480 * sizeof(uint32_t));
    EXPECT_TRUE(ImageLib::SavePNG(std::string(VELL_TEST_OUT_DIR) + "/widget-gallery.png", *out));
}

} // namespace

// Every button label and dialog text the game shows, rendered with the game's
// own data (the build's data folder, as assetgen made it) and measured: the
// text's colour against every pixel of what lies behind its letters has a
// contrast ratio of at least 4.5 to 1, in every state a control can be in
// (as it is, under the mouse, pressed, with the keyboard focus). What lies
// behind is the same screen rendered with that text left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GameAppFixture.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/HyperlinkWidget.h"
#include "game/Board.h"
#include "game/MenuScreen.h"
#include "game/OptionsDialog.h"
#include "game/TitleScreen.h"

using namespace Vell;
using namespace Vell::Test;

namespace {

using Pixels = std::vector<uint32_t>;

double Linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(uint32_t p) {
    return 0.2126 * Linear((p >> 16) & 0xFF) + 0.7152 * Linear((p >> 8) & 0xFF) +
           0.0722 * Linear(p & 0xFF);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
        d +=
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}

// One text on the screen and how to take it away and bring it back.
struct Text {
    std::string what;
    std::function<void(bool)> show;
};

Text Label(const std::string& what, std::string* field) {
    auto kept = std::make_shared<std::string>(*field);
    return {what, [field, kept](bool on) { *field = on ? *kept : std::string(); }};
}

// The whole screen as the manager paints it.
Pixels Render(WidgetManager& wm) {
    MemoryImage image;
    image.Create(wm.width, wm.height);
    Image* screen = wm.screenImage;
    wm.screenImage = &image;
    wm.MarkAllDirty();
    wm.DrawScreen();
    wm.screenImage = screen;
    wm.MarkAllDirty();
    const uint32_t* bits = image.GetBits();
    return Pixels(bits, bits + static_cast<size_t>(wm.width) * wm.height);
}

// The lowest contrast of the text's colour against anything behind it (the
// colour read where the text differs most from the background).
struct Measure {
    double ratio = 0;
    int pixels = 0;
};
Measure MeasureText(const Pixels& with, const Pixels& without) {
    Measure m;
    uint32_t colour = 0;
    int farthest = -1;
    for (size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        ++m.pixels;
        int d = Distance(with[i], without[i]);
        if (d > farthest) {
            farthest = d;
            colour = with[i];
        }
    }
    m.ratio = 1e9;
    for (size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i]) m.ratio = std::min(m.ratio, ContrastRatio(colour, without[i]));
    return m;
}

// Measures every text of the list on the screen as it is now; each state
// is set before and undone after.
struct State {
    std::string name;
    std::function<void()> set, unset;
};

void CheckTexts(WidgetManager& wm, const std::vector<Text>& texts,
                const std::vector<State>& states = {{"as it is", [] {}, [] {}}}) {
    for (const State& state : states) {
        state.set();
        for (const Text& t : texts)
            t.show(false);
        const Pixels without = Render(wm);
        for (const Text& t : texts) {
            t.show(true);
            const Measure m = MeasureText(Render(wm), without);
            t.show(false);
            EXPECT_GT(m.pixels, 20) << t.what << " (" << state.name << ") is drawn";
            EXPECT_GE(m.ratio, 4.5) << t.what << " (" << state.name << ")";
        }
        for (const Text& t : texts)
            t.show(true);
        state.unset();
    }
}

// The states of a button: as it is, under the mouse, held down, focused.
std::vector<State> ButtonStates(WidgetManager& wm, ButtonWidget* b) {
    auto before = std::make_shared<Widget*>(nullptr); // the focus goes back there
    return {{"as it is", [] {}, [] {}},
            {"under the mouse", [b] { b->isOver = true; }, [b] { b->isOver = false; }},
            {"pressed",
             [b] {
                 b->isOver = true;
                 b->isDown = true;
             },
             [b] {
                 b->isOver = false;
                 b->isDown = false;
             }},
            {"pressed by key", [b] { b->keyPressed = VK_SPACE; }, [b] { b->keyPressed = 0; }},
            {"focused",
             [&wm, b, before] {
                 *before = wm.focus;
                 wm.SetFocus(b);
             },
             [&wm, before] { wm.SetFocus(*before); }}};
}

void CheckButton(WidgetManager& wm, const std::string& what, ButtonWidget* b) {
    CheckTexts(wm, {Label(what, &b->label)}, ButtonStates(wm, b));
}

void CheckDialog(WidgetManager& wm, Dialog* d) {
    ASSERT_NE(d, nullptr);
    std::vector<Text> texts;
    if (!d->dialogHeader.empty())
        texts.push_back(Label(d->dialogHeader + ": header", &d->dialogHeader));
    if (!d->dialogLines.empty())
        texts.push_back(Label(d->dialogHeader + ": body", &d->dialogLines));
    CheckTexts(wm, texts);
    for (DialogButton* b : {d->yesButton.get(), d->noButton.get()})
        if (b) CheckButton(wm, d->dialogHeader + ": " + b->label, b);
}

class ReadableText : public ::testing::Test {
  protected:
    // The game with the build's own data, from its data folder.
    void Run(const std::function<void(ScriptedGameApp&)>& body) {
        InFolder in(VELL_BUILD_DIR);
        auto app = MakeApp();
        app->holdLoading = true;
        app->Init();
        ASSERT_TRUE(app->GetTitleScreen()) << "the data folder loads";
        app->script = [&] { body(*app); };
        ::testing::internal::CaptureStderr();
        app->Start();
        ::testing::internal::GetCapturedStderr();
    }
};

TEST_F(ReadableText, TitleAndMenu) {
    Run([](ScriptedGameApp& app) {
        WidgetManager& wm = *app.widgetManager;
        app.Pump();
        TitleScreen* title = app.GetTitleScreen();
        CheckTexts(wm, {Label("Loading...", &title->loadingText)});
        app.holdLoading = false;
        ASSERT_TRUE(
            app.PumpUntil([&] { return static_cast<bool>(app.loadingComplete); }, 50000000));
        CheckButton(wm, "CLICK TO CONTINUE", title->continueLink.get());

        app.Press(VK_SPACE);
        app.Pump();
        MenuScreen* menu = app.GetMenuScreen();
        ASSERT_NE(menu, nullptr);
        for (ButtonWidget* b :
             {menu->startButton.get(), menu->optionsButton.get(), menu->quitButton.get()})
            CheckButton(wm, b->label, b);
        menu->hoverText = "Game Options";
        CheckTexts(wm, {Label("the menu's hover text", &menu->hoverText)});
    });
}

TEST_F(ReadableText, OptionsInPlayAndTheMessages) {
    Run([](ScriptedGameApp& app) {
        WidgetManager& wm = *app.widgetManager;
        app.holdLoading = false;
        ASSERT_NO_FATAL_FAILURE(app.PressThroughTitleAndMenu());
        ASSERT_TRUE(app.PumpUntil([&] { return app.GetBoard() && !app.GetBlotFade(); }));
        app.ShowOptions();
        auto* options = dynamic_cast<OptionsDialog*>(app.GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);
        CheckDialog(wm, options);
        std::vector<Text> captions;
        for (std::string& c : options->captions)
            captions.push_back(Label(c, &c));
        CheckTexts(wm, captions);
        CheckButton(wm, "Quit", options->quitButton.get());

        // The messages of the options, and the two-button questions of the frame.
        const struct {
            const char* header;
            const char* lines;
            int mode;
        } messages[] = {
            {"Not Supported",
             "Hardware acceleration can not be enabled on this computer. \nYour "
             "\t\t\t\t\tvideo card does not meet the minimum requirements for this game.",
             3},
            {"Warning",
             "Your video card may not fully support this feature.\n\t\t\t\t\tIf you "
             "experience slower performance, please disable Hardware Acceleration.",
             3},
            {"No Windowed Mode",
             "Windowed mode is only available if your desktop is running in\n\t\t\t\teither "
             "16 bit or 32 bit color mode, which it is not.",
             3},
            {"A question", "Two buttons to answer with.", 1},
            {"A choice", "Go ahead or leave it.", 2},
        };
        for (const auto& m : messages) {
            Dialog* d =
                app.ShowDialog(GameApp::kMessageDialogId, true, m.header, m.lines, "OK", m.mode);
            CheckDialog(wm, d);
            app.KillDialog(GameApp::kMessageDialogId);
        }
    });
}

TEST_F(ReadableText, OptionsFromTheMenuCoverTheMenu) {
    Run([](ScriptedGameApp& app) {
        WidgetManager& wm = *app.widgetManager;
        app.holdLoading = false;
        ASSERT_TRUE(
            app.PumpUntil([&] { return static_cast<bool>(app.loadingComplete); }, 50000000));
        app.Press(VK_SPACE);
        app.Pump();
        ASSERT_NE(app.GetMenuScreen(), nullptr);
        app.ShowOptions();
        auto* options = dynamic_cast<OptionsDialog*>(app.GetDialog(GameApp::kOptionsDialogId));
        ASSERT_NE(options, nullptr);
        CheckDialog(wm, options);
        std::vector<Text> captions;
        for (std::string& c : options->captions)
            captions.push_back(Label(c, &c));
        CheckTexts(wm, captions);

        // Nothing of the menu shows beside the box: below it the menu is
        // white paper only (its "Quit" button used to stick out there).
        const Pixels screen = Render(wm);
        int marked = 0;
        for (int y = options->y + options->height; y < wm.height; ++y)
            for (int x = 0; x < wm.width; ++x)
                marked += (screen[static_cast<size_t>(y * wm.width + x)] & 0xFFFFFF) != 0xFFFFFF;
        EXPECT_EQ(marked, 0) << "pixels of the menu below the options";
    });
}

} // namespace

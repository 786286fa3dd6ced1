// Jump To Time and Marker List during playback, driven through the real
// message path: the platform's scripted messages reach the window procedure,
// J and L open the dialogs, and the dialogs take the live input that follows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/AppTestSupport.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/EditWidget.h"
#include "framework/widget/ListWidget.h"
#include "support/FakeFont.h"

namespace Vell::apptest {
namespace {

// Lets a test look at (and script more input into) an open dialog: the
// dialog's loop draws a frame whenever it has run out of input.
class DialogPlayApp : public TestApp {
  public:
    using TestApp::TestApp;

    bool DrawFrame() override {
        ++frames;
        if (onFrame) onFrame();
        // A dialog that scripted input cannot close would wait for ever.
        if (frames > 200) Shutdown();
        return TestApp::DrawFrame();
    }

    Dialog* MakeDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override {
        if (!makeDialog) return TestApp::MakeDialog(id, isModal, header, lines, footer, buttonMode);
        return makeDialog(id, isModal, header, lines, footer, buttonMode);
    }

    std::function<void()> onFrame;
    std::function<Dialog*(int, bool, const std::string&, const std::string&, const std::string&,
                          int)>
        makeDialog;
    int frames = 0;
};

// The log widget stands for the game's board, which has the focus during the replay.
class DemoDialogsTest : public AppFixtureOf<DialogPlayApp> {
  protected:
    static constexpr int kEndTick = 20000;

    void BeforeInit() override { app->registryKey = "FernwoodWorks\\Spattix"; }
    void SetUp() override {
        AppFixtureOf::SetUp();
        app->ParseCommandLine("-play");
        app->demo.endTick = kEndTick;
        app->loadingComplete = app->demo.loadingComplete = true;
        app->updateCount = 100;
        // The replay's next input: Q down at tick 102.
        stream.WriteNumBits(2, 4);
        stream.WriteNumBits(0, 1);
        stream.WriteNumBits(DEMO_KEY_DOWN, 5);
        stream.WriteByte('Q');
        app->demo.buffer.SetData(stream.GetDataPtr(), stream.GetDataLen());
        app->demo.nextEventTick = 100;
        app->demo.needNextRecord = true;
    }
    void TearDown() override {
        AppFixtureOf::TearDown();
        stream.Clear();
    }
    // A fresh application for the next case of a table.
    void Restart() {
        TearDown();
        SetUp();
    }

    // A key as the platform reports it: down, the character if it has one, up.
    void Key(int vk, char c = 0) {
        platform->PushMessage(WM_KEYDOWN, static_cast<uint32_t>(vk), 1);
        if (c) platform->PushMessage(WM_CHAR, static_cast<unsigned char>(c), 1);
        platform->PushMessage(WM_KEYUP, static_cast<uint32_t>(vk), 1);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            int vk = c == ':' ? VK_OEM_1 : (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
            Key(vk, c);
        }
    }
    void Click(const Widget* w, int localY = -1, bool twice = false) {
        int x = w->x + w->width / 2, y = w->y + (localY < 0 ? w->height / 2 : localY);
        platform->PushMessage(WM_MOUSEMOVE, 0, MakeLParam(x, y));
        platform->PushMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(x, y));
        platform->PushMessage(WM_LBUTTONUP, 0, MakeLParam(x, y));
        if (!twice) return;
        platform->PushMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MakeLParam(x, y));
        platform->PushMessage(WM_LBUTTONUP, 0, MakeLParam(x, y));
    }
    Dialog* OpenDialog() const {
        return app->dialogList.empty() ? nullptr : app->dialogList.back();
    }
    template <class T> T* Find() const {
        for (Widget* w : app->widgetManager->widgets)
            if (auto* t = dynamic_cast<T*>(w)) return t;
        return nullptr;
    }
    std::unique_ptr<SettingsStore> Store() { return platform->OpenSettingsStore(app->registryKey); }
    void SetJumpTime(const std::string& text) {
        ASSERT_TRUE(Store()->WriteValue("", "DemoJumpTime", REG_SZ,
                                        reinterpret_cast<const uint8_t*>(text.c_str()),
                                        static_cast<uint32_t>(text.size() + 1)));
    }
    // The text the player's settings hold ("none" when never written).
    std::string StoredJumpTime() {
        uint32_t type = 0;
        std::vector<uint8_t> bytes;
        if (!Store()->ReadValue("", "DemoJumpTime", type, bytes) || type != REG_SZ) return "none";
        return std::string(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
    }
    // The text the next Jump To Time starts with: the last one typed in this
    // run, else the stored one.
    std::string JumpTime() {
        return app->demo.jumpText.empty() ? StoredJumpTime() : app->demo.jumpText;
    }
    // Runs step(n) on the n-th frame the open dialog draws (counting from 0).
    void OnDialogFrames(std::function<void(int)> step) {
        app->onFrame = [this, step, n = 0]() mutable {
            if (OpenDialog()) step(n++);
        };
    }
    // What the board saw of the keyboard (focus changes left out).
    std::vector<std::string> BoardKeys() const {
        std::vector<std::string> keys;
        for (const std::string& e : widget->ownLog)
            if (e != "lost" && e != "got" && e != "leave") keys.push_back(e);
        return keys;
    }

    Buffer stream;
};

TEST_F(DemoDialogsTest, TypingATimeAndEnterJumpsBackFromTheEndAndRemembersTheText) {
    platform->PushMessage(WM_CHAR, 'j', 1);
    Type("1:30");
    Key(VK_RETURN, '\r');
    Pump();

    EXPECT_EQ(app->fastForwardTarget, kEndTick - 9100);
    EXPECT_EQ(app->GetDialogCount(), 0);
    EXPECT_EQ(JumpTime(), "1:30");
    EXPECT_EQ(StoredJumpTime(), "none") << "a playback leaves the player's settings alone";
    // The typing went to the dialog only: not to the board, not to the
    // playback controls ('0' would have jumped to the end, 's' silenced).
    EXPECT_TRUE(BoardKeys().empty());
    EXPECT_DOUBLE_EQ(app->musicVolume, 0.85);
    EXPECT_FALSE(app->paused);
}

TEST_F(DemoDialogsTest, TheFieldStartsWithTheLastTimeAllSelected) {
    SetJumpTime("2:00");
    std::string shown, selected;
    std::string caption, okLabel, cancelLabel;
    OnDialogFrames([&](int n) {
        if (n != 0) return;
        auto* edit = Find<EditWidget>();
        ASSERT_NE(edit, nullptr);
        shown = edit->text;
        selected = edit->GetSelectedText();
        caption = OpenDialog()->dialogHeader;
        okLabel = OpenDialog()->yesButton->label;
        cancelLabel = OpenDialog()->noButton->label;
        EXPECT_TRUE(edit->hasFocus);
        EXPECT_EQ(app->widgetManager->modalBase, OpenDialog());
        Key(VK_RETURN, '\r');
    });
    platform->PushMessage(WM_CHAR, 'J', 1);
    Pump();
    EXPECT_EQ(shown, "2:00");
    EXPECT_EQ(selected, "2:00");
    EXPECT_EQ(caption, "Jump To Time");
    EXPECT_EQ(okLabel, "Ok");
    EXPECT_EQ(cancelLabel, "Cancel");
    EXPECT_EQ(app->fastForwardTarget, kEndTick - 12100);
}

TEST_F(DemoDialogsTest, CancelEscapeAndClosingChangeNothing) {
    enum Way { CancelButton, EscapeKey, WindowClose };
    for (Way way : {CancelButton, EscapeKey, WindowClose}) {
        SCOPED_TRACE(way);
        if (way != CancelButton) Restart();
        SetJumpTime("2:00");
        OnDialogFrames([&](int n) {
            if (n != 0) return;
            Type("5:00");
            if (way == CancelButton) Click(OpenDialog()->noButton.get());
            if (way == EscapeKey) Key(VK_ESCAPE);
            if (way == WindowClose) platform->PushMessage(WM_CLOSE);
        });
        platform->PushMessage(WM_CHAR, 'j', 1);
        Pump();
        EXPECT_EQ(app->fastForwardTarget, 0);
        EXPECT_EQ(JumpTime(), "2:00");
        EXPECT_EQ(app->GetDialogCount(), 0);
        // Closing the window still closes the program.
        EXPECT_EQ(app->shuttingDown.load(), way == WindowClose);
    }
}

TEST_F(DemoDialogsTest, ARefusedTimeKeepsTheDialogOpenWithTheTextSelected) {
    std::vector<std::string> seen;
    OnDialogFrames([&](int n) {
        auto* edit = Find<EditWidget>();
        seen.push_back(edit->text + "|" + edit->GetSelectedText());
        switch (n) {
        case 0:
            Type("1:x");
            Key(VK_RETURN, '\r');
            break;
        case 1:
            Type("::");
            Click(OpenDialog()->yesButton.get());
            break;
        case 2:
            Type("1234567890");
            Key(VK_RETURN, '\r');
            break;
        case 3:
            Key(VK_BACK);
            Type("45");
            Click(OpenDialog()->yesButton.get());
            break;
        default:
            break;
        }
    });
    platform->PushMessage(WM_CHAR, 'j', 1);
    Pump();
    EXPECT_EQ(seen, (std::vector<std::string>{"|", "1:x|1:x", "::|::", "1234567890|1234567890"}));
    EXPECT_EQ(app->fastForwardTarget, kEndTick - 4600);
    EXPECT_EQ(JumpTime(), "45");
}

TEST_F(DemoDialogsTest, TheReplayStandsStillUnderTheDialogAndGoesOnAfterIt) {
    OnDialogFrames([&](int n) {
        // Time passes while the dialog waits for the player.
        if (n == 30) Key(VK_ESCAPE);
    });
    platform->PushMessage(WM_CHAR, 'j', 1);
    Pump();
    EXPECT_GT(app->frames, 30);
    EXPECT_EQ(app->updateCount, 100);
    EXPECT_EQ(app->timeAccumulator, 0.0); // the wait is not caught up
    // The board has its focus back, and the recorded key still reaches it on its tick.
    EXPECT_EQ(app->widgetManager->focus, widget.get());
    EXPECT_FALSE(app->widgetManager->keyDown[VK_ESCAPE]);
    EXPECT_TRUE(app->TryUpdate());
    EXPECT_TRUE(app->TryUpdate());
    app->PlayDemoEvents();
    EXPECT_EQ(app->updateCount, 102);
    EXPECT_EQ(BoardKeys(), (std::vector<std::string>{"key 81"}));
}

TEST_F(DemoDialogsTest, TheMarkerListShowsTheMarkersAheadAndEnterGoesToTheChosenOne) {
    app->demo.markers = {{"intro", 50}, {"stage two", 300}, {"boss", 6100}};
    std::vector<std::string> lines;
    std::string caption;
    int selected = -2;
    OnDialogFrames([&](int n) {
        if (n != 0) return;
        auto* list = Find<ListWidget>();
        ASSERT_NE(list, nullptr);
        lines = list->lines;
        selected = list->selectedIndex;
        caption = OpenDialog()->dialogHeader;
        EXPECT_TRUE(list->hasFocus);
        // The dialog is wide enough for its widest line.
        EXPECT_GT(list->width, list->GetWidestLine());
        Key(VK_DOWN);
        Key(VK_RETURN, '\r');
    });
    platform->PushMessage(WM_CHAR, 'l', 1);
    Pump();
    EXPECT_EQ(caption, "Marker List");
    // Times to the end of the demo: 19700 and 13900 ticks of 10 ms.
    EXPECT_EQ(lines, (std::vector<std::string>{"stage two (00:03:17)", "boss (00:02:19)"}));
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(app->fastForwardTarget, 6100);
    EXPECT_EQ(app->GetDialogCount(), 0);

    // The main loop's next passes fast-forward to the marker.
    for (int pass = 0; pass < 10 && app->updateCount < 6100; ++pass) {
        app->PlayDemoEvents();
        app->RunFrameStep(true);
    }
    EXPECT_GE(app->updateCount, 6100);
    EXPECT_LE(app->updateCount, 6101);
}

TEST_F(DemoDialogsTest, TheMarkerListChoosesByDoubleClickOrOkAndCancelsWithoutEffect) {
    enum Way { DoubleClick, OkButton, CancelButton, OkOnEmptyList };
    for (Way way : {DoubleClick, OkButton, CancelButton, OkOnEmptyList}) {
        SCOPED_TRACE(way);
        if (way != DoubleClick) Restart();
        if (way != OkOnEmptyList) app->demo.markers = {{"one", 400}, {"two", 900}};
        OnDialogFrames([&](int n) {
            if (n != 0) return;
            auto* list = Find<ListWidget>();
            int secondRow = list->textInset + list->GetItemHeight() + 1;
            if (way == DoubleClick) Click(list, secondRow, true);
            if (way == OkButton || way == CancelButton) Click(list, secondRow);
            if (way == OkButton || way == OkOnEmptyList) Click(OpenDialog()->yesButton.get());
            if (way == CancelButton) Click(OpenDialog()->noButton.get());
        });
        platform->PushMessage(WM_CHAR, 'L', 1);
        Pump();
        EXPECT_EQ(app->fastForwardTarget, (way == DoubleClick || way == OkButton) ? 900 : 0);
        EXPECT_EQ(app->GetDialogCount(), 0);
        EXPECT_LT(app->frames, 200);
    }
}

TEST_F(DemoDialogsTest, TheDialogsTakeTheLookOfTheApplicationsOwnDialogs) {
    MemoryImage box, buttonBox;
    box.Create(9, 9);
    buttonBox.Create(9, 30);
    Vell::Test::FakeFont headerFont(7, 12, 16), linesFont(6, 9, 12), buttonFont(5);
    app->makeDialog = [&](int id, bool modal, const std::string& header, const std::string& lines,
                          const std::string& footer, int mode) {
        auto* d = new Dialog(&box, &buttonBox, id, modal, header, lines, footer, mode);
        d->SetHeaderFont(&headerFont);
        d->SetLinesFont(&linesFont);
        d->SetButtonFont(&buttonFont);
        d->SetColor(0, Color(1, 2, 3));
        d->contentInsets = Insets(20, 5, 20, 15);
        return d;
    };
    bool checked = false;
    OnDialogFrames([&](int n) {
        if (n != 0) return;
        Dialog* d = OpenDialog();
        auto* edit = Find<EditWidget>();
        EXPECT_EQ(d->componentImage, &box);
        EXPECT_EQ(d->yesButton->componentImage, &buttonBox);
        EXPECT_EQ(d->yesButton->height, 30);
        EXPECT_EQ(d->GetColor(0), Color(1, 2, 3));
        EXPECT_EQ(d->contentInsets.left, 20);
        // The field writes in the body font of the application's dialogs.
        ASSERT_NE(edit->font, nullptr);
        EXPECT_EQ(edit->font->GetHeight(), 12);
        EXPECT_EQ(d->headerFont->GetHeight(), 16);
        // Field and buttons lie inside the box, the buttons below the field.
        EXPECT_GE(edit->x, d->x + 20);
        EXPECT_LE(edit->x + edit->width, d->x + d->width - 20);
        EXPECT_GE(edit->y, d->y + 5 + 16 + d->spaceAfterHeader);
        EXPECT_GT(d->yesButton->y, edit->y + edit->height);
        EXPECT_EQ(d->yesButton->y + 30, d->y + d->height - 15);
        checked = true;
        Key(VK_ESCAPE);
    });
    platform->PushMessage(WM_CHAR, 'j', 1);
    Pump();
    EXPECT_TRUE(checked);
}

TEST_F(DemoDialogsTest, WithoutDialogsOfItsOwnTheApplicationGetsSystemDialogsInTahomaEight) {
    std::vector<std::string> asked;
    SetSystemFontFactory(
        [&](const std::string& face, int size, int, bool) -> std::unique_ptr<Font> {
            asked.push_back(face + " " + std::to_string(size));
            return std::unique_ptr<Font>(std::make_unique<Vell::Test::FakeFont>());
        });
    bool checked = false;
    OnDialogFrames([&](int n) {
        if (n != 0) return;
        Dialog* d = OpenDialog();
        EXPECT_EQ(d->componentImage, nullptr);
        EXPECT_NE(Find<ListWidget>()->font, nullptr);
        checked = true;
        Key(VK_ESCAPE);
    });
    platform->PushMessage(WM_CHAR, 'l', 1);
    Pump();
    SetSystemFontFactory(nullptr);
    EXPECT_TRUE(checked);
    EXPECT_EQ(asked, (std::vector<std::string>{"Tahoma 8"}));
}

} // namespace
} // namespace Vell::apptest

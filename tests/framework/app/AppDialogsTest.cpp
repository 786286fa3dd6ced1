// The application's dialogs by id: modality through the widget manager, the
// modal base handed back on kill, and WaitForResult driven by scripted input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Dialog.h"

namespace Vell::apptest {
namespace {

// A test application whose dialogs record their modal opening and closing in events, and whose
// frame loop cannot spin without limit.
class DialogApp : public TestApp {
  public:
    using TestApp::TestApp;

    Dialog* MakeDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override {
        // Every dialog gets the two images the fixture created before Init, and the same fixed
        // bounds.
        auto* d = new Dialog(&box, &buttonBox, id, isModal, header, lines, footer, buttonMode);
        d->Resize(100, 100, 300, 200);
        return d;
    }
    // Tests compare events as a whole sequence, so each open and close must add exactly one entry,
    // in order.
    void OnModalOpened() override { events.push_back("opened"); }
    void OnModalClosed() override { events.push_back("closed"); }

    // A wait that scripted input cannot end would spin for ever; stop it.
    bool RunFrameStep(bool allowSleep) override {
        // Past 2000 steps this shuts the application down, which ends a wait with -1. Tests assert
        // frameSteps < 2000 to prove that input, not this guard, ended the wait.
        if (++frameSteps > 2000) Shutdown();
        return TestApp::RunFrameStep(allowSleep);
    }

    // The dialogs are built on these images, so they live in the application and outlast every
    // dialog.
    MemoryImage box, buttonBox;
    std::vector<std::string> events;
    int frameSteps = 0;
};

// The log widget lies below the dialogs without the focus.
class AppDialogsTest : public AppFixtureOf<DialogApp> {
  protected:
    // Set in the constructor so that it is already in place when the fixture's set-up reads it.
    AppDialogsTest() { focusWidget = false; }
    // Runs before Init, so the images exist before any dialog is made from them.
    void BeforeInit() override {
        app->box.Create(9, 9);
        app->buttonBox.Create(9, 20);
    }

    // A left click as the platform reports it.
    void Click(int x, int y) {
        // Move, then down, then up at the same point, in that order, as a real click arrives.
        platform->PushMessage(WM_MOUSEMOVE, 0, MakeLParam(x, y));
        platform->PushMessage(WM_LBUTTONDOWN, 0, MakeLParam(x, y));
        platform->PushMessage(WM_LBUTTONUP, 0, MakeLParam(x, y));
    }
    // Clicks the widget's centre.
    void ClickOn(const Widget* w) { Click(w->x + w->width / 2, w->y + w->height / 2); }
    bool BelowGotClick() const {
        // rfind at position 0 is a prefix test: any log entry that starts with "down" counts.
        for (const std::string& e : widget->ownLog)
            if (e.rfind("down", 0) == 0) return true;
        return false;
    }
    // Mode 1 gives yes/no buttons, 2 ok/cancel and 3 a single button, by the cases below.
    Dialog* Show(int id, bool modal, int mode = 1) {
        return app->ShowDialog(id, modal, "Header", "Some lines", "Footer", mode);
    }
};

TEST_F(AppDialogsTest, AModalDialogKeepsClicksFromTheWidgetsBelowUntilItIsKilled) {
    Dialog* d = Show(1, true);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(app->widgetManager->modalBase, d);
    EXPECT_EQ(app->events, (std::vector<std::string>{"opened"}));

    // Pump delivers the pushed messages; with a modal base, the log widget below must not see the
    // press.
    Click(20, 20);
    Pump();
    EXPECT_FALSE(BelowGotClick());

    EXPECT_TRUE(app->KillDialog(1));
    EXPECT_EQ(app->events, (std::vector<std::string>{"opened", "closed"}));
    EXPECT_EQ(app->widgetManager->modalBase, nullptr);
    // The killed dialog stays alive until the deferred deletes run; flushing removes it before the
    // widgets below are checked again.
    app->FlushDeferredDeletes();
    Click(20, 20);
    Pump();
    EXPECT_TRUE(BelowGotClick());
}

TEST_F(AppDialogsTest, AModelessDialogLeavesTheWidgetsBelowReachable) {
    Show(1, false);
    EXPECT_EQ(app->widgetManager->modalBase, nullptr);
    EXPECT_TRUE(app->events.empty());
    Click(20, 20);
    Pump();
    EXPECT_TRUE(BelowGotClick());
}

TEST_F(AppDialogsTest, KillingTheModalBaseHandsItToTheLatestRemainingModalDialog) {
    Dialog* first = Show(1, true);
    Dialog* second = Show(2, true);
    // Dialog 3 is modeless, so it is passed over when the base is handed on.
    Show(3, false);
    Dialog* third = Show(4, true);
    EXPECT_EQ(app->GetDialogCount(), 4);
    EXPECT_EQ(app->widgetManager->modalBase, third);

    // Killing a modal dialog that is not the base leaves the base alone.
    EXPECT_TRUE(app->KillDialog(second));
    EXPECT_EQ(app->widgetManager->modalBase, third);

    // The remaining dialogs are 1 (modal) and 3 (modeless), so the base goes back to the first.
    EXPECT_TRUE(app->KillDialog(4));
    EXPECT_EQ(app->widgetManager->modalBase, first);
    EXPECT_EQ(app->GetDialogCount(), 2);
    EXPECT_EQ(app->GetDialog(2), nullptr);
    EXPECT_EQ(app->GetDialog(1), first);

    // Input now stops at the first dialog again.
    Click(20, 20);
    Pump();
    EXPECT_FALSE(BelowGotClick());
}

TEST_F(AppDialogsTest, ShowingAnIdAgainReplacesTheDialogAndUnknownIdsChangeNothing) {
    Dialog* old = Show(7, true);
    Dialog* fresh = Show(7, true);
    EXPECT_NE(old, fresh);
    EXPECT_EQ(app->GetDialog(7), fresh);
    EXPECT_EQ(app->GetDialogCount(), 1);
    EXPECT_EQ(app->dialogList.size(), 1u);
    EXPECT_EQ(app->widgetManager->modalBase, fresh);
    // Replacing a dialog closes the old one before the new one opens, so the events are opened,
    // closed, opened.
    EXPECT_EQ(app->events, (std::vector<std::string>{"opened", "closed", "opened"}));

    // Unknown ids and null pointers return false and leave the count and the base as they were.
    EXPECT_FALSE(app->KillDialog(99));
    EXPECT_FALSE(app->KillDialog(static_cast<Dialog*>(nullptr)));
    EXPECT_EQ(app->GetDialogCount(), 1);
    EXPECT_EQ(app->widgetManager->modalBase, fresh);
}

TEST_F(AppDialogsTest, AKilledDialogHasAResultSoAWaitOnItEnds) {
    Dialog* d = Show(1, true);
    EXPECT_EQ(d->result, -1);
    app->KillDialog(1);
    // Killing sets the result from -1 to 0.
    EXPECT_EQ(d->result, 0); // still alive until the deferred deletes run
    app->FlushDeferredDeletes();
}

TEST_F(AppDialogsTest, WaitForResultReturnsTheClickedButtonsResult) {
    struct Case {
        const char* name;
        int mode;
        bool yes;
        int expected;
    } cases[] = {
        {"yes", 1, true, 1},     {"no", 1, false, 0},         {"ok", 2, true, 1},
        {"cancel", 2, false, 0}, {"only button", 3, true, 1},
    };
    // frameSteps adds up across all five cases, so the whole loop must stay under the 2000-step
    // guard. Each case reuses id 5 and flushes deletes at the end, so the next case starts with no
    // dialog.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog* d = Show(5, true, c.mode);
        ASSERT_NE(d, nullptr);
        // A click beside the buttons first: the wait must go on past it.
        Click(20, 20);
        // For mode 3 the yes button is the only button, and clicking it gives 1.
        ClickOn(c.yes ? d->yesButton.get() : d->noButton.get());
        // With auto-kill, the dialog is gone from the list once the wait returns.
        EXPECT_EQ(d->WaitForResult(true), c.expected);
        EXPECT_EQ(app->GetDialog(5), nullptr);
        EXPECT_EQ(app->GetDialogCount(), 0);
        EXPECT_FALSE(app->shuttingDown);
        EXPECT_LT(app->frameSteps, 2000);
        EXPECT_FALSE(BelowGotClick());
        app->FlushDeferredDeletes();
    }
}

TEST_F(AppDialogsTest, WaitForResultWithoutAutoKillKeepsTheDialog) {
    Dialog* d = Show(5, true, 1);
    ClickOn(d->noButton.get());
    // Without auto-kill the dialog stays shown and remains the modal base.
    EXPECT_EQ(d->WaitForResult(false), 0);
    EXPECT_FALSE(app->shuttingDown);
    EXPECT_LT(app->frameSteps, 2000);
    EXPECT_EQ(app->GetDialog(5), d);
    EXPECT_EQ(app->widgetManager->modalBase, d);
}

TEST_F(AppDialogsTest, ClosingTheProgramEndsAWaitWithNoResult) {
    Dialog* d = Show(5, true, 1);
    // WM_CLOSE ends the wait with -1 and sets shuttingDown, with no button clicked.
    platform->PushMessage(WM_CLOSE);
    EXPECT_EQ(d->WaitForResult(false), -1);
    EXPECT_TRUE(app->shuttingDown);
    EXPECT_LT(app->frameSteps, 2000);
}

TEST_F(AppDialogsTest, WaitingForAnIdThatIsNotShownReturnsAtOnce) {
    // A wait for an id that is not shown returns before taking a single frame step.
    app->RunMessageLoop(42);
    EXPECT_EQ(app->frameSteps, 0);
}

} // namespace
} // namespace Vell::apptest

/*
 * Provides a test application on the null platform that records which tick each present happened
 * on, focus changes, loading completion and screen-mode switches, plus a widget that logs its
 * input and focus events as short text. AppFixtureOf builds both for a test: it hands a
 * NullPlatform to the application while keeping a raw pointer to it, runs BeforeInit and then
 * Init, and adds the widget, focusing it if focusWidget is set. Pump and RunFor then drive the
 * application's loop through that platform, and TearDown removes the widget before the application
 * is destroyed.
 */
#pragma once
// An application on the null platform, and a widget that writes down what
// reaches it, shared by the application tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/platform/null/NullPlatform.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

namespace Vell::apptest {

// Records every event as a short text ("down 10,20 -2", "key 81", "lost").
class LogWidget : public Widget {
  public:
    // The log points at a caller's vector when one is given, so several writers can share one
    // timeline; otherwise it points at ownLog. The 640 by 480 size covers the screen.
    explicit LogWidget(std::vector<std::string>* sharedLog = nullptr)
        : log(sharedLog ? sharedLog : &ownLog) {
        Resize(0, 0, 640, 480);
    }
    // Returns true so that SetFocus can give this widget the focus.
    bool WantsFocus() override { return true; }
    void Update() override {
        Widget::Update();
        // With the flag set, every update marks the widget dirty, so each tick has something to
        // redraw.
        if (dirtyEveryTick) MarkDirty();
    }
    void UpdateSmooth(float f) override { smoothCalls.push_back(f); }
    void KeyDown(int k) override { Add("key " + std::to_string(k)); }
    void KeyUp(int k) override { Add("keyup " + std::to_string(k)); }
    void KeyChar(char c) override { Add(std::string("char ") + c); }
    void GotFocus() override {
        Widget::GotFocus();
        Add("got");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Add("lost");
    }
    void MouseDown(int x, int y, int code) override {
        Add("down " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
        // The entry is written before the base handler runs.
        Widget::MouseDown(x, y, code);
    }
    void MouseUp(int x, int y, int code) override {
        Add("up " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(code));
        Widget::MouseUp(x, y, code);
    }
    void MouseWheel(int delta) override { Add("wheel " + std::to_string(delta)); }
    void MouseLeave() override {
        Widget::MouseLeave();
        Add("leave");
    }

    void Add(const std::string& s) { log->push_back(s); }

    // This is never null: the constructor falls back to ownLog.
    std::vector<std::string>* log;
    std::vector<std::string> ownLog;
    std::vector<float> smoothCalls;
    bool dirtyEveryTick = true;
};

class TestApp : public VellAppBase {
  public:
    explicit TestApp(std::unique_ptr<NullPlatform> p) : VellAppBase(std::move(p)) {}
    NullPlatform& Null() { return static_cast<NullPlatform&>(GetPlatform()); }

    void PresentScreen(const Rect* r) override {
        // Records the update count at each present, so tests see which tick each frame was shown
        // on.
        ticksAtPresent.push_back(updateCount);
        VellAppBase::PresentScreen(r);
    }
    void OnGotFocus() override { events.push_back("app got"); }
    void OnLostFocus() override {
        events.push_back("app lost");
        // When logTo is set, the loss also lands in that shared log, ordered among a widget's
        // entries.
        if (logTo) logTo->push_back("app lost");
    }
    void OnLoadingComplete() override {
        ++loadingCompleteCalls;
        // Notes whether completion was reported on the thread stored as primaryThreadId.
        loadingCompleteOnMain = std::this_thread::get_id() == primaryThreadId;
    }
    void LoadContent() override {
        // Reports 4 of 4 items done at once, so loading finishes without any work.
        loadTotal = 4;
        loadDone = 4;
    }
    void SwitchScreenMode(bool wantWindowed, bool want3D) override {
        ++switchCalls;
        // Counts the call, then forwards it so the mode switch still takes place.
        VellAppBase::SwitchScreenMode(wantWindowed, want3D);
    }

    std::vector<int> ticksAtPresent;
    std::vector<std::string> events;
    std::vector<std::string>* logTo = nullptr;
    int loadingCompleteCalls = 0;
    bool loadingCompleteOnMain = false;
    int switchCalls = 0;
};

// An initialised application of type A (a TestApp) on the null platform, with
// one LogWidget covering the screen, focused unless the fixture clears
// focusWidget. BeforeInit lets a fixture set the application up first.
template <class A> class AppFixtureOf : public ::testing::Test {
  protected:
    void SetUp() override {
        auto p = std::make_unique<NullPlatform>();
        platform = p.get();
        app = std::make_unique<A>(std::move(p));
        // Runs after the application exists but before Init, so settings made here are in place
        // while Init runs.
        BeforeInit();
        app->Init();
        widget = std::make_unique<LogWidget>();
        app->widgetManager->AddWidget(widget.get());
        if (focusWidget) app->widgetManager->SetFocus(widget.get());
        // Drops the entries made during setup, such as a focus gain, so tests see only their own
        // events.
        widget->ownLog.clear();
    }
    void TearDown() override {
        // The widget is removed while the application and its widget manager still exist; only
        // then are the application and the widget destroyed.
        if (app && widget) app->widgetManager->RemoveWidget(widget.get());
        app.reset();
        widget.reset();
    }
    virtual void BeforeInit() {}

    // One pass of the message part of the main loop.
    void Pump() {
        WindowMessage m;
        while (platform->PollMessage(&m))
            app->WindowProc(m);
        app->ProcessQueuedMessages();
    }

    // Runs the loop headless until the fake clock has moved ms milliseconds on.
    void RunFor(int ms) {
        // end may wrap past the top of uint32. The signed difference still works: with now at
        // 0xFFFFFFF0 and ms 32, end is 16, and the difference turns nonnegative once the clock
        // reaches 16.
        const uint32_t end = platform->clock.NowMs() + static_cast<uint32_t>(ms);
        ASSERT_TRUE(app->RunHeadlessUntil(
            [&] { return static_cast<int32_t>(platform->clock.NowMs() - end) >= 0; }, 1000000))
            << "the loop made no progress";
    }

    bool focusWidget = true;
    NullPlatform* platform = nullptr;
    std::unique_ptr<A> app;
    std::unique_ptr<LogWidget> widget;
};

using AppFixture = AppFixtureOf<TestApp>;

} // namespace Vell::apptest

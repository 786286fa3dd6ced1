/*
 * Exercises the widget manager through two recording doubles: RecWidget writes every event it
 * receives as "Name:Event(args)" into a log shared by all widgets of a fixture, and writes each
 * draw with its target image, translation and clip into a second log, while NamedImage records the
 * blits it receives. Each test drives the manager's public entry points (mouse, keys, focus, frame
 * updates, repaint), then drains a log and compares it with the expected sequence, so the order of
 * calls is itself under test. The fixture owns its widgets and removes each from the manager
 * before freeing it. Hit testing, pointer capture, focus and modal handling, z-order, dirty
 * marking and the cached-background repaint are covered in turn.
 */
#include "framework/widget/WidgetManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widget/CursorWidget.h"
#include "framework/widget/Widget.h"

using namespace Vell;

namespace {

using Log = std::vector<std::string>;

// Formats a rectangle as "(x,y,w,h)", the form the expected log lines use.
std::string RectText(const Rect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height) + ")";
}

// Draws nothing; records the blits it receives.
class NamedImage : public Image {
  public:
    // Only width and height are set and nothing is allocated, so the image serves to record blits
    // and to name draw targets, not to hold pixels.
    NamedImage(std::string n, int w, int h, Log* blits) : name(std::move(n)), log(blits) {
        width = w;
        height = h;
    }
    // Logs the source by name, or "?" when it is not a NamedImage, with the destination point and
    // the source rectangle; the colour and the last argument are ignored.
    void Blt(Image* src, int bx, int by, const Rect& srcRect, const Color&, int) override {
        auto* named = dynamic_cast<NamedImage*>(src);
        log->push_back("blt " + (named ? named->name : std::string("?")) + " to " + name + " at " +
                       std::to_string(bx) + "," + std::to_string(by) + " " + RectText(srcRect));
    }
    std::string name;
    Log* log;
};

// A widget that writes every event it gets into a shared log, as "Name:Event(args)".
class RecWidget : public Widget {
  public:
    // Both logs are shared by every RecWidget of a fixture, so the tests compare the interleaving
    // of events across widgets, not just each widget's own events.
    RecWidget(std::string n, Log* events, Log* paints)
        : name(std::move(n)), log(events), draws(paints) {}

    using Widget::MouseDown;
    using Widget::MouseUp;

    // The overrides that call into Widget first keep the base class's own state in step; tests
    // later read that state through manager, isOver, isDown and hasFocus.
    void AddedToManager(WidgetManager* m) override {
        Widget::AddedToManager(m);
        Rec("Added");
    }
    void RemovedFromManager(WidgetManager* m) override {
        Widget::RemovedFromManager(m);
        Rec("Removed");
    }
    void OrderInManagerChanged() override { Rec("Order"); }
    bool WantsFocus() override { return wantsFocus; }
    // lx is local to the widget; a hitFromX above 0 makes the widget refuse points in its left
    // part, so a test can see the hit test pass it over and go on downwards.
    bool IsPointHit(int lx, int) override { return lx >= hitFromX; }
    // onUpdate runs after the log entry, which lets a test change the widget list while the
    // manager is in the middle of its update pass.
    void Update() override {
        Widget::Update();
        Rec("Update");
        if (onUpdate) onUpdate();
    }
    // The fraction is cut to four characters of std::to_string's fixed form, so 3.25f logs as
    // "3.25".
    void UpdateSmooth(float f) override { Rec("Smooth(" + std::to_string(f).substr(0, 4) + ")"); }
    void GotFocus() override {
        Widget::GotFocus();
        Rec("GotFocus");
    }
    void LostFocus() override {
        Widget::LostFocus();
        Rec("LostFocus");
    }
    // The character is logged as its code, so Tab shows as Char(9) and 'q' as Char(113).
    void KeyChar(char c) override { Rec("Char(" + std::to_string(static_cast<int>(c)) + ")"); }
    void KeyDown(int k) override {
        Widget::KeyDown(k);
        Rec("KeyDown(" + std::to_string(k) + ")");
    }
    void KeyUp(int k) override { Rec("KeyUp(" + std::to_string(k) + ")"); }
    void MouseEnter() override {
        Widget::MouseEnter();
        Rec("Enter");
    }
    void MouseLeave() override {
        Widget::MouseLeave();
        Rec("Leave");
    }
    void MouseMove(int lx, int ly) override { Rec("Move" + Args({lx, ly})); }
    void MouseDrag(int lx, int ly) override { Rec("Drag" + Args({lx, ly})); }
    void MouseDown(int lx, int ly, int code) override {
        Widget::MouseDown(lx, ly, code);
        Rec("Down" + Args({lx, ly, code}));
    }
    void MouseUp(int lx, int ly, int code) override {
        Widget::MouseUp(lx, ly, code);
        Rec("Up" + Args({lx, ly, code}));
    }
    void MouseWheel(int d) override { Rec("Wheel(" + std::to_string(d) + ")"); }
    // The target is named by casting the Graphics destination back to NamedImage, so a log line
    // tells painting into the cache apart from painting onto the screen; the translation is cast
    // to int for the text.
    void Draw(Graphics* g) override {
        auto* dest = dynamic_cast<NamedImage*>(g->destImage);
        draws->push_back(name + "@" + (dest ? dest->name : std::string("?")) +
                         " t=" + std::to_string(static_cast<int>(g->transX)) + "," +
                         std::to_string(static_cast<int>(g->transY)) +
                         " clip=" + RectText(g->clipRect));
    }

    std::string name;
    Log* log;
    Log* draws;
    bool wantsFocus = false;
    int hitFromX = 0; // IsPointHit fails left of this local column
    std::function<void()> onUpdate;

  private:
    // Joins the values with commas; the size check leaves out the comma before the first value,
    // when the string holds only "(", so {3, 4} gives "(3,4)".
    static std::string Args(std::initializer_list<int> values) {
        std::string s = "(";
        for (int v : values)
            s += (s.size() > 1 ? "," : "") + std::to_string(v);
        return s + ")";
    }
    void Rec(const std::string& what) { log->push_back(name + ":" + what); }
};

class WidgetManagerTest : public ::testing::Test {
  public: // the table-driven cases reach the fixture from lambdas
    // Every fixture screen is 640×480, the area within which hit tests, clipping and cover checks
    // in these tests work.
    WidgetManagerTest() { mgr.Resize(640, 480); }
    ~WidgetManagerTest() override {
        // Owners remove their widgets before deleting them.
        for (auto& w : owned)
            mgr.RemoveWidget(w.get());
    }

    // Make creates a widget the fixture owns but the manager does not list; such unlisted widgets
    // test how the manager treats unknown widgets. Add also lists it, on top of those already
    // there.
    RecWidget* Make(const std::string& name, int x, int y, int w, int h) {
        owned.push_back(std::make_unique<RecWidget>(name, &log, &draws));
        RecWidget* widget = owned.back().get();
        widget->Resize(x, y, w, h);
        return widget;
    }
    RecWidget* Add(const std::string& name, int x, int y, int w, int h) {
        RecWidget* widget = Make(name, x, y, w, h);
        mgr.AddWidget(widget);
        return widget;
    }
    // A moved-from vector is left valid but unspecified, so clear() makes sure the next Take
    // starts from an empty log.
    Log Take() {
        Log taken = std::move(log);
        log.clear();
        return taken;
    }
    Log TakeDraws() {
        Log taken = std::move(draws);
        draws.clear();
        return taken;
    }
    // Resets every listed widget's dirty flag and the manager's anyDirtied, so whatever a
    // following call marks can be read on its own.
    void ClearDirty() {
        for (Widget* w : mgr.widgets)
            w->dirty = false;
        mgr.anyDirtied = false;
    }
    // Names come in list order, bottom to top; the cast requires every listed widget to be a
    // RecWidget whenever these helpers run.
    std::string DirtyNames() {
        std::string names;
        for (Widget* w : mgr.widgets)
            if (w->dirty) names += (names.empty() ? "" : " ") + static_cast<RecWidget*>(w)->name;
        return names;
    }
    std::string Order() {
        std::string names;
        for (Widget* w : mgr.widgets)
            names += (names.empty() ? "" : " ") + static_cast<RecWidget*>(w)->name;
        return names;
    }

    Log log;
    Log draws;
    // The manager gets no app here. Members are destroyed in reverse order after the destructor
    // body has taken the widgets out: owned goes before mgr, and the logs outlast both, since
    // removal still writes into them.
    WidgetManager mgr{nullptr};
    std::vector<std::unique_ptr<RecWidget>> owned;
};

// ---- hit testing ---------------------------------------------------------

TEST_F(WidgetManagerTest, HitTestingWalksFromTheTopAndHonoursWidgetFlags) {
    // Widgets are listed bottom to top in the order added, and GetWidgetAt walks from the top
    // down. Inset's insets of 5 shrink its hit area from 10..59 to 15..54 on both axes.
    Add("Bottom", 0, 0, 200, 200);
    Add("Inset", 10, 10, 50, 50)->insets = Insets(5, 5, 5, 5);
    Add("Hollow", 100, 0, 50, 50)->hitFromX = 25;
    Add("Hidden", 0, 100, 50, 50)->visible = false;
    Add("NoMouse", 50, 100, 50, 50)->acceptsMouse = false;
    Add("Disabled", 150, 150, 40, 40)->disabled = true;

    struct Case {
        int x, y;
        const char* expected; // null: no widget
    } cases[] = {
        {11, 11, "Bottom"},   // inside Inset's rectangle but outside its inset rectangle
        {15, 15, "Inset"},    // first pixel of the inset rectangle
        {54, 54, "Inset"},    // last pixel of the inset rectangle
        {55, 55, "Bottom"},   // just past it
        {110, 10, "Bottom"},  // Hollow refuses the point, the walk goes on downwards
        {125, 10, "Hollow"},  //
        {10, 110, "Bottom"},  // hidden widgets are not hit
        {60, 110, "Bottom"},  // nor widgets that do not accept the mouse
        {160, 160, nullptr},  // a disabled widget hides everything beneath it
        {199, 199, "Bottom"}, //
        {200, 200, nullptr},  // right/bottom edges are exclusive
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) {
        Widget* hit = mgr.GetWidgetAt(c.x, c.y);
        std::string got = hit ? static_cast<RecWidget*>(hit)->name : "none";
        EXPECT_EQ(got, c.expected ? c.expected : "none") << "at " << c.x << "," << c.y;
    }
}

// Only the base and the widgets above it can be hit: (10,10) and (630,470) lie on Bottom alone, so
// both give no widget.
TEST_F(WidgetManagerTest, ModalBaseHidesEverythingBelowIt) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* dialog = Add("Dialog", 100, 100, 200, 200);
    Add("Tip", 400, 0, 50, 50); // above the dialog: still reachable
    mgr.SetModalBase(dialog);

    EXPECT_EQ(mgr.GetWidgetAt(150, 150), dialog);
    EXPECT_EQ(mgr.GetWidgetAt(10, 10), nullptr); // Bottom lies there, below the base
    EXPECT_EQ(mgr.GetWidgetAt(420, 10), owned[2].get());
    EXPECT_EQ(mgr.GetWidgetAt(630, 470), nullptr);
}

// Outside the dialog nothing at all is delivered, not even Enter to Under. The press on the dialog
// comes without a move before it, so the manager first enters the dialog and sends a Move at local
// (150-100, 160-100) = (50,60), then the Down.
TEST_F(WidgetManagerTest, ModalBaseBlocksClicksEvenWhereNoWidgetIsAbove) {
    RecWidget* under = Add("Under", 0, 0, 640, 480);
    RecWidget* dialog = Add("Dialog", 100, 100, 200, 200);
    mgr.SetModalBase(dialog);
    Take();

    for (auto [x, y] : {std::pair{10, 10}, std::pair{500, 400}}) {
        mgr.MouseMove(x, y);
        mgr.MouseDown(x, y, 1);
        mgr.MouseUp(x, y, 1);
    }
    EXPECT_EQ(Take(), Log{});
    EXPECT_FALSE(under->isOver);

    mgr.MouseDown(150, 160, 1);
    mgr.MouseUp(150, 160, 1);
    EXPECT_EQ(Take(), (Log{"Dialog:Enter", "Dialog:Move(50,60)", "Dialog:Down(50,60,1)",
                           "Dialog:Up(50,60,1)"}));
}

// ---- pointer tracking and capture -----------------------------------------

TEST_F(WidgetManagerTest, DragFromOneWidgetOntoAnotherKeepsTheCaptureUntilRelease) {
    Add("A", 0, 0, 100, 100);
    Add("B", 200, 0, 100, 100);
    Take();

    mgr.MouseMove(50, 50);
    EXPECT_EQ(Take(), (Log{"A:Enter", "A:Move(50,50)"}));

    // After the press A holds the capture: each move becomes a Drag to A in A's local coordinates
    // wherever the pointer is, and leaving A's box sends Leave while the drag goes on.
    mgr.MouseDown(50, 50, 1);
    mgr.MouseMove(60, 50);  // a move with a button held is a drag
    mgr.MouseMove(250, 50); // leaves A, over B
    mgr.MouseMove(260, 50);
    EXPECT_EQ(Take(), (Log{"A:Down(50,50,1)", "A:Drag(60,50)", "A:Drag(250,50)", "A:Leave",
                           "A:Drag(260,50)"}));
    EXPECT_EQ(mgr.over, nullptr);
    EXPECT_EQ(mgr.lastDown, owned[0].get());

    // On release A gets the Up and the capture ends; only then is B entered, with a Move at B's
    // local point (260-200, 50) = (60,50).
    mgr.MouseUp(260, 50, 1);
    EXPECT_EQ(Take(), (Log{"A:Up(260,50,1)", "B:Enter", "B:Move(60,50)"}));
    EXPECT_EQ(mgr.lastDown, nullptr);
    EXPECT_EQ(mgr.downButtons, 0);
    EXPECT_FALSE(owned[0]->isDown);
}

// Back over A while the drag holds, the Drag comes first and Enter follows, and A becomes over
// again.
TEST_F(WidgetManagerTest, DraggingBackOntoTheHolderEntersItAgain) {
    Add("A", 0, 0, 100, 100);
    Add("B", 200, 0, 100, 100);
    mgr.MouseMove(50, 50);
    mgr.MouseDown(50, 50, 1);
    mgr.MouseMove(250, 50);
    Take();
    mgr.MouseMove(40, 40);
    EXPECT_EQ(Take(), (Log{"A:Drag(40,40)", "A:Enter"}));
    EXPECT_EQ(mgr.over, owned[0].get());
}

// The second press, code -1, goes to A although the pointer is over B. The value 3 in downButtons
// and buttonState stands for the left (code 1) and right (code -1) buttons held together.
TEST_F(WidgetManagerTest, SecondButtonGoesToTheCaptureHolderWhereverThePointerIs) {
    RecWidget* a = Add("A", 0, 0, 100, 100);
    Add("B", 200, 0, 100, 100);
    mgr.MouseMove(50, 50);
    mgr.MouseDown(50, 50, 1);
    mgr.MouseMove(250, 50);
    Take();

    mgr.MouseDown(250, 60, -1);
    Log events = Take();
    EXPECT_NE(std::find(events.begin(), events.end(), "A:Down(250,60,-1)"), events.end());
    for (const std::string& e : events)
        EXPECT_EQ(e.find("B:Down"), std::string::npos) << e;
    EXPECT_EQ(mgr.downButtons, 3);
    EXPECT_EQ(mgr.buttonState, 3);

    // Releasing the left button leaves the capture with A while the right one is held.
    mgr.MouseUp(250, 60, 1);
    EXPECT_EQ(mgr.lastDown, a);
    mgr.MouseMove(260, 60);
    events = Take();
    EXPECT_EQ(events.front(), "A:Up(250,60,1)");
    EXPECT_NE(std::find(events.begin(), events.end(), "A:Drag(260,60)"), events.end());

    // With the last button up the capture ends, so the next move is an ordinary one, to B at local
    // (70,60).
    mgr.MouseUp(260, 60, -1);
    EXPECT_EQ(Take().front(), "A:Up(260,60,-1)");
    EXPECT_EQ(mgr.lastDown, nullptr);
    EXPECT_EQ(mgr.downButtons, 0);
    EXPECT_EQ(mgr.buttonState, 0);

    mgr.MouseMove(270, 60); // no capture any more: a plain move
    EXPECT_EQ(Take(), Log{"B:Move(70,60)"});
}

// The disabled widget takes the hit but passes no events on, so neither it nor Below gets anything
// and Below never becomes over.
TEST_F(WidgetManagerTest, DisabledWidgetBlocksTheMouseAndEnteringResumesOnEnable) {
    RecWidget* below = Add("Below", 0, 0, 200, 200);
    RecWidget* blocker = Add("Blocker", 0, 0, 100, 100);
    blocker->SetDisabled(true);
    Take();

    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    mgr.MouseUp(10, 10, 1);
    EXPECT_EQ(Take(), Log{});
    EXPECT_FALSE(below->isOver);

    blocker->SetDisabled(false); // the pointer rests on it: it is entered at once
    EXPECT_EQ(Take(), (Log{"Blocker:Enter", "Blocker:Move(10,10)"}));
}

// Disabling the holder settles everything it held, in this order: Leave, one Up for each held
// button (1, then 3), then the focus it took on the press.
TEST_F(WidgetManagerTest, DisablingTheCaptureHolderSendsItsOwedReleases) {
    RecWidget* a = Add("A", 0, 0, 100, 100);
    a->wantsFocus = true;
    mgr.MouseMove(10, 20);
    mgr.MouseDown(10, 20, 1);
    mgr.MouseDown(10, 20, 3);
    Take();
    a->SetDisabled(true);
    EXPECT_EQ(Take(), (Log{"A:Leave", "A:Up(10,20,1)", "A:Up(10,20,3)", "A:LostFocus"}));
    EXPECT_EQ(mgr.lastDown, nullptr);
    EXPECT_EQ(mgr.downButtons, 0);
    EXPECT_EQ(mgr.focus, nullptr);
}

// The buttons were pressed as middle (3), right (-1), left (1), yet the Ups come as left, right,
// middle, each at the last pointer position (400,300), local (300,200). The application losing
// focus zeroes buttonState but leaves the capture for DropMouseCapture.
TEST_F(WidgetManagerTest, DropMouseCaptureReleasesLeftRightMiddleAtTheLastPosition) {
    Add("A", 100, 100, 100, 100);
    mgr.MouseMove(150, 150);
    mgr.MouseDown(150, 150, 3);
    mgr.MouseDown(150, 150, -1);
    mgr.MouseDown(150, 150, 1);
    mgr.MouseMove(400, 300);
    Take();

    mgr.LostFocus();
    EXPECT_EQ(mgr.buttonState, 0);
    mgr.DropMouseCapture();
    EXPECT_EQ(Take(), (Log{"A:Up(300,200,1)", "A:Up(300,200,-1)", "A:Up(300,200,3)"}));
    EXPECT_EQ(mgr.lastDown, nullptr);
    EXPECT_EQ(mgr.downButtons, 0);
}

// A press on empty space still counts in downButtons; DropMouseCapture clears it, after which a
// plain move enters A again.
TEST_F(WidgetManagerTest, DropMouseCaptureAfterAPressOnNothingEndsTheDrag) {
    Add("A", 0, 0, 100, 100);
    mgr.MouseDown(300, 300, 1); // lands on no widget
    mgr.DropMouseCapture();
    EXPECT_EQ(mgr.downButtons, 0);
    Take();
    mgr.MouseMove(50, 50); // hover works again
    EXPECT_EQ(Take(), (Log{"A:Enter", "A:Move(50,50)"}));
}

// After MouseExit the manager treats the pointer as outside the window: moving A, which makes it
// look again for the widget under the pointer, enters nothing until the mouse comes back.
TEST_F(WidgetManagerTest, MouseExitLeavesTheWidgetAndRefreshIgnoresTheWindowUntilReentered) {
    RecWidget* a = Add("A", 0, 0, 100, 100);
    mgr.MouseMove(50, 50);
    Take();
    mgr.MouseExit(50, 50);
    EXPECT_EQ(Take(), Log{"A:Leave"});
    EXPECT_FALSE(mgr.mouseIn);
    a->Move(10, 10); // RefreshMouseOver: the mouse is outside, nobody is entered
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(mgr.over, nullptr);
}

// A widget added under the resting pointer takes over at once: Added, Leave for the old widget,
// then Enter and a local Move (300-250, 300-250) = (50,50) for the new one. Hiding it hands back
// the same way.
TEST_F(WidgetManagerTest, WidgetAppearingUnderTheRestingPointerIsEntered) {
    Add("Back", 0, 0, 640, 480);
    mgr.MouseMove(300, 300);
    Take();
    RecWidget* front = Make("Front", 250, 250, 100, 100);
    mgr.AddWidget(front);
    EXPECT_EQ(Take(), (Log{"Front:Added", "Back:Leave", "Front:Enter", "Front:Move(50,50)"}));

    front->SetVisible(false);
    EXPECT_EQ(Take(), (Log{"Front:Leave", "Back:Enter", "Back:Move(300,300)"}));
}

// The holder loses over when moved from under the pointer but keeps the capture, so its drag is
// not cut short.
TEST_F(WidgetManagerTest, CaptureHolderMovedAwayFromThePointerLosesOver) {
    RecWidget* a = Add("A", 0, 0, 100, 100);
    mgr.MouseMove(50, 50);
    mgr.MouseDown(50, 50, 1);
    Take();
    a->Move(300, 300);
    EXPECT_EQ(Take(), Log{"A:Leave"});
    EXPECT_EQ(mgr.lastDown, a); // the capture stays
}

// The widget is entered and focused before it receives the press, so it already has the focus when
// its Down handler runs. A press on B, which does not want the focus, leaves the focus with A.
TEST_F(WidgetManagerTest, PressOnAWidgetThatWantsFocusFocusesItFirst) {
    RecWidget* a = Add("A", 0, 0, 100, 100);
    a->wantsFocus = true;
    Add("B", 200, 0, 100, 100); // does not want focus
    Take();
    mgr.MouseDown(10, 10, 1);
    EXPECT_EQ(Take(), (Log{"A:Enter", "A:Move(10,10)", "A:GotFocus", "A:Down(10,10,1)"}));
    mgr.MouseUp(10, 10, 1);
    mgr.MouseDown(210, 10, 1);
    EXPECT_EQ(mgr.focus, a);
}

// UpdateFrame advances updateCount, so before each call the two counts differ; each entry point
// has to set lastInputUpdateCount to the current updateCount.
TEST_F(WidgetManagerTest, EntryPointsStampTheLastInputUpdate) {
    Add("A", 0, 0, 100, 100);
    using Entry = std::function<void()>;
    std::vector<std::pair<const char*, Entry>> entries = {
        {"MouseMove", [&] { mgr.MouseMove(1, 1); }},
        {"MouseDrag", [&] { mgr.MouseDrag(1, 1); }},
        {"MouseDown", [&] { mgr.MouseDown(1, 1, 1); }},
        {"MouseUp", [&] { mgr.MouseUp(1, 1, 1); }},
        {"MouseExit", [&] { mgr.MouseExit(1, 1); }},
        {"MouseWheel", [&] { mgr.MouseWheel(1); }},
        {"KeyChar", [&] { mgr.KeyChar('a'); }},
        {"KeyDown", [&] { mgr.KeyDown(65); }},
        {"KeyUp", [&] { mgr.KeyUp(65); }},
    };
    for (auto& [name, call] : entries) {
        mgr.UpdateFrame();
        EXPECT_NE(mgr.lastInputUpdateCount, mgr.updateCount) << name;
        call();
        EXPECT_EQ(mgr.lastInputUpdateCount, mgr.updateCount) << name;
    }
}

// The software cursor is a widget the manager keeps on top of the list through AddWidget and
// BringToFront alike. At (100,50) it is placed at (92,45), so its hot spot lies 8 right and 5 down
// from its corner; it follows the pointer during a drag too, and GetWidgetAt passes over it.
TEST_F(WidgetManagerTest, SoftwareCursorFollowsThePointerByItsHotSpot) {
    NamedImage arrow("arrow", 16, 10, &draws);
    mgr.cursorWidget->cursorImage = &arrow;
    mgr.cursorWidget->Resize(0, 0, 16, 10);
    mgr.cursorWidget->visible = true;
    mgr.cursorShown = true;
    mgr.AddWidget(mgr.cursorWidget.get());
    RecWidget* a = Add("A", 0, 0, 200, 200);
    EXPECT_EQ(mgr.widgets.back(), mgr.cursorWidget.get()); // stays on top

    mgr.MouseMove(100, 50);
    EXPECT_EQ(mgr.cursorWidget->x, 92);
    EXPECT_EQ(mgr.cursorWidget->y, 45);
    mgr.MouseDown(100, 50, 1);
    mgr.MouseMove(120, 60);
    EXPECT_EQ(mgr.cursorWidget->x, 112);
    EXPECT_EQ(mgr.cursorWidget->y, 55);
    EXPECT_EQ(mgr.GetWidgetAt(100, 50), a); // the cursor does not take the mouse

    mgr.BringToFront(a);
    EXPECT_EQ(mgr.widgets.back(), mgr.cursorWidget.get());
    mgr.RemoveWidget(mgr.cursorWidget.get());
}

// ---- keys and focus -------------------------------------------------------

TEST_F(WidgetManagerTest, KeysGoToTheFocusAndCtrlTabIsHeldBack) {
    // keyDown records a held key by its code. With Ctrl (17) held, the Tab key-down still reaches
    // A, but the Tab character and the Tab key-up are held back; Ctrl's release goes through.
    RecWidget* a = Add("A", 0, 0, 10, 10);
    mgr.SetFocus(a);
    Take();
    mgr.KeyDown(81);
    EXPECT_TRUE(mgr.keyDown[81]);
    mgr.KeyChar('q');
    mgr.KeyUp(81);
    EXPECT_FALSE(mgr.keyDown[81]);
    mgr.MouseWheel(-120);
    EXPECT_EQ(Take(), (Log{"A:KeyDown(81)", "A:Char(113)", "A:KeyUp(81)", "A:Wheel(-120)"}));

    mgr.KeyDown(17);
    mgr.KeyDown(9);
    mgr.KeyChar('\t');
    mgr.KeyUp(9);
    mgr.KeyUp(17);
    EXPECT_EQ(Take(), (Log{"A:KeyDown(17)", "A:KeyDown(9)", "A:KeyUp(17)"}));

    mgr.KeyChar('\t'); // Tab without Ctrl is delivered
    EXPECT_EQ(Take(), Log{"A:Char(9)"});
}

// Codes with no slot in keyDown, negative or too large, still reach the focused widget; only the
// held-key table ignores them.
TEST_F(WidgetManagerTest, KeyCodesOutsideTheTableAreForwardedButNotRecorded) {
    RecWidget* a = Add("A", 0, 0, 10, 10);
    mgr.SetFocus(a);
    Take();
    mgr.KeyDown(255);
    mgr.KeyDown(-1);
    mgr.KeyUp(1000);
    EXPECT_EQ(Take(), (Log{"A:KeyDown(255)", "A:KeyDown(-1)", "A:KeyUp(1000)"}));
    for (bool held : mgr.keyDown)
        EXPECT_FALSE(held);
}

// Tab goes to the focused widget's tabNext, and Shift (16) with Tab to its tabPrev; with neither
// set on A, Tab leaves the focus where it is.
TEST_F(WidgetManagerTest, TabMovesFocusAlongTheTabChain) {
    RecWidget* a = Add("A", 0, 0, 10, 10);
    RecWidget* b = Add("B", 20, 0, 10, 10);
    RecWidget* c = Add("C", 40, 0, 10, 10);
    b->tabNext = c;
    b->tabPrev = a;
    mgr.SetFocus(b);
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focus, c);
    mgr.KeyUp(9);

    mgr.SetFocus(b);
    mgr.KeyDown(16);
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focus, a);
    mgr.KeyUp(9);
    mgr.KeyUp(16);
    mgr.KeyDown(9); // A has no tab targets
    EXPECT_EQ(mgr.focus, a);
}

// Keys held when the application loses focus get their KeyUp before the widget's LostFocus, here
// Shift then Q, and the key table and buttonState are cleared. A repeated LostFocus or GotFocus is
// ignored, and GotFocus hands the focus back to A.
TEST_F(WidgetManagerTest, LosingTheApplicationFocusReleasesHeldKeysBeforeLostFocus) {
    RecWidget* a = Add("A", 0, 0, 10, 10);
    mgr.SetFocus(a);
    mgr.KeyDown(81);
    mgr.KeyDown(16);
    mgr.MouseDown(5, 5, 1);
    Take();

    mgr.LostFocus();
    EXPECT_EQ(Take(), (Log{"A:KeyUp(16)", "A:KeyUp(81)", "A:LostFocus"}));
    EXPECT_FALSE(mgr.appHasFocus);
    EXPECT_EQ(mgr.buttonState, 0);
    for (bool held : mgr.keyDown)
        EXPECT_FALSE(held);

    mgr.LostFocus(); // already lost: nothing
    EXPECT_EQ(Take(), Log{});
    mgr.GotFocus();
    mgr.GotFocus();
    EXPECT_EQ(Take(), Log{"A:GotFocus"});
    EXPECT_TRUE(a->hasFocus);
}

// Setting the focus to the widget that already has it sends nothing. A widget not in the list is
// refused, but the old focus is still lost and the focus becomes null.
TEST_F(WidgetManagerTest, SetFocusMovesTheFocusAndRefusesWidgetsNotInTheList) {
    RecWidget* a = Add("A", 0, 0, 10, 10);
    RecWidget* b = Add("B", 0, 0, 10, 10);
    RecWidget* stranger = Make("Stranger", 0, 0, 10, 10);
    Take();
    mgr.SetFocus(a);
    mgr.SetFocus(a);
    mgr.SetFocus(b);
    EXPECT_EQ(Take(), (Log{"A:GotFocus", "A:LostFocus", "B:GotFocus"}));

    mgr.SetFocus(stranger);
    EXPECT_EQ(Take(), Log{"B:LostFocus"});
    EXPECT_EQ(mgr.focus, nullptr);

    // Without the application focus the widget becomes the focus silently.
    mgr.LostFocus();
    mgr.SetFocus(a);
    EXPECT_EQ(mgr.focus, a);
    EXPECT_FALSE(a->hasFocus);
    mgr.GotFocus();
    EXPECT_TRUE(a->hasFocus);
}

// ---- modal base -----------------------------------------------------------

TEST_F(WidgetManagerTest, SetModalBaseReleasesOverCaptureAndFocusBelowIt) {
    // Making Dialog the modal base lets go of everything below it in one step: A is left and gets
    // an Up for each held button, F loses the focus and the dialog gains it, and A's isDown is
    // cleared.
    RecWidget* a = Add("A", 0, 0, 100, 100);
    RecWidget* f = Add("F", 200, 200, 50, 50);
    RecWidget* dialog = Add("Dialog", 300, 300, 100, 100);
    mgr.SetFocus(f);
    mgr.MouseMove(40, 30);
    mgr.MouseDown(40, 30, 1);
    mgr.MouseDown(40, 30, -1);
    Take();

    mgr.SetModalBase(dialog);
    // The keyboard goes to the modal widget.
    EXPECT_EQ(Take(), (Log{"A:Leave", "A:Up(40,30,1)", "A:Up(40,30,-1)", "F:LostFocus",
                           "Dialog:GotFocus"}));
    EXPECT_EQ(mgr.over, nullptr);
    EXPECT_EQ(mgr.lastDown, nullptr);
    EXPECT_EQ(mgr.downButtons, 0);
    EXPECT_EQ(mgr.focus, dialog);
    EXPECT_FALSE(a->isDown);
}

// When a modal widget goes, the keyboard goes back to where the modal widget
// took it from: also through a second modal widget above the first, and not
// to a widget that went away meanwhile.
TEST_F(WidgetManagerTest, FocusComesBackWhenTheModalWidgetGoes) {
    // The focus in place when each modal base is set is kept so it can come back: F before First,
    // then FirstButton before Second.
    RecWidget* f = Add("F", 0, 0, 10, 10);
    RecWidget* g = Add("G", 0, 20, 10, 10);
    RecWidget* first = Add("First", 100, 100, 100, 100);
    RecWidget* firstButton = Add("FirstButton", 110, 150, 50, 20);
    mgr.SetFocus(f);
    mgr.SetModalBase(first);
    mgr.SetFocus(firstButton); // a dialog hands the focus to its button
    RecWidget* second = Add("Second", 120, 120, 50, 50);
    mgr.SetModalBase(second);
    EXPECT_EQ(mgr.focus, second);
    Take();

    // Removing Second and making First the base again returns the focus to FirstButton; removing
    // First clears modalBase and gives the focus back to F.
    mgr.RemoveWidget(second);
    mgr.SetModalBase(first);
    EXPECT_EQ(mgr.focus, firstButton) << "back to the first dialog's button";
    mgr.RemoveWidget(firstButton); // the dialog's buttons go before it here
    mgr.RemoveWidget(first);
    EXPECT_EQ(mgr.focus, f) << "back where the first modal widget took it";
    EXPECT_EQ(mgr.modalBase, nullptr);
    EXPECT_TRUE(f->hasFocus);

    // A widget that went away while the modal widget was up is not brought back.
    mgr.AddWidget(first);
    mgr.SetFocus(g);
    mgr.SetModalBase(first);
    mgr.RemoveWidget(g);
    mgr.RemoveWidget(first);
    EXPECT_EQ(mgr.focus, nullptr);
    EXPECT_TRUE(mgr.focusBeforeModal.empty());
}

// Tab, Shift+Tab and the arrow keys move the focus among the focusable
// widgets in reading order (top to bottom, then left to right), round the
// ends; hidden, disabled and plain widgets, and those below a modal base,
// are passed over.
TEST_F(WidgetManagerTest, KeyboardNavigationFollowsReadingOrder) {
    // Reading order sorts by y, then by x: Top at y 50, LowLeft at (100,200), LowRight at
    // (300,200). Screen and Plain are not focusable, and Hidden and Off are passed over.
    RecWidget* screen = Add("Screen", 0, 0, 640, 480);
    RecWidget* lowRight = Add("LowRight", 300, 200, 50, 20);
    RecWidget* top = Add("Top", 100, 50, 50, 20);
    RecWidget* lowLeft = Add("LowLeft", 100, 200, 50, 20);
    RecWidget* hidden = Add("Hidden", 100, 100, 50, 20);
    RecWidget* off = Add("Off", 100, 120, 50, 20);
    Add("Plain", 100, 140, 50, 20);
    for (RecWidget* w : {lowRight, top, lowLeft, hidden, off})
        w->focusable = true;
    hidden->SetVisible(false);
    off->SetDisabled(true);
    EXPECT_EQ(mgr.GetFocusOrder(), (std::vector<Widget*>{top, lowLeft, lowRight}));

    struct Step {
        int key;
        bool shift;
        Widget* expected;
    };
    // Down (40) and Right (39) step forward like Tab, Up (38) and Left (37) backward like
    // Shift+Tab, and both wrap: Right from LowRight goes to Top, Up from Top goes to LowRight.
    const Step steps[] = {
        {9, false, top}, // from the screen, which is not in the order: the first
        {9, false, lowLeft},   {40, false, lowRight}, {39, false, top}, // round the end
        {38, false, lowRight}, {37, false, lowLeft},  {9, true, top},   {9, true, lowRight},
    };
    mgr.SetFocus(screen);
    for (const Step& s : steps) {
        if (s.shift) mgr.KeyDown(16);
        mgr.KeyDown(s.key);
        mgr.KeyUp(s.key);
        if (s.shift) mgr.KeyUp(16);
        EXPECT_EQ(mgr.focus, s.expected) << "key " << s.key << (s.shift ? " with Shift" : "");
    }
    mgr.SetFocus(screen);
    mgr.KeyDown(38);
    EXPECT_EQ(mgr.focus, lowRight) << "backwards from outside the order: the last";

    // Above a modal base only.
    RecWidget* dialog = Add("Dialog", 200, 300, 200, 100);
    RecWidget* yes = Add("Yes", 210, 370, 50, 20);
    RecWidget* no = Add("No", 300, 370, 50, 20);
    yes->focusable = no->focusable = true;
    mgr.SetModalBase(dialog);
    EXPECT_EQ(mgr.GetFocusOrder(), (std::vector<Widget*>{yes, no}));
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focus, yes);
    mgr.KeyDown(9);
    mgr.KeyDown(9);
    EXPECT_EQ(mgr.focus, yes);

    // Nothing to go to: the focus stays.
    mgr.SetModalBase(nullptr);
    for (RecWidget* w : {lowRight, top, lowLeft, yes, no})
        w->focusable = false;
    EXPECT_FALSE(mgr.MoveFocus(1));
    EXPECT_EQ(mgr.focus, yes);
}

// Keys a widget leaves alone go on to its focusParent (a screen or a dialog
// its controls belong to); the navigation keys do not.
TEST_F(WidgetManagerTest, UnusedKeysGoOnToTheFocusParent) {
    // child is a plain Widget and uses none of these keys, so Escape (27), 'x' and Escape's
    // release reach Screen. Tab is taken as navigation instead, and with child the only focusable
    // widget it stays focused.
    RecWidget* screen = Add("Screen", 0, 0, 640, 480);
    Widget child;
    child.Resize(10, 10, 50, 20);
    child.focusable = true;
    child.focusParent = screen;
    mgr.AddWidget(&child);
    mgr.SetFocus(&child);
    Take();
    mgr.KeyDown(27);
    mgr.KeyChar('x');
    mgr.KeyUp(27);
    mgr.KeyDown(9);
    EXPECT_EQ(Take(), (Log{"Screen:KeyDown(27)", "Screen:Char(120)", "Screen:KeyUp(27)"}));
    EXPECT_EQ(mgr.focus, &child) << "Tab found only itself";
    mgr.RemoveWidget(&child);
}

// The focus on the base and the pointer over Top, which lies above the base, are both kept, so
// nothing is logged.
TEST_F(WidgetManagerTest, SetModalBaseKeepsTheBaseItselfAndWidgetsAboveIt) {
    Add("A", 0, 0, 100, 100);
    RecWidget* dialog = Add("Dialog", 300, 300, 100, 100);
    RecWidget* top = Add("Top", 0, 0, 50, 50);
    mgr.SetFocus(dialog);
    mgr.MouseMove(10, 10); // over Top
    Take();
    mgr.SetModalBase(dialog);
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(mgr.focus, dialog);
    EXPECT_EQ(mgr.over, top);

    // Clearing the base lets nothing go either.
    mgr.SetModalBase(nullptr);
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(mgr.focus, dialog);
    EXPECT_EQ(mgr.modalBase, nullptr);
}

// IsBelow walks the list bottom to top: a is met before b; no widget is below itself; an unlisted
// first widget is never met, while a listed one counts as below an unlisted one.
TEST_F(WidgetManagerTest, IsBelowFollowsTheZOrder) {
    RecWidget* a = Add("A", 0, 0, 1, 1);
    RecWidget* b = Add("B", 0, 0, 1, 1);
    RecWidget* stranger = Make("S", 0, 0, 1, 1);
    EXPECT_TRUE(mgr.IsBelow(a, b));
    EXPECT_FALSE(mgr.IsBelow(b, a));
    EXPECT_FALSE(mgr.IsBelow(a, a));
    EXPECT_FALSE(mgr.IsBelow(stranger, b));
    EXPECT_TRUE(mgr.IsBelow(a, stranger)); // a is met, the other never
    EXPECT_FALSE(mgr.IsBelow(stranger, stranger));
}

// ---- z-order and removal --------------------------------------------------

TEST_F(WidgetManagerTest, ZOrderOperations) {
    // BringToFront moves a widget to the top; PutInFront(w, ref) puts w just above ref, or at the
    // top when ref is not listed; an unlisted w is ignored. Each move of a listed widget sends it
    // OrderInManagerChanged, even PutInFront(c, b), which leaves "B C A" unchanged.
    RecWidget* a = Add("A", 0, 0, 10, 10);
    RecWidget* b = Add("B", 0, 0, 10, 10);
    RecWidget* c = Add("C", 0, 0, 10, 10);
    RecWidget* stranger = Make("S", 0, 0, 10, 10);
    Take();
    ClearDirty();

    mgr.BringToFront(a);
    EXPECT_EQ(Order(), "B C A");
    EXPECT_EQ(DirtyNames(), ""); // reordering marks nothing by itself
    mgr.PutInFront(c, b);
    EXPECT_EQ(Order(), "B C A");
    mgr.PutInFront(b, a);
    EXPECT_EQ(Order(), "C A B");
    mgr.PutInFront(c, stranger); // reference not listed: to the top
    EXPECT_EQ(Order(), "A B C");
    mgr.BringToFront(stranger); // not listed: ignored
    mgr.PutInFront(stranger, a);
    EXPECT_EQ(Order(), "A B C");
    EXPECT_EQ(Take(), (Log{"A:Order", "C:Order", "B:Order", "C:Order"}));

    mgr.AddWidget(a); // already listed: stays where it is
    EXPECT_EQ(Order(), "A B C");
    EXPECT_EQ(Take(), Log{});
}

// Removal settles in order: Leave, an Up for the held button, LostFocus, then Removed; the manager
// pointer and the modal base are cleared, and Under, no longer covered, is marked dirty. A second
// removal finds nothing, and the next move enters Under.
TEST_F(WidgetManagerTest, RemoveWidgetLetsGoOfEverythingItHeld) {
    RecWidget* under = Add("Under", 0, 0, 640, 480);
    RecWidget* a = Add("A", 0, 0, 100, 100);
    mgr.SetFocus(a);
    mgr.SetModalBase(a);
    mgr.MouseMove(10, 10);
    mgr.MouseDown(10, 10, 1);
    Take();
    ClearDirty();

    mgr.RemoveWidget(a);
    EXPECT_EQ(Take(), (Log{"A:Leave", "A:Up(10,10,1)", "A:LostFocus", "A:Removed"}));
    EXPECT_EQ(a->manager, nullptr);
    EXPECT_EQ(mgr.modalBase, nullptr);
    EXPECT_EQ(Order(), "Under");
    EXPECT_TRUE(under->dirty); // uncovered

    mgr.RemoveWidget(a); // not listed: nothing
    EXPECT_EQ(Take(), Log{});
    mgr.MouseMove(11, 11);
    EXPECT_EQ(Take(), (Log{"Under:Enter", "Under:Move(11,11)"}));
}

// ---- update traversal -----------------------------------------------------

TEST_F(WidgetManagerTest, UpdateSurvivesChangesToTheListFromInsideUpdate) {
    // Each case changes the list from inside an Update and checks that the pass updates every
    // widget still listed exactly once. A widget removed before its turn is left out (C in the
    // second case); one moved to the top, or removed and added again, is not updated a second
    // time.
    struct Case {
        const char* name;
        std::function<void(WidgetManagerTest&, std::vector<RecWidget*>&)> arrange;
        Log expected;
    } cases[] = {
        {"removes itself",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[1]->onUpdate = [&t, b = w[1]] { t.mgr.RemoveWidget(b); };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
        {"removes itself and the next one",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[1]->onUpdate = [&t, b = w[1], c = w[2]] {
                 t.mgr.RemoveWidget(b);
                 t.mgr.RemoveWidget(c);
             };
         },
         {"A:Update", "B:Update", "D:Update"}},
        {"removes an earlier one",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[2]->onUpdate = [&t, a = w[0]] { t.mgr.RemoveWidget(a); };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
        {"brings itself to the front",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[0]->onUpdate = [&t, a = w[0]] { t.mgr.BringToFront(a); };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
        {"puts itself above the next one",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[1]->onUpdate = [&t, b = w[1], c = w[2]] { t.mgr.PutInFront(b, c); };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
        {"removes and re-adds itself",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[1]->onUpdate = [&t, b = w[1]] {
                 t.mgr.RemoveWidget(b);
                 t.mgr.AddWidget(b);
             };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
        {"removes the last one",
         [](WidgetManagerTest& t, std::vector<RecWidget*>& w) {
             w[3]->onUpdate = [&t, d = w[3]] { t.mgr.RemoveWidget(d); };
         },
         {"A:Update", "B:Update", "C:Update", "D:Update"}},
    };
    // Each case starts from four fresh widgets, A to D; the old ones are taken out of the manager
    // before owned frees them.
    for (Case& c : cases) {
        WidgetManagerTest* self = this;
        for (auto& w : owned)
            mgr.RemoveWidget(w.get());
        owned.clear();
        std::vector<RecWidget*> w = {Add("A", 0, 0, 1, 1), Add("B", 0, 0, 1, 1),
                                     Add("C", 0, 0, 1, 1), Add("D", 0, 0, 1, 1)};
        c.arrange(*self, w);
        Take();
        mgr.UpdateFrame();
        Log updates;
        for (const std::string& e : Take())
            if (e.find(":Update") != std::string::npos) updates.push_back(e);
        EXPECT_EQ(updates, c.expected) << c.name;
        EXPECT_FALSE(mgr.iteratorRemoved) << c.name;
        // onUpdate is cleared so the captured removals cannot run again in a later frame.
        for (RecWidget* r : w)
            r->onUpdate = nullptr;
    }
}

// A widget added while the pass runs is updated in the same pass, after its Added. A's updateCount
// counts its updates, and its updateStamp holds the manager's frame number from the last one.
TEST_F(WidgetManagerTest, WidgetAddedDuringUpdateIsUpdatedInTheSamePass) {
    RecWidget* a = Add("A", 0, 0, 1, 1);
    RecWidget* late = Make("Late", 0, 0, 1, 1);
    a->onUpdate = [&] { mgr.AddWidget(late); };
    Take();
    mgr.UpdateFrame();
    a->onUpdate = nullptr;
    EXPECT_EQ(Take(), (Log{"A:Update", "Late:Added", "Late:Update"}));
    EXPECT_EQ(a->updateCount, 1);
    EXPECT_EQ(a->updateStamp, mgr.updateCount);
}

// UpdateFrame returns whether anything was marked dirty during that frame; anyDirtied is reset at
// the start of each frame, so the third one gives false again. Each call adds one to both the
// manager's and A's update counts.
TEST_F(WidgetManagerTest, UpdateFrameReportsWhetherAnythingWasMarkedDirty) {
    RecWidget* a = Add("A", 0, 0, 10, 10);
    ClearDirty();
    EXPECT_FALSE(mgr.UpdateFrame());
    a->onUpdate = [a] { a->MarkDirty(); };
    EXPECT_TRUE(mgr.UpdateFrame());
    a->onUpdate = nullptr;
    EXPECT_FALSE(mgr.UpdateFrame()); // the flag starts afresh each loop
    EXPECT_EQ(mgr.updateCount, 3);
    EXPECT_EQ(a->updateCount, 3);
}

// The smooth pass also visits hidden widgets, passes the fraction on unchanged, returns false here
// and counts as a frame.
TEST_F(WidgetManagerTest, UpdateFrameSmoothVisitsEveryWidgetWithTheFraction) {
    Add("A", 0, 0, 1, 1);
    Add("B", 0, 0, 1, 1)->visible = false;
    Take();
    EXPECT_FALSE(mgr.UpdateFrameSmooth(3.25f));
    EXPECT_EQ(Take(), (Log{"A:Smooth(3.25)", "B:Smooth(3.25)"}));
    EXPECT_EQ(mgr.updateCount, 1);
}

// ---- dirty marking --------------------------------------------------------

TEST_F(WidgetManagerTest, MarkDirtyReachesOverlappingWidgetsAboveOnly) {
    // Marking W spreads upwards to each visible widget above that overlaps one already marked:
    // Above1 overlaps W, Above2 only Above1. Touching starts at x 30, where W ends, and right
    // edges are exclusive. Bottom, beneath, is not marked.
    Add("Bottom", 0, 0, 100, 100);
    RecWidget* w = Add("W", 10, 10, 20, 20);
    Add("Above1", 25, 25, 20, 20);   // overlaps W
    Add("Above2", 40, 40, 20, 20);   // overlaps Above1 only: reached through it
    Add("Touching", 30, 10, 10, 10); // shares an edge with W: no overlap
    Add("Hidden", 10, 10, 5, 5)->visible = false;
    ClearDirty();

    mgr.MarkDirty(w);
    EXPECT_EQ(DirtyNames(), "W Above1 Above2");
    EXPECT_TRUE(mgr.anyDirtied);
}

// An every-frame widget marks only itself; a blending one also marks what lies beneath; a widget
// already dirty ends the spread at once.
TEST_F(WidgetManagerTest, MarkDirtyVariants) {
    struct Case {
        const char* name;
        bool redrawsEveryFrame, blends, alreadyDirty;
        const char* expected;
    } cases[] = {
        {"plain", false, false, false, "W Above"},
        {"repainted every frame anyway", true, false, false, "W"},
        {"blends with what is beneath", false, true, false, "Bottom W Above"},
        {"already dirty stops at once", false, false, true, "W"},
    };
    for (const Case& c : cases) {
        for (auto& w : owned)
            mgr.RemoveWidget(w.get());
        owned.clear();
        Add("Bottom", 0, 0, 100, 100);
        RecWidget* w = Add("W", 10, 10, 20, 20);
        Add("Above", 20, 20, 20, 20);
        ClearDirty();
        w->redrawsEveryFrame = c.redrawsEveryFrame;
        w->blendsWithBackground = c.blends;
        w->dirty = c.alreadyDirty;
        mgr.MarkDirty(w);
        EXPECT_EQ(DirtyNames(), c.expected) << c.name;
        EXPECT_TRUE(mgr.anyDirtied) << c.name;
    }
}

TEST_F(WidgetManagerTest, MarkDirtyFullStopsAtAnOpaqueCover) {
    struct Case {
        const char* name;
        Rect cover;
        bool hasHoles, blends;
        Rect w;
        const char* expected;
    } cases[] = {
        {"opaque cover", {0, 0, 200, 200}, false, false, {50, 50, 20, 20}, "Cover W"},
        {"cover with holes", {0, 0, 200, 200}, true, false, {50, 50, 20, 20}, "Bottom Cover W"},
        {"blending cover", {0, 0, 200, 200}, false, true, {50, 50, 20, 20}, "Bottom Cover W"},
        {"partial cover", {0, 0, 60, 200}, false, false, {50, 50, 20, 20}, "Bottom Cover W"},
        {"exact fit", {50, 50, 20, 20}, false, false, {50, 50, 20, 20}, "Cover W"},
        // Only the on-screen part of W has to be covered.
        {"clipped to the screen", {0, 0, 200, 200}, false, false, {-10, -10, 30, 30}, "Cover W"},
        {"off the screen edge", {600, 400, 40, 80}, false, false, {620, 450, 100, 100}, "Cover W"},
    };
    for (const Case& c : cases) {
        for (auto& w : owned)
            mgr.RemoveWidget(w.get());
        owned.clear();
        Add("Bottom", 0, 0, 640, 480);
        RecWidget* cover = Add("Cover", c.cover.x, c.cover.y, c.cover.width, c.cover.height);
        cover->hasHoles = c.hasHoles;
        cover->blendsWithBackground = c.blends;
        RecWidget* w = Add("W", c.w.x, c.w.y, c.w.width, c.w.height);
        ClearDirty();
        mgr.MarkDirtyFull(w);
        EXPECT_EQ(DirtyNames(), c.expected) << c.name;
    }
}

// Each call marks the widget itself and nothing else; the unlisted one sets its own flag, which
// DirtyNames cannot show.
TEST_F(WidgetManagerTest, MarkDirtyFullOfAnUnlistedOrEveryFrameWidgetMarksOnlyItself) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* cursor = Add("Cursor", 10, 10, 10, 10);
    cursor->redrawsEveryFrame = true;
    RecWidget* stranger = Make("S", 0, 0, 10, 10);
    ClearDirty();
    stranger->dirty = false;
    mgr.MarkDirtyFull(cursor);
    mgr.MarkDirtyFull(stranger);
    EXPECT_EQ(DirtyNames(), "Cursor");
    EXPECT_TRUE(stranger->dirty);
}

// Every widget, hidden ones included, is marked, yet anyDirtied is not set.
TEST_F(WidgetManagerTest, MarkAllDirtyLeavesAnyDirtiedAlone) {
    Add("A", 0, 0, 1, 1)->visible = false;
    Add("B", 0, 0, 1, 1);
    ClearDirty();
    mgr.MarkAllDirty();
    EXPECT_EQ(DirtyNames(), "A B");
    EXPECT_FALSE(mgr.anyDirtied);
}

// Resizing to the same box marks nothing. A move marks the old area downwards and the new one
// upwards: Back covers W's old box opaquely, so Bottom is spared, and Far overlaps the new box at
// (310,310).
TEST_F(WidgetManagerTest, ResizeMarksTheOldAreaBeneathAndTheNewAreaAbove) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* back = Add("Back", 0, 0, 100, 100);
    RecWidget* w = Add("W", 10, 10, 20, 20);
    Add("Far", 300, 300, 50, 50);
    ClearDirty();

    w->Resize(10, 10, 20, 20);
    EXPECT_EQ(DirtyNames(), "");
    EXPECT_FALSE(mgr.anyDirtied);

    w->Move(310, 310);
    // Back is an opaque cover of the old area; Far overlaps the new one from above.
    EXPECT_EQ(DirtyNames(), "Back W Far");
    EXPECT_TRUE(back->dirty);
}

// Hiding marks beneath and above as well as W; DrawScreen then paints and clears only the visible
// ones. Showing again marks upwards only, so Bottom is left alone.
TEST_F(WidgetManagerTest, SetVisibleMarksBeneathWhenHiddenAndAboveWhenShown) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* w = Add("W", 10, 10, 20, 20);
    Add("Above", 15, 15, 20, 20);
    ClearDirty();
    w->SetVisible(false);
    EXPECT_EQ(DirtyNames(), "Bottom W Above");
    NamedImage screen("screen", 640, 480, &draws);
    mgr.screenImage = &screen;
    mgr.DrawScreen();
    EXPECT_EQ(DirtyNames(), "W"); // hidden widgets are not painted and stay dirty
    w->SetVisible(true);
    EXPECT_EQ(DirtyNames(), "W Above");
}

// Switching the mode on marks beneath as well, done before the switch; switching it on a second
// time marks nothing; switching it off marks W alone.
TEST_F(WidgetManagerTest, SetRedrawsEveryFrameMarksBeforeTurningOnAndAfterTurningOff) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* w = Add("W", 10, 10, 20, 20);
    ClearDirty();
    w->SetRedrawsEveryFrame(true);
    EXPECT_EQ(DirtyNames(), "Bottom W"); // full marking while still an ordinary widget
    ClearDirty();
    w->SetRedrawsEveryFrame(true);
    EXPECT_EQ(DirtyNames(), "");
    w->SetRedrawsEveryFrame(false);
    EXPECT_EQ(DirtyNames(), "W");
}

// ---- repainting -----------------------------------------------------------

class DrawScreenTest : public WidgetManagerTest {
  protected:
    // The factory counts the caches it makes and names each "cache", so the draw log shows which
    // widgets went into the cache and which onto the screen.
    DrawScreenTest() {
        mgr.screenImage = &screen;
        mgr.cacheImageFactory = [this](int w, int h) {
            ++cachesMade;
            auto cache = std::make_unique<NamedImage>("cache", w, h, &draws);
            return std::unique_ptr<Image>(std::move(cache));
        };
    }
    NamedImage screen{"screen", 640, 480, &draws};
    int cachesMade = 0;
};

// Dirty visible widgets are painted bottom to top, each translated to its origin and clipped to
// its box; Loose, with clipsToBounds off, is clipped to the screen only. DrawScreen returns false
// and paints nothing when nothing is dirty. Marking Loose fully reaches Back, whose box covers
// Loose's on-screen part, and marking Back spreads up to A.
TEST_F(DrawScreenTest, PaintsOnlyDirtyWidgetsClippedAndTranslated) {
    Add("Back", 0, 0, 640, 480);
    RecWidget* a = Add("A", 10, 20, 30, 40);
    RecWidget* loose = Add("Loose", 600, 450, 100, 100);
    loose->clipsToBounds = false;

    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(),
              (Log{"Back@screen t=0,0 clip=(0,0,640,480)", "A@screen t=10,20 clip=(10,20,30,40)",
                   "Loose@screen t=600,450 clip=(0,0,640,480)"}));
    EXPECT_EQ(DirtyNames(), "");

    EXPECT_FALSE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), Log{});

    a->MarkDirty();
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), Log{"A@screen t=10,20 clip=(10,20,30,40)"});

    // Back covers its on-screen part; repainting Back repaints what lies on it.
    loose->MarkDirtyFull();
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(),
              (Log{"Back@screen t=0,0 clip=(0,0,640,480)", "A@screen t=10,20 clip=(10,20,30,40)",
                   "Loose@screen t=600,450 clip=(0,0,640,480)"}));
    EXPECT_EQ(cachesMade, 0);
}

// Without a screen image DrawScreen does nothing and leaves A dirty for a later call.
TEST_F(DrawScreenTest, WithoutAScreenImageNothingIsPainted) {
    Add("A", 0, 0, 10, 10);
    mgr.screenImage = nullptr;
    EXPECT_FALSE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), Log{});
    EXPECT_EQ(DirtyNames(), "A");
}

// With an every-frame widget listed, the widgets beneath it are painted into the cache, the whole
// cache is blitted to the screen, and then the every-frame widget and all above it are painted on
// the screen, Top included though clean, since the blit has just overwritten them.
TEST_F(DrawScreenTest, EveryFrameWidgetPaintsOverTheCachedBackground) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* mid = Add("Mid", 10, 10, 100, 100);
    RecWidget* cursor = Add("Cursor", 50, 50, 10, 10);
    cursor->SetRedrawsEveryFrame(true);
    Add("Top", 200, 200, 10, 10);

    // First use of the cache: everything beneath goes into it.
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(
        TakeDraws(),
        (Log{"Bottom@cache t=0,0 clip=(0,0,640,480)", "Mid@cache t=10,10 clip=(10,10,100,100)",
             "blt cache to screen at 0,0 (0,0,640,480)", "Cursor@screen t=50,50 clip=(50,50,10,10)",
             "Top@screen t=200,200 clip=(200,200,10,10)"}));
    EXPECT_EQ(cachesMade, 1);
    EXPECT_TRUE(mgr.cacheWasUsed);

    // With nothing dirty there is no blit either.
    EXPECT_FALSE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), Log{});

    // Moving the cursor repaints only the overlay.
    cursor->Move(60, 60);
    EXPECT_EQ(DirtyNames(), "Cursor");
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"blt cache to screen at 0,0 (0,0,640,480)",
                                "Cursor@screen t=60,60 clip=(60,60,10,10)",
                                "Top@screen t=200,200 clip=(200,200,10,10)"}));

    // A dirty widget beneath is repainted into the cache, then the overlay follows.
    mid->MarkDirty();
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"Mid@cache t=10,10 clip=(10,10,100,100)",
                                "blt cache to screen at 0,0 (0,0,640,480)",
                                "Cursor@screen t=60,60 clip=(60,60,10,10)",
                                "Top@screen t=200,200 clip=(200,200,10,10)"}));

    // Leaving the cache behind repaints everything straight onto the screen.
    cursor->SetRedrawsEveryFrame(false);
    // All four are repainted although only Cursor changed mode, and cacheWasUsed falls back to
    // false.
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"Bottom@screen t=0,0 clip=(0,0,640,480)",
                                "Mid@screen t=10,10 clip=(10,10,100,100)",
                                "Cursor@screen t=60,60 clip=(60,60,10,10)",
                                "Top@screen t=200,200 clip=(200,200,10,10)"}));
    EXPECT_FALSE(mgr.cacheWasUsed);
    EXPECT_EQ(cachesMade, 1);
}

// A Resize to the old size keeps the cache; a new size drops it, and the next DrawScreen makes an
// 800×600 cache and repaints everything beneath the cursor into it.
TEST_F(DrawScreenTest, ResizeDropsTheCacheAndTheNewOneIsFilledCompletely) {
    Add("Bottom", 0, 0, 640, 480);
    Add("Cursor", 50, 50, 10, 10)->SetRedrawsEveryFrame(true);
    mgr.DrawScreen();
    TakeDraws();

    mgr.Resize(640, 480); // unchanged: the cache stays
    EXPECT_NE(mgr.cacheImage, nullptr);
    mgr.Resize(800, 600);
    EXPECT_EQ(mgr.cacheImage, nullptr);

    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"Bottom@cache t=0,0 clip=(0,0,640,480)",
                                "blt cache to screen at 0,0 (0,0,640,480)",
                                "Cursor@screen t=50,50 clip=(50,50,10,10)"}));
    EXPECT_EQ(cachesMade, 2);
    ASSERT_NE(mgr.cacheImage, nullptr);
    EXPECT_EQ(mgr.cacheImage->width, 800);
    EXPECT_EQ(mgr.cacheImage->height, 600);
}

// A hidden every-frame widget leads to no cache: the rest is painted straight onto the screen.
TEST_F(DrawScreenTest, HiddenEveryFrameWidgetDoesNotHideTheWidgetsAboveIt) {
    Add("Bottom", 0, 0, 640, 480);
    RecWidget* cursor = Add("Cursor", 50, 50, 10, 10);
    cursor->SetRedrawsEveryFrame(true);
    cursor->visible = false;
    Add("Top", 200, 200, 10, 10);
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"Bottom@screen t=0,0 clip=(0,0,640,480)",
                                "Top@screen t=200,200 clip=(200,200,10,10)"}));
    EXPECT_EQ(cachesMade, 0);
}

// When the factory gives no image, the manager paints on the screen without a cache.
TEST_F(DrawScreenTest, WithoutACacheImageTheScreenIsPaintedDirectly) {
    mgr.cacheImageFactory = [](int, int) { return std::unique_ptr<Image>(); };
    Add("Bottom", 0, 0, 640, 480);
    Add("Cursor", 50, 50, 10, 10)->SetRedrawsEveryFrame(true);
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(TakeDraws(), (Log{"Bottom@screen t=0,0 clip=(0,0,640,480)",
                                "Cursor@screen t=50,50 clip=(50,50,10,10)"}));
}

// Pixels end to end: the cursor's old place is restored from the cache.
TEST(WidgetManagerPixels, CachedBackgroundRestoresWhatTheCursorCovered) {
    // Fills its whole box with one colour, so a pixel read back shows which widget last painted
    // there.
    class Filler : public Widget {
      public:
        explicit Filler(Color c) : color(c) {}
        void Draw(Graphics* g) override {
            g->SetColor(color);
            g->FillRect(0, 0, width, height);
        }
        Color color;
    };
    MemoryImage screen;
    screen.Create(200, 100);
    screen.SetImageMode(false, false); // an opaque screen, as the display's is
    WidgetManager mgr(nullptr);
    mgr.Resize(200, 100);
    mgr.screenImage = &screen;
    Filler back(Color(255, 0, 0));
    Filler cursor(Color(0, 255, 0));
    back.Resize(0, 0, 200, 100);
    cursor.Resize(50, 50, 10, 10);
    cursor.SetRedrawsEveryFrame(true);
    mgr.AddWidget(&back);
    mgr.AddWidget(&cursor);

    // Reads a screen pixel by row and column with a stride of 200; the expected values are the
    // fill colours as opaque 32-bit pixels.
    auto pixel = [&](int x, int y) { return screen.GetBits()[y * 200 + x]; };
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(pixel(55, 55), 0xFF00FF00u);
    EXPECT_EQ(pixel(5, 5), 0xFFFF0000u);
    ASSERT_NE(mgr.cacheImage, nullptr);
    EXPECT_NE(dynamic_cast<MemoryImage*>(mgr.cacheImage.get()), nullptr);

    // After the move (55,55) is red again because the cache blit restored what the cursor had
    // covered, and the cursor shows at its new place.
    cursor.Move(120, 20);
    EXPECT_TRUE(mgr.DrawScreen());
    EXPECT_EQ(pixel(55, 55), 0xFFFF0000u);
    EXPECT_EQ(pixel(125, 25), 0xFF00FF00u);

    mgr.RemoveWidget(&cursor);
    mgr.RemoveWidget(&back);
}

// The default cache is a MemoryImage of the asked size filled opaque black, read here at its last
// pixel (4 × 3 − 1 = 11); a zero width or a size of 100000 × 100000 gives no image.
TEST(WidgetManagerPixels, DefaultCacheImageIsOpaqueBlackOrNothing) {
    std::unique_ptr<Image> cache = CreateDefaultCacheImage(4, 3);
    auto* memory = dynamic_cast<MemoryImage*>(cache.get());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->width, 4);
    EXPECT_EQ(memory->height, 3);
    EXPECT_EQ(memory->GetBits()[11], 0xFF000000u);
    EXPECT_EQ(CreateDefaultCacheImage(0, 480), nullptr);
    EXPECT_EQ(CreateDefaultCacheImage(100000, 100000), nullptr);
}

// A manager destroyed with widgets still listed clears their manager pointer, so a later MarkDirty
// only sets the widget's own flag.
TEST(WidgetManagerLifetime, DestructionDetachesWidgetsThatAreStillListed) {
    Widget w;
    {
        WidgetManager mgr(nullptr);
        mgr.AddWidget(&w);
        EXPECT_EQ(w.manager, &mgr);
    }
    EXPECT_EQ(w.manager, nullptr);
    w.MarkDirty(); // must not reach the destroyed manager
    EXPECT_TRUE(w.dirty);
}

} // namespace

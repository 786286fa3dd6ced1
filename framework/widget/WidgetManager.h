#pragma once
// The one flat, z-ordered widget list of the application: hit testing, mouse
// capture, keyboard focus, the modal base, dirty marking and repainting.
// The manager never deletes widgets; owners remove them before deleting them.
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Image.h"

namespace Vell {

class CursorWidget;
class Graphics;
class VellAppBase;
class Widget;

class WidgetManager {
  public:
    using WidgetList = std::list<Widget*>;
    // Makes the background cache for redrawsEveryFrame widgets (an opaque image
    // of the given size); may return null, in which case the screen is painted
    // directly.
    using CacheImageFactory = std::function<std::unique_ptr<Image>(int width, int height)>;

    int updateCount = 0;
    VellAppBase* app;             // not owned; may be null
    Image* screenImage = nullptr; // not owned; set by the application
    std::unique_ptr<Image> cacheImage;
    bool cacheWasUsed = false;
    int width = 0, height = 0;
    std::unique_ptr<CursorWidget> cursorWidget;
    bool cursorShown = false; // the cursor widget follows the mouse and stays on top
    WidgetList widgets;       // first = bottom, last = top
    bool appHasFocus = true;
    Widget* focus = nullptr;
    Widget* lastDown = nullptr; // mouse capture
    Widget* over = nullptr;
    Widget* modalBase = nullptr; // hit testing never goes below it
    bool mouseIn = false;
    int lastMouseX = 0, lastMouseY = 0;
    int downButtons = 0; // button bits whose release is owed to lastDown
    int buttonState = 0; // button bits physically down
    int lastInputUpdateCount = 0;
    bool iteratorRemoved = false;
    WidgetList::iterator updateIterator;
    std::array<bool, 255> keyDown{};
    bool anyDirtied = false;

    CacheImageFactory cacheImageFactory;

    // The focus mark's outer and inner line (Widget::DrawFocusMark).
    Color focusMarkColors[2] = {Color(0, 0, 0), Color(255, 255, 255)};
    // Where the focus was when a modal widget took it: it goes back there
    // when that widget is removed (not owned; forgotten when removed).
    struct SavedFocus {
        Widget* modal;
        Widget* focus;
    };
    std::vector<SavedFocus> focusBeforeModal;

    explicit WidgetManager(VellAppBase* application);
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;
    virtual ~WidgetManager();

    void AddWidget(Widget* w);
    void RemoveWidget(Widget* w);
    void BringToFront(Widget* w);
    void PutInFront(Widget* w, Widget* ref);
    void SetFocus(Widget* w);
    void SetModalBase(Widget* w);
    Widget* GetWidgetAt(int x, int y);
    // The widgets the keyboard can reach now, in reading order (top to bottom,
    // then left to right): focusable, visible, enabled, none below the modal base.
    std::vector<Widget*> GetFocusOrder();
    // The focus to the next (step 1) or previous (-1) of them, round the end;
    // from a widget outside the order to the first or the last. False when
    // there is none.
    bool MoveFocus(int step);
    bool IsBelow(Widget* a, Widget* b);
    bool HasWidget(Widget* w);

    bool MouseMove(int x, int y);
    bool MouseDrag(int x, int y);
    bool MouseDown(int x, int y, int clickCode);
    bool MouseUp(int x, int y, int clickCode);
    bool MouseExit(int x, int y);
    bool MouseWheel(int delta);
    bool KeyChar(char c);
    bool KeyDown(int keyCode);
    bool KeyUp(int keyCode);

    void GotFocus();
    void LostFocus();
    void DropMouseCapture();

    void RefreshMouseOver();
    void DisableWidget(Widget* w);
    // Pointer tracking shared by the mouse entry points (screen coordinates).
    void MousePosition(int x, int y);

    bool UpdateFrame();
    bool UpdateFrameSmooth(float frac);
    bool DrawScreen();

    void MarkDirty(Widget* w);
    void MarkDirtyFull(Widget* w);
    void MarkAllDirty();

    void Resize(int newWidth, int newHeight);

  private:
    WidgetList::iterator Find(Widget* w);
    void Unlink(WidgetList::iterator it);
    void SendOwedMouseUps(Widget* w, int buttons);
    void MoveCursorToPointer();
    void DrawWidget(Graphics& g, Widget* w);
};

// The default cache image: an opaque software image of the given size, or null
// when none can be made.
std::unique_ptr<Image> CreateDefaultCacheImage(int width, int height);

} // namespace Vell

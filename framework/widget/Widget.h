#pragma once
// Base of everything on screen. Widgets live flat and z-ordered in one
// WidgetManager, which routes the mouse and keys to them and repaints them
// when they are dirty. Coordinates handed to the event operations are local
// (relative to x, y) unless an operation says otherwise.
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class Graphics;
class Image;
class WidgetManager;

// Mouse click codes: 1 left, 2 left double, -1 / -2 right single / double, 3 middle.
// Button numbers: 0 left, 1 right, 2 middle. Button mask bits: left 1, right 2, middle 4.
struct ClickInfo {
    int button;
    int clickCount;
};
ClickInfo DecodeClickCode(int clickCode);
int ClickCodeButtonBit(int clickCode);

class Widget {
  public:
    int updateStamp = 0; // manager update counter at the last Update: one Update per tick
    int x = 0, y = 0, width = 0, height = 0;
    bool dirty = true;
    bool visible = true;
    bool acceptsMouse = true;
    bool clipsToBounds = true;
    bool redrawsEveryFrame = false;
    bool disabled = false;
    bool hasFocus = false;
    bool isDown = false;
    bool isOver = false;
    bool hasHoles = false;             // never counts as an opaque cover
    bool blendsWithBackground = false; // marking it dirty repaints what lies beneath
    WidgetManager* manager = nullptr;  // not owned
    std::vector<Color> colors;
    Insets insets;
    bool showsHandCursor = false;
    int updateCount = 0; // animation clock of subclasses
    Widget* tabPrev = nullptr;
    Widget* tabNext = nullptr;
    // Keyboard navigation: a focusable widget is reached with Tab and the
    // arrow keys (the manager's reading order) and draws the focus mark while
    // it has the focus. Keys it does not use go on to its focusParent (not
    // owned), the screen or dialog it belongs to: Escape reaches a dialog
    // from any of its buttons that way.
    bool focusable = false;
    Widget* focusParent = nullptr;

    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;
    // The owner removes the widget from its manager before deleting it.
    virtual ~Widget();

    virtual void AddedToManager(WidgetManager* mgr);
    virtual void RemovedFromManager(WidgetManager* mgr);
    virtual void OrderInManagerChanged();
    virtual void SetVisible(bool isVisible);
    virtual void SetColors(const int rows[][4], int count);
    virtual void SetColors(const int rows[][3], int count);
    virtual void SetColor(int index, const Color& color);
    virtual Color& GetColor(int index);
    virtual void SetRedrawsEveryFrame(bool on);
    virtual void SetDisabled(bool isDisabled);
    virtual void ShowHandCursor(bool on);
    virtual void Resize(const Rect& rect);
    virtual void Resize(int newX, int newY, int newWidth, int newHeight);
    virtual void Move(int newX, int newY);
    virtual bool WantsFocus();
    virtual void Draw(Graphics* g);
    virtual void Update();
    virtual void UpdateSmooth(float frac);
    virtual void GotFocus();
    virtual void LostFocus();
    virtual void KeyChar(char c);
    virtual void KeyDown(int keyCode);
    virtual void KeyUp(int keyCode);
    // The key is held down now (as the widget manager last heard).
    bool KeyHeld(int keyCode) const;
    // Space, or Return without Alt: the keys that click the focused control.
    // Alt+Return is the full-screen switch and clicks nothing.
    bool IsClickKey(int keyCode) const;
    virtual void MouseEnter();
    virtual void MouseLeave();
    virtual void MouseMove(int localX, int localY);
    virtual void MouseDown(int localX, int localY, int button, int clickCount);
    virtual void MouseDown(int localX, int localY, int clickCode);
    virtual void MouseUp(int localX, int localY, int button, int clickCount);
    virtual void MouseUp(int localX, int localY, int clickCode);
    virtual void MouseUp(int localX, int localY);
    virtual void MouseDrag(int localX, int localY);
    virtual void MouseWheel(int delta);
    virtual bool IsPointHit(int localX, int localY);
    virtual Rect WriteCenteredLineShadowed(Graphics* g, int lineY, const std::string& text,
                                           const Color& faceColor, const Color& shadowColor,
                                           const Point& shadowOffset);
    virtual Rect WriteCenteredLine(Graphics* g, int lineY, const std::string& text);
    virtual int WriteString(Graphics* g, const std::string& text, int textX, int textY,
                            int textWidth = -1, int justification = -1, bool draw = true,
                            int offset = 0, int length = -1);
    virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text,
                                 int lineSpacing = -1, int justification = -1);
    virtual int GetWordWrappedHeight(Graphics* g, int textWidth, const std::string& text,
                                     int lineSpacing = -1);
    virtual int GetNumDigits(int n);
    virtual void WriteNumberFromStrip(Graphics* g, int number, int stripX, int stripY, Image* strip,
                                      int spacing);
    virtual bool Contains(int screenX, int screenY);
    virtual Rect GetInsetRect();
    virtual Rect GetRect();
    virtual bool Intersects(Widget* other);
    virtual void MarkDirtyFull();
    virtual void MarkDirty();

    // The focus mark, a frame in the manager's two colours (two dark lines and
    // a light one inside them, so that it shows on any background): three
    // pixels inside the edges of a widget of at least 40 by 20, along them
    // otherwise.
    void DrawFocusMark(Graphics* g);
};

} // namespace Vell

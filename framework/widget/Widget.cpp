/*
 * Base widget behaviour: geometry, the colour table, focus and keyboard navigation, mouse state
 * flags and text and number drawing helpers. State changes go through MarkDirty or MarkDirtyFull,
 * which hand the widget to its manager to spread the repaint, or only set the dirty flag while the
 * widget has no manager. The three-argument mouse events decode the click code into a button and a
 * click count and pass them on to the four-argument forms that subclasses override. Keys and
 * characters a widget does not use travel on to its focusParent.
 */
#include "framework/widget/Widget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/app/VellAppBase.h"
#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {
constexpr int kCursorArrow = 0;
constexpr int kCursorHand = 1;
} // namespace

// Example: 2 gives the left button with two clicks, -2 the right button with two clicks, and 3 the
// middle button with one click.
ClickInfo DecodeClickCode(int clickCode) {
    if (clickCode == 3) return {2, 1};
    if (clickCode < 0) return {1, -clickCode};
    return {0, clickCode};
}

// Left 1, right 2, middle 4: the bits the manager keeps in its button masks.
int ClickCodeButtonBit(int clickCode) {
    return 1 << DecodeClickCode(clickCode).button;
}

Widget::~Widget() = default;

void Widget::AddedToManager(WidgetManager* mgr) {
    manager = mgr;
}
void Widget::RemovedFromManager(WidgetManager*) {
    manager = nullptr;
}
void Widget::OrderInManagerChanged() {}

void Widget::SetVisible(bool isVisible) {
    if (visible == isVisible) return;
    visible = isVisible;
    if (visible) {
        // A hidden widget keeps whatever dirty flag it had; clear it so that the
        // mark reaches the widgets above it, which it would otherwise paint over.
        dirty = false;
        MarkDirty();
    } else {
        // Hiding repaints what lay beneath, since the widget no longer covers it.
        MarkDirtyFull();
    }
    // The widget under the pointer may have changed with the visibility.
    if (manager) manager->RefreshMouseOver();
}

// Replaces the whole table, one colour per row, in row order.
void Widget::SetColors(const int rows[][4], int count) {
    colors.clear();
    for (int i = 0; i < count; ++i)
        colors.emplace_back(rows[i][0], rows[i][1], rows[i][2], rows[i][3]);
    MarkDirty();
}

void Widget::SetColors(const int rows[][3], int count) {
    colors.clear();
    for (int i = 0; i < count; ++i)
        colors.emplace_back(rows[i][0], rows[i][1], rows[i][2]);
    MarkDirty();
}

// Writes through the reference GetColor returns, so an index past the end first grows the table.
void Widget::SetColor(int index, const Color& color) {
    GetColor(index) = color;
    MarkDirty();
}

Color& Widget::GetColor(int index) {
    // A negative index would reach outside the table; it reads entry 0 instead.
    if (index < 0) index = 0;
    if (static_cast<size_t>(index) >= colors.size())
        colors.resize(static_cast<size_t>(index) + 1, Color(0, 0, 0, 255));
    return colors[static_cast<size_t>(index)];
}

void Widget::SetRedrawsEveryFrame(bool on) {
    if (on == redrawsEveryFrame) return;
    if (on) {
        // Marked before the flag is set, because the manager does not spread the marks of a widget
        // that redraws every frame.
        MarkDirtyFull();
        redrawsEveryFrame = true;
    } else {
        // Cleared first, because the manager stops at once for a widget that still redraws every
        // frame.
        redrawsEveryFrame = false;
        MarkDirty();
    }
}

void Widget::SetDisabled(bool isDisabled) {
    if (disabled == isDisabled) return;
    disabled = isDisabled;
    // The manager lets go of the hover, mouse capture, focus and modal base this widget held, and
    // sends it any releases it was owed.
    if (disabled && manager) manager->DisableWidget(this);
    MarkDirty();
    // On enabling, runs the hover again at the last pointer position, so a pointer already inside
    // gets MouseEnter at once.
    if (!disabled && manager && Contains(manager->lastMouseX, manager->lastMouseY))
        manager->MousePosition(manager->lastMouseX, manager->lastMouseY);
}

void Widget::ShowHandCursor(bool on) {
    VellAppBase* app = (manager && manager->app) ? manager->app : gVellApp;
    if (app) app->SetCursorType(on ? kCursorHand : kCursorArrow);
}

void Widget::Resize(const Rect& rect) {
    Resize(rect.x, rect.y, rect.width, rect.height);
}

void Widget::Resize(int newX, int newY, int newWidth, int newHeight) {
    if (x == newX && y == newY && width == newWidth && height == newHeight) return;
    // The old area is marked before it changes, so whatever the widget uncovers is repainted.
    MarkDirtyFull();
    x = newX;
    y = newY;
    width = newWidth;
    height = newHeight;
    // MarkDirtyFull has just set the flag, which would stop MarkDirty at once;
    // the widgets above the new area must still be repainted after this one.
    dirty = false;
    MarkDirty();
    // The widget under the pointer may differ after the move.
    if (manager) manager->RefreshMouseOver();
}

void Widget::Move(int newX, int newY) {
    Resize(newX, newY, width, height);
}

bool Widget::WantsFocus() {
    return false;
}
void Widget::Draw(Graphics*) {}
void Widget::Update() {
    ++updateCount;
}
void Widget::UpdateSmooth(float) {}
void Widget::GotFocus() {
    hasFocus = true;
    if (focusable) MarkDirty(); // the focus mark
}
void Widget::LostFocus() {
    hasFocus = false;
    if (focusable) MarkDirtyFull();
}
// Characters not used here go to the focus parent; a widget with none drops them.
void Widget::KeyChar(char c) {
    if (focusParent) focusParent->KeyChar(c);
}

void Widget::KeyDown(int keyCode) {
    if (!manager) return;
    switch (keyCode) {
    case VK_TAB: {
        // Explicit neighbours first; otherwise the manager's reading order.
        const bool back = manager->keyDown[VK_SHIFT];
        Widget* target = back ? tabPrev : tabNext;
        if (target)
            manager->SetFocus(target);
        else
            manager->MoveFocus(back ? -1 : 1);
        return;
    }
    // Up and Left go one back, and Down and Right one on, in the manager's reading order, without
    // regard to tabPrev and tabNext.
    case VK_UP:
    case VK_LEFT:
        manager->MoveFocus(-1);
        return;
    case VK_DOWN:
    case VK_RIGHT:
        manager->MoveFocus(1);
        return;
    default:
        if (focusParent) focusParent->KeyDown(keyCode);
        return;
    }
}

// Codes out of range, and a widget with no manager, read as not held.
bool Widget::KeyHeld(int keyCode) const {
    return manager && keyCode >= 0 && keyCode < static_cast<int>(manager->keyDown.size()) &&
           manager->keyDown[keyCode];
}

bool Widget::IsClickKey(int keyCode) const {
    return keyCode == VK_SPACE || (keyCode == VK_RETURN && !KeyHeld(VK_MENU));
}

void Widget::KeyUp(int keyCode) {
    if (focusParent) focusParent->KeyUp(keyCode);
}

void Widget::DrawFocusMark(Graphics* g) {
    // Widgets smaller than 6 by 6 get no mark.
    if (!manager || width < 6 || height < 6) return;
    const Color* colour = manager->focusMarkColors;
    // Inside the face where there is room (an image's own edge would hide it
    // along the border), along the edges of a small control. Two pixels of
    // the first colour, one of the second inside them.
    const int inset = width >= 40 && height >= 20 ? 3 : 0;
    // Example: a 100 by 30 widget has inset 3, so its rings start at 3, 4 and 5, the first two in
    // colour 0 and the inner one in colour 1; a 30 by 10 widget gets rings at 0, 1 and 2.
    for (int ring = 0; ring < 3; ++ring) {
        const int x0 = inset + ring, y0 = inset + ring;
        const int w = width - 2 * x0, h = height - 2 * y0;
        // Stops when a ring would be narrower than two pixels.
        if (w < 2 || h < 2) return;
        g->SetColor(colour[ring < 2 ? 0 : 1]);
        // The top and bottom rows span the full ring width, and the side columns fill the rows
        // between them.
        g->FillRect(x0, y0, w, 1);
        g->FillRect(x0, y0 + h - 1, w, 1);
        g->FillRect(x0, y0 + 1, 1, h - 2);
        g->FillRect(x0 + w - 1, y0 + 1, 1, h - 2);
    }
}

// The hand cursor is switched on and off only for widgets that set showsHandCursor.
void Widget::MouseEnter() {
    isOver = true;
    if (showsHandCursor) ShowHandCursor(true);
}

void Widget::MouseLeave() {
    isOver = false;
    if (showsHandCursor) ShowHandCursor(false);
}

void Widget::MouseMove(int, int) {}
void Widget::MouseDown(int, int, int, int) {}

// Sets isDown before the decoded press reaches the four-argument form.
void Widget::MouseDown(int localX, int localY, int clickCode) {
    isDown = true;
    ClickInfo info = DecodeClickCode(clickCode);
    MouseDown(localX, localY, info.button, info.clickCount);
}

void Widget::MouseUp(int, int, int, int) {}

// The two-argument form runs first and clears isDown, so a subclass that overrides it still sees
// each release.
void Widget::MouseUp(int localX, int localY, int clickCode) {
    MouseUp(localX, localY);
    ClickInfo info = DecodeClickCode(clickCode);
    MouseUp(localX, localY, info.button, info.clickCount);
}

void Widget::MouseUp(int, int) {
    isDown = false;
}
void Widget::MouseDrag(int, int) {}
void Widget::MouseWheel(int) {}
// By default every point of the inset rectangle counts as a hit; a subclass returns false to let
// the press fall through to what lies beneath.
bool Widget::IsPointHit(int, int) {
    return true;
}

Rect Widget::WriteCenteredLineShadowed(Graphics* g, int lineY, const std::string& text,
                                       const Color& faceColor, const Color& shadowColor,
                                       const Point& shadowOffset) {
    Font* font = g->GetFont();
    int textWidth = font ? font->StringWidth(text) : 0;
    // lineY is the baseline, the line is centred across the widget's width, and a missing font
    // measures as zero.
    int lineX = (width - textWidth) / 2;
    g->SetColor(shadowColor);
    g->DrawString(text, lineX + shadowOffset.x, lineY + shadowOffset.y);
    g->SetColor(faceColor);
    g->DrawString(text, lineX, lineY);
    int ascent = font ? font->GetAscent() : 0;
    int fontHeight = font ? font->GetHeight() : 0;
    // The rectangle covers both text and shadow: width 200, text 80 and offset (2, 2) give x 60,
    // width 82 and a height two more than the font's.
    return Rect(lineX + std::min(shadowOffset.x, 0), lineY - ascent + std::min(shadowOffset.y, 0),
                textWidth + std::abs(shadowOffset.x), fontHeight + std::abs(shadowOffset.y));
}

Rect Widget::WriteCenteredLine(Graphics* g, int lineY, const std::string& text) {
    Font* font = g->GetFont();
    int textWidth = font ? font->StringWidth(text) : 0;
    int lineX = (width - textWidth) / 2;
    g->DrawString(text, lineX, lineY);
    // With no font the rectangle is empty at the pen position.
    if (!font) return Rect(lineX, lineY, 0, 0);
    return Rect(lineX, lineY - font->GetAscent(), textWidth, font->GetHeight());
}

int Widget::WriteString(Graphics* g, const std::string& text, int textX, int textY, int textWidth,
                        int justification, bool draw, int offset, int length) {
    // Colour codes are on only for this call, and the graphics' own setting is put back
    // afterwards.
    bool oldCodes = g->GetColorCodes();
    g->SetColorCodes(true);
    int written =
        g->WriteString(text, textX, textY, textWidth, justification, draw, offset, length);
    g->SetColorCodes(oldCodes);
    return written;
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::string& text,
                             int lineSpacing, int justification) {
    // The same switching of colour codes as in WriteString.
    bool oldCodes = g->GetColorCodes();
    g->SetColorCodes(true);
    int used = g->WriteWordWrapped(rect, text, lineSpacing, justification);
    g->SetColorCodes(oldCodes);
    return used;
}

int Widget::GetWordWrappedHeight(Graphics* g, int textWidth, const std::string& text,
                                 int lineSpacing) {
    // Measured the way WriteWordWrapped lays it out: colour codes take no room.
    bool oldCodes = g->GetColorCodes();
    g->SetColorCodes(true);
    int used = g->GetWordWrappedHeight(textWidth, text, lineSpacing);
    g->SetColorCodes(oldCodes);
    return used;
}

int Widget::GetNumDigits(int n) {
    int digits = 1;
    // A 64-bit power cannot overflow when n is near the int maximum. Example: 1234 passes 10, 100
    // and 1000, giving 4 digits; 0 and any negative number give 1.
    for (int64_t power = 10; power <= n; power *= 10)
        ++digits;
    return digits;
}

void Widget::WriteNumberFromStrip(Graphics* g, int number, int stripX, int stripY, Image* strip,
                                  int spacing) {
    // The strip holds ten equal cells for the digits 0 to 9, from left to right.
    if (!strip) return;
    // The strip has no minus sign: a negative number shows its magnitude.
    int64_t value = number < 0 ? -static_cast<int64_t>(number) : number;
    // divisor becomes the highest power of ten not above the value, for example 100 for 305.
    int64_t divisor = 1;
    while (divisor * 10 <= value)
        divisor *= 10;
    int cellWidth = strip->width / 10;
    int advance = 0;
    for (; divisor > 0; divisor /= 10) {
        int digit = static_cast<int>((value / divisor) % 10);
        Graphics cell(*g);
        cell.ClipRect(stripX + advance, stripY, cellWidth, strip->height);
        // The strip is shifted left by digit cells, so only that digit's cell falls inside the
        // clip: with cells 8 wide and spacing 1, the number 305 draws 3, 0 and 5 at offsets 0, 9
        // and 18.
        cell.DrawImage(strip, stripX + advance - cellWidth * digit, stripY);
        advance += cellWidth + spacing;
    }
}

// Screen coordinates and half-open bounds: x + width itself lies outside.
bool Widget::Contains(int screenX, int screenY) {
    return screenX >= x && screenX < x + width && screenY >= y && screenY < y + height;
}

// Screen coordinates shrunk by the insets; the manager hit-tests against this rectangle.
Rect Widget::GetInsetRect() {
    return Rect(x + insets.left, y + insets.top, width - insets.right - insets.left,
                height - insets.bottom - insets.top);
}

Rect Widget::GetRect() {
    return Rect(x, y, width, height);
}

// Compares the full rectangles and ignores the insets.
bool Widget::Intersects(Widget* other) {
    return GetRect().Intersects(other->GetRect());
}

// Without a manager, only the flag is set.
void Widget::MarkDirtyFull() {
    if (manager)
        manager->MarkDirtyFull(this);
    else
        dirty = true;
}

void Widget::MarkDirty() {
    if (manager)
        manager->MarkDirty(this);
    else
        dirty = true;
}

} // namespace Vell

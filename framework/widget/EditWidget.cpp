/*
 * Implements the single-line edit field. The text is in text, with the caret at cursorPos and an
 * optional selectAnchor; MoveCaret and DeleteSelection change them. Typing and deleting end in
 * Changed, which rescrolls, repaints and notifies the listener; SetText and SelectAll only
 * rescroll and repaint. TextX turns an index into a local x counted from leftPos and CharIndexAt
 * inverts it for clicks and drags, so both rely on leftPos being current.
 */
#include "framework/widget/EditWidget.h"

#include <algorithm>
#include <cstdlib>

#include "framework/app/VellAppBase.h"
#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

EditWidget::EditWidget(int editId, EditListener* editListener)
    : id(editId), listener(editListener) {
    colors = {Color(255, 255, 255), Color(0, 0, 0),       Color(0, 0, 128),
              Color(255, 255, 255), Color(128, 128, 128), Color(0, 0, 0)};
}

EditWidget::~EditWidget() = default;

void EditWidget::SetFont(Font* newFont) {
    font.reset(newFont ? newFont->Duplicate() : nullptr);
    ScrollToCaret();
    MarkDirty();
}

// The font is created on first need; callers still check for null, as creation may give none.
Font* EditWidget::EnsureFont() {
    if (!font) font = CreateSystemFont("SansSerif", 10, 0, false);
    return font.get();
}

void EditWidget::SetText(const std::string& newText) {
    text = newText;
    // Example: maxChars 5 and "abcdefg" keep "abcde", with the caret at 5.
    if (maxChars >= 0 && static_cast<int>(text.size()) > maxChars) text.resize(maxChars);
    cursorPos = static_cast<int>(text.size());
    selectAnchor = -1;
    // leftPos restarts at 0 and ScrollToCaret then scrolls right as far as the caret at the end
    // needs.
    leftPos = 0;
    ScrollToCaret();
    MarkDirty();
}

void EditWidget::SelectAll() {
    selectAnchor = 0;
    cursorPos = static_cast<int>(text.size());
    ScrollToCaret();
    MarkDirty();
}

int EditWidget::SelectionStart() const {
    return HasSelection() ? std::min(selectAnchor, cursorPos) : cursorPos;
}

int EditWidget::SelectionEnd() const {
    return HasSelection() ? std::max(selectAnchor, cursorPos) : cursorPos;
}

std::string EditWidget::GetSelectedText() const {
    // Without a selection start and end are both the caret, so this gives an empty string.
    return text.substr(SelectionStart(), SelectionEnd() - SelectionStart());
}

bool EditWidget::WantsFocus() {
    return true;
}

void EditWidget::GotFocus() {
    Widget::GotFocus();
    MarkDirty();
}

void EditWidget::LostFocus() {
    Widget::LostFocus();
    MarkDirty();
}

// Extending keeps an existing anchor or plants one at the old caret. Example: caret 3, Shift+Right
// twice gives anchor 3, caret 5, selection 3..5; moving without extend drops the selection.
void EditWidget::MoveCaret(int pos, bool extend) {
    pos = std::clamp(pos, 0, static_cast<int>(text.size()));
    if (extend) {
        if (selectAnchor < 0) selectAnchor = cursorPos;
    } else {
        selectAnchor = -1;
    }
    cursorPos = pos;
    ScrollToCaret();
    MarkDirty();
}

// Neither rescrolls nor notifies; callers follow with Changed. Without a selection it erases
// nothing.
void EditWidget::DeleteSelection() {
    int start = SelectionStart();
    text.erase(start, SelectionEnd() - start);
    cursorPos = start;
    selectAnchor = -1;
}

void EditWidget::Changed() {
    ScrollToCaret();
    MarkDirty();
    if (listener) listener->EditWidgetTextChanged(id, text);
}

void EditWidget::KeyChar(char c) {
    // Control characters (Backspace, Enter, Escape, Tab arrive here too) are
    // handled as keys; only printable characters are typed.
    if (static_cast<unsigned char>(c) < 32 || c == 127) return;
    bool hadSelection = HasSelection();
    if (hadSelection) DeleteSelection();
    // When the limit still blocks the character, a selection that was deleted is still reported as
    // a change.
    if (maxChars >= 0 && static_cast<int>(text.size()) >= maxChars) {
        if (hadSelection) Changed();
        return;
    }
    text.insert(text.begin() + cursorPos, c);
    ++cursorPos;
    selectAnchor = -1;
    Changed();
}

void EditWidget::KeyDown(int keyCode) {
    const bool shift = KeyHeld(VK_SHIFT);
    // size is taken before any edit and bounds End and Delete.
    const int size = static_cast<int>(text.size());
    switch (keyCode) {
    case VK_LEFT:
        // Without Shift, a selection collapses to its start before the caret moves on.
        if (!shift && HasSelection())
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(cursorPos - 1, shift);
        break;
    case VK_RIGHT:
        if (!shift && HasSelection())
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(cursorPos + 1, shift);
        break;
    case VK_HOME:
        MoveCaret(0, shift);
        break;
    case VK_END:
        MoveCaret(size, shift);
        break;
    case VK_BACK:
        if (HasSelection()) {
            DeleteSelection();
        } else if (cursorPos > 0) {
            // The caret steps back first, so the character before it is removed.
            text.erase(--cursorPos, 1);
        } else {
            break;
        }
        selectAnchor = -1;
        Changed();
        break;
    case VK_DELETE:
        if (HasSelection()) {
            DeleteSelection();
        } else if (cursorPos < size) {
            text.erase(cursorPos, 1);
        } else {
            break;
        }
        selectAnchor = -1;
        Changed();
        break;
    case VK_RETURN:
        if (listener) listener->EditWidgetText(id, text);
        break;
    // Ctrl+A selects all; A without Ctrl does nothing here, as letters are typed through KeyChar.
    case 'A':
        if (KeyHeld(VK_CONTROL)) SelectAll();
        break;
    default:
        Widget::KeyDown(keyCode); // Tab moves the focus
        break;
    }
}

// Example: leftPos 2 and index 5 give textInset plus the width of text[2..5); an index before
// leftPos gives an x left of the inset, out of view.
int EditWidget::TextX(int index) {
    Font* f = EnsureFont();
    int from = std::min(leftPos, static_cast<int>(text.size()));
    int x = textInset;
    if (!f) return x;
    if (index >= from)
        x += f->StringWidth(text.substr(from, index - from));
    else
        x -= f->StringWidth(text.substr(index, from - index));
    return x;
}

// Example with leftPos 0 and gaps at x 3, 10, 17, click at 12: distances 9, then 2 (best 1), then
// 5; 17 > 12 ends the scan, giving 1. The scan starts at leftPos, so hidden characters are never
// chosen.
int EditWidget::CharIndexAt(int localX) {
    Font* f = EnsureFont();
    if (!f) return 0;
    // The caret goes to the gap nearest the point.
    const int size = static_cast<int>(text.size());
    int best = std::min(leftPos, size);
    int bestDistance = std::abs(TextX(best) - localX);
    for (int i = best + 1; i <= size; ++i) {
        int distance = std::abs(TextX(i) - localX);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        if (TextX(i) > localX) break;
    }
    return best;
}

void EditWidget::ScrollToCaret() {
    Font* f = font.get(); // no default font is made just to scroll
    const int size = static_cast<int>(text.size());
    leftPos = std::clamp(leftPos, 0, size);
    if (cursorPos < leftPos) leftPos = cursorPos;
    if (!f || width <= 0) return;
    // The room leaves the inset on both sides and one column for the caret.
    const int room = std::max(0, width - 2 * textInset - 1);
    // Characters scroll out on the left until the text from leftPos to the caret fits the room.
    while (leftPos < cursorPos && f->StringWidth(text.substr(leftPos, cursorPos - leftPos)) > room)
        ++leftPos;
    // Text deleted at the end gives room back to what scrolled out on the left.
    while (leftPos > 0 && f->StringWidth(text.substr(leftPos - 1)) <= room)
        --leftPos;
}

void EditWidget::Draw(Graphics* g) {
    Font* f = EnsureFont();
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, width, height);
    g->SetColor(GetColor(COLOR_BORDER));
    g->DrawRect(0, 0, width - 1, height - 1);
    if (!f) return;

    // The copy is clipped inside the border, so scrolled text never covers it.
    Graphics inner(*g);
    inner.ClipRect(1, 1, width - 2, height - 2);
    inner.SetFont(f);
    const int fontHeight = f->GetHeight();
    const int top = (height - fontHeight) / 2;
    const int baseline = top + f->GetAscent();
    const int from = std::min(leftPos, static_cast<int>(text.size()));
    inner.SetColor(GetColor(COLOR_TEXT));
    inner.DrawString(text.substr(from), TextX(from), baseline);

    if (HasSelection()) {
        // The selection is drawn from leftPos at the earliest, then refilled and redrawn over the
        // plain text in the selected colours.
        int start = std::max(SelectionStart(), from);
        int end = SelectionEnd();
        if (end > start) {
            int sx = TextX(start);
            inner.SetColor(GetColor(COLOR_SELECTION));
            inner.FillRect(sx, top, TextX(end) - sx, fontHeight);
            inner.SetColor(GetColor(COLOR_SELECTED_TEXT));
            inner.DrawString(text.substr(start, end - start), sx, baseline);
        }
    }
    if (hasFocus) {
        inner.SetColor(GetColor(COLOR_CARET));
        inner.FillRect(TextX(cursorPos), top, 1, fontHeight);
    }
}

void EditWidget::SetCursor(int kind) {
    VellAppBase* app = (manager && manager->app) ? manager->app : gVellApp;
    if (app) app->SetCursorType(kind);
}

void EditWidget::MouseEnter() {
    Widget::MouseEnter();
    SetCursor(CURSOR_TEXT);
}

void EditWidget::MouseLeave() {
    Widget::MouseLeave();
    SetCursor(CURSOR_POINTER);
}

void EditWidget::MouseDown(int localX, int localY, int clickCode) {
    Widget::MouseDown(localX, localY, clickCode);
    // A double click (code 2) selects all; code 1 places the caret and extends with Shift.
    if (clickCode == 2) {
        SelectAll();
        return;
    }
    if (clickCode == 1) MoveCaret(CharIndexAt(localX), KeyHeld(VK_SHIFT));
}

void EditWidget::MouseDrag(int localX, int /*localY*/) {
    // A plain press clears the anchor, so the first drag plants it at the press point and extends
    // from there.
    if (isDown) MoveCaret(CharIndexAt(localX), true);
}

} // namespace Vell

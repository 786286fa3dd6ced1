/*
 * Implements a scrolling list of strings with at most one selected line. topIndex is the first
 * line shown and ScrollTo keeps it in range. Select changes the selection, scrolls it into view
 * and notifies the listener; keys, clicks and SetSelection all go through it. Rows are one font
 * line spacing high, and Draw adds a thumb on the right when there are more lines than rows that
 * fit.
 */
#include "framework/widget/ListWidget.h"

#include <algorithm>

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/ButtonWidget.h"

namespace Vell {

ListWidget::ListWidget(int listId, ListListener* listListener)
    : id(listId), listener(listListener) {
    colors = {Color(255, 255, 255), Color(0, 0, 0),       Color(0, 0, 128),
              Color(255, 255, 255), Color(128, 128, 128), Color(160, 160, 160)};
}

ListWidget::~ListWidget() = default;

void ListWidget::SetFont(Font* newFont) {
    font.reset(newFont ? newFont->Duplicate() : nullptr);
    ScrollTo(topIndex);
    MarkDirty();
}

Font* ListWidget::EnsureFont() {
    if (!font) font = CreateSystemFont("SansSerif", 10, 0, false);
    return font.get();
}

int ListWidget::GetItemHeight() {
    Font* f = EnsureFont();
    // A font without height still gets rows, so clicks and scrolling stay defined.
    return f ? std::max(1, f->GetLineSpacing()) : 1;
}

// Example: height 100, textInset 3, line spacing 16: (100-6)/16 = 5 rows; there is never less than
// 1.
int ListWidget::GetVisibleLines() {
    return std::max(1, (height - 2 * textInset) / GetItemHeight());
}

int ListWidget::GetWidestLine() {
    Font* f = EnsureFont();
    int widest = 0;
    if (f)
        for (const std::string& line : lines)
            widest = std::max(widest, f->StringWidth(line));
    return widest;
}

// The selection is reset directly, so the listener is not told.
void ListWidget::SetLines(const std::vector<std::string>& newLines) {
    lines = newLines;
    selectedIndex = -1;
    topIndex = 0;
    MarkDirty();
}

// Selection and scroll position are kept.
void ListWidget::AddLine(const std::string& line) {
    lines.push_back(line);
    MarkDirty();
}

void ListWidget::ScrollTo(int index) {
    // Example: 20 lines with 5 visible allow tops 0 to 15.
    int lastTop = std::max(0, GetLineCount() - GetVisibleLines());
    int top = std::clamp(index, 0, lastTop);
    if (top != topIndex) {
        topIndex = top;
        MarkDirty();
    }
}

void ListWidget::ScrollIntoView(int index) {
    if (index < 0) return;
    if (index < topIndex)
        ScrollTo(index);
    else if (index >= topIndex + GetVisibleLines())
        ScrollTo(index - GetVisibleLines() + 1);
}

void ListWidget::Select(int index) {
    // Re-selecting the same line notifies nothing; -1 clears the selection and ScrollIntoView
    // ignores it.
    if (index == selectedIndex) return;
    selectedIndex = index;
    ScrollIntoView(index);
    MarkDirty();
    if (listener) listener->ListSelectionChanged(id, index);
}

void ListWidget::SetSelection(int index) {
    if (lines.empty() || index < 0) {
        Select(-1);
        return;
    }
    Select(std::min(index, GetLineCount() - 1));
}

int ListWidget::GetLineAt(int localX, int localY) {
    if (localX < 0 || localX >= width || localY < textInset || localY >= height - textInset)
        return -1;
    // Example: topIndex 4, textInset 3, item height 16, localY 40: 4 + 37/16 = 6.
    int index = topIndex + (localY - textInset) / GetItemHeight();
    return index < GetLineCount() ? index : -1;
}

bool ListWidget::WantsFocus() {
    return true;
}

void ListWidget::KeyDown(int keyCode) {
    if (lines.empty()) {
        Widget::KeyDown(keyCode);
        return;
    }
    const int last = GetLineCount() - 1;
    // A page moves one line less than the rows that fit.
    const int page = std::max(1, GetVisibleLines() - 1);
    switch (keyCode) {
    case VK_UP:
        SetSelection(selectedIndex < 0 ? 0 : std::max(0, selectedIndex - 1));
        break;
    case VK_DOWN:
        SetSelection(selectedIndex < 0 ? 0 : std::min(last, selectedIndex + 1));
        break;
    case VK_PRIOR:
        // With no selection, PageUp gives max(0, -1-page) = 0.
        SetSelection(std::max(0, selectedIndex - page));
        break;
    case VK_NEXT:
        SetSelection(std::min(last, std::max(0, selectedIndex) + page));
        break;
    case VK_HOME:
        SetSelection(0);
        break;
    case VK_END:
        SetSelection(last);
        break;
    case VK_RETURN:
        if (selectedIndex >= 0 && listener) listener->ListChosen(id, selectedIndex);
        break;
    default:
        Widget::KeyDown(keyCode); // Tab moves the focus
        break;
    }
}

void ListWidget::MouseWheel(int delta) {
    // A notch away from the user (positive) shows earlier lines.
    ScrollTo(topIndex - delta * wheelLines);
}

void ListWidget::MouseDown(int localX, int localY, int clickCode) {
    Widget::MouseDown(localX, localY, clickCode);
    if (clickCode != 1 && clickCode != 2) return;
    int index = GetLineAt(localX, localY);
    if (index < 0) return;
    // The second press of a double click chooses only the line the first one selected.
    bool again = index == selectedIndex;
    Select(index);
    // Code 1 only selects; code 2 also chooses when the line was already selected.
    if (clickCode == 2 && again && listener) listener->ListChosen(id, index);
}

void ListWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
    Widget::Resize(newX, newY, newWidth, newHeight);
    // The visible row count may have changed, so topIndex is re-clamped and the selection brought
    // back into view.
    ScrollTo(topIndex);
    ScrollIntoView(selectedIndex);
}

void ListWidget::Draw(Graphics* g) {
    Font* f = EnsureFont();
    g->SetColor(GetColor(COLOR_BKG));
    g->FillRect(0, 0, width, height);
    g->SetColor(GetColor(COLOR_BORDER));
    g->DrawRect(0, 0, width - 1, height - 1);
    if (!f) return;

    const int itemHeight = GetItemHeight();
    const int visible = GetVisibleLines();
    const bool scrolls = GetLineCount() > visible;
    const int scrollWidth = scrolls ? 6 : 0;

    Graphics inner(*g);
    inner.ClipRect(1, 1, width - 2 - scrollWidth, height - 2);
    inner.SetFont(f);
    // row <= visible draws one more row than fits, and the clip cuts it at the bottom.
    for (int row = 0; row <= visible && topIndex + row < GetLineCount(); ++row) {
        int index = topIndex + row;
        int top = textInset + row * itemHeight;
        if (index == selectedIndex) {
            inner.SetColor(GetColor(COLOR_SELECTION));
            inner.FillRect(1, top, width - 2 - scrollWidth, itemHeight);
            inner.SetColor(GetColor(COLOR_SELECTED_TEXT));
        } else {
            inner.SetColor(GetColor(COLOR_TEXT));
        }
        inner.DrawString(lines[index], textInset, top + f->GetAscent());
    }

    if (scrolls) {
        // A thumb on the right shows which part of the list is in view.
        const int track = height - 2;
        const int count = GetLineCount();
        // Example: track 98, 5 visible of 20 lines: thumb 24 high; at topIndex 15, thumbTop =
        // 1+74*15/15 = 75, ending at 99.
        int thumbHeight = std::max(4, track * visible / count);
        int thumbTop = 1 + (track - thumbHeight) * topIndex / std::max(1, count - visible);
        g->SetColor(GetColor(COLOR_SCROLL));
        // The thumb starts at width - scrollWidth and is 2 narrower than the strip.
        g->FillRect(width - 1 - scrollWidth + 1, thumbTop, scrollWidth - 2, thumbHeight);
    }
}

} // namespace Vell

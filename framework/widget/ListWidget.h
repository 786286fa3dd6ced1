#pragma once
// A vertical list of text lines: one line can be selected by a click or the
// Up and Down keys, and is chosen by a double click or Enter. A list longer
// than the widget scrolls to keep the selection in view (and with the wheel).
#include <memory>
#include <string>
#include <vector>

#include "framework/widget/Widget.h"

namespace Vell {

class Font;

// What a list reports, by the id its creator gave it.
class ListListener {
  public:
    virtual ~ListListener() = default;

    virtual void ListSelectionChanged(int /*id*/, int /*index*/) {}
    // Double click or Enter on the selected line.
    virtual void ListChosen(int /*id*/, int /*index*/) {}
};

class ListWidget : public Widget {
  public:
    // Colour table entries.
    enum {
        COLOR_BKG = 0,
        COLOR_TEXT,
        COLOR_SELECTION,
        COLOR_SELECTED_TEXT,
        COLOR_BORDER,
        COLOR_SCROLL
    };

    int id;
    ListListener* listener; // not owned; may be null
    std::vector<std::string> lines;
    int selectedIndex = -1; // -1: nothing selected
    int topIndex = 0;       // first line shown
    int textInset = 3;      // gap between the border and the text
    int wheelLines = 3;     // lines scrolled per wheel notch
    std::unique_ptr<Font> font;

    ListWidget(int listId, ListListener* listListener);
    ~ListWidget() override;

    // Keeps a duplicate of the font.
    virtual void SetFont(Font* newFont);
    // Replaces the lines; the selection is cleared and the list scrolled to the top.
    virtual void SetLines(const std::vector<std::string>& newLines);
    virtual void AddLine(const std::string& line);
    // Selects index (clamped into the list; -1 clears) and scrolls it into view.
    virtual void SetSelection(int index);
    int GetLineCount() const { return static_cast<int>(lines.size()); }
    // Height of one line: the font's line spacing.
    int GetItemHeight();
    // Number of whole lines that fit.
    int GetVisibleLines();
    // The line at a local point, or -1.
    int GetLineAt(int localX, int localY);
    // Widest line in the font, for sizing the list to its content.
    int GetWidestLine();

    bool WantsFocus() override;
    void Draw(Graphics* g) override;
    void KeyDown(int keyCode) override;
    void MouseWheel(int delta) override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    using Widget::Resize;
    void Resize(int newX, int newY, int newWidth, int newHeight) override;

  private:
    Font* EnsureFont();
    void ScrollTo(int index);
    void ScrollIntoView(int index);
    void Select(int index);
};

} // namespace Vell

#pragma once
// A single-line text entry: a caret, an optional selection (typing replaces
// it), the usual editing keys, and Enter reported to a listener. The text is
// drawn in the widget's font and scrolls sideways to keep the caret in view.
#include <memory>
#include <string>

#include "framework/widget/Widget.h"

namespace Vell {

class Font;

// What an edit field reports, by the id its creator gave it.
class EditListener {
  public:
    virtual ~EditListener() = default;

    // Enter was pressed; text is the field's whole text.
    virtual void EditWidgetText(int /*id*/, const std::string& /*text*/) {}
    // The text changed by typing or deleting (not by SetText).
    virtual void EditWidgetTextChanged(int /*id*/, const std::string& /*text*/) {}
};

class EditWidget : public Widget {
  public:
    // Colour table entries.
    enum {
        COLOR_BKG = 0,
        COLOR_TEXT,
        COLOR_SELECTION,
        COLOR_SELECTED_TEXT,
        COLOR_BORDER,
        COLOR_CARET
    };

    int id;
    EditListener* listener; // not owned; may be null
    std::string text;
    int cursorPos = 0;     // caret: index of the character it stands before
    int selectAnchor = -1; // the selection runs between this and the caret; -1 none
    int maxChars = -1;     // -1: no limit
    int leftPos = 0;       // first character shown (sideways scrolling)
    int textInset = 3;     // gap between the border and the text
    std::unique_ptr<Font> font;

    EditWidget(int editId, EditListener* editListener);
    ~EditWidget() override;

    // Keeps a duplicate of the font.
    virtual void SetFont(Font* newFont);
    // Replaces the text (cut to maxChars); the caret goes to its end.
    virtual void SetText(const std::string& newText);
    virtual void SelectAll();
    bool HasSelection() const { return selectAnchor >= 0 && selectAnchor != cursorPos; }
    int SelectionStart() const;
    int SelectionEnd() const;
    std::string GetSelectedText() const;

    bool WantsFocus() override;
    void Draw(Graphics* g) override;
    void GotFocus() override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int keyCode) override;
    void MouseEnter() override;
    void MouseLeave() override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    void MouseDrag(int localX, int localY) override;

  private:
    Font* EnsureFont();
    void MoveCaret(int pos, bool extend);
    void DeleteSelection();
    void Changed();
    void ScrollToCaret();
    int CharIndexAt(int localX);
    int TextX(int index); // local x of the gap before character index
    void SetCursor(int kind);
};

} // namespace Vell

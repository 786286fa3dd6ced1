#pragma once
// A draggable box with a header line, word-wrapped body text, an optional
// footer line and up to two buttons. The buttons are widgets of their own that
// join and leave the manager with the dialog and stay directly above it. The
// dialog records which button was clicked as its result and passes every
// button event on to the application.
#include <memory>
#include <string>

#include "framework/graphics/Rect.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/DialogButton.h"
#include "framework/widget/Widget.h"

namespace Vell {

class Font;
class Image;
class VellAppBase;

class Dialog : public Widget, public ButtonListener {
  public:
    // Button ids are the dialog id plus these.
    static constexpr int kYesOffset = 2000;
    static constexpr int kNoOffset = 3000;

    Image* componentImage;                   // not owned; nine-part box of the background
    std::unique_ptr<DialogButton> yesButton; // yes / ok, or the only button
    std::unique_ptr<DialogButton> noButton;  // no / cancel
    std::string dialogHeader;
    std::string dialogFooter; // in mode 3 the button's label instead
    std::string dialogLines;
    int buttonMode; // 0 none, 1 yes/no, 2 ok/cancel, 3 one button labelled with the footer
    std::unique_ptr<Font> headerFont; // header and footer
    std::unique_ptr<Font> linesFont;
    int textAlign = 0; // body justification: 0 centred, 1 right, -1 left
    int lineSpacingOffset = 0;
    Insets backgroundInsets{0, 0, 0, 0};
    Insets contentInsets{24, 24, 24, 24};
    int spaceAfterHeader = 10;
    bool dragging = false;
    int dragX = 0, dragY = 0; // grab point inside the dialog
    int id;
    bool isModal;
    int result = -1; // 1 yes/ok (or the only button), 0 no/cancel
    int buttonHorzSpacing = 8;
    int buttonSidePadding = 0;
    int keyPressed = 0; // Escape or Enter gone down here, clicked when it comes up

    Dialog(Image* boxImage, Image* buttonImage, int dialogId, bool modal, const std::string& header,
           const std::string& lines, const std::string& footer, int mode);
    ~Dialog() override;

    virtual void SetButtonFont(Font* font);
    virtual void SetHeaderFont(Font* font);
    virtual void SetLinesFont(Font* font);
    virtual int GetPreferredHeight(int forWidth);
    virtual bool IsModal();
    virtual int WaitForResult(bool autoKill);

    void SetColor(int index, const Color& color) override;
    void AddedToManager(WidgetManager* mgr) override;
    void RemovedFromManager(WidgetManager* mgr) override;
    void OrderInManagerChanged() override;
    using Widget::Resize;
    void Resize(int newX, int newY, int newWidth, int newHeight) override;
    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    void MouseDrag(int localX, int localY) override;
    using Widget::MouseUp;
    void MouseUp(int localX, int localY) override;
    // The keyboard: the focus goes on to the first button; Escape (from the
    // dialog or any control whose focusParent it is) clicks NO / CANCEL, or
    // the only button; Enter on the dialog itself clicks YES / OK.
    void GotFocus() override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;
    // A click on one of the dialog's own buttons, as the mouse gives it.
    void ClickButton(DialogButton* button);

    using ButtonListener::ButtonPress;
    void ButtonPress(int buttonId) override;
    void ButtonClicked(int buttonId) override;
    void ButtonHeldTick(int buttonId) override;

  private:
    void EnsureFonts();
    int BodyWidth() const;
    int BodyLineSpacing() const;
    int ButtonImageHeight() const;
    bool IsOwnButton(int buttonId) const;
    VellAppBase* App();
    ButtonListener* AppListener();
    void SetCursor(int kind);
};

} // namespace Vell

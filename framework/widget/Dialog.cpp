/*
 * Implements the dialog declared in Dialog.h. The constructor builds zero, one or two
 * DialogButtons from buttonMode, with the dialog as their listener. The manager hooks add, remove
 * and reorder those buttons together with the dialog. Resize lays the buttons along the bottom,
 * while Draw and GetPreferredHeight walk the same header, body, footer and button stack, so a
 * spacing change in one must be matched in the other. A left press starts a drag that MouseDrag
 * keeps near the screen; Escape and Enter are latched on KeyDown and acted on in KeyUp, and button
 * events set result before being forwarded to the application.
 */
#include "framework/widget/Dialog.h"

#include <algorithm>

#include "framework/app/VellAppBase.h"
#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {

// Cursor kinds handed to the application's SetCursorType: the drag kind is shown while a drag runs
// and the arrow comes back on MouseUp.
constexpr int kCursorArrow = 0;
constexpr int kCursorDrag = 2;
// How far a dragged dialog may go past a screen edge, and how far from its
// own edges the grab point is kept.
constexpr int kEdgeSlack = 8;

// These font helpers read 0 for a null font, so the layout sums below treat a missing font as
// zero-sized instead of failing.
int Ascent(Font* f) {
    return f ? f->GetAscent() : 0;
}
int AscentPadding(Font* f) {
    return f ? f->GetAscentPadding() : 0;
}
int FontHeight(Font* f) {
    return f ? f->GetHeight() : 0;
}
int LineSpacing(Font* f) {
    return f ? f->GetLineSpacing() : 0;
}

// Clamps v into [lo, hi]; the max is applied last, so when hi < lo the result is lo, e.g.
// KeepInside(20, 8, 5): min(20, 5) = 5, then max(8, 5) = 8.
int KeepInside(int v, int lo, int hi) {
    return std::max(lo, std::min(v, hi));
}

} // namespace

Dialog::Dialog(Image* boxImage, Image* buttonImage, int dialogId, bool modal,
               const std::string& header, const std::string& lines, const std::string& footer,
               int mode)
    : componentImage(boxImage), dialogHeader(header), dialogFooter(footer), dialogLines(lines),
      buttonMode(mode), id(dialogId), isModal(modal) {
    hasHoles = true;
    blendsWithBackground = true;
    // Colour 0 is the header, 1 the body and 2 the footer (see Draw); 3 and 4 are also passed on
    // to the buttons by SetColor.
    colors = {Color(255, 255, 255), Color(255, 255, 0), Color(255, 255, 255), Color(255, 255, 255),
              Color(255, 255, 255)};

    // OK and CANCEL are texts of the application's string table.
    std::string okLabel, cancelLabel;
    // These pointers are only read inside this constructor, where the string literals or okLabel
    // and cancelLabel they point into are still alive.
    const char* yesLabel = nullptr;
    const char* noLabel = nullptr;
    if (buttonMode == 1) {
        yesLabel = "YES";
        noLabel = "NO";
    } else if (buttonMode == 2) {
        okLabel = gVellApp ? gVellApp->GetString("DIALOG_BUTTON_OK", "OK") : "OK";
        cancelLabel = gVellApp ? gVellApp->GetString("DIALOG_BUTTON_CANCEL", "CANCEL") : "CANCEL";
        yesLabel = okLabel.c_str();
        noLabel = cancelLabel.c_str();
    }
    // Mode 3 has no yesLabel but still gets a single yes button labelled with the footer; mode 0
    // and any other value get no buttons.
    if (yesLabel || buttonMode == 3) {
        yesButton = std::make_unique<DialogButton>(buttonImage, id + kYesOffset, this);
        yesButton->label = buttonMode == 3 ? dialogFooter : yesLabel;
    }
    // A no button is made only in modes 1 and 2, where a yes button is made as well.
    if (noLabel) {
        noButton = std::make_unique<DialogButton>(buttonImage, id + kNoOffset, this);
        noButton->label = noLabel;
    }
}

Dialog::~Dialog() {
    // The buttons go with the dialog; never leave them listed in a manager.
    if (manager) {
        if (yesButton) manager->RemoveWidget(yesButton.get());
        if (noButton) manager->RemoveWidget(noButton.get());
    }
}

void Dialog::SetButtonFont(Font* font) {
    if (yesButton) yesButton->SetFont(font);
    if (noButton) noButton->SetFont(font);
}

// The font is duplicated, so the caller keeps the one it passes; null clears it, and EnsureFonts
// then creates a default at the next Draw or GetPreferredHeight.
void Dialog::SetHeaderFont(Font* font) {
    headerFont.reset(font ? font->Duplicate() : nullptr);
    MarkDirty();
}

void Dialog::SetLinesFont(Font* font) {
    linesFont.reset(font ? font->Duplicate() : nullptr);
    MarkDirty();
}

bool Dialog::IsModal() {
    return isModal;
}

// result stays -1 if no application is reachable or the loop ends without a button click; autoKill
// asks the application to kill the dialog by id after the loop.
int Dialog::WaitForResult(bool autoKill) {
    // The application's message loop runs until this dialog has a result (or
    // the application quits).
    if (VellAppBase* app = App()) {
        app->RunMessageLoop(id);
        if (autoKill) app->KillDialog(id);
    }
    return result;
}

// Indices 3 and 4 become the buttons' colours 0 and 1, which DialogButton::Draw uses for the label
// normally and while over or pressed.
void Dialog::SetColor(int index, const Color& color) {
    Widget::SetColor(index, color);
    if (index == 3 || index == 4) {
        for (DialogButton* b : {yesButton.get(), noButton.get()})
            if (b) b->SetColor(index - 3, color);
    }
}

// The buttons join the same manager right after the dialog; RemovedFromManager and the destructor
// take them out again, so their membership follows the dialog's.
void Dialog::AddedToManager(WidgetManager* mgr) {
    Widget::AddedToManager(mgr);
    for (DialogButton* b : {yesButton.get(), noButton.get()})
        if (b) b->focusParent = this;
    if (yesButton) mgr->AddWidget(yesButton.get());
    if (noButton) mgr->AddWidget(noButton.get());
}

void Dialog::RemovedFromManager(WidgetManager* mgr) {
    Widget::RemovedFromManager(mgr);
    if (yesButton) mgr->RemoveWidget(yesButton.get());
    if (noButton) mgr->RemoveWidget(noButton.get());
}

// Each button is put back in front of the dialog whenever the dialog's place in the order changes,
// so neither ends up behind it.
void Dialog::OrderInManagerChanged() {
    Widget::OrderInManagerChanged();
    if (!manager) return;
    if (yesButton) manager->PutInFront(yesButton.get(), this);
    if (noButton) manager->PutInFront(noButton.get(), this);
}

// Takes the yes button's image height, else the no button's; it is 0 without buttons or an image,
// so no button height is reserved.
int Dialog::ButtonImageHeight() const {
    DialogButton* b = yesButton ? yesButton.get() : noButton.get();
    return b && b->componentImage ? b->componentImage->height : 0;
}

void Dialog::Resize(int newX, int newY, int newWidth, int newHeight) {
    Widget::Resize(newX, newY, newWidth, newHeight);
    const int buttonHeight = ButtonImageHeight();
    // The button row sits on the bottom edge of the content area. Example: x 0, width 300, content
    // insets 24, background insets 0, no side padding, spacing 8: buttonWidth = (300-24-8-24)/2 =
    // 122, yes at 24, no at 24+122+8 = 154, ending at 276.
    const int buttonY = y + height - contentInsets.bottom - backgroundInsets.bottom - buttonHeight;
    if (yesButton && noButton) {
        int buttonWidth =
            (width - contentInsets.right - backgroundInsets.right - 2 * buttonSidePadding -
             buttonHorzSpacing - contentInsets.left - backgroundInsets.left) /
            2;
        int yesX = x + buttonSidePadding + contentInsets.left + backgroundInsets.left;
        yesButton->Resize(yesX, buttonY, buttonWidth, buttonHeight);
        noButton->Resize(yesX + buttonWidth + buttonHorzSpacing, buttonY, buttonWidth,
                         buttonHeight);
    } else if (yesButton) {
        // A single button spans the full content width and ignores buttonSidePadding.
        yesButton->Resize(x + backgroundInsets.left + contentInsets.left, buttonY,
                          width - contentInsets.right - backgroundInsets.right -
                              backgroundInsets.left - contentInsets.left,
                          buttonHeight);
    }
}

// Called from Draw and GetPreferredHeight, so the fonts are created lazily on first use.
void Dialog::EnsureFonts() {
    if (!headerFont) headerFont = CreateSystemFont("SansSerif", 14, 1, false);
    if (!linesFont) linesFont = CreateSystemFont("SansSerif", 12, 1, false);
}

// The 4 pairs with the +2 x offset in Draw, leaving 2 pixels of the content area on each side of
// the body text.
int Dialog::BodyWidth() const {
    return width - contentInsets.right - contentInsets.left - backgroundInsets.left -
           backgroundInsets.right - 4;
}

int Dialog::BodyLineSpacing() const {
    return LineSpacing(linesFont.get()) + lineSpacingOffset;
}

void Dialog::Draw(Graphics* g) {
    EnsureFonts();
    g->DrawImageBox(Rect(backgroundInsets.left, backgroundInsets.top,
                         width - backgroundInsets.left - backgroundInsets.right,
                         height - backgroundInsets.top - backgroundInsets.bottom),
                    componentImage);

    int textY = contentInsets.top + backgroundInsets.top;
    Font* header = headerFont.get();
    if (!dialogHeader.empty()) {
        g->SetFont(header);
        g->SetColor(GetColor(0));
        // The ascent padding is taken off, so the header's baseline sits Ascent - AscentPadding
        // below textY.
        int baseline = textY + Ascent(header) - AscentPadding(header);
        WriteCenteredLine(g, baseline, dialogHeader);
        // Example: textY 24, ascent 12, padding 2, height 16, spaceAfterHeader 10 gives baseline
        // 34 and a body top of 34+16-12+10 = 48; GetPreferredHeight's 24 + (16-2) + 10 gives the
        // same 48.
        textY = baseline + FontHeight(header) - Ascent(header) + spaceAfterHeader;
    }

    g->SetFont(linesFont.get());
    g->SetColor(GetColor(1));
    // The rect's zero height leaves the body unbounded below; the returned height positions the
    // footer.
    int bodyHeight = WriteWordWrapped(
        g, Rect(contentInsets.left + backgroundInsets.left + 2, textY, BodyWidth(), 0), dialogLines,
        BodyLineSpacing(), textAlign);

    // In mode 3 the footer is the button's label, so it is not drawn as text.
    if (!dialogFooter.empty() && buttonMode != 3) {
        g->SetFont(header);
        g->SetColor(GetColor(2));
        // The footer baseline is one header line spacing plus 8 below the body, matching the 8 and
        // LineSpacing that GetPreferredHeight adds.
        WriteCenteredLine(g, textY + bodyHeight + LineSpacing(header) + 8, dialogFooter);
    }
}

int Dialog::GetPreferredHeight(int forWidth) {
    EnsureFonts();
    int h =
        contentInsets.top + contentInsets.bottom + backgroundInsets.top + backgroundInsets.bottom;
    // counted records whether any part is above, so the gap before a part is only added when
    // something precedes it.
    bool counted = false;
    if (!dialogHeader.empty()) {
        h += FontHeight(headerFont.get()) - AscentPadding(headerFont.get());
        counted = true;
    }
    if (!dialogLines.empty()) {
        if (counted) h += spaceAfterHeader;
        // A scratch Graphics only carries linesFont for measuring the wrap; nothing is drawn.
        Graphics scratch;
        scratch.SetFont(linesFont.get());
        // The same width as BodyWidth, but computed for forWidth instead of the current width.
        int bodyWidth = forWidth - contentInsets.right - contentInsets.left -
                        backgroundInsets.left - backgroundInsets.right - 4;
        h += GetWordWrappedHeight(&scratch, bodyWidth, dialogLines, BodyLineSpacing());
        counted = true;
    }
    if (!dialogFooter.empty() && buttonMode != 3) {
        if (counted) h += 8;
        h += LineSpacing(headerFont.get());
        counted = true;
    }
    if (yesButton) {
        if (counted) h += 8;
        // The button row adds an 8-pixel gap before it, the button image height and 8 more below.
        h += ButtonImageHeight() + 8;
    }
    return h;
}

VellAppBase* Dialog::App() {
    // Prefers the manager's application and falls back to gVellApp; null if neither is set.
    return (manager && manager->app) ? manager->app : gVellApp;
}

void Dialog::SetCursor(int kind) {
    if (VellAppBase* app = App()) app->SetCursorType(kind);
}

void Dialog::MouseDown(int localX, int localY, int clickCode) {
    // Only clickCode 1 starts a drag; the grab point is stored in local coordinates.
    if (clickCode == 1) {
        SetCursor(kCursorDrag);
        dragging = true;
        dragX = localX;
        dragY = localY;
    }
    Widget::MouseDown(localX, localY, clickCode);
}

void Dialog::MouseDrag(int localX, int localY) {
    if (!dragging) return;
    const int oldX = x;
    const int oldY = y;
    // The new origin keeps the grab point under the pointer.
    int newX = x + localX - dragX;
    int newY = y + localY - dragY;
    if (manager) {
        // At most kEdgeSlack pixels of the dialog may leave the screen on any side.
        if (newX < -kEdgeSlack) newX = -kEdgeSlack;
        if (newX + width > manager->width + kEdgeSlack) newX = manager->width + kEdgeSlack - width;
        if (newY < -kEdgeSlack) newY = -kEdgeSlack;
        if (newY + height > manager->height + kEdgeSlack)
            newY = manager->height + kEdgeSlack - height;
    }
    // Where the pointer now is on the dialog, kept off its edges, so that the
    // dialog follows again as soon as the pointer comes back.
    dragX = KeepInside(localX + oldX - newX, kEdgeSlack, width - kEdgeSlack - 1);
    dragY = KeepInside(localY + oldY - newY, kEdgeSlack, height - kEdgeSlack - 1);
    // Example: x 0, width 200, dragX 50, pointer at local -30: newX = -80 is clamped to -8, and
    // dragX = KeepInside(-30+0+8, 8, 191) = 8, so the dialog follows again once the pointer passes
    // 8 pixels inside its left edge.
    Move(newX, newY);
}

void Dialog::MouseUp(int localX, int localY) {
    // The arrow is restored only if a drag was on, so an ordinary release leaves the cursor alone.
    if (dragging) {
        SetCursor(kCursorArrow);
        dragging = false;
    }
    Widget::MouseUp(localX, localY);
}

void Dialog::GotFocus() {
    Widget::GotFocus();
    DialogButton* first = yesButton ? yesButton.get() : noButton.get();
    // The focus passes on only to a button that can take it and is already in the manager;
    // otherwise the dialog keeps it.
    if (manager && first && first->focusable && first->visible && !first->disabled &&
        manager->HasWidget(first))
        manager->SetFocus(first);
}

void Dialog::KeyDown(int keyCode) {
    // Escape is always latched, Enter only while the dialog itself has the focus. Only the first
    // such key is latched until its release, and neither reaches Widget::KeyDown.
    if (keyCode == VK_ESCAPE || (keyCode == VK_RETURN && hasFocus && IsClickKey(keyCode))) {
        if (keyPressed == 0) keyPressed = keyCode;
        return;
    }
    Widget::KeyDown(keyCode);
}

void Dialog::KeyUp(int keyCode) {
    if (keyCode != VK_ESCAPE && keyCode != VK_RETURN) {
        Widget::KeyUp(keyCode);
        return;
    }
    // Acting on the release leaves nothing of the key to whatever gets the
    // focus when the dialog goes (Escape there may mean "open the options").
    if (keyCode != keyPressed) return;
    // The latch is cleared before clicking, so a repeated release does nothing and the next press
    // can latch afresh.
    keyPressed = 0;
    if (keyCode == VK_ESCAPE)
        ClickButton(noButton ? noButton.get() : yesButton.get());
    else
        ClickButton(yesButton ? yesButton.get() : noButton.get());
}

// Calls the button's listener as a mouse click would, press first and then clicked; for the
// dialog's own buttons that listener is the dialog, so the click sets result.
void Dialog::ClickButton(DialogButton* button) {
    if (!button || button->disabled || !button->visible) return;
    ButtonListener* target = button->listener;
    if (!target) return;
    target->ButtonPress(button->id, 1);
    target->ButtonClicked(button->id);
}

bool Dialog::IsOwnButton(int buttonId) const {
    return buttonId == id + kYesOffset || buttonId == id + kNoOffset;
}

ButtonListener* Dialog::AppListener() {
    return App();
}

void Dialog::ButtonPress(int buttonId) {
    if (!IsOwnButton(buttonId)) return;
    if (ButtonListener* app = AppListener()) app->ButtonPress(buttonId);
}

void Dialog::ButtonClicked(int buttonId) {
    if (!IsOwnButton(buttonId)) return;
    // A mode 3 button is a yes button, so it gives 1; result is set before forwarding, so the
    // application already sees it when handling the click.
    result = buttonId == id + kYesOffset ? 1 : 0;
    if (ButtonListener* app = AppListener()) app->ButtonClicked(buttonId);
}

void Dialog::ButtonHeldTick(int buttonId) {
    if (!IsOwnButton(buttonId)) return;
    if (ButtonListener* app = AppListener()) app->ButtonHeldTick(buttonId);
}

} // namespace Vell

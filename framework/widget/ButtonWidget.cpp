/*
 * Buttons draw either from image looks or, with no images, from a grey face and bevel, and report
 * to a listener by id. The mouse and key handlers update the pressed, hover and held-key state,
 * tell the listener, and mark the button for redrawing. DrawLooks reads that state when drawing.
 * Update sends held ticks and steps the hover fade kept in overAlpha.
 */
#include "framework/widget/ButtonWidget.h"

#include <algorithm>

#include "framework/font/Font.h"
#include "framework/font/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/ButtonListener.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {

// Built on first use, so a factory installed from another file's setup code lands in an object
// that already exists.
SystemFontFactory& FontFactory() {
    static SystemFontFactory factory;
    return factory;
}

const Color kFace(212, 212, 212);
const Color kShade(132, 132, 132);

} // namespace

void DrawPlainFrame(Graphics* g, int w, int h, bool pressed) {
    const Color light(255, 255, 255), dark(0, 0, 0);
    g->SetColor(pressed ? dark : light);
    // Light edges are drawn first and dark ones after, so the dark edges own the shared corners;
    // with w=10 and h=4, the bottom row is 10 wide at y=3 and the right column 4 high at x=9.
    g->FillRect(0, 0, w - 1, 1);
    g->FillRect(0, 0, 1, h - 1);
    g->SetColor(pressed ? light : dark);
    g->FillRect(0, h - 1, w, 1);
    g->FillRect(w - 1, 0, 1, h);
    g->SetColor(kShade);
    if (pressed) {
        g->FillRect(1, 1, w - 3, 1);
        g->FillRect(1, 1, 1, h - 3);
    } else {
        g->FillRect(1, h - 2, w - 2, 1);
        g->FillRect(w - 2, 1, 1, h - 2);
    }
}

Color PlainFaceColor() {
    return kFace;
}

void SetSystemFontFactory(SystemFontFactory factory) {
    FontFactory() = std::move(factory);
}

std::unique_ptr<Font> CreateSystemFont(const std::string& face, int pointSize, int charSet,
                                       bool bold) {
    const SystemFontFactory& factory = FontFactory();
    // An installed factory is used even when it returns null; a SysFont is made only when none is
    // installed.
    if (factory) return factory(face, pointSize, charSet, bold);
    return std::make_unique<SysFont>(face, pointSize, charSet, bold);
}

ButtonWidget::ButtonWidget(int buttonId, ButtonListener* buttonListener)
    : id(buttonId), listener(buttonListener) {
    colors = {Color(0, 0, 0), Color(0, 0, 0)};
    focusable = true;
}

ButtonWidget::~ButtonWidget() = default;

void ButtonWidget::SetFont(Font* newFont) {
    // Null clears the font; otherwise the caller keeps its own object.
    font.reset(newFont ? newFont->Duplicate() : nullptr);
    MarkDirty();
}

bool ButtonWidget::IsButtonDown() {
    // Down while the mouse is held over it or a click key is held; a disabled button never is.
    return ((isDown && isOver) || keyPressed != 0) && !disabled;
}

void ButtonWidget::MakeDefaultFont(int pointSize, int charSet) {
    if (!font) font = CreateSystemFont("SansSerif", pointSize, charSet, false);
}

void ButtonWidget::DrawLook(Graphics* g, Image* stateImage, const Rect& stateRect, int lookX,
                            int lookY) {
    if (stateRect.width != 0)
        g->DrawImage(buttonImage, lookX, lookY, stateRect);
    else
        g->DrawImage(stateImage, lookX, lookY);
}

void ButtonWidget::Draw(Graphics* g) {
    if (btnNoDraw) return;
    DrawLooks(g);
    if (hasFocus && focusable) DrawFocusMark(g);
}

void ButtonWidget::DrawLooks(Graphics* g) {
    if (!font && !label.empty()) MakeDefaultFont(10, 0);

    // inverted flips the result, so a held button draws the released look and the reverse.
    const bool pressed = IsButtonDown() != inverted;
    int labelX = 0;
    int labelY = 0;
    if (font) {
        int textWidth = font->StringWidth(label);
        // Width 100 and text width 40 give x 30 when centred or 60 when right-aligned; any other
        // value keeps 0.
        if (labelJustify == 0)
            labelX = (width - textWidth) / 2;
        else if (labelJustify == 1)
            labelX = width - textWidth;
        int ascent = font->GetAscent();
        // With ascent 12 and height 30: (12 + 30 - 2 - 1) / 2 = 19.
        labelY = (ascent + height - ascent / 6 - 1) / 2;
    }
    g->SetFont(font.get());

    if (buttonImage || downImage) {
        if (pressed) {
            // A down look is drawn in place; without one, the over or normal look is shifted by
            // one pixel, as is the label, so the button looks pushed in.
            if (HaveDownLook())
                DrawLook(g, downImage, downRect, 0, 0);
            else if (HaveOverLook())
                DrawLook(g, overImage, overRect, 1, 1);
            else
                DrawLook(g, buttonImage, normalRect, 1, 1);
            g->SetColor(GetColor(1));
            g->DrawString(label, labelX + 1, labelY + 1);
            // Returns so the unpressed label below is not drawn as well.
            return;
        }
        if (disabled && HaveDisabledLook()) {
            DrawLook(g, disabledImage, disabledRect, 0, 0);
        } else if (overAlpha > 0 && HaveOverLook()) {
            if (HaveNormalLook()) DrawLook(g, buttonImage, normalRect, 0, 0);
            g->SetColorizeImages(true);
            g->SetColor(Color(255, 255, 255, static_cast<int>(overAlpha * 255)));
            DrawLook(g, overImage, overRect, 0, 0);
            g->SetColorizeImages(false);
        } else if ((isOver || isDown) && HaveOverLook()) {
            DrawLook(g, overImage, overRect, 0, 0);
        } else if (HaveNormalLook()) {
            DrawLook(g, buttonImage, normalRect, 0, 0);
        }
    } else {
        if (!frameNoDraw) {
            g->SetColor(kFace);
            g->FillRect(0, 0, width, height);
            DrawPlainFrame(g, width, height, pressed);
        }
        if (pressed) {
            g->SetColor(Color(0, 0, 0));
            g->DrawString(label, labelX + 1, labelY + 1);
            return;
        }
    }
    // Colour 1 is the label colour while hovered, 0 otherwise.
    g->SetColor(GetColor(isOver ? 1 : 0));
    g->DrawString(label, labelX, labelY);
}

void ButtonWidget::MarkDirtyForHover() {
    // A full redraw happens only when hovering changes the picture: while held down, with an over
    // look, or when the two label colours differ.
    if (isDown || HaveOverLook())
        MarkDirtyFull();
    else if (GetColor(1) != GetColor(0))
        MarkDirtyFull();
}

void ButtonWidget::MouseEnter() {
    Widget::MouseEnter();
    // With no fade-in speed, a leftover fade is dropped so the full over look shows at once
    // instead of the tinted one.
    if (overAlphaFadeInSpeed == 0 && overAlpha > 0) overAlpha = 0;
    MarkDirtyForHover();
    if (listener && !disabled) listener->ButtonMouseEnter(id);
}

void ButtonWidget::MouseLeave() {
    Widget::MouseLeave();
    // With a fade-out speed, a hover that never faded in starts fading out from 1; a speed of 0.1
    // takes ten updates.
    if (overAlphaSpeed == 0 && overAlpha > 0)
        overAlpha = 0;
    else if (overAlphaSpeed > 0 && overAlpha == 0)
        overAlpha = 1; // fade out from the full over look
    MarkDirtyForHover();
    if (listener && !disabled) listener->ButtonMouseLeave(id);
}

void ButtonWidget::MouseMove(int localX, int localY) {
    Widget::MouseMove(localX, localY);
    if (listener && !disabled) listener->ButtonMouseMove(id, localX, localY);
}

void ButtonWidget::MouseDown(int localX, int localY, int clickCode) {
    Widget::MouseDown(localX, localY, clickCode);
    if (listener && !disabled) listener->ButtonPress(id, clickCode);
    MarkDirtyFull();
}

void ButtonWidget::MouseUp(int localX, int localY) {
    Widget::MouseUp(localX, localY);
    // A release that ends a click elsewhere (another window had the focus)
    // is no click on this button.
    bool appHasFocus = !manager || manager->appHasFocus;
    // The release must also be over the button, and the button enabled.
    if (isOver && !disabled && appHasFocus && listener) listener->ButtonClicked(id);
    MarkDirtyFull();
}

void ButtonWidget::LostFocus() {
    Widget::LostFocus();
    // Drops a held click key so the button does not stay drawn pressed once the focus is
    // elsewhere.
    if (keyPressed != 0) {
        keyPressed = 0;
        MarkDirtyFull();
    }
}

void ButtonWidget::KeyChar(char c) {
    // The characters of the keys that click the button are the button's.
    if (c == ' ' || c == '\r') return;
    Widget::KeyChar(c);
}

void ButtonWidget::KeyDown(int keyCode) {
    if (!IsClickKey(keyCode)) {
        Widget::KeyDown(keyCode);
        return;
    }
    if (disabled || keyPressed != 0) return; // a held key repeats: one click
    keyPressed = keyCode;
    MarkDirtyFull();
}

void ButtonWidget::KeyUp(int keyCode) {
    if (keyCode != VK_RETURN && keyCode != VK_SPACE) {
        Widget::KeyUp(keyCode);
        return;
    }
    // Only the key that went down here clicks: a release whose press went to
    // whatever had the focus before (the key that opened this screen) does not.
    if (keyCode != keyPressed) return;
    keyPressed = 0;
    MarkDirtyFull();
    if (disabled || !listener) return;
    // A click by key is a press and a release over the button, as the mouse gives them.
    listener->ButtonPress(id, 1);
    listener->ButtonClicked(id);
}

void ButtonWidget::Update() {
    Widget::Update();
    if (isDown && isOver && !disabled && listener) listener->ButtonHeldTick(id);
    // Fades in by overAlphaFadeInSpeed on each update while hovered, capped at 1.
    if (isOver && overAlphaFadeInSpeed > 0 && overAlpha < 1) {
        overAlpha = std::min(1.0, overAlpha + overAlphaFadeInSpeed);
        MarkDirty();
    }
    // Fades out once the button is neither held nor hovered; with no fade-out speed, the fade ends
    // at once.
    if (!isDown && !isOver && overAlpha > 0) {
        overAlpha = overAlphaSpeed > 0 ? std::max(0.0, overAlpha - overAlphaSpeed) : 0.0;
        MarkDirty();
    }
}

void ButtonWidget::SetDisabled(bool isDisabled) {
    Widget::SetDisabled(isDisabled);
    // Redraws only when there is a disabled look to switch to.
    if (HaveDisabledLook()) MarkDirty();
}

} // namespace Vell

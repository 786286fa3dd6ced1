/*
 * Draws a dialog button from its box image, or with ButtonWidget's drawing when it has none.
 * Either the whole image or, when normalRect is set, one rectangle per state fills the button; the
 * label is centred over it and moved with the face while pressed, then the focus mark is added.
 */
#include "framework/widget/DialogButton.h"

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"

namespace Vell {

DialogButton::DialogButton(Image* boxImage, int buttonId, ButtonListener* buttonListener)
    : ButtonWidget(buttonId, buttonListener), componentImage(boxImage) {
    showsHandCursor = true;
    colors = {Color(255, 255, 255), Color(255, 255, 255)};
}

void DialogButton::Draw(Graphics* g) {
    if (!componentImage) {
        ButtonWidget::Draw(g);
        return;
    }
    // A default font is made only when there is a label to draw.
    if (!font && !label.empty()) MakeDefaultFont(12, 1);

    const bool pressed = IsButtonDown();
    int shiftX = pressed ? translateX : 0;
    int shiftY = pressed ? translateY : 0;
    // With state rectangles the face is not shifted, only the label; without them the whole box
    // moves by translateX/translateY.
    if (normalRect.width != 0) {
        const Rect& state = pressed ? downRect : isOver ? overRect : normalRect;
        g->DrawImageBox(state, Rect(0, 0, width, height), componentImage);
    } else {
        g->DrawImageBox(Rect(shiftX, shiftY, width, height), componentImage);
    }

    if (font) {
        int ascent = font->GetAscent();
        int labelX = (width - font->StringWidth(label)) / 2 + textOffsetX + shiftX;
        // Example: ascent 12, height 30, padding 2, offsets 0, not pressed: (12+30-2-2-1)/2 = 18
        // for the baseline.
        int labelY = textOffsetY +
                     (ascent + height - ascent / 6 - font->GetAscentPadding() - 1) / 2 + shiftY;
        g->SetFont(font.get());
        g->SetColorizeImages(true);
        // The pressed look takes the over colour (a key press, unlike the
        // mouse's, comes without the pointer over the button).
        g->SetColor(GetColor(isOver || pressed ? 1 : 0));
        g->DrawString(label, labelX, labelY);
        g->SetColorizeImages(false);
    }
    if (hasFocus && focusable) DrawFocusMark(g);
}

} // namespace Vell

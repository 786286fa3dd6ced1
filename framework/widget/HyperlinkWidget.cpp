/*
 * Draws a link label centred in the widget with underlineSize one-pixel rows starting
 * underlineOffset below its baseline, in overColor while the mouse is over it. Entering and
 * leaving force a full repaint so the colour change shows.
 */
#include "framework/widget/HyperlinkWidget.h"

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"

namespace Vell {

HyperlinkWidget::HyperlinkWidget(int linkId, ButtonListener* linkListener)
    : ButtonWidget(linkId, linkListener) {
    showsHandCursor = true;
}

void HyperlinkWidget::Draw(Graphics* g) {
    if (!font && !label.empty()) MakeDefaultFont(10, 0);
    // With no label no default font is made, so nothing is drawn.
    if (!font) return;
    int textWidth = font->StringWidth(label);
    int textX = (width - textWidth) / 2;
    // The baseline is centred from the ascent alone, e.g. ascent 10 and height 20 give (10+20)/2-1
    // = 14.
    int textY = (font->GetAscent() + height) / 2 - 1;
    g->SetFont(font.get());
    g->SetColor(isOver ? overColor : color);
    g->DrawString(label, textX, textY);
    for (int i = 0; i < underlineSize; ++i)
        g->FillRect(textX, textY + underlineOffset + i, textWidth, 1);
    if (hasFocus && focusable) DrawFocusMark(g);
}

void HyperlinkWidget::MouseEnter() {
    ButtonWidget::MouseEnter();
    MarkDirtyFull();
}

void HyperlinkWidget::MouseLeave() {
    ButtonWidget::MouseLeave();
    MarkDirtyFull();
}

} // namespace Vell

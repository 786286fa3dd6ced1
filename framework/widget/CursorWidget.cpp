/*
 * Draws its image at its origin every frame and never takes the mouse; the hot spot is the image
 * centre, so 32 by 32 gives 16,16, or 0,0 without an image.
 */
#include "framework/widget/CursorWidget.h"

#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

namespace Vell {

CursorWidget::CursorWidget() {
    acceptsMouse = false;
    SetRedrawsEveryFrame(true);
}

void CursorWidget::Draw(Graphics* g) {
    if (cursorImage) g->DrawImage(cursorImage, 0, 0);
}

Point CursorWidget::GetHotSpot() const {
    if (!cursorImage) return Point(0, 0);
    return Point(cursorImage->width / 2, cursorImage->height / 2);
}

} // namespace Vell

#pragma once
// A dialog's button: a nine-part box image (or rectangles of one, per state)
// with a centred label that moves with the face when pressed.
#include "framework/widget/ButtonWidget.h"

namespace Vell {

class DialogButton : public ButtonWidget {
  public:
    Image* componentImage; // not owned; the nine-part box
    int translateX = 1;    // how far the face moves when pressed
    int translateY = 1;
    int textOffsetX = 0;
    int textOffsetY = 0;

    DialogButton(Image* boxImage, int buttonId, ButtonListener* buttonListener);

    void Draw(Graphics* g) override;
};

} // namespace Vell

#pragma once
// A text link: the label centred and underlined, in its own colour while the
// mouse is over it. Behaves as a button otherwise.
#include "framework/widget/ButtonWidget.h"

namespace Vell {

class HyperlinkWidget : public ButtonWidget {
  public:
    Color color = Color::White;
    Color overColor = Color::White;
    int underlineSize = 1;   // rows of underline
    int underlineOffset = 3; // below the baseline

    HyperlinkWidget(int linkId, ButtonListener* linkListener);

    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
};

} // namespace Vell

#pragma once
// A two-state box drawn from two images (or two rectangles of one sprite
// sheet); any mouse button toggles it, and so do Enter and Space when it has
// the keyboard focus.
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

namespace Vell {

class CheckboxListener;
class Image;

class Checkbox : public Widget {
  public:
    CheckboxListener* listener; // not owned
    int id;
    bool checked = false;
    Image* uncheckedImage; // not owned; the sprite sheet when checkedRect has a width
    Image* checkedImage;
    Rect checkedRect, uncheckedRect;

    Checkbox(Image* unchecked, Image* checkedLook, int checkboxId,
             CheckboxListener* checkboxListener);

    virtual void SetChecked(bool isChecked, bool tellListener = true);
    virtual bool IsChecked();

    void Draw(Graphics* g) override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    // Enter or Space toggles the focused box when it comes up.
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;

    int keyPressed = 0; // the toggling key held down while focused (0: none)
};

} // namespace Vell

/*
 * A box that toggles on mouse down, and on the release of a click key it saw go down, telling its
 * listener each time. It draws from two images or, when checkedRect has a width, from two
 * rectangles of uncheckedImage.
 */
#include "framework/widget/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/CheckboxListener.h"

namespace Vell {

Checkbox::Checkbox(Image* unchecked, Image* checkedLook, int checkboxId,
                   CheckboxListener* checkboxListener)
    : listener(checkboxListener), id(checkboxId), uncheckedImage(unchecked),
      checkedImage(checkedLook) {
    showsHandCursor = true;
    focusable = true;
}

void Checkbox::SetChecked(bool isChecked, bool tellListener) {
    // With tellListener false, only the state and the picture change; the listener hears nothing.
    checked = isChecked;
    if (tellListener && listener) listener->CheckboxToggled(id, checked);
    MarkDirty();
}

bool Checkbox::IsChecked() {
    return checked;
}

void Checkbox::Draw(Graphics* g) {
    if (checkedRect.width != 0)
        g->DrawImage(uncheckedImage, 0, 0, checked ? checkedRect : uncheckedRect);
    else
        g->DrawImage(checked ? checkedImage : uncheckedImage, 0, 0);
    if (hasFocus && focusable) DrawFocusMark(g);
}

void Checkbox::MouseDown(int localX, int localY, int clickCode) {
    Widget::MouseDown(localX, localY, clickCode);
    // Toggles on the press, not on the release, whatever the click code.
    checked = !checked;
    if (listener) listener->CheckboxToggled(id, checked);
    MarkDirty();
}

} // namespace Vell

namespace Vell {

void Checkbox::LostFocus() {
    Widget::LostFocus();
    // Forgets a held key, so its later release elsewhere toggles nothing.
    keyPressed = 0;
}

void Checkbox::KeyChar(char c) {
    // Space and Enter are the box's own keys, so their characters go no further.
    if (c == ' ' || c == '\r') return;
    Widget::KeyChar(c);
}

void Checkbox::KeyDown(int keyCode) {
    if (!IsClickKey(keyCode)) {
        Widget::KeyDown(keyCode);
        return;
    }
    // Key repeats while the key is held keep the first key and do nothing more.
    if (!disabled && keyPressed == 0) keyPressed = keyCode;
}

void Checkbox::KeyUp(int keyCode) {
    if (keyCode != VK_RETURN && keyCode != VK_SPACE) {
        Widget::KeyUp(keyCode);
        return;
    }
    // Only a key that went down here (not the release of the key that
    // brought the focus here).
    if (keyCode != keyPressed) return;
    keyPressed = 0;
    if (disabled) return;
    checked = !checked;
    if (listener) listener->CheckboxToggled(id, checked);
    MarkDirty();
}

} // namespace Vell

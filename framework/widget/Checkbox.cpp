#include "framework/widget/Checkbox.h"

#include "framework/graphics/Graphics.h"
#include "framework/widget/CheckboxListener.h"

namespace Vell {

Checkbox::Checkbox(Image* unchecked, Image* checkedLook, int checkboxId,
                   CheckboxListener* checkboxListener)
    : listener(checkboxListener), id(checkboxId), uncheckedImage(unchecked),
      checkedImage(checkedLook) {
    showsHandCursor = true;
}

void Checkbox::SetChecked(bool isChecked, bool tellListener) {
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
}

void Checkbox::MouseDown(int localX, int localY, int clickCode) {
    Widget::MouseDown(localX, localY, clickCode);
    checked = !checked;
    if (listener) listener->CheckboxToggled(id, checked);
    MarkDirty();
}

} // namespace Vell

#pragma once
// The software mouse cursor: an image drawn with its centre at the pointer.
// It repaints every frame over the manager's background cache.
#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

namespace Vell {

class Image;

class CursorWidget : public Widget {
  public:
    Image* cursorImage = nullptr; // not owned

    CursorWidget();

    void Draw(Graphics* g) override;
    // The pixel placed at the pointer: the image centre, (0, 0) without an image.
    Point GetHotSpot() const;
};

} // namespace Vell

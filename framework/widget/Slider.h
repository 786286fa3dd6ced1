#pragma once
// A horizontal slider: a three-cell track image and a thumb that is dragged
// (only the thumb: a press elsewhere on the track does nothing). The value is
// 0..1 from the left end to the right end.
#include "framework/widget/Widget.h"

namespace Vell {

class Image;
class SliderListener;

class Slider : public Widget {
  public:
    SliderListener* listener; // not owned
    double value = 0;
    int id;
    Image* trackImage; // not owned; three equal cells: left end, middle, right end
    Image* thumbImage; // not owned
    bool dragging = false;
    int grabOffset = 0;   // where on the thumb it was grabbed
    double keyStep = 0.1; // how far Left and Right move the value

    Slider(Image* track, Image* thumb, int sliderId, SliderListener* sliderListener);

    // Not clamped and not reported: the creator sets what it already knows.
    virtual void SetValue(double newValue);

    void Draw(Graphics* g) override;
    void MouseMove(int localX, int localY) override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    void MouseDrag(int localX, int localY) override;
    using Widget::MouseUp;
    void MouseUp(int localX, int localY) override;
    void MouseLeave() override;
    // With the keyboard focus: Left and Right move the value a step, Home
    // and End to the ends (Up and Down move the focus on).
    void KeyDown(int keyCode) override;

    int ThumbWidth() const;
    int ThumbX() const;

  private:
    void SetCursor(int kind);
};

} // namespace Vell

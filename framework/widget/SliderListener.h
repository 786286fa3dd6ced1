#pragma once

namespace Vell {

class SliderListener {
  public:
    virtual ~SliderListener() = default;

    // value is 0..1 while dragging.
    virtual void SliderValueChanged(int /*id*/, double /*value*/) {}
};

} // namespace Vell

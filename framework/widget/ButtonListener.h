#pragma once
// What a button reports, by the id its creator gave it. Every operation does
// nothing unless overridden; the application itself is a ButtonListener.

namespace Vell {

class ButtonListener {
  public:
    virtual ~ButtonListener() = default;

    virtual void ButtonMouseEnter(int /*id*/) {}
    virtual void ButtonMouseLeave(int /*id*/) {}
    virtual void ButtonMouseMove(int /*id*/, int /*x*/, int /*y*/) {}
    // Most listeners do not care which click it was.
    virtual void ButtonPress(int id, int /*clickCount*/) { ButtonPress(id); }
    virtual void ButtonPress(int /*id*/) {}
    // Released over the button.
    virtual void ButtonClicked(int /*id*/) {}
    // Once per update while held down over the button.
    virtual void ButtonHeldTick(int /*id*/) {}
};

} // namespace Vell

#pragma once

namespace Vell {

class CheckboxListener {
  public:
    virtual ~CheckboxListener() = default;

    virtual void CheckboxToggled(int /*id*/, bool /*checked*/) {}
};

} // namespace Vell

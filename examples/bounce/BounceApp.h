#pragma once
// The smallest complete Vell program worth reading: an application object, one
// widget that moves a square at the fixed 100-tick logic clock, keys that
// steer it, text drawn with a system font, and a sound-free, data-free start.
// The same class runs in a window (main.cpp) and headless under the test
// platform (tests/examples/BounceAppTest.cpp).
#include <memory>
#include <string>

#include <vell/app/VellAppBase.h>
#include <vell/font/Font.h>
#include <vell/widget/Widget.h>

namespace Bounce {

// A square that moves one step per logic tick and bounces off the edges.
class Field : public Vell::Widget {
  public:
    static constexpr int kSize = 40;
    int squareX = 300, squareY = 220; // top-left, in the widget's coordinates
    int stepX = 2, stepY = 1;         // pixels per tick
    int bounces = 0;
    bool frozen = false;

    Field();
    bool WantsFocus() override { return true; }
    // Logic: exactly once per tick (100 a second), never tied to the frame rate.
    void Update() override;
    void Draw(Vell::Graphics* g) override;
    // Arrow keys steer (Windows virtual-key codes), Space freezes.
    void KeyDown(int keyCode) override;
    // A click puts the square where the mouse is.
    using Widget::MouseDown;
    void MouseDown(int x, int y, int clickCode) override;

  private:
    std::unique_ptr<Vell::Font> font;
};

class BounceApp : public Vell::VellAppBase {
  public:
    // Without a platform the SDL one is made; tests hand in the null platform.
    explicit BounceApp(std::unique_ptr<Vell::Platform> platform = nullptr);
    ~BounceApp() override;

    void Init() override;
    Field* GetField() { return field.get(); }

  private:
    std::unique_ptr<Field> field;
};

} // namespace Bounce

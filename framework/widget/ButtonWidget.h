#pragma once
// A push button: image looks (separate images or rectangles of one sprite
// sheet), or a plain bevelled look when it has no images, with a text label.
#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/Rect.h"
#include "framework/widget/Widget.h"

namespace Vell {

class ButtonListener;
class Font;
class Image;

// The operating-system font the controls fall back on when their creator gave
// them none: a SysFont, unless another source is installed (tests install
// fakes). A source may give null; a control without a font draws no text.
using SystemFontFactory = std::function<std::unique_ptr<Font>(
    const std::string& face, int pointSize, int charSet, bool bold)>;
void SetSystemFontFactory(SystemFontFactory factory);
std::unique_ptr<Font> CreateSystemFont(const std::string& face, int pointSize, int charSet,
                                       bool bold);

// The plain system look of a control's frame, w by h from the context's
// origin: raised (light top-left, dark bottom-right, a grey inner shade), or
// sunken when pressed. The face inside is left as it is.
void DrawPlainFrame(Graphics* g, int w, int h, bool pressed);
// The grey of a plain face.
Color PlainFaceColor();

class ButtonWidget : public Widget {
  public:
    int id;
    std::string label;
    int labelJustify = 0; // 0 centred, 1 right-aligned, anything else left
    std::unique_ptr<Font> font;
    Image* buttonImage = nullptr; // not owned; also the sprite sheet for the rectangles
    Image* overImage = nullptr;
    Image* downImage = nullptr;
    Image* disabledImage = nullptr;
    // A rectangle with a width draws its state from buttonImage instead of the state's image.
    Rect normalRect, overRect, downRect, disabledRect;
    bool inverted = false; // swaps the pressed and released looks
    bool btnNoDraw = false;
    bool frameNoDraw = false; // plain look without background and bevel
    ButtonListener* listener; // not owned
    double overAlpha = 0;     // strength of the over look while it fades
    double overAlphaSpeed = 0;
    double overAlphaFadeInSpeed = 0;
    // Enter or Space held down while the button has the focus (0: none). The
    // button shows pressed meanwhile and is clicked when that key comes up.
    int keyPressed = 0;

    ButtonWidget(int buttonId, ButtonListener* buttonListener);
    ~ButtonWidget() override;

    // Keeps a duplicate of the font.
    virtual void SetFont(Font* newFont);
    virtual bool IsButtonDown();

    void Draw(Graphics* g) override;
    void Update() override;
    void SetDisabled(bool isDisabled) override;
    void MouseEnter() override;
    void MouseLeave() override;
    void MouseMove(int localX, int localY) override;
    using Widget::MouseDown;
    void MouseDown(int localX, int localY, int clickCode) override;
    using Widget::MouseUp;
    void MouseUp(int localX, int localY) override;
    void LostFocus() override;
    void KeyChar(char c) override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;

    bool HaveNormalLook() const { return buttonImage || normalRect.width != 0; }
    bool HaveOverLook() const { return overImage || overRect.width != 0; }
    bool HaveDownLook() const { return downImage || downRect.width != 0; }
    bool HaveDisabledLook() const { return disabledImage || disabledRect.width != 0; }

  protected:
    // Draws one state's look: through its rectangle from the sprite sheet when
    // the rectangle has a width, else its own image.
    void DrawLook(Graphics* g, Image* stateImage, const Rect& stateRect, int lookX, int lookY);
    void MakeDefaultFont(int pointSize, int charSet);
    // Everything of Draw but the focus mark.
    void DrawLooks(Graphics* g);
    void MarkDirtyForHover();
};

} // namespace Vell

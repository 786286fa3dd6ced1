// The spattix program: one application object, Init, Start, delete.
// Until the game's own application class arrives, a placeholder screen shows
// that the window, the clock, the keys and the mouse work.
#include <memory>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/Graphics.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

namespace {

using namespace Vell;

// Parchment with eight direction pads (Q W E / A D / Z X C, keypad or arrows
// light them), a blot that follows the mouse (red while a button is held,
// grows with the wheel) and a strip that crawls one pixel per logic tick.
class PlaceholderScreen : public Widget {
  public:
    PlaceholderScreen() { Resize(0, 0, 640, 480); }

    bool WantsFocus() override { return true; }

    void Update() override {
        Widget::Update();
        MarkDirty();
    }

    void Draw(Graphics* g) override {
        g->SetColor(Color(236, 224, 196));
        g->FillRect(0, 0, width, height);
        for (int i = 0; i < 8; ++i) {
            static constexpr int kCol[8] = {0, 1, 2, 0, 2, 0, 1, 2};
            static constexpr int kRow[8] = {0, 0, 0, 1, 1, 2, 2, 2};
            g->SetColor(lit[i] ? Color(40, 40, 120) : Color(200, 186, 150));
            g->FillRect(200 + kCol[i] * 84, 120 + kRow[i] * 84, 72, 72);
        }
        g->SetColor(Color(60, 50, 40));
        g->FillRect(updateCount % width, height - 12, 40, 6);
        g->SetColor(buttons ? Color(170, 30, 30, 200) : Color(30, 30, 30, 160));
        g->FillRect(mouseX - blot / 2, mouseY - blot / 2, blot, blot);
    }

    void KeyDown(int key) override { SetPad(key, true); }
    void KeyUp(int key) override { SetPad(key, false); }
    void MouseMove(int x, int y) override { Track(x, y); }
    void MouseDrag(int x, int y) override { Track(x, y); }
    void MouseDown(int x, int y, int button, int) override {
        buttons |= 1 << button;
        Track(x, y);
    }
    void MouseUp(int x, int y, int button, int) override {
        buttons &= ~(1 << button);
        Track(x, y);
    }
    void MouseWheel(int delta) override {
        blot = std::clamp(blot + delta * 4, 8, 96);
        MarkDirty();
    }

  private:
    void Track(int x, int y) {
        mouseX = x;
        mouseY = y;
        MarkDirty();
    }
    void SetPad(int key, bool down) {
        // Direction order: up-left, up, up-right, left, right, down-left, down, down-right.
        static constexpr int kKeys[8][3] = {
            {'Q', VK_NUMPAD0 + 7, 0},        {'W', VK_NUMPAD0 + 8, VK_UP},
            {'E', VK_NUMPAD0 + 9, 0},        {'A', VK_NUMPAD0 + 4, VK_LEFT},
            {'D', VK_NUMPAD0 + 6, VK_RIGHT}, {'Z', VK_NUMPAD0 + 1, 0},
            {'X', VK_NUMPAD0 + 2, VK_DOWN},  {'C', VK_NUMPAD0 + 3, 0}};
        for (int i = 0; i < 8; ++i)
            for (int k : kKeys[i])
                if (k != 0 && k == key) lit[i] = down;
        MarkDirty();
    }

    bool lit[8] = {};
    int mouseX = -100, mouseY = -100, buttons = 0, blot = 32;
};

class PlaceholderApp : public VellAppBase {
  public:
    PlaceholderApp() {
        productName = "Spattix";
        productVersion = "1.0";
        windowTitle = productName + " - " + productVersion;
        registryKey = "FernwoodWorks\\Spattix";
        vsyncPacing = true;
    }
    ~PlaceholderApp() override {
        if (screen && widgetManager) widgetManager->RemoveWidget(screen.get());
    }
    void Init() override {
        VellAppBase::Init();
        screen = std::make_unique<PlaceholderScreen>();
        widgetManager->AddWidget(screen.get());
        widgetManager->SetFocus(screen.get());
    }

  private:
    std::unique_ptr<PlaceholderScreen> screen;
};

} // namespace

int main(int argc, char** argv) {
    Vell::SetProcessArguments(argc, argv);
    auto app = std::make_unique<PlaceholderApp>();
    app->Init();
    app->Start();
    app.reset();
    return 0;
}

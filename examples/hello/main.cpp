// hello: a first Vell program. A square moves while an arrow key is held,
// Escape quits. Build it against an installed SDK (see docs/framework.md).
#include <memory>

#include <vell/app/VellAppBase.h>
#include <vell/graphics/Graphics.h>
#include <vell/platform/Platform.h>
#include <vell/platform/VirtualKeys.h>
#include <vell/widget/Widget.h>
#include <vell/widget/WidgetManager.h>

class Board : public Vell::Widget {
  public:
    int x = 300, y = 220;

    bool WantsFocus() override { return true; }

    // Once per logic tick, 100 times a second whatever the frame rate.
    void Update() override {
        Widget::Update();
        // Held keys are the widget manager's: keyDown[virtual-key code].
        const auto& held = Vell::gVellApp->widgetManager->keyDown;
        const int oldX = x, oldY = y;
        if (held[Vell::VK_LEFT] && x > 0) x -= 2;
        if (held[Vell::VK_RIGHT] && x < width - 40) x += 2;
        if (held[Vell::VK_UP] && y > 0) y -= 2;
        if (held[Vell::VK_DOWN] && y < height - 40) y += 2;
        if (x != oldX || y != oldY) MarkDirty(); // only dirty widgets are drawn again
    }

    void Draw(Vell::Graphics* g) override {
        g->SetColor(Vell::Color(24, 28, 40));
        g->FillRect(0, 0, width, height);
        g->SetColor(Vell::Color(240, 190, 60));
        g->FillRect(x, y, 40, 40);
    }

    void KeyDown(int keyCode) override {
        // Shutdown ends the main loop; Start then returns.
        if (keyCode == Vell::VK_ESCAPE) Vell::gVellApp->Shutdown();
    }
};

class HelloApp : public Vell::VellAppBase {
  public:
    HelloApp() {
        productName = "Hello";
        windowTitle = "Hello, Vell";
        registryKey = "Me\\Hello"; // settings: ~/.config/Me/Hello/
    }
    ~HelloApp() override {
        // A widget leaves the manager before it goes.
        if (widgetManager) widgetManager->RemoveWidget(&board);
    }

    void Init() override {
        VellAppBase::Init(); // command line, settings, window, sound
        if (shuttingDown) return;
        board.Resize(0, 0, width, height);
        widgetManager->AddWidget(&board);
        widgetManager->SetFocus(&board);
    }

  private:
    Board board;
};

int main(int argc, char** argv) {
    Vell::SetProcessArguments(argc, argv); // the command line the application reads
    auto app = std::make_unique<HelloApp>();
    app->Init();
    app->Start(); // the main loop, until Shutdown or the window's close
    return 0;
}

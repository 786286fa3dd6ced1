/*
 * Implements the bouncing-square widget and the application that hosts it. On each logic tick,
 * Field::Update moves the square by its step unless it is frozen, reflects it off any edge it
 * crossed, and counts each reflection. KeyDown and MouseDown change the step, the frozen flag or
 * the position, and Draw paints the background, the square and the bounce count. BounceApp sets
 * its names, settings key and size in the constructor. Init then makes the field after the base
 * Init, sizes it to the window, adds it to the widget manager and gives it focus, and the
 * destructor takes it out again.
 */
#include "BounceApp.h"

#include <algorithm>
#include <string>

#include <vell/graphics/Graphics.h>
#include <vell/platform/VirtualKeys.h>
#include <vell/widget/ButtonWidget.h>
#include <vell/widget/WidgetManager.h>

namespace Bounce {

Field::Field() : font(Vell::CreateSystemFont("SansSerif", 12, 0, false)) {}

void Field::Update() {
    Widget::Update();
    if (frozen) return;
    squareX += stepX;
    squareY += stepY;
    // Off an edge: step back inside and turn round.
    if (squareX < 0 || squareX + kSize > width) {
        stepX = -stepX;
        // Moving back two steps undoes the overshoot. For example, with width 640, x 600 and step
        // 2, the square reaches 602 (602+40 > 640), the step becomes -2, and x ends at 598.
        squareX += 2 * stepX;
        ++bounces;
    }
    if (squareY < 0 || squareY + kSize > height) {
        stepY = -stepY;
        squareY += 2 * stepY;
        ++bounces;
    }
    // The manager repaints dirty widgets only.
    MarkDirty();
}

void Field::Draw(Vell::Graphics* g) {
    g->SetColor(Vell::Color(24, 28, 40));
    g->FillRect(0, 0, width, height);
    g->SetColor(frozen ? Vell::Color(120, 120, 120) : Vell::Color(230, 90, 60));
    g->FillRect(squareX, squareY, kSize, kSize);
    if (font) {
        g->SetFont(font.get());
        g->SetColor(Vell::Color(230, 230, 230));
        g->DrawString("Arrows steer, Space freezes, a click moves the square.  Bounces: " +
                          std::to_string(bounces),
                      10, 20);
    }
}

void Field::KeyDown(int keyCode) {
    switch (keyCode) {
    case Vell::VK_LEFT:
        stepX = -2;
        break;
    case Vell::VK_RIGHT:
        stepX = 2;
        break;
    case Vell::VK_UP:
        stepY = -1;
        break;
    case Vell::VK_DOWN:
        stepY = 1;
        break;
    case Vell::VK_SPACE:
        frozen = !frozen;
        break;
    default:
        // Other keys change nothing, so they return without marking the widget dirty.
        return;
    }
    MarkDirty();
}

void Field::MouseDown(int x, int y, int /*clickCode*/) {
    // Centres the square on the click and clamps it inside the widget. A click at x 10 gives 10-20
    // = -10, which clamps to 0.
    squareX = std::max(0, std::min(x - kSize / 2, width - kSize));
    squareY = std::max(0, std::min(y - kSize / 2, height - kSize));
    MarkDirty();
}

BounceApp::BounceApp(std::unique_ptr<Vell::Platform> platformIn)
    : VellAppBase(std::move(platformIn)) {
    productName = "Vell Bounce";
    windowTitle = productName;
    // Settings live in a key of their own ($XDG_CONFIG_HOME/Vell/Bounce/).
    registryKey = "Vell\\Bounce";
    width = 640;
    height = 480;
}

BounceApp::~BounceApp() {
    // Widgets leave the manager before they go.
    if (field && widgetManager) widgetManager->RemoveWidget(field.get());
}

void BounceApp::Init() {
    VellAppBase::Init(); // window, display, sound, settings
    // If the base Init has begun shutting down, no field is made and GetField returns null.
    if (shuttingDown) return;
    field = std::make_unique<Field>();
    field->Resize(0, 0, width, height);
    widgetManager->AddWidget(field.get());
    widgetManager->SetFocus(field.get());
}

} // namespace Bounce

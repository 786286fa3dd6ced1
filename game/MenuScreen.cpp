/*
 * Main menu screen. Init makes three buttons; they are placed and added to the manager when the
 * screen is added, and removed with it. Init must run before the screen is added, because
 * AddedToManager skips buttons that are not yet made. Clicks, the space key, and controller 0's
 * pad buttons 0 and 1 lead to the application's blot fade, options or shutdown. The buttons' enter
 * and leave callbacks set the hover text drawn under the logo.
 */
#include "game/MenuScreen.h"

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/ButtonWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/DancePad.h"
#include "game/GameApp.h"

namespace Vell {

namespace {

// MakeButton and ButtonMouseEnter index these arrays by button id, which relies on the three ids
// being 0, 1 and 2 in this order.
const char* const kLabels[3] = {"Start Game", "Options", "Quit"};
const char* const kHoverTexts[3] = {"Start the Game", "Game Options", "Quit the Game"};

std::unique_ptr<ButtonWidget> MakeButton(int id, MenuScreen* listener) {
    auto b = std::make_unique<ButtonWidget>(id, listener);
    b->SetFont(GameRes::FNT_MAIN);
    b->label = kLabels[id];
    b->buttonImage = GameRes::IMG_BUTTON_NORMAL;
    b->overImage = GameRes::IMG_BUTTON_OVER;
    b->downImage = GameRes::IMG_BUTTON_DOWN;
    b->SetColor(0, Color::Black);
    b->SetColor(1, Color::White);
    b->showsHandCursor = true;
    return b;
}

} // namespace

MenuScreen::MenuScreen(GameApp* application) : app(application) {}

MenuScreen::~MenuScreen() {
    // Buttons still in a manager are taken out first, so the manager holds no pointer to them once
    // the unique_ptrs free them.
    for (auto* b : {startButton.get(), optionsButton.get(), quitButton.get()})
        if (b && b->manager) b->manager->RemoveWidget(b);
}

void MenuScreen::Init() {
    startButton = MakeButton(START_BUTTON, this);
    optionsButton = MakeButton(OPTIONS_BUTTON, this);
    quitButton = MakeButton(QUIT_BUTTON, this);
    for (ButtonWidget* b : {startButton.get(), optionsButton.get(), quitButton.get()})
        b->focusParent = this;
}

void MenuScreen::GotFocus() {
    Widget::GotFocus();
    // Focus passes on to the Start button, but only once the button is in the manager.
    if (manager && startButton && manager->HasWidget(startButton.get()))
        manager->SetFocus(startButton.get());
}

void MenuScreen::KeyUp(int keyCode) {
    // Backing out of the menu is quitting; Escape shows the way, Enter goes it.
    if (keyCode == VK_ESCAPE && manager && quitButton && manager->HasWidget(quitButton.get()))
        manager->SetFocus(quitButton.get());
}

void MenuScreen::AddedToManager(WidgetManager* mgr) {
    Widget::AddedToManager(mgr);
    // At 640x480 the 130-pixel buttons sit at x 255 and y 320, 360 and 400: 32 high, with 8 pixels
    // between them.
    const int bx = width / 2 - 65;
    const int ys[3] = {height - 160, height - 120, height - 80};
    ButtonWidget* buttons[3] = {startButton.get(), optionsButton.get(), quitButton.get()};
    for (int i = 0; i < 3; ++i) {
        if (!buttons[i]) continue;
        buttons[i]->Resize(bx, ys[i], 130, 32);
        mgr->AddWidget(buttons[i]);
    }
}

void MenuScreen::RemovedFromManager(WidgetManager* mgr) {
    Widget::RemovedFromManager(mgr);
    for (auto* b : {startButton.get(), optionsButton.get(), quitButton.get()})
        if (b) mgr->RemoveWidget(b);
}

void MenuScreen::SetButtonsVisible(bool show) {
    for (ButtonWidget* b : {startButton.get(), optionsButton.get(), quitButton.get()})
        if (b) b->SetVisible(show);
}

void MenuScreen::ButtonMouseEnter(int id) {
    // Ids outside 0..2 would index past the hover-text array.
    if (id < 0 || id > 2) return;
    hoverText = kHoverTexts[id];
    MarkDirty();
}

void MenuScreen::ButtonMouseLeave(int id) {
    if (id < 0 || id > 2) return;
    hoverText.clear();
    MarkDirty();
}

void MenuScreen::ButtonClicked(int id) {
    // Only the three menu ids play the click; any other id does nothing.
    if (id >= START_BUTTON && id <= QUIT_BUTTON) app->PlaySound(GameHost::SOUND_CLICK);
    switch (id) {
    case START_BUTTON:
        app->ShowBlotFade(0);
        break;
    case OPTIONS_BUTTON:
        app->ShowOptions();
        break;
    case QUIT_BUTTON:
        app->Shutdown();
        break;
    default:
        break;
    }
}

void MenuScreen::KeyChar(char c) {
    if (c == ' ') app->ShowBlotFade(0);
}

void MenuScreen::Update() {
    Widget::Update();
    DancePad* pad = app->GetDancePad();
    if (!pad) return;
    // Button 0 (Start on a game controller) starts the transition and button 1 (Back) opens the
    // options. The else-if keeps one tick from doing both.
    if (pad->JustPressed(0, 0))
        app->ShowBlotFade(0);
    else if (pad->JustPressed(1, 0))
        app->ShowOptions();
}

void MenuScreen::Draw(Graphics* g) {
    g->SetColor(Color::White);
    g->FillRect(0, 0, width, height);
    Image* logo = GameRes::IMG_LOGO;
    if (logo) g->DrawImage(logo, width / 2 - logo->width / 2, 50);
    Font* font = GameRes::FNT_MAIN;
    if (!font || hoverText.empty()) return;
    g->SetFont(font);
    g->SetColor(Color::Black);
    // The logo starts at y 50, so y = logo height + font height + 50 puts the string one font
    // height below the logo's bottom. Without a logo it counts from the top.
    int logoHeight = logo ? logo->height : 0;
    g->DrawString(hoverText, width / 2 - font->StringWidth(hoverText) / 2,
                  logoHeight + font->GetHeight() + 50);
}

} // namespace Vell

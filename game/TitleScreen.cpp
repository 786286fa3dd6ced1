/*
 * Shows the logo and a loading bar until the app reveals the continue link through ShowContinue.
 * Then the link, Space, Enter or pad button 0 all lead to GoToMenu. Update repaints only when the
 * loader's count changes. GoToMenu unregisters the screen and its link and hands both to the app
 * for deferred deletion, so it must run only once.
 */
#include "game/TitleScreen.h"

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/platform/VirtualKeys.h"
#include "framework/widget/HyperlinkWidget.h"
#include "framework/widget/WidgetManager.h"
#include "game/DancePad.h"
#include "game/GameApp.h"

namespace Vell {

TitleScreen::TitleScreen(GameApp* application) : app(application) {}

// The link may still be registered with a manager; it is taken out before the unique_ptr destroys
// it.
TitleScreen::~TitleScreen() {
    if (continueLink && continueLink->manager)
        continueLink->manager->RemoveWidget(continueLink.get());
}

void TitleScreen::Init() {
    // Id 0 is the id ButtonClicked tests for.
    continueLink = std::make_unique<HyperlinkWidget>(0, this);
    continueLink->SetFont(GameRes::FNT_MAIN);
    continueLink->label = "CLICK TO CONTINUE";
    continueLink->color = Color(175, 57, 137);
    continueLink->overColor = Color(187, 45, 71);
    continueLink->underlineSize = 2;
    continueLink->showsHandCursor = true;
    continueLink->focusParent = this;
}

// The link is registered hidden and disabled, so it takes no input until ShowContinue. It is
// centred 80 pixels above the bottom and made 4 pixels taller than the font.
void TitleScreen::AddedToManager(WidgetManager* mgr) {
    Widget::AddedToManager(mgr);
    if (!continueLink) return;
    continueLink->SetVisible(false);
    continueLink->SetDisabled(true);
    int w = GameRes::FNT_MAIN ? GameRes::FNT_MAIN->StringWidth(continueLink->label) : 0;
    int h = GameRes::FNT_MAIN ? GameRes::FNT_MAIN->GetHeight() : 0;
    continueLink->Resize(width / 2 - w / 2, height - h - 80, w, h + 4);
    mgr->AddWidget(continueLink.get());
}

void TitleScreen::RemovedFromManager(WidgetManager* mgr) {
    Widget::RemovedFromManager(mgr);
    if (continueLink) mgr->RemoveWidget(continueLink.get());
}

void TitleScreen::ShowContinue() {
    if (!continueLink) return;
    continueLink->SetVisible(true);
    continueLink->SetDisabled(false);
}

void TitleScreen::ButtonClicked(int id) {
    // Only the continue link, with id 0, reports clicks here.
    if (id == 0) GoToMenu();
}

void TitleScreen::KeyChar(char c) {
    if (c == ' ' && continueLink && continueLink->visible) GoToMenu();
}

void TitleScreen::KeyDown(int keyCode) {
    if (keyCode == VK_RETURN && IsClickKey(keyCode) && continueLink && continueLink->visible) {
        GoToMenu();
        return;
    }
    Widget::KeyDown(keyCode);
}

void TitleScreen::Update() {
    Widget::Update();
    // The loading thread only counts; the bar is repainted from here.
    int done = app->loadDone;
    if (done != seenLoadDone) {
        seenLoadDone = done;
        MarkDirty();
    }
    // Like Space, the pad only works once the link is visible.
    if (continueLink && continueLink->visible && app->GetDancePad() &&
        app->GetDancePad()->JustPressed(0, 0))
        GoToMenu();
}

void TitleScreen::Draw(Graphics* g) {
    g->SetColor(Color::White);
    g->FillRect(0, 0, width, height);
    if (Image* logo = GameRes::IMG_LOGO) g->DrawImage(logo, width / 2 - logo->width / 2, 50);

    Image* bar = GameRes::IMG_LOADER_BAR;
    if (bar) {
        int barWidth = bar->width;
        // The filled width is the progress scaled by the bar's width: 0.5 on a 300-pixel bar draws
        // 150 columns.
        int filled = static_cast<int>(app->GetLoadingProgress() * barWidth);
        int x = width / 2 - barWidth / 2;
        if (GameRes::IMG_LOADER_BG) g->DrawImage(GameRes::IMG_LOADER_BG, x, 300);
        // The outline is drawn only once part of the bar is filled.
        if (filled > 0) {
            g->DrawImage(bar, x, 300, Rect(0, 0, filled, bar->height));
            if (GameRes::IMG_LOADER_OUTLINE) g->DrawImage(GameRes::IMG_LOADER_OUTLINE, x, 300);
        }
    }

    Font* font = GameRes::FNT_MAIN;
    if (font && continueLink && !continueLink->visible) {
        const std::string& text = loadingText;
        g->SetFont(font);
        g->SetColor(Color::Black);
        // The link's position is made local to the screen. The text sits one font height below the
        // link's top, where the link will appear.
        int linkY = continueLink->y - y;
        g->DrawString(text, width / 2 - font->StringWidth(text) / 2, linkY + font->GetHeight());
    }
}

void TitleScreen::GoToMenu() {
    // Once only: after this the screen is out of the manager.
    if (!manager) return;
    // The manager pointer is kept in a local before the screen removes itself, and the later calls
    // use this copy.
    WidgetManager* mgr = manager;
    app->PlaySound(GameHost::SOUND_CLICK);
    mgr->RemoveWidget(this);
    if (continueLink) {
        mgr->RemoveWidget(continueLink.get());
        // release() hands the link to deferred deletion so the unique_ptr does not delete it a
        // second time.
        app->DeferDelete(continueLink.release());
    }
    // GoToMenu runs from this screen's own handlers, so the screen is not deleted during the call
    // but handed to the app to delete later.
    app->DeferDelete(this);
    app->ShowMenu();
}

} // namespace Vell

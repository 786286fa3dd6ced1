#include "game/GameApp.h"

#include <cstdio>

#include "framework/resource/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundInstance.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/util/Rand.h"
#include "framework/widget/Checkbox.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"
#include "game/BlotFade.h"
#include "game/Board.h"
#include "game/DancePad.h"
#include "game/InkPointer.h"
#include "game/MenuScreen.h"
#include "game/OptionsDialog.h"
#include "game/TickChecksum.h"
#include "game/TitleScreen.h"

namespace Vell {

namespace GameRes {

namespace {
// Each throw ends the step: the caller shows the manager's error text.
template <class F> bool Bind(F fetch) {
    try {
        fetch();
        return true;
    } catch (const ResourceManagerException&) {
        return false;
    }
}
} // namespace

bool ExtractInitResources(ResourceManager* m) {
    return Bind([m] {
        FNT_SPATTIX = m->GetFontOrThrow("FNT_SPATTIX");
        FNT_MAIN = m->GetFontOrThrow("FNT_MAIN");
        IMG_LOGO = m->GetImageOrThrow("IMG_LOGO");
    });
}

bool ExtractLoadScreenResources(ResourceManager* m) {
    return Bind([m] {
        IMG_LOADER_BAR = m->GetImageOrThrow("IMG_LOADER_BAR");
        IMG_LOADER_BG = m->GetImageOrThrow("IMG_LOADER_BG");
        IMG_LOADER_OUTLINE = m->GetImageOrThrow("IMG_LOADER_OUTLINE");
    });
}

bool ExtractGameResources(ResourceManager* m) {
    return Bind([m] {
        FNT_POINTS = m->GetFontOrThrow("FNT_POINTS");
        FNT_SCORE = m->GetFontOrThrow("FNT_SCORE");
        IMG_BG_PARCHMENT = m->GetImageOrThrow("IMG_BG_PARCHMENT");
        IMG_BUTTON_DOWN = m->GetImageOrThrow("IMG_BUTTON_DOWN");
        IMG_BUTTON_NORMAL = m->GetImageOrThrow("IMG_BUTTON_NORMAL");
        IMG_BUTTON_OVER = m->GetImageOrThrow("IMG_BUTTON_OVER");
        IMG_CHECKBOX = m->GetImageOrThrow("IMG_CHECKBOX");
        IMG_COUNT_LIST = m->GetImageOrThrow("IMG_COUNT_LIST");
        IMG_DIALOG_BOX = m->GetImageOrThrow("IMG_DIALOG_BOX");
        IMG_DIALOG_BTN = m->GetImageOrThrow("IMG_DIALOG_BTN");
        IMG_DRIP_LIST = m->GetImageOrThrow("IMG_DRIP_LIST");
        IMG_PARTICLE = m->GetImageOrThrow("IMG_PARTICLE");
        IMG_SLIDER_THUMB = m->GetImageOrThrow("IMG_SLIDER_THUMB");
        IMG_SLIDER_TRACK = m->GetImageOrThrow("IMG_SLIDER_TRACK");
        for (int s = 0; s < GameHost::kNumSounds; ++s)
            SOUNDS[s] = m->GetSoundOrThrow(kSoundIds[s]);
    });
}

} // namespace GameRes

GameApp::GameApp(std::unique_ptr<Platform> platformIn) : VellAppBase(std::move(platformIn)) {
    productName = "Spattix";
    productVersion = "1.0";
    windowTitle = productName + " - " + productVersion;
    windowIconPath = "images/icon.png";
    registryKey = "FernwoodWorks\\Spattix";
    // Installed, the data is in PREFIX/share/spattix (in a build folder, beside the program).
    dataFolderName = "spattix";
    width = 640;
    height = 480;
    // The Board grows its blots in UpdateSmooth, which only vsync pacing calls.
    vsyncPacing = true;
    // 3D goes on by itself where the capability test recommends it and the
    // player has not chosen.
    autoEnable3D = true;
    // Shown as the pointer when the player turns on custom cursors, and
    // where the recorded pointer is while a demo plays.
    inkPointer = MakeInkPointer();
    customCursorImages[CURSOR_POINTER] = inkPointer.get();
}

GameApp::~GameApp() {
    // Nothing may draw from the screens while they go, and the loading
    // thread must be done with the resource manager before groups unload.
    Shutdown();
    WaitForLoadingThread();
    // The display must not draw the pointer once it is gone.
    customCursorImages[CURSOR_POINTER] = nullptr;
    RefreshCursor();
    auto drop = [this](auto& widget) {
        if (!widget) return;
        if (widgetManager) widgetManager->RemoveWidget(widget.get());
        widget.reset();
    };
    drop(board);
    drop(dancePad);
    drop(titleScreen);
    drop(menuScreen);
    drop(blotFade);
    // Dialogs hold copies of fonts only; they go with the base, after this.
    FlushDeferredDeletes();
    if (resourceManager) resourceManager->UnloadGroup("");
}

void GameApp::Init() {
    VellAppBase::Init();
    if (shuttingDown) return;
    ResourceManager* rm = resourceManager.get();
    if (!rm->ParseManifest(kManifestPath)) {
        ShowResourceError(true);
        return;
    }
    if (!rm->LoadGroup("Init") || !GameRes::ExtractInitResources(rm) ||
        !rm->LoadGroup("LoadScreen") || !GameRes::ExtractLoadScreenResources(rm)) {
        loadingFailed = true;
        ShowResourceError(true);
        return;
    }
    loadTotal = rm->CountResources("Game");

    // The focus mark in the game's ink and paper.
    widgetManager->focusMarkColors[0] = Color(150, 40, 116);
    widgetManager->focusMarkColors[1] = Color(255, 246, 222);

    dancePad = std::make_unique<DancePad>(platform->GetJoysticks(), this);
    widgetManager->AddWidget(dancePad.get());

    titleScreen = std::make_unique<TitleScreen>(this);
    titleScreen->Resize(0, 0, width, height);
    titleScreen->Init();
    widgetManager->AddWidget(titleScreen.get());
    widgetManager->SetFocus(titleScreen.get());

    // The music starts with the title screen and goes round for as long as the
    // game runs, at the music volume. A data folder without it plays none.
    if (musicInterface && musicInterface->LoadMusic(kThemeSong, kThemePath))
        musicInterface->PlayMusic(kThemeSong, 0, false);
}

void GameApp::LoadContent() {
    ResourceManager* rm = resourceManager.get();
    rm->StartGroupLoad("Game");
    // Widgets belong to the main thread: the title screen sees loadDone move
    // and repaints its bar itself.
    while (rm->LoadNextResource()) {
        ++loadDone;
        if (shuttingDown) return;
    }
    if (!GameRes::ExtractGameResources(rm)) loadingFailed = true;
}

void GameApp::OnLoadingComplete() {
    if (loadingFailed) {
        // Message boxes and shutdown belong to the main thread, which takes
        // the loading thread's end over here.
        ShowResourceError(false);
        Shutdown();
        return;
    }
    if (!titleScreen) return;
    titleScreen->ShowContinue();
    titleScreen->MarkDirty();
}

void GameApp::OnLostFocus() {
    VellAppBase::OnLostFocus();
    if (board) board->SetPaused(true);
}

void GameApp::OnGotFocus() {
    VellAppBase::OnGotFocus();
    if (board) board->SetPaused(false);
}

void GameApp::SwitchScreenMode(bool wantWindowed, bool want3D) {
    VellAppBase::SwitchScreenMode(wantWindowed, want3D);
    if (auto* options = dynamic_cast<OptionsDialog*>(GetDialog(kOptionsDialogId)))
        if (options->fullScreenCheckbox)
            options->fullScreenCheckbox->SetChecked(!wantWindowed, true);
}

Dialog* GameApp::MakeDialog(int id, bool isModal, const std::string& header,
                            const std::string& lines, const std::string& footer, int buttonMode) {
    auto* d = new Dialog(GameRes::IMG_DIALOG_BOX, GameRes::IMG_BUTTON_NORMAL, id, isModal, header,
                         lines, footer, buttonMode);
    d->SetButtonFont(GameRes::FNT_MAIN);
    d->SetLinesFont(GameRes::FNT_MAIN);
    d->SetHeaderFont(GameRes::FNT_MAIN);
    d->SetColor(0, Color::Black);
    d->SetColor(1, Color::Black);
    // The button is the light paper of the menu buttons, in every state:
    // the box's default white label would not be read on it.
    d->SetColor(3, Color::Black);
    d->SetColor(4, Color::Black);
    d->contentInsets = Insets(23, 4, 23, 20);
    d->spaceAfterHeader = 15;
    d->Resize(width / 2 - 150, height / 2 - 150, 400, 250);
    return d;
}

void GameApp::ButtonPress(int id) {
    if (id == 2000 + kMessageDialogId) {
        PlaySound(SOUND_CLICK);
        KillDialog(kMessageDialogId);
    }
}

void GameApp::PlaySound(Sound sound, int pan, double pitch) {
    const int id = sound >= 0 && sound < kNumSounds ? GameRes::SOUNDS[sound] : -1;
    SoundInstance* s = id >= 0 && soundManager ? soundManager->GetSoundInstance(id) : nullptr;
    if (!s) return;
    if (pan != 0) s->SetPan(pan);
    if (pitch != 0) s->AdjustPitch(pitch);
    s->Play(false, true);
}

void GameApp::ShowMenu() {
    // The title screen has removed itself and gone to deferred deletion.
    (void)titleScreen.release();
    resourceManager->UnloadGroup("TitleScreen");
    menuScreen = std::make_unique<MenuScreen>(this);
    menuScreen->Init();
    menuScreen->Resize(0, 0, width, height);
    widgetManager->AddWidget(menuScreen.get());
    widgetManager->SetFocus(menuScreen.get());
}

void GameApp::ReportStage() {
    if (!board || board->stagesFinished <= reportedStages) return;
    reportedStages = board->stagesFinished;
    char line[128];
    std::snprintf(line, sizeof line, "stage %d level %d score %d coverage %.2f",
                  board->stagesFinished, board->level, board->score,
                  static_cast<double>(board->lastCoverage));
    // A developer's note; a player sees the stage on the screen.
    DeveloperPrintf("%s\n", line);
    std::fflush(stderr);
    OnStageFinished(line);
}

void GameApp::ShowBlotFade(int delay) {
    ReportStage();
    if (blotFade) {
        // A transition still running is replaced, never leaked.
        widgetManager->RemoveWidget(blotFade.get());
        DeferDelete(blotFade.release());
    }
    blotFade = std::make_unique<BlotFade>(this, delay);
    blotFade->dripImage = GameRes::IMG_DRIP_LIST;
    blotFade->countImage = GameRes::IMG_COUNT_LIST;
    blotFade->Resize(0, 0, width, height);
    widgetManager->AddWidget(blotFade.get());
    widgetManager->BringToFront(blotFade.get());
    widgetManager->SetFocus(blotFade.get());
}

void GameApp::StartGame() {
    if (menuScreen) {
        widgetManager->RemoveWidget(menuScreen.get());
        DeferDelete(menuScreen.release());
    }
    if (!board) {
        board = std::make_unique<Board>(this, width, height);
        board->dripImage = GameRes::IMG_DRIP_LIST;
        board->parchmentImage = GameRes::IMG_BG_PARCHMENT;
        board->particleImage = GameRes::IMG_PARTICLE;
        board->scoreFont = GameRes::FNT_SCORE;
        board->spattixFont = GameRes::FNT_SPATTIX;
        board->Resize(0, 0, width, height);
        widgetManager->AddWidget(board.get());
        if (blotFade) {
            widgetManager->BringToFront(blotFade.get());
            widgetManager->SetFocus(blotFade.get());
        }
    } else {
        board->NewStage();
    }
}

void GameApp::OnBlotFadeDone() {
    // The transition has removed itself and gone to deferred deletion.
    (void)blotFade.release();
    if (board) {
        board->StartPlay();
        widgetManager->SetFocus(board.get());
    }
}

void GameApp::ShowOptions() {
    // Once: a second opening would pause the Board a second time, and one
    // close would leave it paused.
    if (GetDialog(kOptionsDialogId)) return;
    if (board) board->SetPaused(true);
    // The menu's buttons would stick out under the box (and could not be
    // used): they wait out of sight.
    if (menuScreen) menuScreen->SetButtonsVisible(false);
    auto* options = new OptionsDialog(this, board != nullptr);
    options->Resize(width / 2 - 200, height / 2 - 175, 400, 350);
    AddDialog(kOptionsDialogId, options);
}

void GameApp::OnOptionsClosed() {
    if (menuScreen) menuScreen->SetButtonsVisible(true);
    if (board) {
        board->SetPaused(false);
        // Opened over a transition (a controller's Back, or Escape), the
        // keyboard goes back to the transition, which hands it on when it ends.
        widgetManager->SetFocus(blotFade ? static_cast<Widget*>(blotFade.get()) : board.get());
    }
}

bool GameApp::PadJustPressed(int button) {
    return dancePad && dancePad->JustPressed(button, 0);
}
bool GameApp::PadJustReleased(int button) {
    return dancePad && dancePad->JustReleased(button, 0);
}
bool GameApp::PadIsGameController() {
    return dancePad && dancePad->IsGameController(0);
}
bool GameApp::PadJustDisconnected() {
    return dancePad && dancePad->AnyJustDisconnected();
}
bool GameApp::IsPlayPaused() {
    return board && board->pauseCount > 0;
}
void GameApp::PlayfieldKeyUp(int keyCode) {
    if (board) board->KeyUp(keyCode);
}

void GameApp::PerformUpdate() {
    VellAppBase::PerformUpdate();
    if (onTickChecksum) onTickChecksum(updateCount, StateChecksum());
}

uint64_t GameApp::StateChecksum() {
    TickChecksum sum;
    sum.Add(updateCount);
    sum.Add(randSeed);
    sum.Add(RandDrawCount());
    sum.Add(static_cast<bool>(loadingComplete));
    if (widgetManager) {
        sum.Add(static_cast<uint64_t>(widgetManager->widgets.size()));
        for (const Widget* w : widgetManager->widgets) {
            for (int value : {w->x, w->y, w->width, w->height, w->updateCount})
                sum.Add(value);
            for (bool flag : {w->visible, w->disabled, w->hasFocus, w->isDown, w->isOver})
                sum.Add(flag);
        }
    }
    if (dancePad) {
        for (uint8_t b : dancePad->current)
            sum.Add(b != 0);
        for (uint8_t b : dancePad->previous)
            sum.Add(b != 0);
        sum.Add(static_cast<int>(dancePad->attached));
        sum.Add(static_cast<int>(dancePad->controllers));
    }
    if (board) board->AddToChecksum(sum);
    if (blotFade) blotFade->AddToChecksum(sum);
    return sum.Value();
}

} // namespace Vell

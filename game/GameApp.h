#pragma once
// The game's application object: identity and window settings, the three
// resource groups ("Init", "LoadScreen" and, on the loading thread, "Game"),
// the shared art references every screen draws with, and the flow between
// the screens: title → menu → blot fade → playfield ⇄ blot fade, with the
// options dialog over the menu or the playfield.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/app/VellAppBase.h"
#include "game/GameHost.h"

namespace Vell {

class BlotFade;
class Board;
class DancePad;
class Font;
class Image;
class MenuScreen;
class ResourceManager;
class TitleScreen;

// The shared art, bound from the resource manager by the three binding steps.
namespace GameRes {
inline Font* FNT_SPATTIX = nullptr;
inline Font* FNT_MAIN = nullptr;
inline Image* IMG_LOGO = nullptr;
inline Image* IMG_LOADER_BAR = nullptr;
inline Image* IMG_LOADER_BG = nullptr;
inline Image* IMG_LOADER_OUTLINE = nullptr;
inline Font* FNT_POINTS = nullptr;
inline Font* FNT_SCORE = nullptr;
inline Image* IMG_BG_PARCHMENT = nullptr;
inline Image* IMG_BUTTON_DOWN = nullptr;
inline Image* IMG_BUTTON_NORMAL = nullptr;
inline Image* IMG_BUTTON_OVER = nullptr;
inline Image* IMG_CHECKBOX = nullptr;
inline Image* IMG_COUNT_LIST = nullptr;
inline Image* IMG_DIALOG_BOX = nullptr;
inline Image* IMG_DIALOG_BTN = nullptr;
inline Image* IMG_DRIP_LIST = nullptr;
inline Image* IMG_PARTICLE = nullptr;
inline Image* IMG_SLIDER_THUMB = nullptr;
inline Image* IMG_SLIDER_TRACK = nullptr;
// The sound numbers of the game's sounds, by GameHost::Sound ("Game" group); -1 unbound.
inline int SOUNDS[GameHost::kNumSounds] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Their ids in the manifest, in the same order.
inline const char* const kSoundIds[GameHost::kNumSounds] = {
    "SND_DROP",      "SND_EDGE",  "SND_SCAN",     "SND_BONUS_70",   "SND_BONUS_80", "SND_BONUS_90",
    "SND_BONUS_100", "SND_COUNT", "SND_LEVEL_UP", "SND_LEVEL_DOWN", "SND_CLICK"};

// Each step fetches its ids in order; false at the first one that is missing.
bool ExtractInitResources(ResourceManager* manager);
bool ExtractLoadScreenResources(ResourceManager* manager);
bool ExtractGameResources(ResourceManager* manager);
} // namespace GameRes

class GameApp : public VellAppBase, public GameHost {
  public:
    static constexpr int kMessageDialogId = 5;
    static constexpr int kOptionsDialogId = 6;
    static constexpr const char* kManifestPath = "properties\\resources.xml";
    // The music, a module our music library plays, and its song number.
    static constexpr const char* kThemePath = "music/spattix.mod";
    static constexpr int kThemeSong = 0;

    explicit GameApp(std::unique_ptr<Platform> platform = nullptr);
    ~GameApp() override;

    void Init() override;
    void LoadContent() override;
    void OnLoadingComplete() override;
    void OnLostFocus() override;
    void OnGotFocus() override;
    using VellAppBase::SwitchScreenMode;
    void SwitchScreenMode(bool wantWindowed, bool want3D) override;
    Dialog* MakeDialog(int id, bool isModal, const std::string& header, const std::string& lines,
                       const std::string& footer, int buttonMode) override;
    using VellAppBase::ButtonPress;
    void ButtonPress(int id) override;

    // Screen flow.
    void ShowMenu();
    void ShowBlotFade(int delay) override;
    void StartGame() override;
    void OnBlotFadeDone() override;
    void ShowOptions() override;
    void OnOptionsClosed();
    void DeferDelete(Widget* widget) override { VellAppBase::DeferDelete(widget); }
    bool PadJustPressed(int button) override;
    bool PadJustReleased(int button) override;
    bool PadIsGameController() override;
    bool PadJustDisconnected() override;
    bool IsPlayPaused() override;
    void PlayfieldKeyUp(int keyCode) override;
    void PlaySound(Sound sound, int pan = 0, double pitch = 0) override;

    TitleScreen* GetTitleScreen() { return titleScreen.get(); }
    MenuScreen* GetMenuScreen() { return menuScreen.get(); }
    Board* GetBoard() { return board.get(); }
    BlotFade* GetBlotFade() { return blotFade.get(); }
    DancePad* GetDancePad() { return dancePad.get(); }

    std::atomic<bool> loadingFailed{false};

    // A stage has finished: line is "stage N level L score S coverage C",
    // already written to standard error.
    virtual void OnStageFinished(const std::string& /*line*/) {}

    // Called after every logic tick with the tick's number and the state's
    // checksum; unset, no checksum is taken. A recording and its replay call
    // it with the same numbers as long as the replay keeps to the recording.
    std::function<void(int tick, uint64_t checksum)> onTickChecksum;
    // A hash of the logic state: the tick, the shared generator's seed and
    // draw count, the place and state of every widget in z-order, the
    // playfield and the transition. Nothing drawn goes in.
    uint64_t StateChecksum();
    void PerformUpdate() override;

  protected:
    std::unique_ptr<TitleScreen> titleScreen;
    std::unique_ptr<MenuScreen> menuScreen;
    std::unique_ptr<Board> board;
    std::unique_ptr<BlotFade> blotFade;
    std::unique_ptr<DancePad> dancePad;
    std::unique_ptr<MemoryImage> inkPointer; // the pointer drawn with custom cursors on
    int reportedStages = 0;                  // stages already written to standard error

  private:
    void ReportStage();
};

} // namespace Vell

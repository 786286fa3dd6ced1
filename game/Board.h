#pragma once
// The playfield. One stage after another: a faint target star of blots,
// eight nibs at the centre that jump and leave blots on the direction keys,
// a timer, then a scan of one row per tick that measures the ink against the
// target and turns it into score, bonus and level.
//
// Every random draw goes through the shared Rand in a fixed order (demo
// playback depends on it), so the order of operations here is deliberate.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/widget/Widget.h"
#include "game/StageRules.h"

namespace Vell {

class Font;
class GameHost;
class Graphics;
class Image;
class TickChecksum;

class Board : public Widget {
  public:
    enum Phase { PHASE_IDLE = 0, PHASE_PLAYING = 1, PHASE_SCANNING = 2 };

    static constexpr int kKeySpace = 32;
    static constexpr int kKeyEscape = 27;
    static constexpr int kPadPause = 0;
    static constexpr int kPadOptions = 1; // a game controller's Back

    // Art bound by the creator before the Board is added (the first stage is
    // laid out then). Any of them may be missing: the Board then draws
    // without it and lays out stages as if the grid had one cel.
    Image* dripImage = nullptr;      // IMG_DRIP_LIST
    Image* parchmentImage = nullptr; // IMG_BG_PARCHMENT
    Image* particleImage = nullptr;  // IMG_PARTICLE
    Font* scoreFont = nullptr;       // FNT_SCORE
    Font* spattixFont = nullptr;     // FNT_SPATTIX

    GameHost* app; // not owned
    int pauseCount = 0;
    int level = 0;
    int score = 0;
    std::unique_ptr<MemoryImage> inkImage;
    std::unique_ptr<MemoryImage> targetImage;
    std::unique_ptr<MemoryImage> outlineImage;
    bool inkDirty = false;
    std::vector<Blot> blots;
    std::array<Blot, kNumDirections> nibs;
    std::array<bool, kNumDirections> directionDown{};
    int timer = 0;
    int phase = PHASE_IDLE;
    int scanRow = 0;
    int targetPixels = 0;
    int coveredPixels = 0;
    std::vector<Particle> particles;
    int parchmentCel = 0;
    std::string message;

    // Result of the last finished stage, for the application's stage report.
    float lastCoverage = 0.0f;
    int stagesFinished = 0;

    // The images take the application's window size.
    Board(GameHost* application, int fieldWidth, int fieldHeight);
    ~Board() override;

    void AddedToManager(WidgetManager* mgr) override;
    void Draw(Graphics* g) override;
    void Update() override;
    void UpdateSmooth(float step) override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;

    void StartPlay();
    void SetPaused(bool paused);
    void NewStage();

    // The steps of a stage, public so that the application's tools and the
    // tests can run them one at a time.
    void BuildTarget(int spread);
    void RenderBlots(MemoryImage* image);
    void MakeTargetMask(MemoryImage* image);
    void TraceOutline();
    void CompositeInk(MemoryImage* ink, MemoryImage* target, int alpha);
    // Renders the blots and nibs into the ink image and composites it; clears inkDirty.
    void RebuildInk();
    void StopPlay();
    void Grow(Blot& blot, float step);
    void ScanRow(int row);
    void SpawnParticle(int px, int py);
    void FinishStage();

    // The logic state (blots, nibs, keys, timer, phase, scan, score, level,
    // sparkles, message, pause) into a replay's per-tick checksum. The images
    // are left out: they follow from the blots.
    void AddToChecksum(TickChecksum& sum) const;

    int FieldWidth() const { return fieldWidth; }
    int FieldHeight() const { return fieldHeight; }

  private:
    int fieldWidth;
    int fieldHeight;

    int DripColumns() const;
    int DripRows() const;
    void NibJump(int d);
    void DrawBackground(Graphics* g);
    void DrawTexts(Graphics* g);
};

} // namespace Vell

#pragma once
// The transition that opens every stage: blots spread until the screen is
// black, the application lays out the stage behind that cover, the black
// fades away and a 3-2-1 countdown plays over the new stage. It then removes
// itself and play starts.
#include <vector>

#include "framework/widget/Widget.h"

namespace Vell {

class GameHost;
class Image;
class TickChecksum;

class BlotFade : public Widget {
  public:
    enum State { STATE_SPREADING = 0, STATE_FADING = 1, STATE_COUNTING = 2, STATE_DONE = 3 };

    struct FadeBlot {
        int x = 0;
        int y = 0;
        float size = 0.0f; // scales a 64-pixel square
        int celColumn = 0;
        int celRow = 0;
    };

    static constexpr int kMaxBlots = 25;
    static constexpr int kKeySpace = 32;
    static constexpr int kKeyEscape = 27;

    // Art bound by the creator; drawing skips what is missing.
    Image* dripImage = nullptr;  // IMG_DRIP_LIST
    Image* countImage = nullptr; // IMG_COUNT_LIST: cel 2 shows first

    GameHost* app; // not owned
    int delay;
    int state = STATE_SPREADING;
    int counter = 0;
    std::vector<FadeBlot> fadeBlots;

    BlotFade(GameHost* application, int delayTicks);
    ~BlotFade() override;

    void Update() override;
    void Draw(Graphics* g) override;
    void KeyDown(int keyCode) override;
    void KeyUp(int keyCode) override;

    // Removes the transition, hands it to deferred deletion and tells the application.
    void Finish();

    // The transition's state into a replay's per-tick checksum.
    void AddToChecksum(TickChecksum& sum) const;
};

} // namespace Vell

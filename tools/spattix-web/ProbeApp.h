#pragma once
// The game with the two things a test asks of a run it cannot step by hand
// (the browser build's, and the desktop reference it is compared with): a
// checksum of the logic state after every tick, written as "TICK CHECKSUM"
// lines like spattix-replay's, and a stop at a chosen tick with that frame
// drawn and left on the screen.
#include <cinttypes>
#include <cstdio>
#include <memory>

#include "game/GameApp.h"

namespace Vell {

class ProbeApp : public GameApp {
  public:
    explicit ProbeApp(std::unique_ptr<Platform> platform = nullptr)
        : GameApp(std::move(platform)) {}

    // Checksums go to out (not owned); null takes none.
    void WriteChecksumsTo(std::FILE* out) {
        checksums = out;
        if (!out) {
            onTickChecksum = nullptr;
            return;
        }
        onTickChecksum = [out](int tick, uint64_t sum) {
            std::fprintf(out, "%d %016" PRIx64 "\n", tick, sum);
        };
    }

    // After the frame step that brings the tick count to tick or past it, no
    // more steps run and that state is drawn once more; 0 never stops.
    int freezeTick = 0;
    bool IsFrozen() const { return frozen; }
    int TicksDone() const { return updateCount; }
    // A demo played to its end (or a little past a cut-short one's last tick)
    // closes the game, as spattix-replay ends.
    bool endWithDemo = false;

    bool RunFrameStep(bool allowSleep) override {
        if (frozen) return false;
        bool result = GameApp::RunFrameStep(allowSleep);
        if (freezeTick > 0 && updateCount >= freezeTick) {
            frozen = true;
            DrawFrame();
            std::fprintf(stderr, "frozen at tick %d\n", updateCount);
            Flush();
        }
        if (endWithDemo && playingDemoSeen && (!IsPlayingDemo() || updateCount > demoEndTick + 100))
            quitRequested = true;
        if (IsPlayingDemo()) playingDemoSeen = true;
        return result;
    }

    void OnMainLoopExit() override {
        GameApp::OnMainLoopExit();
        Flush();
    }

  private:
    void Flush() {
        if (checksums) std::fflush(checksums);
        std::fflush(stderr);
    }

    std::FILE* checksums = nullptr;
    bool frozen = false;
    bool playingDemoSeen = false;
};

} // namespace Vell

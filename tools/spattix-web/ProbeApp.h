#pragma once
// The game with what a test or a measurement asks of a run it cannot step by
// hand (the browser build's, and the desktop reference it is compared with): a
// checksum of the logic state after every tick, written as "TICK CHECKSUM"
// lines like spattix-replay's; a stop at a chosen tick with that frame drawn
// and left on the screen; at that stop, the time of whole frames of play; a
// song played as a game with music would; and lines when the first picture is
// presented, when loading is complete, when the menu comes up, when a stage
// finishes and when the song plays.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>

#include "framework/sound/DeferredMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "game/Board.h"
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
    // At the stop, this many whole frames of play are drawn and timed (as the
    // frame benchmark's GameFrame: the ink rebuilt after a tick, every widget
    // painted and presented) and "frame ms: MEAN over N frames, BLOTS blots" printed.
    int timedFrames = 0;
    // "first frame" on standard error at the first present.
    bool reportFirstFrame = false;
    // "menu shown" on standard error once the main menu has come up.
    bool reportMenu = false;

    // A song played looping from the end of loading, as a game with music plays
    // one (the game itself has none): a WAV or Ogg Vorbis file for the
    // BASS-style player; for the FMOD-style one a sample song named without
    // extension (its "cached_" WAV or its .ogg). "music playing" on standard
    // error once the music player says it plays, "music not loaded" when the
    // song does not load.
    std::string musicFile;
    static constexpr int kSongId = 1;
    // The FMOD-style player and library instead of the BASS-style (before Init).
    void PreferFmod(bool prefer) { preferFmod = prefer; }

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
            if (timedFrames > 0) TimeFrames();
            Flush();
        }
        if (endWithDemo && playingDemoSeen &&
            (!IsPlayingDemo() || updateCount > demo.endTick + 100))
            quitRequested = true;
        if (IsPlayingDemo()) playingDemoSeen = true;
        if (musicStarted && !musicReported && musicInterface->IsPlaying(kSongId)) {
            musicReported = true;
            std::fprintf(stderr, "music playing\n");
        }
        if (reportMenu && !menuSeen && GetMenuScreen()) {
            menuSeen = true;
            std::fprintf(stderr, "menu shown\n");
        }
        return result;
    }

    void PresentScreen(const Rect* rect) override {
        GameApp::PresentScreen(rect);
        if (reportFirstFrame && !presentedOnce) std::fprintf(stderr, "first frame\n");
        presentedOnce = true;
    }

    // The page's tests wait for this line before they press keys: from here on
    // the title screen takes them.
    void OnLoadingComplete() override {
        GameApp::OnLoadingComplete();
        std::fprintf(stderr, "loading complete\n");
        if (!musicFile.empty() && musicInterface) {
            musicStarted =
                preferFmod ? LoadSampleSong() : musicInterface->LoadMusic(kSongId, musicFile);
            if (musicStarted)
                musicInterface->PlayMusic(kSongId, 0, false);
            else
                std::fprintf(stderr, "music not loaded\n");
        }
    }

    // Each finished stage's line on standard error (the page keeps it), as
    // spattix-replay prints it.
    void OnStageFinished(const std::string& line) override {
        GameApp::OnStageFinished(line);
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    void OnMainLoopExit() override {
        GameApp::OnMainLoopExit();
        Flush();
    }

  private:
    bool LoadSampleSong() {
        auto* deferred = dynamic_cast<DeferredMusicInterface*>(musicInterface.get());
        auto* fmod = dynamic_cast<FModMusicInterface*>(deferred ? deferred->Player() : nullptr);
        return fmod && fmod->LoadSampleSong(kSongId, musicFile, true);
    }

    void TimeFrames() {
        Board* board = GetBoard();
        if (!board) {
            std::fprintf(stderr, "frame ms: no playfield to time\n");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < timedFrames; ++i) {
            board->inkDirty = true;
            board->MarkDirty();
            DrawFrame();
        }
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::fprintf(stderr, "frame ms: %.3f over %d frames, %zu blots\n",
                     took.count() / timedFrames, timedFrames, board->blots.size());
    }

    void Flush() {
        if (checksums) std::fflush(checksums);
        std::fflush(stderr);
    }

    std::FILE* checksums = nullptr;
    bool frozen = false;
    bool playingDemoSeen = false;
    bool presentedOnce = false;
    bool menuSeen = false;
    bool musicStarted = false;
    bool musicReported = false;
};

} // namespace Vell

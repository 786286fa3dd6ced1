#pragma once
// A music player that makes the real one (and so loads its library) only
// when the first song is loaded: a program that never plays music (tests of
// the framework on the null platform, tools) never loads the library at all. Until then every operation does what the real
// player does without songs, nothing, and the volume is kept for it. When the
// real player cannot be made (no library), loading a song fails and the
// music stays silent.
#include <functional>
#include <memory>

#include "framework/sound/MusicInterface.h"

namespace Vell {

class DeferredMusicInterface : public MusicInterface {
  public:
    // Makes the real player; null when there can be none (asked once).
    using Factory = std::function<std::unique_ptr<MusicInterface>()>;
    explicit DeferredMusicInterface(Factory factory) : factory(std::move(factory)) {}

    // The real player, made now if it was not yet; null when it cannot be.
    MusicInterface* Player();
    // Whether the real player has been made (the library loaded).
    bool Started() const { return player != nullptr; }

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset = 0, bool noLoop = false) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int songId, bool stopSong = true, double speed = 0.004) override;
    void FadeOutAll(bool stopSong = true, double speed = 0.004) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amount) override;
    void Update() override;

  private:
    Factory factory;
    std::unique_ptr<MusicInterface> player;
    bool tried = false;
    bool volumeSet = false;
    double volume = 0.0;
};

} // namespace Vell

#pragma once
// Background music by song id. This base player is the silent one: it does
// nothing and its queries answer false. Speeds are volume changes per tick.
#include <string>

namespace Vell {

class MusicInterface {
  public:
    virtual ~MusicInterface() = default;
    virtual bool LoadMusic(int, const std::string&) { return false; }
    // offset: a module order or stream position, -1 for the current one.
    virtual void PlayMusic(int, int = 0, bool = false) {}
    virtual void StopMusic(int) {}
    virtual void PauseMusic(int) {}
    virtual void ResumeMusic(int) {}
    virtual void StopAllMusic() {}
    virtual void UnloadMusic(int) {}
    virtual void UnloadAllMusic() {}
    virtual void PauseAllMusic() {}
    virtual void ResumeAllMusic() {}
    virtual void FadeIn(int, int = -1, double = 0.002, bool = false) {}
    virtual void FadeOut(int, bool = true, double = 0.004) {}
    virtual void FadeOutAll(bool = true, double = 0.004) {}
    virtual void SetSongVolume(int, double) {}
    virtual void SetSongMaxVolume(int, double) {}
    virtual bool IsPlaying(int) { return false; }
    virtual void SetVolume(double) {}
    virtual void SetMusicAmplify(int, double) {}
    // Once per logic tick: advances the fades.
    virtual void Update() {}
};

// The fade state every real player keeps per song.
struct MusicFade {
    double volume = 0.0;
    double volumeAdd = 0.0;
    double volumeCap = 1.0;
    bool stopOnFade = false;

    // One tick of a running fade. Returns true when the fade has just run out at 0
    // and the song should stop.
    bool Step() {
        volume += volumeAdd;
        if (volume > volumeCap) {
            volume = volumeCap;
            volumeAdd = 0.0;
        } else if (volume < 0.0) {
            volume = 0.0;
            volumeAdd = 0.0;
            return stopOnFade;
        }
        return false;
    }
};

} // namespace Vell

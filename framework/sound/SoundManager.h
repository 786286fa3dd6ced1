#pragma once
// Sound effects by number (0..255), played through per-play instances.
#include <string>

namespace Vell {

class SoundInstance;

class SoundManager {
  public:
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxChannels = 32;

    virtual ~SoundManager() = default;
    virtual bool Initialized() = 0;
    // `path` names the sound without an extension.
    virtual bool LoadSound(int id, const std::string& path) = 0;
    virtual void ReleaseSound(int id) = 0;
    // The sound-effect volume 0..1; reaches sounds already playing.
    virtual void SetVolume(double volume) = 0;
    // Base volume and pan of instances made afterwards.
    virtual bool SetSoundVolume(int id, double volume) = 0;
    virtual bool SetSoundPan(int id, int pan) = 0;
    // Null when the id is unknown or all channels hold live instances. The manager keeps ownership.
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual void ReleaseSounds() = 0;
    virtual void ReleaseChannels() = 0;
    // The output's master volume 0..1.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Flush() = 0;
    virtual void SetCooperativeWindow(void* window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
};

} // namespace Vell

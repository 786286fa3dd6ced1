#pragma once
// Sound effects on the platform's audio device: one loaded clip per sound
// number, at most 32 instances in channels. With no device, or a device that
// cannot play, the manager is silent: sounds still load (so their files are
// checked the same everywhere) and instances do nothing.
#include <cstdint>
#include <functional>
#include <memory>

#include "framework/platform/AudioDevice.h"
#include "framework/sound/DSoundInstance.h"
#include "framework/sound/MusicLibrary.h"
#include "framework/sound/SoundLoader.h"
#include "framework/sound/SoundManager.h"

namespace Vell {

class DSoundManager : public SoundManager {
  public:
    // Milliseconds of a monotonic clock, for the once-a-second channel sweep.
    using TickSource = std::function<uint32_t()>;

    // `device` is not owned and may be null. With `useFmod` (and a working device) the
    // FMOD-style music library is loaded and started; `report` shows its fatal messages.
    // An empty tick source uses the steady clock.
    DSoundManager(AudioDevice* device, bool useFmod, TickSource ticks = {}, void* window = nullptr,
                  const MusicLibrary::ErrorReporter& report = {});
    ~DSoundManager() override;

    bool Initialized() override;
    bool LoadSound(int id, const std::string& path) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetSoundVolume(int id, double volume) override;
    bool SetSoundPan(int id, int pan) override;
    SoundInstance* GetSoundInstance(int id) override;
    void ReleaseSounds() override;
    void ReleaseChannels() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override;
    void SetCooperativeWindow(void* window, bool windowed) override;
    void StopAllSounds() override;

    double GetVolume() const { return volume; }
    // Byte length of the loaded sample data of a sound, 0 when none.
    uint32_t GetSoundLength(int id) const;
    // Whether decoded sounds are written back as cache files (the default).
    void SetWriteCache(bool write) { writeCache = write; }
    bool GetWriteCache() const { return writeCache; }

  private:
    static bool ValidId(int id) { return id >= 0 && id < kMaxSounds; }

    AudioDevice* device; // null when silent
    [[maybe_unused]] bool useFmod; // kept as the caller gave it; nothing reads it yet
    TickSource ticks;
    FMOD_INSTANCE* fmod = nullptr;
    bool writeCache = true;
    double silentMasterVolume = 1.0;

    std::shared_ptr<const AudioClip> buffers[kMaxSounds];
    uint32_t lengths[kMaxSounds] = {};
    double soundVolumes[kMaxSounds];
    int soundPans[kMaxSounds] = {};
    std::unique_ptr<DSoundInstance> channels[kMaxChannels];
    double volume = 1.0;
    uint32_t lastChannelSweep = 0;
};

} // namespace Vell

#pragma once
// A sound instance on one voice of the audio device. Without a voice (no
// device, or the device had none left) every operation does nothing.
#include <memory>

#include "framework/platform/AudioDevice.h"
#include "framework/sound/SoundInstance.h"

namespace Vell {

class DSoundManager;

class DSoundInstance : public SoundInstance {
  public:
    // `device` may be null (a silent instance); the clip is shared with the manager.
    DSoundInstance(DSoundManager* manager, AudioDevice* device,
                   std::shared_ptr<const AudioClip> clip);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double steps) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // Recomputes the voice's level from this volume, the base volume and the manager's.
    void RehupVolume();
    // The level in hundredths of a decibel for an effective volume 0..1.
    static int VolumeToHundredthsDb(double volume);

    // Stops without forgetting autoRelease, so that a finished auto-release instance is still
    // collected.
    void StopKeepingAutoRelease();
    bool HasVoice() const { return voice >= 0; }

  private:
    bool VoicePlaying() const;

    DSoundManager* manager;
    AudioDevice* device;
    std::shared_ptr<const AudioClip> sourceBuffer;
    int voice = -1;
    bool autoRelease = false;
    bool hasPlayed = false;
    bool released = false;
    int basePan = 0;
    int pan = 0;
    double baseVolume = 1.0;
    double volume = 1.0;
    int defaultFrequency = 44100;
};

} // namespace Vell

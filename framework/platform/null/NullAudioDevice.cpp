// Implements the test audio device (mixing on demand, no clock, no thread) and
// the silent device used when a machine has no audio output. Leaves out any
// real output. Limits: those of AudioMixer (32 voices, nearest-sample pitch).
#include "framework/platform/null/NullAudioDevice.h"

namespace Vell {

std::vector<int16_t> NullAudioDevice::Pull(int frames) {
    std::vector<int16_t> out(frames > 0 ? static_cast<size_t>(frames) * 2 : 0);
    Mix(out.data(), frames);
    return out;
}

namespace {

// Refuses every voice; keeps the master gain so that settings still read back.
class SilentAudioDevice : public AudioDevice {
  public:
    bool IsOpen() const override { return false; }
    int OpenVoice(std::shared_ptr<const AudioClip>) override { return -1; }
    void CloseVoice(int) override {}
    void SetVoiceVolume(int, int) override {}
    void SetVoicePan(int, int) override {}
    void SetVoiceFrequency(int, int) override {}
    int GetVoiceFrequency(int) const override { return 0; }
    void PlayVoice(int, bool) override {}
    void StopVoice(int) override {}
    void SetVoicePosition(int, uint32_t) override {}
    uint32_t GetVoicePosition(int) const override { return 0; }
    bool IsVoicePlaying(int) const override { return false; }
    void SetMasterGain(double gain) override { masterGain = gain; }
    double GetMasterGain() const override { return masterGain; }
    void SetMusicInput(AudioMusicInput*) override {}

  private:
    double masterGain = 1.0;
};

} // namespace

std::unique_ptr<AudioDevice> CreateSilentAudioDevice() {
    return std::make_unique<SilentAudioDevice>();
}

} // namespace Vell

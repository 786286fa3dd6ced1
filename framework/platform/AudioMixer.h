#pragma once
// The voice table and the mixing arithmetic shared by every audio backend: a
// backend only decides who pulls frames out of Mix (SDL's callback, a test).
#include <mutex>
#include <vector>

#include "framework/platform/AudioDevice.h"

namespace Vell {

class AudioMixer : public AudioDevice {
  public:
    AudioMixer();
    ~AudioMixer() override;

    bool IsOpen() const override { return true; }
    int OpenVoice(std::shared_ptr<const AudioClip> clip) override;
    void CloseVoice(int voice) override;
    void SetVoiceVolume(int voice, int hundredthsDb) override;
    void SetVoicePan(int voice, int pan) override;
    void SetVoiceFrequency(int voice, int hz) override;
    int GetVoiceFrequency(int voice) const override;
    void PlayVoice(int voice, bool looping) override;
    void StopVoice(int voice) override;
    void SetVoicePosition(int voice, uint32_t frame) override;
    uint32_t GetVoicePosition(int voice) const override;
    bool IsVoicePlaying(int voice) const override;
    void SetMasterGain(double gain) override;
    double GetMasterGain() const override;
    void SetMusicInput(AudioMusicInput* input) override;

    // Where a looping voice starts again after its end (0 by default; the music library's loop
    // points).
    void SetVoiceLoopStart(int voice, uint32_t frame);

    // Fills `frames` interleaved stereo 16-bit frames and advances every playing voice.
    void Mix(int16_t* out, int frames);

    // Linear gain in 1/65536 for a level in hundredths of a decibel (0 at -10000 and below).
    static int32_t GainFromHundredthsDb(int hundredthsDb);

  private:
    struct Voice {
        bool open = false;
        std::shared_ptr<const AudioClip> clip;
        int volume = 0;
        int pan = 0;
        int frequency = 0;
        bool looping = false;
        uint32_t loopStart = 0;
        bool playing = false;
        uint64_t position = 0; // frames in 32.32 fixed point
        int32_t gainLeft = 65536;
        int32_t gainRight = 65536;
    };

    Voice* Find(int voice);
    const Voice* Find(int voice) const;
    static void UpdateGains(Voice& v);
    void MixVoice(Voice& v, int32_t* acc, int frames);

    mutable std::mutex mutex;
    Voice voices[kMaxVoices];
    double masterGain = 1.0;
    int32_t masterGainQ16 = 65536;
    AudioMusicInput* musicInput = nullptr;
    std::vector<int32_t> accumulator;
    std::vector<int16_t> musicScratch;
};

} // namespace Vell

#pragma once
// The audio output contract. One device mixes up to 32 voices and one music
// input into 44100 Hz, 16-bit stereo. A voice plays one loaded clip with its own
// volume (hundredths of a decibel, 0 full, -10000 silent), pan (-10000 left only
// .. 10000 right only), frequency, loop flag and play position; several voices
// may share one clip. Voice handles are small ints; -1 means "no voice".
// All operations are safe to call from any thread while the device plays.
#include <cstdint>
#include <memory>
#include <vector>

namespace Vell {

// PCM layout of a clip: 1 or 2 channels, 8-bit unsigned or 16-bit signed little-endian.
struct AudioFormat {
    int channels = 1;
    int samplesPerSecond = 22050;
    int bitsPerSample = 16;

    int BlockSize() const { return channels * bitsPerSample / 8; }
    bool IsValid() const {
        return (channels == 1 || channels == 2) && (bitsPerSample == 8 || bitsPerSample == 16) &&
               samplesPerSecond >= 100 && samplesPerSecond <= 100000;
    }
};

// Decoded sample data; immutable once shared with voices.
struct AudioClip {
    AudioFormat format;
    std::vector<uint8_t> bytes;

    uint32_t Frames() const { return static_cast<uint32_t>(bytes.size() / format.BlockSize()); }
};

// Something that renders stereo music into the mix (the music library).
class AudioMusicInput {
  public:
    virtual ~AudioMusicInput() = default;
    // Writes `frames` interleaved stereo frames; called on the mixing thread.
    virtual void RenderMusic(int16_t* stereo, int frames) = 0;
};

class AudioDevice {
  public:
    static constexpr int kOutputRate = 44100;
    static constexpr int kMaxVoices = 32;
    static constexpr int kSilence = -10000; // hundredths of a decibel

    virtual ~AudioDevice() = default;

    // False for the silent device (no sound hardware): voices cannot be opened.
    virtual bool IsOpen() const = 0;
    // A stopped voice on the clip at volume 0, pan 0, the clip's rate; -1 when all are taken.
    virtual int OpenVoice(std::shared_ptr<const AudioClip> clip) = 0;
    // Stops the voice and frees its slot.
    virtual void CloseVoice(int voice) = 0;
    // Volume in hundredths of a decibel, clamped to -10000..0.
    virtual void SetVoiceVolume(int voice, int hundredthsDb) = 0;
    // Pan -10000..10000: the far side is attenuated by |pan| hundredths of a decibel.
    virtual void SetVoicePan(int voice, int pan) = 0;
    // Playback rate in samples per second (the pitch), clamped to 100..100000.
    virtual void SetVoiceFrequency(int voice, int hz) = 0;
    virtual int GetVoiceFrequency(int voice) const = 0;
    // Starts from the current position; a looping voice wraps to 0 at the end.
    virtual void PlayVoice(int voice, bool looping) = 0;
    // Stops and keeps the position.
    virtual void StopVoice(int voice) = 0;
    // Play position in frames of the clip.
    virtual void SetVoicePosition(int voice, uint32_t frame) = 0;
    virtual uint32_t GetVoicePosition(int voice) const = 0;
    // True while playing; a non-looping voice stops by itself at the clip's end.
    virtual bool IsVoicePlaying(int voice) const = 0;
    // Gain 0..1 over the whole output, music included (the system's wave-output volume).
    virtual void SetMasterGain(double gain) = 0;
    virtual double GetMasterGain() const = 0;
    // The one music input, or null; not owned, must outlive its registration.
    virtual void SetMusicInput(AudioMusicInput* input) = 0;
};

// The SDL2 output device; the silent device when SDL has no audio output.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice();
// A device that plays nothing and refuses voices, for machines without sound.
std::unique_ptr<AudioDevice> CreateSilentAudioDevice();

} // namespace Vell

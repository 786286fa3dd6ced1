/*
 * Implements the voice table and the software mix behind the audio devices. Each voice operation
 * locks the one mutex, looks up an open slot by its handle and changes its fields, while Mix holds
 * the same mutex for a whole buffer. Mix sums each playing voice into a 32-bit accumulator, adds
 * what the music input renders, then scales by the master gain and clamps to 16 bits. Volume and
 * pan are turned into Q16 linear gains when they change, so the mixing loop only multiplies and
 * shifts.
 */
#include "framework/platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace Vell {
namespace {

int Clamp(int v, int lo, int hi) {
    return std::min(std::max(v, lo), hi);
}

// One sample of the clip as a signed 16-bit value; 8-bit data is unsigned.
inline int32_t SampleAt(const AudioClip& clip, uint32_t frame, int channel) {
    // A mono clip answers both channels from channel 0, so it sounds equally on both sides.
    const int ch = channel < clip.format.channels ? channel : 0;
    // 8-bit samples are unsigned around 128; subtracting 128 and scaling by 256 moves them onto
    // the 16-bit range, e.g. byte 0 gives -32768 and byte 255 gives 32512.
    if (clip.format.bitsPerSample == 8)
        return (static_cast<int32_t>(
                    clip.bytes[static_cast<size_t>(frame) * clip.format.channels + ch]) -
                128) *
               256;
    const size_t at = (static_cast<size_t>(frame) * clip.format.channels + ch) * 2;
    // Low byte first, then the high byte; going through uint16_t to int16_t makes the value
    // signed.
    return static_cast<int16_t>(static_cast<uint16_t>(clip.bytes[at] | (clip.bytes[at + 1] << 8)));
}

} // namespace

AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;

int32_t AudioMixer::GainFromHundredthsDb(int hundredthsDb) {
    if (hundredthsDb <= kSilence) return 0;
    if (hundredthsDb >= 0) return 65536;
    // Linear factor 10^(dB/20) with dB = hundredths/100 (hence /2000): -600 gives 10^-0.3, about
    // 0.501, which is about 32846 in Q16.
    return static_cast<int32_t>(std::lround(65536.0 * std::pow(10.0, hundredthsDb / 2000.0)));
}

AudioMixer::Voice* AudioMixer::Find(int voice) {
    // A handle outside 0..kMaxVoices-1, or one naming a closed slot, yields null, so every setter
    // below ignores it and every getter returns its zero value.
    if (voice < 0 || voice >= kMaxVoices || !voices[voice].open) return nullptr;
    return &voices[voice];
}

const AudioMixer::Voice* AudioMixer::Find(int voice) const {
    if (voice < 0 || voice >= kMaxVoices || !voices[voice].open) return nullptr;
    return &voices[voice];
}

void AudioMixer::UpdateGains(Voice& v) {
    // Pan only ever attenuates the far side, as the volume does both.
    const int left = v.volume + std::min(0, -v.pan);
    // Example: volume -500 with pan 2000 gives left -2500 and right -500; a negative pan lowers
    // the right side instead.
    const int right = v.volume + std::min(0, v.pan);
    v.gainLeft = GainFromHundredthsDb(left);
    v.gainRight = GainFromHundredthsDb(right);
}

int AudioMixer::OpenVoice(std::shared_ptr<const AudioClip> clip) {
    // Null, invalid or empty clips give -1 before locking; this also keeps Frames() above zero for
    // the divisions in MixVoice.
    if (!clip || !clip->format.IsValid() || clip->Frames() == 0) return -1;
    std::lock_guard<std::mutex> lock(mutex);
    for (int i = 0; i < kMaxVoices; ++i) {
        if (voices[i].open) continue;
        Voice& v = voices[i];
        // The slot goes back to its defaults so nothing of an earlier voice remains; the rate is
        // read from the clip before the clip is moved in.
        v = Voice{};
        v.open = true;
        v.frequency = clip->format.samplesPerSecond;
        v.clip = std::move(clip);
        UpdateGains(v);
        return i;
    }
    return -1;
}

void AudioMixer::CloseVoice(int voice) {
    std::shared_ptr<const AudioClip> dropped; // freed outside the lock
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) {
        // Locals are destroyed in reverse order, so the lock guard is released before this
        // moved-out clip, and its last reference is dropped outside the critical section.
        dropped = std::move(v->clip);
        *v = Voice{};
    }
}

void AudioMixer::SetVoiceVolume(int voice, int hundredthsDb) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) {
        v->volume = Clamp(hundredthsDb, kSilence, 0);
        UpdateGains(*v);
    }
}

void AudioMixer::SetVoicePan(int voice, int pan) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) {
        v->pan = Clamp(pan, -10000, 10000);
        UpdateGains(*v);
    }
}

void AudioMixer::SetVoiceFrequency(int voice, int hz) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) v->frequency = Clamp(hz, 100, 100000);
}

int AudioMixer::GetVoiceFrequency(int voice) const {
    std::lock_guard<std::mutex> lock(mutex);
    const Voice* v = Find(voice);
    return v ? v->frequency : 0;
}

void AudioMixer::PlayVoice(int voice, bool looping) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) {
        v->looping = looping;
        // A voice parked at its end by MixVoice starts over at frame 0; a voice stopped elsewhere
        // resumes where it stopped.
        if ((v->position >> 32) >= v->clip->Frames()) v->position = 0;
        v->playing = true;
    }
}

void AudioMixer::StopVoice(int voice) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice)) v->playing = false;
}

void AudioMixer::SetVoicePosition(int voice, uint32_t frame) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Voice* v = Find(voice))
        v->position = static_cast<uint64_t>(std::min(frame, v->clip->Frames())) << 32;
}

uint32_t AudioMixer::GetVoicePosition(int voice) const {
    std::lock_guard<std::mutex> lock(mutex);
    const Voice* v = Find(voice);
    return v ? static_cast<uint32_t>(v->position >> 32) : 0;
}

bool AudioMixer::IsVoicePlaying(int voice) const {
    std::lock_guard<std::mutex> lock(mutex);
    const Voice* v = Find(voice);
    return v && v->playing;
}

void AudioMixer::SetVoiceLoopStart(int voice, uint32_t frame) {
    std::lock_guard<std::mutex> lock(mutex);
    // The frame is not checked against the clip here; MixVoice uses 0 instead when it lies at or
    // past the end.
    if (Voice* v = Find(voice)) v->loopStart = frame;
}

void AudioMixer::SetMasterGain(double gain) {
    std::lock_guard<std::mutex> lock(mutex);
    // A non-finite gain becomes full volume; the Q16 copy is what Mix multiplies by, e.g. 0.5
    // gives 32768.
    masterGain = std::isfinite(gain) ? std::clamp(gain, 0.0, 1.0) : 1.0;
    masterGainQ16 = static_cast<int32_t>(std::lround(masterGain * 65536.0));
}

double AudioMixer::GetMasterGain() const {
    std::lock_guard<std::mutex> lock(mutex);
    return masterGain;
}

void AudioMixer::SetMusicInput(AudioMusicInput* input) {
    std::lock_guard<std::mutex> lock(mutex);
    musicInput = input;
}

void AudioMixer::MixVoice(Voice& v, int32_t* acc, int frames) {
    const AudioClip& clip = *v.clip;
    const uint64_t total = clip.Frames();
    // Nearest-sample resampling: at the output rate every source sample comes out unchanged.
    const uint64_t step = (static_cast<uint64_t>(v.frequency) << 32) / kOutputRate;
    for (int i = 0; i < frames; ++i) {
        uint64_t frame = v.position >> 32;
        if (frame >= total) {
            if (!v.looping) {
                v.playing = false;
                // Parking at exactly the end makes GetVoicePosition report the clip's length and
                // lets PlayVoice restart it.
                v.position = total << 32;
                return;
            }
            const uint64_t start = v.loopStart < total ? v.loopStart : 0;
            // Wraps into the loop region and keeps the fraction of the overshoot: with 100 frames,
            // loop start 40 and position 101.5, the new position is 40 + 1.5 = 41.5.
            v.position = (start << 32) + (v.position - (total << 32)) % ((total - start) << 32);
            frame = v.position >> 32;
        }
        const int64_t left = SampleAt(clip, static_cast<uint32_t>(frame), 0);
        const int64_t right = SampleAt(clip, static_cast<uint32_t>(frame), 1);
        // A sample times a Q16 gain, shifted back by 16: full gain (65536) leaves the sample
        // unchanged.
        acc[2 * i] += static_cast<int32_t>((left * v.gainLeft) >> 16);
        acc[2 * i + 1] += static_cast<int32_t>((right * v.gainRight) >> 16);
        v.position += step;
    }
    // A voice whose last step lands on or past the end stops now instead of at the start of the
    // next buffer.
    if (!v.looping && (v.position >> 32) >= total) {
        v.playing = false;
        v.position = total << 32;
    }
}

void AudioMixer::Mix(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex);
    // The 32-bit sums cannot overflow with 32 voices plus music (about 33 x 32768), so clamping
    // waits for the last step.
    accumulator.assign(static_cast<size_t>(frames) * 2, 0);
    for (Voice& v : voices)
        if (v.open && v.playing) MixVoice(v, accumulator.data(), frames);
    if (musicInput) {
        musicScratch.assign(static_cast<size_t>(frames) * 2, 0);
        // RenderMusic runs with the mixer's mutex held, and std::mutex is not recursive, so the
        // input must not call this device's methods from here.
        musicInput->RenderMusic(musicScratch.data(), frames);
        for (size_t i = 0; i < musicScratch.size(); ++i)
            accumulator[i] += musicScratch[i];
    }
    for (size_t i = 0; i < accumulator.size(); ++i) {
        // Master gain is applied after summing, and the clamp saturates instead of wrapping: two
        // full-scale voices summing to 65534 come out as 32767.
        const int64_t s = (static_cast<int64_t>(accumulator[i]) * masterGainQ16) >> 16;
        out[i] = static_cast<int16_t>(std::clamp<int64_t>(s, -32768, 32767));
    }
}

} // namespace Vell

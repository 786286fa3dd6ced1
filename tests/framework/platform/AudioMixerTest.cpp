/*
 * Checks the mixer by pulling frames from a NullAudioDevice on the test's own thread, with no real
 * audio output. Each Pull(n) returns n interleaved stereo frames, left then right, as int16
 * values. Clip16 builds little-endian 16-bit clips. Left and Right split the output by side.
 * Scaled gives the expected attenuation through the mixer's own fixed-point gain, so the cases
 * compare exact integers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "framework/platform/null/NullAudioDevice.h"

namespace Vell {
namespace {

// Stores each sample low byte first. For example, -2000 is 0xF830 as 16 bits, so it becomes 0x30
// then 0xF8.
std::shared_ptr<const AudioClip> Clip16(const std::vector<int16_t>& samples, int channels = 1,
                                        int rate = 44100) {
    auto clip = std::make_shared<AudioClip>();
    clip->format = AudioFormat{channels, rate, 16};
    for (int16_t s : samples) {
        clip->bytes.push_back(static_cast<uint8_t>(s & 0xFF));
        clip->bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
    }
    return clip;
}

// Takes the even indices of interleaved stereo; Right below takes the odd ones.
std::vector<int16_t> Left(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    for (size_t i = 0; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}
std::vector<int16_t> Right(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    for (size_t i = 1; i < stereo.size(); i += 2)
        out.push_back(stereo[i]);
    return out;
}

// The gain is fixed point, with 65536 as unity. The product is taken in 64 bits so that a
// full-scale sample times unity cannot overflow before the shift. For example, Scaled(1000, -2000)
// is 1000*6554 >> 16, which is 100.
int16_t Scaled(int s, int hundredthsDb) {
    return static_cast<int16_t>(
        (static_cast<int64_t>(s) * AudioMixer::GainFromHundredthsDb(hundredthsDb)) >> 16);
}

// Alternating signs and distinct magnitudes, so a sample out of place or with a flipped sign shows
// up.
const std::vector<int16_t> kRamp = {1000, -2000, 3000, -4000, 5000, -6000, 7000, -8000};

TEST(AudioMixerTest, FullVolumeCentreCopiesSamplesToBothSides) {
    NullAudioDevice device;
    const int v = device.OpenVoice(Clip16(kRamp));
    ASSERT_GE(v, 0);
    device.PlayVoice(v, false);
    // Ten frames from an eight-frame clip: the last two frames must be silence once the voice
    // ends.
    const auto out = device.Pull(10);
    std::vector<int16_t> expected = kRamp;
    expected.push_back(0);
    expected.push_back(0);
    EXPECT_EQ(Left(out), expected);
    EXPECT_EQ(Right(out), expected);
    EXPECT_FALSE(device.IsVoicePlaying(v)); // a one-shot voice stops at its end
}

TEST(AudioMixerTest, VolumeAndPanAttenuateInHundredthsOfADecibel) {
    struct Case {
        int volume, pan, leftDb, rightDb;
    };
    // Volume lowers both sides. A positive pan lowers only the left side by its amount, and a
    // negative pan lowers only the right side. For example, volume -1000 with pan 3000 gives -4000
    // left and -1000 right.
    const Case cases[] = {
        {-600, 0, -600, -600}, {0, -10000, 0, -10000},      {0, 10000, -10000, 0},
        {0, -2000, 0, -2000},  {-1000, 3000, -4000, -1000}, {-10000, 0, -10000, -10000},
    };
    for (const Case& c : cases) {
        NullAudioDevice device;
        const int v = device.OpenVoice(Clip16(kRamp));
        device.SetVoiceVolume(v, c.volume);
        device.SetVoicePan(v, c.pan);
        device.PlayVoice(v, false);
        const auto out = device.Pull(static_cast<int>(kRamp.size()));
        for (size_t i = 0; i < kRamp.size(); ++i) {
            EXPECT_EQ(out[2 * i], Scaled(kRamp[i], c.leftDb)) << c.volume << " " << c.pan;
            EXPECT_EQ(out[2 * i + 1], Scaled(kRamp[i], c.rightDb)) << c.volume << " " << c.pan;
        }
    }
    // -20 dB is an amplitude of a tenth, and 65536/10 rounds to 6554.
    EXPECT_EQ(AudioMixer::GainFromHundredthsDb(-2000), 6554); // -20 dB is a tenth
}

TEST(AudioMixerTest, EightBitAndStereoClipsKeepTheirChannels) {
    NullAudioDevice device;
    auto eight = std::make_shared<AudioClip>();
    eight->format = AudioFormat{1, 44100, 8};
    // 8-bit samples are unsigned with 128 as zero and move into the high byte. 255 becomes 127*256
    // and 0 becomes -128*256, on both sides of a mono clip.
    eight->bytes = {128, 255, 0};
    const int a = device.OpenVoice(eight);
    device.PlayVoice(a, false);
    EXPECT_EQ(device.Pull(3),
              (std::vector<int16_t>{0, 0, 127 * 256, 127 * 256, -128 * 256, -128 * 256}));

    // Four samples on two channels make two frames kept as left/right; the third pulled frame is
    // silence.
    const int b = device.OpenVoice(Clip16({100, -100, 200, -200}, 2));
    device.PlayVoice(b, false);
    EXPECT_EQ(device.Pull(3), (std::vector<int16_t>{100, -100, 200, -200, 0, 0}));
}

TEST(AudioMixerTest, LoopingWrapsAndFrequencyChangesTheStep) {
    NullAudioDevice device;
    const int v = device.OpenVoice(Clip16({1, 2, 3}));
    device.PlayVoice(v, true);
    EXPECT_EQ(Left(device.Pull(7)), (std::vector<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_TRUE(device.IsVoicePlaying(v));
    device.StopVoice(v);
    // Seven frames of a three-frame loop end one frame past the wrap: 7 mod 3 is 1.
    EXPECT_EQ(device.GetVoicePosition(v), 1u);
    device.SetVoicePosition(v, 0);
    device.SetVoiceFrequency(v, 22050); // half speed: every sample twice
    device.PlayVoice(v, false);
    EXPECT_EQ(Left(device.Pull(7)), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 0}));
    device.StopVoice(v);
    device.SetVoicePosition(v, 0);
    device.SetVoiceFrequency(v, 44100);
    device.SetVoiceLoopStart(v, 1); // an intro of one frame, then 2, 3 again and again
    device.PlayVoice(v, true);
    // A loop start of 1 sends the wrap back to the second frame, not to the first.
    EXPECT_EQ(Left(device.Pull(7)), (std::vector<int16_t>{1, 2, 3, 2, 3, 2, 3}));
    device.SetVoiceFrequency(v, 5);
    // The frequency is clamped to the range 100 to 100000.
    EXPECT_EQ(device.GetVoiceFrequency(v), 100);
    device.SetVoiceFrequency(v, 1000000);
    EXPECT_EQ(device.GetVoiceFrequency(v), 100000);
}

TEST(AudioMixerTest, ThirtyTwoVoicesAtMost) {
    NullAudioDevice device;
    auto clip = Clip16({1});
    std::vector<int> voices;
    for (int i = 0; i < AudioDevice::kMaxVoices; ++i)
        voices.push_back(device.OpenVoice(clip));
    for (int v : voices)
        EXPECT_GE(v, 0);
    EXPECT_EQ(device.OpenVoice(clip), -1);
    device.CloseVoice(voices[7]);
    // The freed slot is the one handed out again.
    EXPECT_EQ(device.OpenVoice(clip), voices[7]);
    EXPECT_EQ(device.OpenVoice(nullptr), -1);
    EXPECT_EQ(device.OpenVoice(std::make_shared<AudioClip>()), -1); // empty clip
}

class FixedMusic : public AudioMusicInput {
  public:
    void RenderMusic(int16_t* stereo, int frames) override {
        for (int i = 0; i < frames * 2; ++i)
            stereo[i] = 10000;
    }
};

// Voice and music add per sample. 30000 + 10000 saturates to 32767, -30000 + 10000 gives -20000,
// and after the one-shot ends only the music's 10000 is left.
TEST(AudioMixerTest, MasterGainScalesVoicesAndMusicAndTheSumSaturates) {
    NullAudioDevice device;
    FixedMusic music;
    device.SetMusicInput(&music);
    const int v = device.OpenVoice(Clip16({30000, -30000}));
    device.PlayVoice(v, false);
    EXPECT_EQ(Left(device.Pull(3)), (std::vector<int16_t>{32767, -20000, 10000}));
    device.SetMasterGain(0.5);
    EXPECT_DOUBLE_EQ(device.GetMasterGain(), 0.5);
    // At gain 0.5 the music alone gives 5000.
    EXPECT_EQ(Left(device.Pull(1)), (std::vector<int16_t>{5000}));
    device.SetMusicInput(nullptr);
    EXPECT_EQ(Left(device.Pull(1)), (std::vector<int16_t>{0}));
}

TEST(AudioMixerTest, SilentDeviceRefusesVoicesButKeepsItsGain) {
    auto device = CreateSilentAudioDevice();
    EXPECT_FALSE(device->IsOpen());
    EXPECT_EQ(device->OpenVoice(Clip16({1, 2})), -1);
    EXPECT_FALSE(device->IsVoicePlaying(0));
    device->SetMasterGain(0.25);
    EXPECT_DOUBLE_EQ(device->GetMasterGain(), 0.25);
}

} // namespace
} // namespace Vell

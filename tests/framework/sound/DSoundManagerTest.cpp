/*
 * Tests the sound-effect manager over a null audio device whose mixed output is pulled frame by
 * frame, with a clock lambda returning the fixture's tick so once-a-second sweeps can be driven by
 * hand. Sounds are written as WAV files of one constant level, so volume, pan and master gain show
 * up as exact scaled sample values. The tests cover the volume-to-decibel mapping, the device's 32
 * voices and how instances return to the pool, pitch, the id range, release, and running without a
 * device.
 */
#include "framework/sound/DSoundManager.h"

#include <gtest/gtest.h>

#include "SoundTestFiles.h"
#include "framework/platform/null/NullAudioDevice.h"

namespace Vell {
namespace {

using namespace SoundTest;

class DSoundManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = ScratchDir();
        // The clock lambda reads tick through this, so changing tick in a test moves the manager's
        // time.
        manager = std::make_unique<DSoundManager>(&device, false, [this] { return tick; });
    }

    // A 44100 Hz mono sound of `frames` samples of one level.
    void LoadLevel(int id, int16_t level, int frames) {
        WavSpec wav;
        wav.data = Pcm16(std::vector<int16_t>(static_cast<size_t>(frames), level));
        const std::string name = "level" + std::to_string(id);
        WriteFile(dir / (name + ".wav"), MakeWav(wav));
        // The manager gets the name without ".wav" and must find the file written with it.
        ASSERT_TRUE(manager->LoadSound(id, (dir / name).string()));
    }

    // Expected sample after mixing: the level times the gain for hundredthsDb, shifted right 16
    // bits, as the mixer does.
    static int16_t Scaled(int s, int hundredthsDb) {
        return static_cast<int16_t>(
            (static_cast<int64_t>(s) * AudioMixer::GainFromHundredthsDb(hundredthsDb)) >> 16);
    }

    std::filesystem::path dir;
    NullAudioDevice device;
    uint32_t tick = 5000;
    std::unique_ptr<DSoundManager> manager;
};

TEST_F(DSoundManagerTest, VolumeMapsToHundredthsOfADecibel) {
    // 1.0 maps to 0 and 0.5 to -605; at 0.04 and below the level drops to -10000, volumes above
    // 1.0 give 0 and negative ones -10000.
    const std::pair<double, int> cases[] = {{1.0, 0},      {0.5, -605},    {0.1, -1682},
                                            {0.05, -1956}, {0.04, -10000}, {0.0, -10000},
                                            {2.0, 0},      {-1.0, -10000}};
    for (const auto& [volume, level] : cases)
        EXPECT_EQ(DSoundInstance::VolumeToHundredthsDb(volume), level) << volume;
}

TEST_F(DSoundManagerTest, VolumeAndPanChangeWhatComesOut) {
    LoadLevel(3, 10000, 100);
    SoundInstance* full = manager->GetSoundInstance(3);
    ASSERT_TRUE(full);
    ASSERT_TRUE(full->Play(false, true));
    auto out = device.Pull(1);
    // A mono sample comes out on both channels, one left/right pair per frame.
    EXPECT_EQ(out, (std::vector<int16_t>{10000, 10000}));
    full->Stop();

    ASSERT_TRUE(manager->SetSoundVolume(3, 0.5));
    ASSERT_TRUE(manager->SetSoundPan(3, -1000));
    SoundInstance* quieter = manager->GetSoundInstance(3);
    quieter->SetPan(-1000); // adds to the sound's base pan
    quieter->Play(false, false);
    out = device.Pull(1);
    // Sound volume 0.5 costs -605 on both sides; the summed pan of -2000 takes a further 2000 off
    // the right channel only.
    EXPECT_EQ(out[0], Scaled(10000, -605));
    EXPECT_EQ(out[1], Scaled(10000, -605 - 2000));
    quieter->SetPan(11000); // base + own pan beyond the range: right only
    out = device.Pull(1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], Scaled(10000, -605));
    // The instance's own volume stays 1.0; the sound volume is applied on top of it.
    EXPECT_DOUBLE_EQ(quieter->GetVolume(), 1.0);
}

TEST_F(DSoundManagerTest, EffectVolumeReachesSoundsAlreadyPlaying) {
    LoadLevel(0, 8000, 10);
    SoundInstance* a = manager->GetSoundInstance(0);
    a->SetVolume(0.5);
    a->Play(true, false);
    EXPECT_EQ(device.Pull(1)[0], Scaled(8000, -605));
    manager->SetVolume(0.1); // 0.5 * 0.1 = 0.05
    EXPECT_EQ(device.Pull(1)[0], Scaled(8000, -1956));
    a->SetVolume(1.0);
    // With the instance back at 1.0, only the effect volume of 0.1 remains, which is -1682.
    EXPECT_EQ(device.Pull(1)[0], Scaled(8000, -1682));
    manager->SetVolume(0.0);
    // Effect volume 0 silences the output, yet the instance still counts as playing.
    EXPECT_EQ(device.Pull(1)[0], 0);
    EXPECT_TRUE(a->IsPlaying());
}

TEST_F(DSoundManagerTest, ThirtyThirdInstanceWaitsForAnAutoReleaseOneToFinish) {
    LoadLevel(1, 100, 4);
    LoadLevel(2, 100, 400);
    std::vector<SoundInstance*> held;
    // 31 long instances plus the short one use all 32 slots, so the next request gets null.
    for (int i = 0; i < 31; ++i) {
        held.push_back(manager->GetSoundInstance(2));
        ASSERT_TRUE(held.back());
        held.back()->Play(false, false);
    }
    SoundInstance* shortOne = manager->GetSoundInstance(1);
    ASSERT_TRUE(shortOne);
    shortOne->Play(false, true);
    EXPECT_EQ(manager->GetSoundInstance(1), nullptr);
    // The short sound has 4 frames, so two pulls of 2 frames end it; only then can its autoRelease
    // instance be handed out again.
    device.Pull(2);
    EXPECT_EQ(manager->GetSoundInstance(1), nullptr); // still playing
    device.Pull(2);
    EXPECT_FALSE(shortOne->IsPlaying());
    SoundInstance* reused = manager->GetSoundInstance(1);
    EXPECT_NE(reused, nullptr);

    // Finished instances without autoRelease stay until their user releases them.
    reused->Play(false, false);
    device.Pull(400);
    EXPECT_EQ(manager->GetSoundInstance(1), nullptr);
    // Releasing one held instance frees the slot that the finished non-autoRelease one does not.
    held[5]->Release();
    EXPECT_NE(manager->GetSoundInstance(1), nullptr);
}

TEST_F(DSoundManagerTest, StopAllSoundsStillLetsAutoReleaseInstancesBeCollected) {
    LoadLevel(4, 100, 1000);
    for (int i = 0; i < 32; ++i)
        manager->GetSoundInstance(4)->Play(true, true);
    EXPECT_EQ(manager->GetSoundInstance(4), nullptr);
    // StopAllSounds silences the output, and the stopped autoRelease instances can be handed out
    // again at once.
    manager->StopAllSounds();
    EXPECT_EQ(device.Pull(1), (std::vector<int16_t>{0, 0}));
    EXPECT_NE(manager->GetSoundInstance(4), nullptr);

    // A plain Stop forgets autoRelease, so such an instance is kept.
    manager->ReleaseChannels();
    std::vector<SoundInstance*> all;
    for (int i = 0; i < 32; ++i) {
        all.push_back(manager->GetSoundInstance(4));
        all.back()->Play(true, true);
    }
    for (SoundInstance* s : all)
        s->Stop();
    EXPECT_EQ(manager->GetSoundInstance(4), nullptr);
}

TEST_F(DSoundManagerTest, SweepOnceASecondCollectsFinishedInstances) {
    LoadLevel(1, 100, 1);
    for (int i = 0; i < 32; ++i)
        manager->GetSoundInstance(1)->Play(false, true);
    // One pulled frame ends all 32 one-frame sounds.
    device.Pull(1);
    // The sweep closes every finished voice, so the device has room for 31 more besides the new
    // one.
    tick += 1001;
    ASSERT_TRUE(manager->GetSoundInstance(1));
    auto clip = std::make_shared<AudioClip>();
    clip->bytes = {0, 0};
    int opened = 0;
    // Opening until the device refuses counts its free voices; 31 means only the new instance
    // holds one.
    while (device.OpenVoice(clip) >= 0)
        ++opened;
    EXPECT_EQ(opened, 31);
}

TEST_F(DSoundManagerTest, PitchIsInSemitonesAndClamped) {
    LoadLevel(0, 100, 10);
    SoundInstance* s = manager->GetSoundInstance(0);
    const std::pair<double, int> cases[] = {
        {12, 88200},
        {-12, 22049} /* 2^-1 falls a hair short and truncates */,
        {0, 44100},
        {-200, 100},
        {200, 100000}};
    for (const auto& [steps, hz] : cases) {
        // Steps are semitones: 12 doubles 44100 to 88200, while -200 clamps to 100 Hz and 200 to
        // 100000 Hz.
        s->AdjustPitch(steps);
        EXPECT_EQ(device.GetVoiceFrequency(0), hz) << steps;
    }
    s->AdjustPitch(-12);
    s->Play(false, false);
    // The level is constant, so even at the lower rate every pulled frame is 100 on both sides.
    EXPECT_EQ(device.Pull(3), (std::vector<int16_t>{100, 100, 100, 100, 100, 100}));
}

TEST_F(DSoundManagerTest, SoundNumbersOutsideTheTableAreRejected) {
    LoadLevel(255, 100, 2);
    // Valid ids run from 0 to 255; 256, 1000 and -1 are refused by every call, and releasing them
    // leaves sound 255 untouched.
    for (int id : {256, 1000, -1}) {
        EXPECT_FALSE(manager->LoadSound(id, (dir / "level255").string())) << id;
        EXPECT_FALSE(manager->SetSoundVolume(id, 0.5)) << id;
        EXPECT_FALSE(manager->SetSoundPan(id, 10)) << id;
        EXPECT_EQ(manager->GetSoundInstance(id), nullptr) << id;
        manager->ReleaseSound(id);
    }
    // Two 16-bit mono samples make 4 bytes, so the length is counted in bytes.
    EXPECT_EQ(manager->GetSoundLength(255), 4u);
    EXPECT_NE(manager->GetSoundInstance(255), nullptr);
    EXPECT_EQ(manager->GetSoundInstance(7), nullptr); // never loaded
}

TEST_F(DSoundManagerTest, ReleasedSoundKeepsPlayingInstancesButMakesNoNewOnes) {
    LoadLevel(9, 300, 50);
    SoundInstance* s = manager->GetSoundInstance(9);
    s->Play(false, false);
    // After ReleaseSound the length reads 0 and no new instances are made, yet the playing one
    // keeps sounding.
    manager->ReleaseSound(9);
    EXPECT_EQ(manager->GetSoundLength(9), 0u);
    EXPECT_EQ(device.Pull(1)[0], 300);
    EXPECT_EQ(manager->GetSoundInstance(9), nullptr);
}

TEST_F(DSoundManagerTest, MasterVolumeIsTheDevicesGain) {
    LoadLevel(0, 10000, 10);
    manager->SetMasterVolume(0.5);
    EXPECT_DOUBLE_EQ(device.GetMasterGain(), 0.5);
    EXPECT_DOUBLE_EQ(manager->GetMasterVolume(), 0.5);
    manager->GetSoundInstance(0)->Play(false, true);
    // The device gain of 0.5 halves 10000 to 5000.
    EXPECT_EQ(device.Pull(1)[0], 5000);
}

TEST_F(DSoundManagerTest, ReleasingChannelsAndTheManagerGivesEveryVoiceBack) {
    LoadLevel(0, 100, 10);
    // Opens voices until the device refuses, then closes them all again, so counting changes
    // nothing.
    auto countFreeVoices = [this] {
        auto clip = std::make_shared<AudioClip>();
        clip->bytes = {0, 0};
        std::vector<int> opened;
        for (int v; (v = device.OpenVoice(clip)) >= 0;)
            opened.push_back(v);
        for (int v : opened)
            device.CloseVoice(v);
        return opened.size();
    };
    for (int i = 0; i < 20; ++i)
        manager->GetSoundInstance(0)->Play(true, false);
    // 20 looping instances hold 20 of the device's 32 voices.
    EXPECT_EQ(countFreeVoices(), 12u);
    manager->ReleaseChannels();
    EXPECT_EQ(countFreeVoices(), 32u);
    for (int i = 0; i < 5; ++i)
        manager->GetSoundInstance(0)->Play(true, true);
    // Destroying the manager while autoRelease instances still loop must return their voices and
    // leave the output silent.
    manager.reset();
    EXPECT_EQ(countFreeVoices(), 32u);
    EXPECT_EQ(device.Pull(1), (std::vector<int16_t>{0, 0}));
}

TEST(DSoundManagerSilentTest, WithoutADeviceSoundsLoadAndInstancesAreSilent) {
    const auto dir = ScratchDir();
    WavSpec wav;
    wav.data = Pcm16({1, 2});
    WriteFile(dir / "s.wav", MakeWav(wav));
    WriteFile(dir / "broken.wav", {'R', 'I', 'F', 'F', 0, 0});
    auto silentDevice = CreateSilentAudioDevice();
    // With a null device and with the silent device, the manager reports itself not initialized.
    for (AudioDevice* device : {static_cast<AudioDevice*>(nullptr), silentDevice.get()}) {
        DSoundManager manager(device, false);
        EXPECT_FALSE(manager.Initialized());
        // A machine without audio still checks the files: what loads here loads
        // everywhere, and what fails here fails everywhere.
        EXPECT_TRUE(manager.LoadSound(0, (dir / "s").string()));
        // Files are still read and checked: two 16-bit samples give 4 bytes.
        EXPECT_EQ(manager.GetSoundLength(0), 4u);
        EXPECT_FALSE(manager.LoadSound(1, (dir / "missing").string()));
        EXPECT_FALSE(manager.LoadSound(2, (dir / "broken").string()));
        EXPECT_FALSE(manager.LoadSound(256, (dir / "s").string()));
        SoundInstance* s = manager.GetSoundInstance(0);
        ASSERT_NE(s, nullptr);
        // An instance is still handed out, but Play fails, setters have no effect, and it reports
        // itself released.
        EXPECT_FALSE(s->Play(false, true));
        EXPECT_FALSE(s->IsPlaying());
        s->SetVolume(0.3);
        s->AdjustPitch(3);
        EXPECT_TRUE(s->IsReleased());
        manager.SetMasterVolume(0.25);
        EXPECT_DOUBLE_EQ(manager.GetMasterVolume(), 0.25);
        manager.ReleaseSound(0);
        EXPECT_EQ(manager.GetSoundLength(0), 0u);
    }
}

} // namespace
} // namespace Vell

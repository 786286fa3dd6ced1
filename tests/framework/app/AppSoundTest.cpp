// The application's sound: device, sound manager and music player made in
// Init and released in order, samples played by id, the counted mute and the
// volumes reaching the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/DeferredMusicInterface.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"

namespace Vell::apptest {
namespace {

// A 16-bit mono WAV of `frames` samples at a constant level.
void WriteWav(const std::string& path, int frames, int16_t level) {
    // The whole file is built in memory first: a 44-byte header made of the RIFF tag, a 16-byte
    // fmt chunk and the data chunk header, then two bytes per frame. It is written in one call.
    std::vector<uint8_t> b;
    // Appends a 32-bit value low byte first, the little-endian order RIFF uses for every number.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // The same for 16-bit fields and samples: the low byte goes first, then the high byte.
    auto u16 = [&](uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Mono 16-bit data takes two bytes per frame, so the test clip of 4410 frames gives 8820 data
    // bytes.
    const uint32_t dataBytes = static_cast<uint32_t>(frames) * 2;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field. The 4-byte WAVE tag, the 24 bytes of the
    // fmt chunk and the 8-byte data header make the 36, so the test clip gives 8856.
    u32(36 + dataBytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The fmt fields are chunk length 16, format 1 (PCM), one channel, 22050 Hz, a byte rate of
    // 22050 * 2, a block align of 2 bytes and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(22050 * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(dataBytes);
    // Every sample has the same value, so any nonzero peak measured later is this level after the
    // mix has scaled it.
    for (int i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(level));
    FILE* f = std::fopen(path.c_str(), "wb");
    // A failed ASSERT in a void helper marks the test failed but returns only from this helper.
    ASSERT_NE(f, nullptr);
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

// Writes down what the application asks of its music player.
struct MusicLog {
    // Each volume handed to the player is appended in order, so tests read the current one with
    // back().
    std::vector<double> volumes;
    // These count Update and StopAllMusic calls; destroyed is set by the player's destructor.
    int updates = 0, stops = 0;
    bool destroyed = false;
};

// A music player that only writes into a MusicLog it does not own, so the log must outlive the
// player.
class RecordingMusic : public MusicInterface {
  public:
    explicit RecordingMusic(MusicLog* log) : log(log) {}
    ~RecordingMusic() override { log->destroyed = true; }
    void SetVolume(double v) override { log->volumes.push_back(v); }
    void Update() override { ++log->updates; }
    void StopAllMusic() override { ++log->stops; }

  private:
    MusicLog* log;
};

class SoundApp : public TestApp {
  public:
    using TestApp::TestApp;
    // The tests find this player in musicInterface once Init has run. Destroying the application
    // destroys it, which is what sets destroyed. With no log set, the TestApp's own player is
    // made.
    MusicInterface* CreateMusicPlayer() override {
        if (!music) return TestApp::CreateMusicPlayer();
        return new RecordingMusic(music);
    }
    MusicLog* music = nullptr; // null: the real player
};

// Peak of |sample| on the left and right channels over `frames` frames.
struct Peaks {
    int left = 0, right = 0;
};
// The device returns interleaved stereo, so i and i + 1 are a left and right pair, and the i + 1
// bound drops an odd trailing sample. Each sample is cast to int before abs, so -32768 cannot
// overflow.
Peaks Measure(NullAudioDevice* device, int frames) {
    Peaks p;
    std::vector<int16_t> out = device->Pull(frames);
    for (size_t i = 0; i + 1 < out.size(); i += 2) {
        p.left = std::max(p.left, std::abs(static_cast<int>(out[i])));
        p.right = std::max(p.right, std::abs(static_cast<int>(out[i + 1])));
    }
    return p;
}

class AppSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // One folder per test: CTest runs tests of this fixture side by side,
        // and a sound half rewritten by another test would not load.
        folder = std::string(VELL_TEST_OUT_DIR) + "/app_sound/" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // A folder that already exists is fine: create_directories does not fail on it.
        std::filesystem::create_directories(folder);
        // 4410 frames at 22050 Hz give a fifth of a second of sound at level 12000.
        WriteWav(folder + "/beep.wav", 4410, 12000);
        auto p = std::make_unique<NullPlatform>();
        // The raw pointer is taken before ownership moves to the application, and it stays valid
        // while app lives.
        np = p.get();
        app = std::make_unique<SoundApp>(std::move(p));
        // This is set before Init, so CreateMusicPlayer returns the recording player. Tests that
        // want the real player clear it before Start or Init.
        app->music = &music;
    }

    // Init, then the test sound under id 3.
    void Start() {
        app->Init();
        ASSERT_NE(app->soundManager, nullptr);
        // The id is given the path without its .wav ending, and the assertion requires the manager
        // to accept it.
        ASSERT_TRUE(app->soundManager->LoadSound(3, folder + "/beep"));
        // This is checked after Init because the fixture's platform has no device before it.
        ASSERT_NE(np->audioDevice, nullptr);
    }

    // Plays sound 3 and measures the first frames of the mix.
    Peaks PlayAndMeasure(int pan = 0, bool withPan = false) {
        // Without withPan the one-argument call is used, so both forms of PlaySample get
        // exercised. The 512 frames pulled right away cover the start of the clip.
        if (withPan)
            app->PlaySample(3, pan);
        else
            app->PlaySample(3);
        return Measure(np->audioDevice, 512);
    }

    std::string folder;
    NullPlatform* np = nullptr;
    // Members are destroyed in reverse order, so app goes before music and the recording player
    // never writes into a dead log.
    MusicLog music; // outlives the application
    std::unique_ptr<SoundApp> app;
};

TEST_F(AppSoundTest, InitOpensThePlatformDeviceAndHandsTheManagerToTheResources) {
    Start();
    // The application and the platform must hold the same device object.
    EXPECT_EQ(app->audioDevice.get(), np->audioDevice);
    EXPECT_EQ(app->resourceManager->GetSoundManager(), app->soundManager.get());
    ASSERT_NE(app->musicInterface, nullptr);
    // Init gives both volumes to the players once they exist.
    EXPECT_DOUBLE_EQ(app->soundManager->GetVolume(), 0.85);
    ASSERT_FALSE(music.volumes.empty());
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.85);
}

TEST_F(AppSoundTest, PlaySampleSoundsOnceAndPansWhenAsked) {
    Start();
    Peaks centre = PlayAndMeasure();
    EXPECT_GT(centre.left, 0);
    EXPECT_EQ(centre.left, centre.right);

    // The one-shot instance ends with its clip and releases itself.
    Measure(np->audioDevice, 9000); // 4410 frames at 22050 Hz are 8820 output frames
    EXPECT_EQ(Measure(np->audioDevice, 256).left, 0);

    // With pan -10000 the right channel must drop below a hundredth of the left.
    Peaks left = PlayAndMeasure(-10000, true);
    EXPECT_GT(left.left, 0);
    EXPECT_LT(left.right, left.left / 100);
}

TEST_F(AppSoundTest, PlaySampleOfAnUnloadedOrInvalidIdDoesNothing) {
    Start();
    // An unloaded id, a negative id with a pan and a far out-of-range id must all leave the mix
    // silent.
    app->PlaySample(7);
    app->PlaySample(-1, 500);
    app->PlaySample(100000);
    EXPECT_EQ(Measure(np->audioDevice, 256).left, 0);
}

TEST_F(AppSoundTest, SfxVolumeScalesTheMixAndZeroSilencesIt) {
    Start();
    int loud = PlayAndMeasure().left;
    // Stopping first makes each peak come from the new play alone.
    app->soundManager->StopAllSounds();
    app->SetSfxVolume(0.3);
    int quiet = PlayAndMeasure().left;
    app->soundManager->StopAllSounds();
    app->SetSfxVolume(0.0);
    int none = PlayAndMeasure().left;
    EXPECT_GT(loud, quiet);
    EXPECT_GT(quiet, 0);
    EXPECT_EQ(none, 0);
}

TEST_F(AppSoundTest, MasterVolumeIsTheDevicesGainAndTheSfxVolume) {
    Start();
    app->SetMasterVolume(0.4);
    // One master setting reaches the device gain, and the sfx volume reads the same value back.
    EXPECT_DOUBLE_EQ(np->audioDevice->GetMasterGain(), 0.4);
    EXPECT_DOUBLE_EQ(app->GetMasterVolume(), 0.4);
    EXPECT_DOUBLE_EQ(app->GetSfxVolume(), 0.4);
}

TEST_F(AppSoundTest, MutesAreCountedAndOnlyTheLastUnmuteBringsSoundBack) {
    Start();
    app->Mute(true);
    app->Mute(true);
    // Two mutes and one unmute still leave one mute, so the mix stays silent and the music volume
    // is 0.
    app->Unmute(true);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(PlayAndMeasure().left, 0);
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.0);

    // Stored while muted, heard after.
    app->SetMusicVolume(0.5);
    EXPECT_DOUBLE_EQ(app->GetMusicVolume(), 0.5);
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.0);

    // The last unmute sends the stored 0.5 to the music and brings the manager back to 0.85.
    app->Unmute(true);
    EXPECT_FALSE(app->IsMuted());
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.5);
    EXPECT_DOUBLE_EQ(app->soundManager->GetVolume(), 0.85);
    app->soundManager->StopAllSounds();
    EXPECT_GT(PlayAndMeasure().left, 0);

    // An unmatched Unmute cannot bank a mute in advance.
    app->Unmute(false);
    app->Mute(false);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(app->autoMuteCount, 0);
}

TEST_F(AppSoundTest, MuteSilencesSoundsAlreadyPlaying) {
    Start();
    app->PlaySample(3);
    EXPECT_GT(Measure(np->audioDevice, 128).left, 0);
    // The mute also silences an instance that was already sounding, not only later plays.
    app->Mute(false);
    EXPECT_EQ(Measure(np->audioDevice, 128).left, 0);
    app->Unmute(false);
    EXPECT_GT(Measure(np->audioDevice, 128).left, 0);
}

TEST_F(AppSoundTest, FocusLossAndMinimisingMuteAutomaticallyAndLeaveThePlayersMuteAlone) {
    Start();
    auto pump = [&] {
        WindowMessage m;
        while (np->PollMessage(&m))
            app->WindowProc(m);
        app->ProcessQueuedMessages();
    };
    app->PlaySample(3);
    EXPECT_GT(Measure(np->audioDevice, 64).left, 0);

    // Deactivation mutes automatically and minimising adds a second automatic mute. The manual
    // Mute then makes three in all, two of them automatic.
    np->PushMessage(WM_ACTIVATEAPP, 0);
    pump();
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(Measure(np->audioDevice, 64).left, 0);
    np->PushMessage(WM_SIZE, SIZE_MINIMIZED);
    pump();
    app->Mute(false);
    EXPECT_EQ(app->muteCount, 3);
    EXPECT_EQ(app->autoMuteCount, 2);

    // Restoring and activating remove both automatic mutes, but the manual one keeps everything
    // silent and the music at 0.
    np->PushMessage(WM_SIZE, SIZE_RESTORED);
    np->PushMessage(WM_ACTIVATEAPP, 1);
    pump();
    EXPECT_EQ(app->autoMuteCount, 0);
    EXPECT_TRUE(app->IsMuted());
    EXPECT_EQ(Measure(np->audioDevice, 64).left, 0);
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.0);

    // Only the matching manual unmute brings the sound back and restores the music to 0.85.
    app->Unmute(false);
    EXPECT_GT(Measure(np->audioDevice, 64).left, 0);
    EXPECT_DOUBLE_EQ(music.volumes.back(), 0.85);
}

TEST_F(AppSoundTest, MusicAdvancesEveryTickAlsoWhenMinimized) {
    Start();
    app->PerformUpdate();
    app->minimized = true;
    // The minimized flag does not skip the player's Update.
    app->PerformUpdate();
    EXPECT_EQ(music.updates, 2);
}

TEST_F(AppSoundTest, ShutdownStopsTheMusicOnceAndDestructionReleasesThePlayers) {
    Start();
    app->Shutdown();
    // A second Shutdown must not stop the music again.
    app->Shutdown();
    EXPECT_EQ(music.stops, 1);
    // Destroying the application must also destroy its player.
    app.reset();
    EXPECT_TRUE(music.destroyed);
}

TEST_F(AppSoundTest, DisabledSoundOpensNoDeviceAndPlaysNothing) {
    // Set before Init: no device is opened, yet a sound manager exists that accepts loads and
    // plays, and the music player is neither library's player.
    app->soundDisabled = true;
    app->music = nullptr;
    app->Init();
    EXPECT_EQ(np->audioDevice, nullptr);
    EXPECT_EQ(app->audioDevice, nullptr);
    ASSERT_NE(app->soundManager, nullptr);
    EXPECT_TRUE(app->soundManager->LoadSound(3, folder + "/beep"));
    app->PlaySample(3);
    ASSERT_NE(app->musicInterface, nullptr);
    EXPECT_EQ(dynamic_cast<BassMusicInterface*>(app->musicInterface.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FModMusicInterface*>(app->musicInterface.get()), nullptr);
    app->SetMasterVolume(0.25);
    EXPECT_DOUBLE_EQ(app->GetMasterVolume(), 0.25);
}

TEST_F(AppSoundTest, AMachineWithoutOutputGetsTheSilentDevice) {
    // The platform reports no output, so the application gets a device object that is not open.
    np->audioOutput = false;
    app->Init();
    ASSERT_NE(app->audioDevice, nullptr);
    EXPECT_FALSE(app->audioDevice->IsOpen());
    EXPECT_TRUE(app->soundManager->LoadSound(3, folder + "/beep"));
    app->PlaySample(3);

    // A game whose manifest names sound effects still loads its groups there.
    const std::string manifest = folder + "/resources.xml";
    {
        std::ofstream out(manifest);
        out << "<ResourceManifest><Resources id=\"Game\">\n"
            << "<Sound id=\"SOUND_BEEP\" path=\"" << folder << "/beep\"/>\n"
            << "</Resources></ResourceManifest>\n";
    }
    ResourceManager* resources = app->GetResourceManager();
    ASSERT_TRUE(resources->ParseManifest(manifest)) << resources->GetErrorText();
    ASSERT_TRUE(resources->LoadGroup("Game")) << resources->GetErrorText();
    // The id GetSoundOrThrow returns goes straight to PlaySample.
    app->PlaySample(resources->GetSoundOrThrow("SOUND_BEEP"));
}

TEST_F(AppSoundTest, RealMusicFollowsTheMuteAndStopsAtShutdown) {
    app->music = nullptr;
    Start();
    // The real player comes wrapped in a DeferredMusicInterface; the library player exists only
    // after the first LoadMusic.
    auto* deferred = dynamic_cast<DeferredMusicInterface*>(app->musicInterface.get());
    ASSERT_NE(deferred, nullptr);
    // The first song loads the library; the volume set before reaches it.
    ASSERT_TRUE(app->musicInterface->LoadMusic(1, folder + "/beep.wav"));
    auto* bass = dynamic_cast<BassMusicInterface*>(deferred->Player());
    ASSERT_NE(bass, nullptr);
    bass->PlayMusic(1, 0, false);
    EXPECT_GT(Measure(np->audioDevice, 256).left, 0);
    // A mute silences music that is already playing, and the unmute brings it back.
    app->Mute(true);
    EXPECT_EQ(Measure(np->audioDevice, 256).left, 0);
    app->Unmute(true);
    EXPECT_GT(Measure(np->audioDevice, 256).left, 0);
    app->Shutdown();
    // Shutdown stops the playing song and leaves the device silent.
    EXPECT_FALSE(bass->IsPlaying(1));
    EXPECT_EQ(Measure(np->audioDevice, 256).left, 0);
}

// The real music libraries, built beside the test program, made for the
// first song only.
TEST_F(AppSoundTest, StartsAndStopsWithEitherMusicLibrary) {
    // Each pass builds its own application and platform, so the two library choices share no
    // state.
    for (bool preferFmod : {false, true}) {
        SCOPED_TRACE(preferFmod);
        auto p = std::make_unique<NullPlatform>();
        NullPlatform* platform = p.get();
        SoundApp a(std::move(p));
        a.preferFmod = preferFmod;
        a.Init();
        auto* deferred = dynamic_cast<DeferredMusicInterface*>(a.musicInterface.get());
        ASSERT_NE(deferred, nullptr);
        a.PerformUpdate();
        a.Mute(false);
        // An update and a mute without any song still must not start the library, though Player()
        // already tells which one was chosen.
        EXPECT_FALSE(deferred->Started()) << "no song, no library";
        MusicInterface* player = deferred->Player();
        EXPECT_EQ(dynamic_cast<FModMusicInterface*>(player) != nullptr, preferFmod);
        EXPECT_EQ(dynamic_cast<BassMusicInterface*>(player) != nullptr, !preferFmod);
        // Neither library choice may show a message box.
        EXPECT_TRUE(platform->boxes.empty());
        a.PerformUpdate();
        a.Shutdown();
    }
}

// A program that never loads a song (the game) never loads the library.
TEST_F(AppSoundTest, AProgramWithoutSongsNeverLoadsTheMusicLibrary) {
    app->music = nullptr;
    Start();
    // Neither a volume setting nor ten updates may start the library.
    app->SetMusicVolume(0.5);
    for (int i = 0; i < 10; ++i)
        app->PerformUpdate();
    app->Shutdown();
    auto* deferred = dynamic_cast<DeferredMusicInterface*>(app->musicInterface.get());
    ASSERT_NE(deferred, nullptr);
    EXPECT_FALSE(deferred->Started());
}

} // namespace
} // namespace Vell::apptest

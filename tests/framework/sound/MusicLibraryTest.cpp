// The music players against our own music library, loaded by name from beside
// the test program, playing into the test audio device.
#include <gtest/gtest.h>

#include "SoundTestFiles.h"
#include "framework/platform/SharedLibrary.h"
#include "framework/platform/null/NullAudioDevice.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"

namespace Vell {
namespace {

using namespace SoundTest;
namespace fs = std::filesystem;

int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (int16_t s : samples)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// A four-channel module: one looping square-wave sample struck on the first row.
std::vector<uint8_t> MakeModule() {
    std::vector<uint8_t> mod(20, 0);
    for (int i = 0; i < 31; ++i) {
        std::vector<uint8_t> header(30, 0);
        if (i == 0) {
            header[22] = 0, header[23] = 32; // 32 words
            header[25] = 64;                 // full volume
            header[28] = 0, header[29] = 32; // loops over all of it
        }
        mod.insert(mod.end(), header.begin(), header.end());
    }
    mod.push_back(1); // song length
    mod.push_back(127);
    mod.insert(mod.end(), 128, 0);
    mod.insert(mod.end(), {'M', '.', 'K', '.'});
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    pattern[0] = (1 & 0xF0) | (428 >> 8);
    pattern[1] = 428 & 0xFF;
    pattern[2] = (1 & 0x0F) << 4;
    mod.insert(mod.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < 64; ++i)
        mod.push_back(i < 32 ? 100 : static_cast<uint8_t>(-100));
    return mod;
}

// A module of two parts, 1.28 s each at one tick per row: a loud looping note, then
// silence (the note's volume set to 0), then the song loops. Where it plays
// tells a song that resumed from one that started over.
std::vector<uint8_t> MakeLoudThenQuietModule() {
    std::vector<uint8_t> mod = MakeModule();
    const size_t orders = 20 + 31 * 30;
    mod[orders] = 2; // song length: order 0 then order 1
    mod[orders + 2] = 0;
    mod[orders + 3] = 1;
    const size_t patterns = orders + 2 + 128 + 4;
    std::vector<uint8_t> quiet(64 * 4 * 4, 0);
    quiet[2] = 0x0C;                               // set volume 0
    quiet[4 * 1 + 2] = 0x0F, quiet[4 * 1 + 3] = 1; // speed 1 on the second channel
    mod[patterns + 2] |= 0x0F;                     // speed 1 beside the loud note
    mod[patterns + 3] = 1;
    mod.insert(mod.begin() + static_cast<long>(patterns + 64 * 4 * 4), quiet.begin(), quiet.end());
    return mod;
}

class MusicLibraryTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = ScratchDir(); }
    fs::path dir;
    NullAudioDevice device;
};

TEST_F(MusicLibraryTest, BassStreamPlaysFadesOutAndStops) {
    WavSpec desc;
    desc.data = Pcm16(std::vector<int16_t>(1000, 8000));
    WriteFile(dir / "loop.wav", MakeWav(desc));
    BassMusicInterface music(nullptr, &device);
    music.SetVolume(1.0);
    ASSERT_TRUE(music.LoadMusic(1, (dir / "loop.wav").string()));
    EXPECT_FALSE(music.LoadMusic(2, (dir / "missing.ogg").string()));
    music.PlayMusic(1, 0, false);
    EXPECT_TRUE(music.IsPlaying(1));
    auto out = device.Pull(3000); // loops past its 1000 frames
    EXPECT_EQ(out[0], 8000);
    EXPECT_EQ(out[2 * 2500 + 1], 8000);

    music.SetSongVolume(1, 0.5);
    out = device.Pull(1);
    EXPECT_EQ(out[0],
              static_cast<int16_t>((8000LL * AudioMixer::GainFromHundredthsDb(-602)) >> 16));

    music.FadeOut(1, true, 0.25);
    music.Update();
    music.Update();
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_EQ(device.Pull(1)[0], 0); // at volume 0, still running
    music.Update();
    EXPECT_FALSE(music.IsPlaying(1));
    music.PauseMusic(1);
    EXPECT_EQ(Peak(device.Pull(100)), 0);
}

TEST_F(MusicLibraryTest, BassModulePlaysThroughTheTrackerRenderer) {
    WriteFile(dir / "tune.mod", MakeModule());
    BassMusicInterface music(nullptr, &device);
    ASSERT_TRUE(music.LoadMusic(1, (dir / "tune.mod").string()));
    music.PlayMusic(1, 0, false);
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_GT(Peak(device.Pull(4410)), 1000);
    music.PauseMusic(1);
    EXPECT_EQ(Peak(device.Pull(100)), 0);
    music.ResumeMusic(1);
    EXPECT_GT(Peak(device.Pull(4410)), 1000);
    music.SetVolume(0.0); // global music volume
    EXPECT_EQ(Peak(device.Pull(4410)), 0);
}

TEST_F(MusicLibraryTest, FadeInAtTheCurrentPositionResumesTheSong) {
    WriteFile(dir / "parts.mod", MakeLoudThenQuietModule());
    const int kQuarterSecond = 11025;
    // Played into its quiet part (0.5 s there), faded out and in again at offset -1: a
    // song that resumed stays quiet for the rest of that part, one that restarted is loud.
    auto resumes = [&](MusicInterface& music, bool stopOnFadeOut) {
        music.PlayMusic(1, 0, false);
        EXPECT_GT(Peak(device.Pull(kQuarterSecond)), 1000);
        device.Pull(6 * kQuarterSecond);
        EXPECT_LT(Peak(device.Pull(kQuarterSecond / 10)), 100) << "in the quiet part";
        music.FadeOut(1, stopOnFadeOut, 1.0);
        music.Update();
        music.Update();
        EXPECT_EQ(music.IsPlaying(1), !stopOnFadeOut);
        music.FadeIn(1, -1, 1.0, false);
        music.Update();
        EXPECT_TRUE(music.IsPlaying(1));
        EXPECT_LT(Peak(device.Pull(kQuarterSecond)), 100) << "started over";
        device.Pull(3 * kQuarterSecond); // past the end of the quiet part: the loop comes round
        EXPECT_GT(Peak(device.Pull(kQuarterSecond)), 1000);
    };
    {
        BassMusicInterface bass(nullptr, &device);
        ASSERT_TRUE(bass.LoadMusic(1, (dir / "parts.mod").string()));
        resumes(bass, true);
        resumes(bass, false);
    }
    {
        // This library has no way to resume a stopped song: only a running one carries on.
        FModMusicInterface fmod(&device);
        ASSERT_TRUE(fmod.LoadMusic(1, (dir / "parts.mod").string()));
        resumes(fmod, false);
    }
}

TEST_F(MusicLibraryTest, FmodSampleSongsAndIntroWithLoop) {
    fs::copy_file(DataSound("tone_mono.ogg"), dir / "song.ogg");
    FModMusicInterface music(&device);
    ASSERT_TRUE(music.LoadSampleSong(1, (dir / "song").string(), false));
    EXPECT_TRUE(fs::exists(dir / "cached_song.wav")); // a plain cache of the decoded samples
    EXPECT_EQ(Le32Of(ReadFile(dir / "cached_song.wav"), 4), 2205u * 2 + 36);
    music.PlayMusic(1, 0, false);
    EXPECT_TRUE(music.IsPlaying(1));
    EXPECT_GT(Peak(device.Pull(4000)), 4000); // 22050 Hz tone, twice as long at 44100
    device.Pull(1000);
    EXPECT_FALSE(music.IsPlaying(1));

    fs::copy_file(DataSound("tone_mono.ogg"), dir / "intro.ogg");
    ASSERT_TRUE(music.LoadIntroAndLoopSong(2, (dir / "intro").string(), (dir / "song").string()));
    music.PlayMusic(2, 0, false);
    device.Pull(44100); // far past intro + one loop
    EXPECT_TRUE(music.IsPlaying(2));
    EXPECT_GT(Peak(device.Pull(4410)), 4000);
    music.StopMusic(2);
    EXPECT_FALSE(music.IsPlaying(2));
    EXPECT_FALSE(music.LoadSampleSong(3, (dir / "nothing").string(), true));
}

TEST_F(MusicLibraryTest, SoundManagerDecodesMp3WithOrWithoutTheFmodLibrary) {
    fs::copy_file(DataSound("tone_mono.mp3"), dir / "shot.mp3");
    DSoundManager withFmod(&device, true);
    ASSERT_TRUE(withFmod.LoadSound(0, (dir / "shot").string()));
    EXPECT_EQ(withFmod.GetSoundLength(0), 4410u);
    EXPECT_TRUE(fs::exists(dir / "cached_shot.wav"));

    fs::remove(dir / "cached_shot.wav");
    DSoundManager withoutFmod(&device, false);
    ASSERT_TRUE(withoutFmod.LoadSound(0, (dir / "shot").string()));
    EXPECT_EQ(withoutFmod.GetSoundLength(0), 4410u);

    // A WAV only named .mp3 is not MPEG audio.
    WavSpec desc;
    desc.data = Pcm16({1, 2, 3});
    WriteFile(dir / "fake.mp3", MakeWav(desc));
    EXPECT_FALSE(withFmod.LoadSound(1, (dir / "fake").string()));
}

// The one place that says where a music library is looked for.
TEST(MusicLibrarySearch, BesideTheProgramThenTheInstallsLibraryFolderThenTheLibraryPath) {
    const std::string folder = SharedLibrary::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    const std::string prefix = folder.substr(0, folder.find_last_of('/'));
    EXPECT_EQ(MusicLibrary::SearchPaths("libx.so"),
              (std::vector<std::string>{folder + "/libx.so", prefix + "/lib/vell/libx.so",
                                        prefix + "/lib/libx.so", "libx.so"}));
    EXPECT_EQ(MusicLibrary::SearchPaths("/opt/x/libx.so"),
              std::vector<std::string>{"/opt/x/libx.so"});
    std::string path;
    EXPECT_TRUE(MusicLibrary::IsAvailable(MusicLibrary::kBassFileName, &path));
    EXPECT_EQ(path, folder + "/" + MusicLibrary::kBassFileName);
    EXPECT_FALSE(MusicLibrary::IsAvailable("libnothere.so"));
}

TEST(MusicLibrarySearch, AMissingLibraryIsOneLineNamingWhereItWasLookedFor) {
    ::testing::internal::CaptureStderr();
    MusicLibrary::ReportMissing("libnothere.so");
    const std::string folder = SharedLibrary::ProgramFolder();
    const std::string prefix = folder.substr(0, folder.find_last_of('/'));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Music is off: libnothere.so was not found (looked in " + folder + ", " + prefix +
                  "/lib/vell, " + prefix + "/lib, and on the library path).\n");
}

using MusicLibraryDeathTest = MusicLibraryTest;

TEST_F(MusicLibraryDeathTest, MissingLibraryOrEntryPointEndsTheProgramWithItsMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(BassMusicInterface(nullptr, nullptr, {}, "libnothere.so"),
                ::testing::ExitedWithCode(1), "Error: Can't find libnothere.so\\.");
    EXPECT_EXIT(FModMusicInterface(nullptr, {}, "libnothere.so"), ::testing::ExitedWithCode(1),
                "Error: Can't find libnothere.so\\.");
    EXPECT_EXIT(BassMusicInterface(nullptr, nullptr, {}, "libfmod.so"),
                ::testing::ExitedWithCode(1), "Error: BASS_Init function not found in libfmod.so");
    EXPECT_EXIT(FModMusicInterface(nullptr, {}, "libbass.so"), ::testing::ExitedWithCode(1),
                "Error: FSOUND_SetBufferSize function not found in libbass.so");
}

} // namespace
} // namespace Vell

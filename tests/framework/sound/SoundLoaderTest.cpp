/*
 * Checks SoundLoader from outside. CacheName puts "cached_" before the last path component. Load
 * takes a path without an extension, tries .wav, .mp3, .ogg and .au, and returns a clip or, given
 * a third argument, a reason. A PCM WAV is returned as it is and is not cached. Other formats are
 * decoded and written to a cache WAV that records the source path and its write time, and that
 * cache is read back only while the time still matches. Each file test builds its sounds in an
 * emptied scratch folder, so no test sees another's cache.
 */
#include "framework/sound/SoundLoader.h"

#include <gtest/gtest.h>

#include "SoundTestFiles.h"
#include "framework/sound/SoundDecoder.h"

namespace Vell {
namespace {

using namespace SoundTest;
namespace fs = std::filesystem;

TEST(SoundLoaderTest, CacheNameSplitsAtTheLastSeparatorOfEitherKind) {
    // Each pair is an input and the expected cache name. The last two show that whichever
    // separator comes last wins: "a\\b/boom" splits at the slash and "a/b\\boom" at the backslash.
    const std::pair<const char*, const char*> cases[] = {
        {"boom", "cached_boom.wav"},
        {"sounds/boom", "sounds/cached_boom.wav"},
        {"sounds\\boom", "sounds\\cached_boom.wav"},
        {"a\\b/boom", "a\\b/cached_boom.wav"},
        {"a/b\\boom", "a/b\\cached_boom.wav"},
    };
    for (const auto& [path, cache] : cases)
        EXPECT_EQ(SoundLoader::CacheName(path), cache);
}

class SoundLoaderFiles : public ::testing::Test {
  protected:
    // ScratchDir empties the folder first, so a cache left by an earlier run cannot answer a load.
    void SetUp() override { dir = ScratchDir(); }
    std::string Path(const char* name) const { return (dir / name).string(); }
    std::shared_ptr<const AudioClip> Load(const std::string& path) {
        return SoundLoader::Load(path, {});
    }
    fs::path dir;
};

TEST_F(SoundLoaderFiles, WavComesBeforeOggAndAuAndIsNotCached) {
    WavSpec wav;
    wav.data = Pcm16({7, 7});
    // A PCM WAV and an AU share one name, so the returned bytes show which one Load picked.
    WriteFile(dir / "boom.wav", MakeWav(wav));
    WriteFile(dir / "boom.au", MakeAu(1, 8000, 1, {0xF0}));
    const auto clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, wav.data);
    EXPECT_FALSE(fs::exists(dir / "cached_boom.wav"));
}

TEST_F(SoundLoaderFiles, NonPcmWavFallsThroughToTheNextFormat) {
    WavSpec adpcm;
    // A format tag other than 1 is not PCM, so the WAV is refused and Load goes on to the AU.
    adpcm.formatTag = 17;
    adpcm.data = Pcm16({7, 7});
    WriteFile(dir / "boom.wav", MakeWav(adpcm));
    WriteFile(dir / "boom.au", MakeAu(1, 8000, 1, {0xF0}));
    const auto clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    // AU encoding 1 is 8-bit mu-law, and the test expects byte 0xF0 to widen to the 16-bit sample
    // 120.
    EXPECT_EQ(clip->bytes, Pcm16({120}));
}

TEST_F(SoundLoaderFiles, DecodedSoundIsCachedWithItsSourceAndTime) {
    WriteFile(dir / "boom.au", MakeAu(1, 8000, 1, {0xF0, 0x70}));
    const std::string path = Path("boom");
    ASSERT_TRUE(Load(path));
    const auto cache = ReadFile(dir / "cached_boom.wav");
    AudioClip expected;
    expected.format = AudioFormat{1, 8000, 16};
    expected.bytes = Pcm16({120, -120});
    // The cache must match, byte for byte, what EncodeCacheWav builds from the decoded 8000 Hz
    // mono 16-bit clip, the source path with its .au extension, and that file's write time as
    // FileWriteTime reports it.
    EXPECT_EQ(cache, SoundDecoder::EncodeCacheWav(expected, path + ".au",
                                                  *SoundLoader::FileWriteTime(path + ".au")));
    EXPECT_FALSE(fs::exists(dir / "cached_boom.wav.tmp"));
}

TEST_F(SoundLoaderFiles, FreshCacheIsUsedAndStaleCacheIsRewritten) {
    const fs::path source = dir / "boom.au";
    WriteFile(source, MakeAu(1, 8000, 1, {0xF0}));
    const auto written = fs::last_write_time(source);
    ASSERT_TRUE(Load(Path("boom")));

    // New content under the old time: the cache still counts, so the old sound comes back.
    WriteFile(source, MakeAu(1, 8000, 1, {0x70, 0x70}));
    // Putting the first write time back makes the cache's stored time match again, so the new
    // bytes go unread.
    fs::last_write_time(source, written);
    auto clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, Pcm16({120}));

    // The source changes time: the cache is stale, the source decodes and the cache follows it.
    fs::last_write_time(source, written + std::chrono::seconds(5));
    // The changed time makes the cache stale, so this load decodes the two new 0x70 bytes, which
    // the test expects as -120 each.
    clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, Pcm16({-120, -120}));
    const auto cache = ReadFile(dir / "cached_boom.wav");
    const std::string dep = Path("boom") + ".au";
    // The stored time follows the dependency path. With a path of L bytes, its low word is at 46 +
    // L and its high word at 50 + L, so the file needs at least 54 + L bytes for both reads.
    ASSERT_GE(cache.size(), 54 + dep.size());
    const int64_t time =
        static_cast<int64_t>(Le32Of(cache, 46 + dep.size()) |
                             (static_cast<uint64_t>(Le32Of(cache, 50 + dep.size())) << 32));
    EXPECT_EQ(time, *SoundLoader::FileWriteTime(dep));
    clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, Pcm16({-120, -120}));
}

TEST_F(SoundLoaderFiles, CacheWhoseSourceIsGoneIsIgnored) {
    WriteFile(dir / "boom.au", MakeAu(1, 8000, 1, {0xF0}));
    ASSERT_TRUE(Load(Path("boom")));
    fs::remove(dir / "boom.au");
    // A cache alone cannot answer once its source file is gone, so the load fails.
    EXPECT_FALSE(Load(Path("boom")));
}

TEST_F(SoundLoaderFiles, UnwritableCacheDoesNotFailTheLoad) {
    WriteFile(dir / "boom.au", MakeAu(1, 8000, 1, {0xF0}));
    fs::create_directory(dir / "cached_boom.wav"); // nothing can be written under that name
    const auto clip = Load(Path("boom"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, Pcm16({120}));
    EXPECT_TRUE(fs::is_directory(dir / "cached_boom.wav"));
}

TEST_F(SoundLoaderFiles, OggIsDecodedCachedAndReadBackFromTheCache) {
    fs::copy_file(DataSound("tone_mono.ogg"), dir / "tone.ogg");
    const auto first = Load(Path("tone"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(fs::exists(dir / "cached_tone.wav"));
    // Garbage under the old time: only the cache can still answer.
    const auto written = fs::last_write_time(dir / "tone.ogg");
    // The garbage could not decode, and the old time is restored so only the cache can still
    // match.
    WriteFile(dir / "tone.ogg", std::vector<uint8_t>(100, 0x5A));
    fs::last_write_time(dir / "tone.ogg", written);
    const auto second = Load(Path("tone"));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bytes, first->bytes);
    EXPECT_EQ(second->format.samplesPerSecond, 22050);
}

TEST_F(SoundLoaderFiles, BackslashPathsReachTheFile) {
    fs::create_directory(dir / "sounds");
    WriteFile(dir / "sounds" / "boom.au", MakeAu(1, 8000, 1, {0xF0}));
    const auto clip = Load(dir.string() + "/sounds\\boom");
    ASSERT_TRUE(clip);
    // CacheName splits at the backslash, so the cache lands inside the sounds folder.
    EXPECT_TRUE(fs::exists(dir / "sounds" / "cached_boom.wav"));
    EXPECT_TRUE(
        Load(dir.string() + "/sounds\\boom")); // through the cache, dep path with a backslash
}

TEST_F(SoundLoaderFiles, Mp3IsDecodedAndCachedAndRefusedFilesSayWhy) {
    std::string why;
    EXPECT_FALSE(SoundLoader::Load(Path("missing"), {}, &why));
    // With nothing found, the reason names the base path once and lists the four extensions in the
    // order they are tried.
    EXPECT_EQ(why, "no " + Path("missing") + ".wav, .mp3, .ogg or .au");

    fs::copy_file(DataSound("tone_mono.mp3"), dir / "shot.mp3");
    const auto clip = Load(Path("shot"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->Frames(), 2205u);
    ASSERT_TRUE(fs::exists(dir / "cached_shot.wav"));
    const auto cached = ReadFile(dir / "cached_shot.wav");
    // With L the length of the .mp3 path, the 32-bit value at 58 + L in the cache must equal the
    // decoded clip's byte count.
    EXPECT_EQ(Le32Of(cached, 58 + (dir / "shot.mp3").string().size()), clip->bytes.size());

    WriteFile(dir / "song.mp3", {0xFF, 0xFB, 0x90, 0x00});
    WavSpec adpcm;
    adpcm.formatTag = 17;
    adpcm.data = Pcm16({7, 7});
    WriteFile(dir / "song.wav", MakeWav(adpcm));
    EXPECT_FALSE(SoundLoader::Load(Path("song"), {}, &why));
    // rfind at position 0 returns 0 only when why begins with this text. So the reasons come WAV
    // first, then MP3, joined by "; ", with the MP3's own reason left unchecked.
    EXPECT_EQ(
        why.rfind(Path("song") + ".wav: format tag 17 is not PCM; " + Path("song") + ".mp3: ", 0),
        0u)
        << why;
}

} // namespace
} // namespace Vell

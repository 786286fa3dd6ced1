#include "framework/sound/SoundDecoder.h"

#include <gtest/gtest.h>

#include "SoundTestFiles.h"

namespace Vell {
namespace {

using namespace SoundTest;

std::optional<AudioClip> Wav(const std::vector<uint8_t>& bytes,
                             SoundDecoder::FileTimeLookup lookup = {}) {
    return SoundDecoder::DecodeWav(bytes.data(), bytes.size(), lookup);
}

TEST(SoundDecoderTest, WavPcmKeepsFormatAndData) {
    WavSpec desc;
    desc.channels = 2;
    desc.rate = 22050;
    desc.data = Pcm16({1, -1, 300, -300});
    const auto clip = Wav(MakeWav(desc));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format.channels, 2);
    EXPECT_EQ(clip->format.samplesPerSecond, 22050);
    EXPECT_EQ(clip->format.bitsPerSample, 16);
    EXPECT_EQ(clip->bytes, desc.data);
}

TEST(SoundDecoderTest, WavWithoutFmtUsesTheDefaultFormat) {
    WavSpec desc;
    desc.withFmt = false;
    desc.data = Pcm16({5, 6});
    const auto clip = Wav(MakeWav(desc));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format.channels, 1);
    EXPECT_EQ(clip->format.samplesPerSecond, 22050);
    EXPECT_EQ(clip->format.bitsPerSample, 16);
}

TEST(SoundDecoderTest, BadWavFilesFail) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    WavSpec adpcm;
    adpcm.formatTag = 2;
    adpcm.data = Pcm16({1, 2});
    WavSpec noData;
    noData.withData = false;
    WavSpec empty;
    WavSpec threeChannels;
    threeChannels.channels = 3;
    threeChannels.data = Pcm16({1, 2, 3});
    WavSpec twelveBits;
    twelveBits.bits = 12;
    twelveBits.data = Pcm16({1});
    WavSpec hugeClaim;
    hugeClaim.data = Pcm16({1});
    hugeClaim.extraChunkBeforeData = {'L', 'I', 'S', 'T', 0xF0, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> notRiff = MakeWav(WavSpec{});
    notRiff[0] = 'X';
    const Case cases[] = {
        {"non-PCM", MakeWav(adpcm)},
        {"no data chunk", MakeWav(noData)},
        {"empty data", MakeWav(empty)},
        {"three channels", MakeWav(threeChannels)},
        {"12 bits", MakeWav(twelveBits)},
        {"chunk past the end", MakeWav(hugeClaim)},
        {"not RIFF", notRiff},
        {"short", {'R', 'I', 'F', 'F'}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Wav(c.bytes)) << c.what;
}

TEST(SoundDecoderTest, WavDataSizeBeyondTheFileIsCutToWholeFrames) {
    WavSpec desc;
    desc.channels = 2;
    desc.data = Pcm16({1, 2, 3, 4});
    desc.data.push_back(9); // a stray byte of a frame that never finished
    desc.dataSizeOverride = 0x7FFFFFFF;
    const auto clip = Wav(MakeWav(desc));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, Pcm16({1, 2, 3, 4}));
}

TEST(SoundDecoderTest, DepChunkMustMatchTheNamedFilesTime) {
    AudioClip source;
    source.format = AudioFormat{1, 11025, 8};
    source.bytes = {1, 2, 3};
    const auto bytes =
        SoundDecoder::EncodeCacheWav(source, "sounds\\boom.ogg", 0x0123456789ABCDEFLL);
    ASSERT_EQ(bytes.size(), 62u + 15u + 3u);
    EXPECT_EQ(Le32Of(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Le32Of(bytes, 40), 25u);

    std::string askedFor;
    auto lookup = [&](int64_t answer) {
        return [&, answer](const std::string& path) -> std::optional<int64_t> {
            askedFor = path;
            return answer;
        };
    };
    const auto fresh = Wav(bytes, lookup(0x0123456789ABCDEFLL));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(askedFor, "sounds\\boom.ogg");
    EXPECT_EQ(fresh->format.samplesPerSecond, 11025);
    EXPECT_EQ(fresh->format.bitsPerSample, 8);
    EXPECT_EQ(fresh->bytes, source.bytes);
    EXPECT_FALSE(Wav(bytes, lookup(0x0123456789ABCDEELL)));
    EXPECT_FALSE(Wav(bytes, [](const std::string&) { return std::optional<int64_t>(); }));
}

TEST(SoundDecoderTest, MuLawFollowsItsSegments) {
    struct Case {
        uint8_t byte;
        int value;
    };
    const Case cases[] = {
        {0xFF, 0},     {0x7F, 0},      {0xF0, 120},   {0x70, -120},   {0xEF, 128},  {0xE0, 368},
        {0xD0, 864},   {0xC0, 1856},   {0xB0, 3840},  {0xAF, 3968},   {0xA0, 7808}, {0x90, 15744},
        {0x81, 30592}, {0x01, -30592}, {0x80, 31616}, {0x00, -31616},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundDecoder::MuLawToLinear(c.byte), c.value) << int(c.byte);
}

TEST(SoundDecoderTest, AuMuLawDoublesAndLinearEightBitBecomesUnsigned) {
    const auto mu = MakeAu(1, 8000, 1, {0xFF, 0xF0, 0x70});
    const auto clip = SoundDecoder::DecodeAu(mu.data(), mu.size());
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->format.bitsPerSample, 16);
    EXPECT_EQ(clip->format.samplesPerSecond, 8000);
    EXPECT_EQ(clip->bytes, Pcm16({0, 120, -120}));

    const auto linear = MakeAu(2, 8000, 2, {0x00, 0x7F, 0x80, 0xFF}, 32);
    const auto clip8 = SoundDecoder::DecodeAu(linear.data(), linear.size());
    ASSERT_TRUE(clip8);
    EXPECT_EQ(clip8->format.bitsPerSample, 8);
    EXPECT_EQ(clip8->format.channels, 2);
    EXPECT_EQ(clip8->bytes, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
}

TEST(SoundDecoderTest, AuSizesAndOffsetsAreBoundedByTheFile) {
    // An unknown size (all ones) and an oversized one both mean "to the end".
    for (uint32_t size : {0xFFFFFFFFu, 1000u}) {
        const auto bytes = MakeAu(1, 8000, 1, {0xFF, 0xFF}, 24, size);
        const auto clip = SoundDecoder::DecodeAu(bytes.data(), bytes.size());
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->bytes.size(), 4u);
    }
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case bad[] = {
        {"unknown encoding", MakeAu(3, 8000, 1, {1, 2})},
        {"no channels", MakeAu(1, 8000, 0, {1, 2})},
        {"rate zero", MakeAu(1, 0, 1, {1, 2})},
        {"no data", MakeAu(1, 8000, 1, {})},
    };
    auto pastEnd = MakeAu(1, 8000, 1, {1});
    pastEnd[7] = 200; // offset 200 in a 25-byte file
    auto inside = MakeAu(1, 8000, 1, {1, 2});
    inside[7] = 4;
    for (const auto& bytes : {pastEnd, inside}) // offset past the end, offset inside the header
        EXPECT_FALSE(SoundDecoder::DecodeAu(bytes.data(), bytes.size()));
    for (const Case& c : bad)
        EXPECT_FALSE(SoundDecoder::DecodeAu(c.bytes.data(), c.bytes.size())) << c.what;
}

TEST(SoundDecoderTest, OggDecodesTheWholeStream) {
    struct Case {
        const char* file;
        int channels, rate;
        size_t frames;
    };
    const Case cases[] = {{"tone_mono.ogg", 1, 22050, 2205}, {"tone_stereo.ogg", 2, 44100, 4410}};
    for (const Case& c : cases) {
        const auto bytes = ReadFile(DataSound(c.file));
        ASSERT_FALSE(bytes.empty()) << c.file;
        const auto clip = SoundDecoder::DecodeOgg(bytes.data(), bytes.size());
        ASSERT_TRUE(clip) << c.file;
        EXPECT_EQ(clip->format.channels, c.channels);
        EXPECT_EQ(clip->format.samplesPerSecond, c.rate);
        EXPECT_EQ(clip->format.bitsPerSample, 16);
        EXPECT_EQ(clip->Frames(), c.frames);
        int peak = 0;
        for (size_t i = 0; i + 1 < clip->bytes.size(); i += 2)
            peak =
                std::max(peak, std::abs(int(int16_t(clip->bytes[i] | (clip->bytes[i + 1] << 8)))));
        EXPECT_GT(peak, 8000) << c.file; // the 12000-amplitude tone survives the codec
    }
}

TEST(SoundDecoderTest, DamagedOggFails) {
    const auto whole = ReadFile(DataSound("tone_mono.ogg"));
    const std::vector<uint8_t> truncated(whole.begin(),
                                         whole.begin() + static_cast<long>(whole.size() / 2));
    std::vector<uint8_t> garbage(whole.size(), 0x5A);
    for (const auto& bytes : {truncated, garbage, std::vector<uint8_t>{}})
        EXPECT_FALSE(SoundDecoder::DecodeOgg(bytes.data(), bytes.size()));
}

} // namespace
} // namespace Vell

/*
 * Checks SoundDecoder's WAV, AU, Ogg and MP3 decoders. Each one takes a byte buffer and returns an
 * optional clip of format plus sample bytes, which is empty when the data is refused. WAV and AU
 * inputs are mostly built in memory with the SoundTest helpers, so single header fields can be
 * bent. Ogg and MP3 come from sample files and are compared with raw 16-bit reference samples.
 * Some calls also fill a string with the reason for a refusal. DecodeWav additionally takes a
 * file-time lookup, which it uses to check cache files made by EncodeCacheWav.
 */
#include "framework/sound/SoundDecoder.h"

#include <gtest/gtest.h>

#include "SoundTestFiles.h"

namespace Vell {
namespace {

using namespace SoundTest;

// Wraps DecodeWav for the common case. The default empty lookup is what a WAV without a cache
// dependency needs.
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

// With no "fmt " chunk, the data is read as mono, 22050 Hz, 16-bit.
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
    // The chunk's little-endian size claims nearly 4 GiB in a file of a few dozen bytes, so
    // following it would run past the end.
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
    // Every case must be refused. The message names the case that was accepted.
    for (const Case& c : cases)
        EXPECT_FALSE(Wav(c.bytes)) << c.what;
}

TEST(SoundDecoderTest, OddSizedChunkIsFollowedByItsPadByte) {
    // A 3-byte chunk before the data: its pad byte is not counted in its size.
    WavSpec desc;
    desc.data = Pcm16({100, -100, 7});
    // The declared size is 3, and the trailing 0 is the pad byte. If the parser skipped only 3
    // bytes, it would land one byte short of the "data" chunk.
    desc.extraChunkBeforeData = {'n', 'o', 't', 'e', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    const auto clip = Wav(MakeWav(desc));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->bytes, desc.data);

    // The same with an odd "fmt " chunk (an 8-bit sound's format with one stray byte).
    std::vector<uint8_t> odd = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // The declared size 17 is one more than a plain PCM format needs, so the stray byte is
    // followed by a pad byte before "data".
    const std::vector<uint8_t> fmt = {'f',  'm', 't', ' ',  17,   0, 0, 0, 1, 0, 1, 0,    0x40,
                                      0x1F, 0,   0,   0x40, 0x1F, 0, 0, 1, 0, 8, 0, 0xEE, 0};
    odd.insert(odd.end(), fmt.begin(), fmt.end());
    odd.insert(odd.end(), {'d', 'a', 't', 'a', 2, 0, 0, 0, 0x80, 0x90});
    const auto eight = Wav(odd);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->format.bitsPerSample, 8);
    EXPECT_EQ(eight->format.samplesPerSecond, 8000);
    EXPECT_EQ(eight->bytes, (std::vector<uint8_t>{0x80, 0x90}));
}

// Raw 16-bit little-endian samples as the tests' byte form.
std::vector<uint8_t> Raw(const char* name) {
    return ReadFile(DataSound(name));
}

// Both files use the extensible format tag. Their samples must still come out exactly as the
// reference raw files.
TEST(SoundDecoderTest, ExtensiblePcmFromOtherProgramsLoads) {
    // libsndfile's 16-bit stereo file holds the source samples as they were.
    const auto ex16 = ReadFile(DataSound("extensible16.wav"));
    const auto clip16 = Wav(ex16);
    ASSERT_TRUE(clip16);
    EXPECT_EQ(clip16->format.channels, 2);
    EXPECT_EQ(clip16->format.samplesPerSecond, 22050);
    EXPECT_EQ(clip16->format.bitsPerSample, 16);
    EXPECT_EQ(clip16->bytes, Raw("tone_stereo.mp3.s16"));

    // sox's 24-bit file plays as the 16-bit samples sox itself makes of it.
    const auto ex24 = ReadFile(DataSound("extensible24.wav"));
    const auto clip24 = Wav(ex24);
    ASSERT_TRUE(clip24);
    EXPECT_EQ(clip24->format.channels, 2);
    EXPECT_EQ(clip24->format.bitsPerSample, 16);
    // 24-bit input is brought down to 16 bits, so the clip reports 16 bits per sample.
    EXPECT_EQ(clip24->bytes, Raw("extensible24.wav.s16"));
}

TEST(SoundDecoderTest, NonPcmIsRefusedWithItsReason) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    WavSpec adpcm;
    adpcm.formatTag = 2;
    adpcm.data = Pcm16({1, 2});
    WavSpec wide;
    wide.channels = 6;
    wide.data = Pcm16({1, 2, 3, 4, 5, 6});
    auto shortExtensible = ReadFile(DataSound("extensible16.wav"));
    // Byte 36 is where this file keeps the extension size. Zeroing it leaves no room for the
    // sub-format, which triggers the "too short" reason.
    shortExtensible[36] = 0; // cbSize 0: no room for the sub-format
    const Case cases[] = {
        {"float samples in an extensible file", ReadFile(DataSound("extensible-float.wav")),
         "extensible format whose sub-format is not PCM"},
        {"ADPCM", MakeWav(adpcm), "format tag 2 is not PCM"},
        {"extensible without its extension", shortExtensible, "extensible format chunk too short"},
        {"six channels", MakeWav(wide),
         "6 channels of 16 bits at 44100 Hz cannot be played (1 or 2 channels of 8, 16, 24 or 32 "
         "bits)"},
    };
    // Besides failing, each case must report exactly its reason string.
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(SoundDecoder::DecodeWav(c.bytes.data(), c.bytes.size(), {}, &why)) << c.what;
        EXPECT_EQ(why, c.reason) << c.what;
    }
}

TEST(SoundDecoderTest, WavDataSizeBeyondTheFileIsCutToWholeFrames) {
    WavSpec desc;
    desc.channels = 2;
    desc.data = Pcm16({1, 2, 3, 4});
    desc.data.push_back(9); // a stray byte of a frame that never finished
    // The claimed size runs far past the file. Frames are 4 bytes (2 channels × 16 bits), so the 9
    // bytes present are cut to 8, and the stray ninth byte is dropped.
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
    // 62 bytes of fixed structure, plus 15 for the 15-character path, plus the 3 sample bytes.
    ASSERT_EQ(bytes.size(), 62u + 15u + 3u);
    // The RIFF size field counts everything after its own 8-byte header.
    EXPECT_EQ(Le32Of(bytes, 4), bytes.size() - 8);
    EXPECT_EQ(Le32Of(bytes, 40), 25u);

    std::string askedFor;
    // Builds a lookup that returns a fixed time and records which path it was asked about.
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
    // A time differing in the last byte, or no time at all, makes the cache invalid.
    EXPECT_FALSE(Wav(bytes, lookup(0x0123456789ABCDEELL)));
    EXPECT_FALSE(Wav(bytes, [](const std::string&) { return std::optional<int64_t>(); }));
}

TEST(SoundDecoderTest, MuLawFollowsItsSegments) {
    struct Case {
        uint8_t byte;
        int value;
    };
    // A byte with the top bit cleared decodes to the negative of its top-bit-set partner, as 0xF0
    // → 120 and 0x70 → -120 show. 0xFF and 0x7F both give 0.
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
    // Mu-law bytes widen to 16-bit samples, one per byte.
    EXPECT_EQ(clip->bytes, Pcm16({0, 120, -120}));

    const auto linear = MakeAu(2, 8000, 2, {0x00, 0x7F, 0x80, 0xFF}, 32);
    const auto clip8 = SoundDecoder::DecodeAu(linear.data(), linear.size());
    ASSERT_TRUE(clip8);
    EXPECT_EQ(clip8->format.bitsPerSample, 8);
    EXPECT_EQ(clip8->format.channels, 2);
    // Signed 8-bit input becomes unsigned by moving it up by 0x80: 0x00 → 0x80, 0x7F → 0xFF, 0x80
    // → 0x00, 0xFF → 0x7F.
    EXPECT_EQ(clip8->bytes, (std::vector<uint8_t>{0x80, 0xFF, 0x00, 0x7F}));
}

TEST(SoundDecoderTest, AuSizesAndOffsetsAreBoundedByTheFile) {
    // An unknown size (all ones) and an oversized one both mean "to the end".
    for (uint32_t size : {0xFFFFFFFFu, 1000u}) {
        const auto bytes = MakeAu(1, 8000, 1, {0xFF, 0xFF}, 24, size);
        const auto clip = SoundDecoder::DecodeAu(bytes.data(), bytes.size());
        ASSERT_TRUE(clip);
        // Two mu-law bytes give two 16-bit samples, which is 4 bytes.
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
    // AU header fields are big-endian, so byte 7 is the low byte of the data offset. The file is
    // only 25 bytes: a 24-byte header plus 1 sample.
    pastEnd[7] = 200; // offset 200 in a 25-byte file
    auto inside = MakeAu(1, 8000, 1, {1, 2});
    // Offset 4 points back into the header's own fields.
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
        // Frames counts samples per channel. For example, 2205 frames at 22050 Hz is 0.1 s.
        EXPECT_EQ(clip->Frames(), c.frames);
        int peak = 0;
        // Samples are read as little-endian 16-bit pairs, and the loop stops before a lone last
        // byte.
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
    // A half stream, same-sized filler bytes and an empty buffer must all be refused rather than
    // partly decoded.
    for (const auto& bytes : {truncated, garbage, std::vector<uint8_t>{}})
        EXPECT_FALSE(SoundDecoder::DecodeOgg(bytes.data(), bytes.size()));
}

// Reads the i-th little-endian 16-bit sample. The caller must keep 2*i+1 within bounds.
int16_t SampleAt(const std::vector<uint8_t>& bytes, size_t i) {
    return static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
}

TEST(SoundDecoderTest, Mp3FromLameDecodesToItsSourceLength) {
    // lame records its delay and padding; the decoded sound is as long as the source
    // and follows it closely.
    for (const char* name : {"tone_mono.mp3", "tone_stereo.mp3"}) {
        const bool stereo = std::string(name) == "tone_stereo.mp3";
        const auto bytes = ReadFile(DataSound(name));
        ASSERT_FALSE(bytes.empty()) << name;
        const auto clip = SoundDecoder::DecodeMp3(bytes.data(), bytes.size());
        ASSERT_TRUE(clip) << name;
        EXPECT_EQ(clip->format.channels, stereo ? 2 : 1);
        EXPECT_EQ(clip->format.samplesPerSecond, 22050);
        EXPECT_EQ(clip->format.bitsPerSample, 16);
        const auto source = Raw((std::string(name) + ".s16").c_str());
        // The decoded length must match the source exactly, so no encoder delay or padding may
        // remain.
        ASSERT_EQ(clip->bytes.size(), source.size()) << name;
        // The codec's error stays far below the tone's 16384 amplitude.
        double error = 0, signal = 0;
        for (size_t i = 0; i < source.size() / 2; ++i) {
            const double want = SampleAt(source, i), got = SampleAt(clip->bytes, i);
            error += (got - want) * (got - want);
            signal += want * want;
        }
        // Error energy below a hundredth of the signal energy means more than 20 dB
        // signal-to-noise.
        EXPECT_LT(error, signal / 100) << name << ": worse than 20 dB";
    }
}

TEST(SoundDecoderTest, DamagedMp3KeepsWhatDecodedAndGarbageIsRefused) {
    const auto whole = ReadFile(DataSound("tone_mono.mp3"));
    const std::vector<uint8_t> half(whole.begin(),
                                    whole.begin() + static_cast<long>(whole.size() / 2));
    const auto clip = SoundDecoder::DecodeMp3(half.data(), half.size());
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->Frames(), 0u);
    // Half the file still decodes to some frames, but fewer than the 2205 of the whole tone.
    EXPECT_LT(clip->Frames(), 2205u);

    const auto wav = MakeWav(WavSpec{});
    std::vector<uint8_t> garbage(4000, 0x5A);
    for (const auto& bytes : {wav, garbage, std::vector<uint8_t>{}}) {
        std::string why;
        EXPECT_FALSE(SoundDecoder::DecodeMp3(bytes.data(), bytes.size(), &why));
        // Each refused input must also say why.
        EXPECT_FALSE(why.empty());
    }
}

} // namespace
} // namespace Vell

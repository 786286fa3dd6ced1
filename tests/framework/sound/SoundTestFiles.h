/*
 * Writes little- and big-endian integers and four-character tags into byte vectors. From these it
 * builds a RIFF WAV image from a WavSpec and a Sun AU image from its header fields, so tests can
 * make both well-formed and deliberately broken files. WriteFile and ReadFile move whole byte
 * vectors to and from disk. ScratchDir and DataSound give paths under the folders the build
 * defines.
 */
#pragma once
// Sound files built byte by byte for the tests, and a scratch folder per test.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace Vell::SoundTest {

// Low byte first. Only the low 16 bits of v survive the casts to uint8_t.
inline void Le16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Le32(std::vector<uint8_t>& out, uint32_t v) {
    Le16(out, v & 0xFFFF);
    Le16(out, v >> 16);
}
// Most significant byte first, as the AU header fields are written.
inline void Be32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}
inline void Tag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}

// The caller keeps at + 3 inside bytes. The last byte is widened to uint32_t before the shift by
// 24, so its high bit does not land in a signed int.
inline uint32_t Le32Of(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples)
        Le16(out, static_cast<uint16_t>(s));
    return out;
}

// The defaults describe a mono 44100 Hz 16-bit PCM WAV. The flags and the size override let a test
// drop a chunk or state a false size while keeping the data.
struct WavSpec {
    int formatTag = 1;
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    std::vector<uint8_t> data;
    uint32_t dataSizeOverride = 0; // 0: the real size
    bool withFmt = true;
    bool withData = true;
    std::vector<uint8_t> extraChunkBeforeData; // a whole chunk, header included
};

inline std::vector<uint8_t> MakeWav(const WavSpec& desc) {
    // The body is built first so the RIFF size field can be its length. That length counts "WAVE"
    // and every chunk, but not the eight bytes of the RIFF tag and size.
    std::vector<uint8_t> body;
    Tag(body, "WAVE");
    if (desc.withFmt) {
        Tag(body, "fmt ");
        Le32(body, 16);
        Le16(body, static_cast<uint32_t>(desc.formatTag));
        Le16(body, static_cast<uint32_t>(desc.channels));
        Le32(body, static_cast<uint32_t>(desc.rate));
        // Byte rate and block align follow from the spec: 44100 Hz mono 16-bit gives 88200 and 2.
        Le32(body, static_cast<uint32_t>(desc.rate * desc.channels * desc.bits / 8));
        Le16(body, static_cast<uint32_t>(desc.channels * desc.bits / 8));
        Le16(body, static_cast<uint32_t>(desc.bits));
    }
    body.insert(body.end(), desc.extraChunkBeforeData.begin(), desc.extraChunkBeforeData.end());
    if (desc.withData) {
        Tag(body, "data");
        Le32(body, desc.dataSizeOverride ? desc.dataSizeOverride
                                         : static_cast<uint32_t>(desc.data.size()));
        body.insert(body.end(), desc.data.begin(), desc.data.end());
    }
    std::vector<uint8_t> out;
    Tag(out, "RIFF");
    Le32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> MakeAu(uint32_t encoding, uint32_t rate, uint32_t channels,
                                   const std::vector<uint8_t>& data, uint32_t offset = 24,
                                   uint32_t sizeField = 0xFFFFFFFEu) {
    std::vector<uint8_t> out;
    Tag(out, ".snd");
    Be32(out, offset);
    // A sizeField of 0xFFFFFFFE means the real data size. Any other value, 0 included, is written
    // as it stands.
    Be32(out, sizeField == 0xFFFFFFFEu ? static_cast<uint32_t>(data.size()) : sizeField);
    Be32(out, encoding);
    Be32(out, rate);
    Be32(out, channels);
    // Zero padding fills up to offset. With an offset below 24 nothing is added, and the data
    // follows the header at once.
    while (out.size() < offset)
        out.push_back(0);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An empty folder for the running test under the build's test output.
inline std::filesystem::path ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named suite.test, and anything an earlier run left in it is removed before it
    // is recreated.
    const std::filesystem::path dir = std::filesystem::path(VELL_TEST_OUT_DIR) / "sound" /
                                      (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string DataSound(const char* name) {
    return std::string(VELL_TEST_DATA_DIR) + "/sounds/" + name;
}

} // namespace Vell::SoundTest

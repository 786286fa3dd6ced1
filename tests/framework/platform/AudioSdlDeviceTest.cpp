#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "framework/platform/AudioDevice.h"

namespace Vell {
namespace {

std::vector<uint8_t> ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// SDL's disk driver writes exactly what the device mixes into a file, so a sound
// played through the real SDL path must show up there.
TEST(AudioSdlDeviceTest, PlayedSoundReachesTheDiskDriversOutput) {
    const std::filesystem::path dir = std::filesystem::path(VELL_TEST_OUT_DIR) / "platform";
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "sdl-disk-audio.raw";
    std::filesystem::remove(file);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);

    const std::vector<int16_t> tone = {1234, -4321, 777};
    std::vector<uint8_t> expected; // the tone on both sides, little-endian
    for (int16_t s : tone)
        for (int side = 0; side < 2; ++side) {
            expected.push_back(static_cast<uint8_t>(s & 0xFF));
            expected.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
        }
    {
        auto device = OpenSdlAudioDevice();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (!device->IsOpen()) GTEST_SKIP() << "SDL has no disk audio driver here";
        auto clip = std::make_shared<AudioClip>();
        clip->format = AudioFormat{1, 44100, 16};
        for (int16_t s : tone) {
            clip->bytes.push_back(static_cast<uint8_t>(s & 0xFF));
            clip->bytes.push_back(static_cast<uint8_t>((static_cast<uint16_t>(s) >> 8) & 0xFF));
        }
        const int voice = device->OpenVoice(clip);
        ASSERT_GE(voice, 0);
        device->PlayVoice(voice, true);
        // Waits for the driver's own thread to write (it is not ours to step),
        // yielding to it rather than sleeping; the bound only stops a hang.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!Contains(ReadAll(file), expected) && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    }
    EXPECT_TRUE(Contains(ReadAll(file), expected));
    std::filesystem::remove(file);
}

} // namespace
} // namespace Vell

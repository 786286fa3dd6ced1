// WAV chunks from hostile files, including the cache's "dep " chunk.
#include <cstddef>
#include <cstdint>

#include "framework/sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Every named file "exists" with one fixed time, so the dep check passes or fails by the bytes.
    const Vell::SoundDecoder::FileTimeLookup lookup =
        [](const std::string& path) -> std::optional<int64_t> {
        if (path.empty()) return std::nullopt;
        return 0x01D0000000000000LL;
    };
    Vell::SoundDecoder::DecodeWav(data, size, lookup);
    return 0;
}

#pragma once
// Decoders for the sound file formats, working on bytes already in memory so
// that hostile files can be fuzzed without touching the disk. Every decoder
// bounds what it allocates by kMaxPcmBytes and never reads past the input.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/AudioDevice.h"

namespace Vell {

class SoundDecoder {
  public:
    // No sound may decode to more PCM than this.
    static constexpr size_t kMaxPcmBytes = 64u << 20;

    // The current last-write time of a file (nanoseconds since 1970), none when it cannot be read.
    using FileTimeLookup = std::function<std::optional<int64_t>(const std::string& path)>;

    // Each decoder that refuses a file puts the reason in `error` when one is given.

    // RIFF WAVE with PCM data (plain, or WAVE_FORMAT_EXTENSIBLE with the PCM sub-format).
    // A "dep " chunk makes the file valid only while the named file's last-write time
    // (through `fileTime`) equals the recorded one.
    static std::optional<AudioClip> DecodeWav(const uint8_t* data, size_t size,
                                              const FileTimeLookup& fileTime,
                                              std::string* error = nullptr);
    // Sun AU: µ-law (to 16-bit) or 8-bit linear.
    static std::optional<AudioClip> DecodeAu(const uint8_t* data, size_t size,
                                             std::string* error = nullptr);
    // MPEG audio (MP3) through libmpg123, to 16-bit PCM at the stream's rate; the encoder's
    // delay and padding are cut when the file records them.
    static std::optional<AudioClip> DecodeMp3(const uint8_t* data, size_t size,
                                              std::string* error = nullptr);
    // Ogg Vorbis through Tremor, to 16-bit PCM; only a completely decoded stream counts.
    static std::optional<AudioClip> DecodeOgg(const uint8_t* data, size_t size,
                                              std::string* error = nullptr);

    // The 16-bit value of one µ-law byte.
    static int16_t MuLawToLinear(uint8_t b);

    // The bytes of a cache file: the clip as a WAV whose "dep " chunk names the source.
    static std::vector<uint8_t> EncodeCacheWav(const AudioClip& clip, const std::string& sourcePath,
                                               int64_t sourceTime);
};

} // namespace Vell

#pragma once
// The loader chain for one sound: the decoded-sound cache, then .wav, .mp3,
// .ogg and .au. Decoded formats are written back as "cached_" + name + ".wav"
// beside the source.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/platform/AudioDevice.h"

namespace Vell {

class SoundLoader {
  public:
    struct Options {
        bool writeCache = true;
    };

    // `path` names the sound without an extension; either separator may be used.
    // `whyNot`, when given, receives the reason when nothing loads: each file that is there
    // but refused with why, or that there is no file at all.
    static std::shared_ptr<const AudioClip> Load(const std::string& path, const Options& options,
                                                 std::string* whyNot = nullptr);

    // Folder part (with its separator) + "cached_" + base name + ".wav".
    static std::string CacheName(const std::string& path);
    // Nanoseconds since 1970 of the file's last write; none when it cannot be read.
    static std::optional<int64_t> FileWriteTime(const std::string& path);
    // The whole file, or none when it is missing, unreadable or longer than maxBytes.
    static std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, size_t maxBytes);
    // Writes the cache file through a temporary name; false (and no file) on any failure.
    static bool WriteCache(const std::string& cacheName, const AudioClip& clip,
                           const std::string& sourcePath);
};

} // namespace Vell

/*
 * Finds a sound from a path without extension and decodes it. It tries the cached WAV beside it
 * first, then the .wav, .mp3, .ogg and .au files in that order. After decoding one of the last
 * three, it can write a cache WAV stamped with that source's write time. FileWriteTime both makes
 * that stamp and is the lookup DecodeWav uses to check it, so a cache goes stale once its source
 * changes. The first clip found wins, and when none is found, the reasons from files that were
 * present but refused are joined for the caller.
 */
#include "framework/sound/SoundLoader.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "framework/sound/SoundDecoder.h"
#include "framework/util/Path.h"

namespace Vell {
namespace {

// Sound paths may come with backslashes from the manifest.
std::string NativePath(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// Room for headers and unrelated chunks around the largest allowed sample data.
constexpr size_t kMaxFileBytes = SoundDecoder::kMaxPcmBytes + (1u << 20);

} // namespace

std::string SoundLoader::CacheName(const std::string& path) {
    const size_t split = path.find_last_of("\\/");
    // Example: "sfx/hit" becomes "sfx/cached_hit.wav", and "hit" becomes "cached_hit.wav".
    if (split == std::string::npos) return "cached_" + path + ".wav";
    return path.substr(0, split + 1) + "cached_" + path.substr(split + 1) + ".wav";
}

std::optional<int64_t> SoundLoader::FileWriteTime(const std::string& path) {
    std::error_code error;
    const auto time = std::filesystem::last_write_time(NativePath(path), error);
    if (error) return std::nullopt;
    // libc++ 13 (the browser build's) has no file_clock::to_sys; its file clock
    // counts from the system clock's epoch, so the count is the same there.
#if defined(_LIBCPP_VERSION)
    const auto since = time.time_since_epoch();
#else
    const auto since = std::chrono::file_clock::to_sys(time).time_since_epoch();
#endif
    // Nanoseconds since the system clock's epoch, the scale written into the dep chunk and
    // compared with it.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

std::optional<std::vector<uint8_t>> SoundLoader::ReadFile(const std::string& path,
                                                          size_t maxBytes) {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // Checked before allocating, so an oversized file costs no memory; a failed tellg gives -1 and
    // is refused too.
    if (length < 0 || static_cast<uint64_t>(length) > maxBytes) return std::nullopt;
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (length > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), length)) return std::nullopt;
    return bytes;
}

bool SoundLoader::WriteCache(const std::string& cacheName, const AudioClip& clip,
                             const std::string& sourcePath) {
    const std::optional<int64_t> time = FileWriteTime(sourcePath);
    // Without a readable source time no cache is written, since it could never be checked.
    if (!time) return false;
    const std::vector<uint8_t> bytes = SoundDecoder::EncodeCacheWav(clip, sourcePath, *time);
    // A half-written cache must never be mistaken for a good one.
    return ReplaceFileBytes(NativePath(cacheName), bytes.data(), bytes.size());
}

std::shared_ptr<const AudioClip> SoundLoader::Load(const std::string& path, const Options& options,
                                                   std::string* whyNot) {
    const std::string cacheName = CacheName(path);
    std::string reasons;
    // A file that is there but refused says why; a missing one says nothing.
    auto refused = [&](const std::string& file, const std::string& why) {
        // Example: two refused files give "a.wav: x; a.mp3: y".
        if (!reasons.empty()) reasons += "; ";
        reasons += file + ": " + (why.empty() ? std::string("cannot be decoded") : why);
    };
    auto readWav = [&](const std::string& file, bool quiet) -> std::shared_ptr<const AudioClip> {
        const auto bytes = ReadFile(file, kMaxFileBytes);
        if (!bytes) return nullptr;
        std::string why;
        auto clip = SoundDecoder::DecodeWav(bytes->data(), bytes->size(), FileWriteTime, &why);
        if (!clip) {
            if (!quiet) refused(file, why);
            return nullptr;
        }
        return std::make_shared<const AudioClip>(std::move(*clip));
    };
    using Decoder = std::optional<AudioClip> (*)(const uint8_t*, size_t, std::string*);
    auto decode = [&](const char* extension, Decoder decoder) -> std::shared_ptr<const AudioClip> {
        const std::string source = path + extension;
        const auto bytes = ReadFile(source, kMaxFileBytes);
        if (!bytes) return nullptr;
        std::string why;
        auto clip = decoder(bytes->data(), bytes->size(), &why);
        if (!clip) {
            refused(source, why);
            return nullptr;
        }
        // The result of the cache write is not checked: the clip decoded and is returned either
        // way.
        if (options.writeCache) WriteCache(cacheName, *clip, source);
        return std::make_shared<const AudioClip>(std::move(*clip));
    };

    // A stale cache is expected and silently falls through to its source.
    std::shared_ptr<const AudioClip> clip = readWav(cacheName, true);
    // A plain .wav is read directly and never gets a cache written for it.
    if (!clip) clip = readWav(path + ".wav", false);
    if (!clip) clip = decode(".mp3", SoundDecoder::DecodeMp3);
    if (!clip) clip = decode(".ogg", SoundDecoder::DecodeOgg);
    if (!clip) clip = decode(".au", SoundDecoder::DecodeAu);
    if (!clip && whyNot)
        *whyNot = reasons.empty() ? "no " + path + ".wav, .mp3, .ogg or .au" : reasons;
    return clip;
}

} // namespace Vell

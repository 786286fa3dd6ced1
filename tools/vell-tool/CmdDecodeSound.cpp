/*
 * Loads one sound file through SoundLoader, the same chain of loaders the game uses, and prints
 * its channels, sample rate, bits per sample and byte count. With --out it writes the decoded
 * bytes as they are, with no header.
 */
#include <cstdio>

#include "Tool.h"
#include "framework/sound/SoundLoader.h"

namespace VellTool {
namespace {

// Runs the game's loader chain but never writes a cache file: checking an asset
// must not change the asset folder.
int RunDecodeSound(const Args& args) {
    std::string path, out;
    for (size_t i = 0; i < args.size(); ++i) {
        // An --out with no value after it falls through to the path test, fails that test because
        // of its leading dashes and ends as a usage error.
        if (args[i] == "--out" && i + 1 < args.size())
            out = args[++i];
        else if (path.empty() && args[i].rfind("--", 0) != 0)
            path = args[i];
        else
            return UsageError("decode-sound");
    }
    if (path.empty()) return UsageError("decode-sound");
    Vell::SoundLoader::Options options;
    options.writeCache = false;
    std::string whyNot;
    const auto clip = Vell::SoundLoader::Load(path, options, &whyNot);
    if (!clip) {
        std::fprintf(stderr, "no sound loads from %s: %s\n", Escape(path).c_str(),
                     Escape(whyNot).c_str());
        return 1;
    }
    std::printf("%d %d %d %zu\n", clip->format.channels, clip->format.samplesPerSecond,
                clip->format.bitsPerSample, clip->bytes.size());
    if (!out.empty()) {
        std::FILE* file = std::fopen(out.c_str(), "wb");
        const bool ok = file && std::fwrite(clip->bytes.data(), 1, clip->bytes.size(), file) ==
                                    clip->bytes.size();
        // The file is closed whether or not the write succeeded; a failing close returns 1 with no
        // message.
        if (file && std::fclose(file) != 0) return 1;
        if (!ok) {
            std::fprintf(stderr, "cannot write %s\n", Escape(out).c_str());
            return 1;
        }
    }
    return 0;
}

const ToolCommand kDecodeSound("decode-sound", "decode-sound PATH [--out FILE]", RunDecodeSound);

} // namespace
} // namespace VellTool

/*
 * Decodes one image file with the game's image library and prints its width and height. With --out
 * it also writes the pixels as raw bytes, four per pixel, in the order GetBits holds them, with no
 * header.
 */
#include <cstdio>
#include <vector>

#include "Tool.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace VellTool {
namespace {

int RunDecodeImage(const Args& args) {
    std::string path, out;
    bool alpha = false, havePath = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--alpha") {
            alpha = true;
        } else if (args[i] == "--out") {
            // An --out in last place has no value and is a usage error.
            if (++i >= args.size()) return UsageError("decode-image");
            out = args[i];
        } else if (!havePath && !(args[i].size() > 1 && args[i][0] == '-' && args[i][1] == '-')) {
            path = args[i];
            havePath = true;
        } else {
            return UsageError("decode-image");
        }
    }
    if (!havePath) return UsageError("decode-image");

    std::unique_ptr<ImageLib::Image> image = ImageLib::DecodeImageFile(path, alpha);
    if (!image) {
        std::fprintf(stderr, "decode-image: nothing decoded from %s\n", Escape(path).c_str());
        return 1;
    }
    std::printf("%d %d\n", image->width, image->height);
    if (!out.empty()) {
        std::vector<unsigned char> bytes;
        // Each pixel's four bytes go out as its bits 16–23, then 8–15, then 0–7 and last 24–31:
        // 0x80FF4020 becomes FF 40 20 80.
        bytes.reserve(image->PixelCount() * 4);
        const uint32_t* bits = image->GetBits();
        for (std::size_t i = 0, n = image->PixelCount(); i < n; ++i) {
            bytes.push_back(static_cast<unsigned char>(bits[i] >> 16));
            bytes.push_back(static_cast<unsigned char>(bits[i] >> 8));
            bytes.push_back(static_cast<unsigned char>(bits[i]));
            bytes.push_back(static_cast<unsigned char>(bits[i] >> 24));
        }
        if (!Vell::WriteFileBytes(out, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "decode-image: cannot write %s\n", Escape(out).c_str());
            return 1;
        }
    }
    return 0;
}

const ToolCommand kDecodeImage("decode-image", "decode-image PATH [--alpha] [--out FILE]",
                               RunDecodeImage);

} // namespace
} // namespace VellTool

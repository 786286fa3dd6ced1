/*
 * Encodes an image as an uncompressed 32-bit TGA: an 18-byte header, then each pixel's 32-bit
 * value as four bytes, lowest byte first, all built in memory and written in one call.
 */
#include "TgaWriter.h"

#include <cstdio>
#include <vector>

namespace AssetGen {

bool TgaWriter::Write(const std::string& fileName, const ImageLib::Image& image) {
    // The header holds each side in 16 bits, so empty sizes and sides over 65535 are refused
    // before anything is written.
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    std::vector<unsigned char> out(18, 0);
    out[2] = 2; // uncompressed true colour
    // Width and height are stored little-endian; for example, 300 becomes 0x2C then 0x01.
    out[12] = static_cast<unsigned char>(image.width & 0xFF);
    out[13] = static_cast<unsigned char>(image.width >> 8);
    out[14] = static_cast<unsigned char>(image.height & 0xFF);
    out[15] = static_cast<unsigned char>(image.height >> 8);
    out[16] = 32;
    out[17] = 0x28;
    const uint32_t* p = image.GetBits();
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        out.push_back(static_cast<unsigned char>(p[i]));
        out.push_back(static_cast<unsigned char>(p[i] >> 8));
        out.push_back(static_cast<unsigned char>(p[i] >> 16));
        out.push_back(static_cast<unsigned char>(p[i] >> 24));
    }
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // A failed fclose also counts as failure, since buffered bytes can fail to reach the file only
    // then.
    return std::fclose(f) == 0 && ok;
}

} // namespace AssetGen

/*
 * Encodes an RGBA picture as a single-frame GIF. Write collects the distinct colours in order of
 * first appearance into a 256-entry global table and maps each pixel to its index. Compress turns
 * those indices into an LZW stream, handing variable-width codes to BitPacker. Write then wraps
 * the stream in 255-byte sub-blocks between the header and the trailer. The whole file is built in
 * memory and written in one call.
 */
#include "GifWriter.h"

#include <cstdio>
#include <map>
#include <vector>

namespace AssetGen {

namespace {

class BitPacker {
public:
    // Codes are packed least-significant bit first: acc holds the pending bits, and whole bytes
    // leave from its low end. For example, Put(256, 9) followed by Put(5, 9) emits 00 and then 0B,
    // leaving two bits pending.
    void Put(int code, int bits) {
        acc |= static_cast<uint32_t>(code) << count;
        count += bits;
        while (count >= 8) {
            bytes.push_back(static_cast<unsigned char>(acc & 0xFF));
            acc >>= 8;
            count -= 8;
        }
    }
    // Flushes a final partial byte whose unused high bits are zero.
    std::vector<unsigned char> Finish() {
        if (count > 0) bytes.push_back(static_cast<unsigned char>(acc & 0xFF));
        acc = 0;
        count = 0;
        return std::move(bytes);
    }

private:
    std::vector<unsigned char> bytes;
    uint32_t acc = 0;
    int count = 0;
};

// The dictionary is a flat array indexed by prefix code × 256 + next index, with -1 marking an
// unused slot. Lookups need no hashing, at the cost of 4096 × 256 ints allocated on each call.
std::vector<unsigned char> Compress(const std::vector<unsigned char>& indices, int minCodeSize) {
    // With minCodeSize 8, clear is 256 and end is 257, and new codes start at 258 with a width of
    // 9 bits.
    const int clear = 1 << minCodeSize, end = clear + 1;
    std::vector<int> table(4096 * 256, -1); // (prefix code, byte) -> code
    int next = clear + 2, width = minCodeSize + 1;
    BitPacker out;
    out.Put(clear, width);
    // prefix is the code of the longest string matched so far; it is -1 only before the first
    // index.
    int prefix = -1;
    for (unsigned char c : indices) {
        if (prefix < 0) {
            prefix = c;
            continue;
        }
        const int found = table[static_cast<size_t>(prefix) * 256 + c];
        if (found >= 0) {
            prefix = found;
            continue;
        }
        // The match is emitted at the current width before the table grows, so the reader decodes
        // it with the same width.
        out.Put(prefix, width);
        if (next < 4095) {
            table[static_cast<size_t>(prefix) * 256 + c] = next++;
            // The reader adds its entry one code later, so the width grows
            // once the entry after the last one of this width has been made.
            if (next > (1 << width) && width < 12) ++width;
        } else {
            // A full table starts over before the reader could run out of room.
            out.Put(clear, width);
            std::fill(table.begin(), table.end(), -1);
            next = clear + 2;
            width = minCodeSize + 1;
        }
        prefix = c;
    }
    // The last pending match is flushed, then end marks the close of the stream.
    if (prefix >= 0) out.Put(prefix, width);
    out.Put(end, width);
    return out.Finish();
}

void Put16(std::vector<unsigned char>& out, int v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

} // namespace

bool GifWriter::Write(const std::string& fileName, const ImageLib::Image& image, bool transparency) {
    // Width and height are 16-bit fields in the file, so larger or empty pictures are refused.
    if (image.width <= 0 || image.height <= 0 || image.width > 0xFFFF || image.height > 0xFFFF)
        return false;
    // Palette in order of first appearance (deterministic); slot 0 is the
    // transparent entry when transparency is on.
    std::map<uint32_t, int> slot;
    std::vector<uint32_t> palette;
    if (transparency) palette.push_back(0);
    std::vector<unsigned char> indices(image.PixelCount());
    const uint32_t* p = image.GetBits();
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        // Only alpha 0 maps to the transparent slot. Any other alpha is ignored, and the pixel is
        // matched by its low 24 bits alone.
        if (transparency && (p[i] >> 24) == 0) {
            indices[i] = 0;
            continue;
        }
        const uint32_t rgb = p[i] & 0xFFFFFFu;
        auto it = slot.find(rgb);
        if (it == slot.end()) {
            // A 257th distinct colour fails the whole write. With transparency slot 0 is taken,
            // which leaves room for 255 colours.
            if (palette.size() >= 256) return false;
            it = slot.emplace(rgb, static_cast<int>(palette.size())).first;
            palette.push_back(rgb);
        }
        indices[i] = static_cast<unsigned char>(it->second);
    }
    // Padding to 256 entries matches the table size declared in the flags byte below.
    palette.resize(256, 0);

    std::vector<unsigned char> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, image.width);
    Put16(out, image.height);
    out.push_back(0xF7); // global table of 256 entries, 8 bits per primary
    out.push_back(0);
    out.push_back(0);
    for (uint32_t c : palette) {
        // For each entry, the byte from bits 16-23 goes first, then bits 8-15, then bits 0-7.
        out.push_back(static_cast<unsigned char>(c >> 16));
        out.push_back(static_cast<unsigned char>(c >> 8));
        out.push_back(static_cast<unsigned char>(c));
    }
    if (transparency) {
        // This is the graphic control extension: introducer 0x21 and label 0xF9, then a 4-byte
        // block. Its flag 1 marks index 0 as transparent, with zero delay, followed by the block
        // terminator.
        const unsigned char gce[] = {0x21, 0xF9, 4, 1, 0, 0, 0, 0};
        out.insert(out.end(), gce, gce + sizeof gce);
    }
    // The image descriptor places the picture at 0,0 covering the whole screen, with no local
    // table and no interlace. The 8 after it is the LZW minimum code size.
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, image.width);
    Put16(out, image.height);
    out.push_back(0);
    out.push_back(8);
    const std::vector<unsigned char> data = Compress(indices, 8);
    // Sub-blocks hold at most 255 bytes, each prefixed by its length, so 600 bytes become 255, 255
    // and 90. A zero length ends the data, and 0x3B ends the file.
    for (size_t i = 0; i < data.size(); i += 255) {
        const size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(static_cast<unsigned char>(n));
        out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
    }
    out.push_back(0);
    out.push_back(0x3B);

    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // The close result is checked too, because buffered data can fail to reach the file only at
    // fclose.
    return std::fclose(f) == 0 && ok;
}

} // namespace AssetGen

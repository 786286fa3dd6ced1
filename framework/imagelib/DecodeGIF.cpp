// The first image of a GIF file, decoded by our own LZW reader. Pixels the
// data does not reach (truncated or corrupt files) stay transparent black, as
// do the transparent index and indexes beyond the colour table.
#include <cstring>
#include <memory>

#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096; // 12-bit codes

class GifReader {
  public:
    explicit GifReader(std::FILE* f) : file(f) {}

    int Byte() { return std::getc(file); } // EOF at the end

    bool Word(int& out) {
        int lo = Byte(), hi = Byte();
        if (lo == EOF || hi == EOF) return false;
        out = lo | (hi << 8);
        return true;
    }

    // A colour table of `entries` R, G, B triples as opaque pixel words.
    bool ColorTable(int entries, uint32_t* table) {
        unsigned char rgb[256 * 3];
        if (std::fread(rgb, 3, static_cast<std::size_t>(entries), file) !=
            static_cast<std::size_t>(entries))
            return false;
        for (int i = 0; i < entries; ++i)
            table[i] = 0xFF000000u | (uint32_t(rgb[i * 3]) << 16) |
                       (uint32_t(rgb[i * 3 + 1]) << 8) | rgb[i * 3 + 2];
        return true;
    }

    // Reads length-prefixed sub-blocks up to the zero length; the first `keep`
    // data bytes go to `data`. False when the file ends first.
    bool SubBlocks(unsigned char* data, int keep, int* kept) {
        int n = 0;
        for (;;) {
            int len = Byte();
            if (len == EOF) return false;
            if (len == 0) break;
            for (int i = 0; i < len; ++i) {
                int c = Byte();
                if (c == EOF) return false;
                if (n < keep) data[n++] = static_cast<unsigned char>(c);
            }
        }
        if (kept) *kept = n;
        return true;
    }

    // The next LZW code of `bits` bits, least significant bit first across the
    // image's data sub-blocks; -1 at a zero-length sub-block or the end of file.
    int Code(int bits) {
        while (bitCount < bits) {
            if (blockLeft == 0) {
                int len = Byte();
                if (len == EOF || len == 0) return -1;
                blockLeft = len;
            }
            int c = Byte();
            if (c == EOF) return -1;
            --blockLeft;
            bitBuffer |= static_cast<uint32_t>(c) << bitCount;
            bitCount += 8;
        }
        int code = static_cast<int>(bitBuffer & ((1u << bits) - 1));
        bitBuffer >>= bits;
        bitCount -= bits;
        return code;
    }

  private:
    std::FILE* file;
    uint32_t bitBuffer = 0;
    int bitCount = 0;
    int blockLeft = 0;
};

// Walks the pixel positions in file order, interlaced or not.
class RowWriter {
  public:
    RowWriter(Image& img, bool interlaced) : image(img), interlace(interlaced) {}

    bool Done() const { return y >= image.height; }

    void Put(uint32_t pixel) {
        image.GetBits()[static_cast<std::size_t>(y) * image.width + x] = pixel;
        if (++x < image.width) return;
        x = 0;
        if (!interlace) {
            ++y;
            return;
        }
        static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
        y += kStep[pass];
        while (y >= image.height && pass < 3)
            y = kStart[++pass];
    }

  private:
    Image& image;
    bool interlace;
    int pass = 0;
    int x = 0, y = 0;
};

void DecodeLZW(GifReader& in, int minCodeSize, const uint32_t* colors, int colorCount,
               int transparent, RowWriter& out) {
    if (minCodeSize < 1 || minCodeSize > 11) return;
    const int clear = 1 << minCodeSize, end = clear + 1;
    uint16_t prefix[kMaxCodes];
    unsigned char suffix[kMaxCodes];
    unsigned char stack[kMaxCodes + 1]; // the longest string plus one pending byte
    for (int i = 0; i < clear; ++i) {
        prefix[i] = 0;
        suffix[i] = static_cast<unsigned char>(i);
    }
    int codeSize = minCodeSize + 1;
    int freeCode = clear + 2;
    int prev = -1;
    unsigned char firstByte = 0;

    auto emit = [&](int index) {
        out.Put(index == transparent || index >= colorCount ? 0u : colors[index]);
    };

    while (!out.Done()) {
        int code = in.Code(codeSize);
        if (code < 0 || code == end) return;
        if (code == clear) {
            codeSize = minCodeSize + 1;
            freeCode = clear + 2;
            prev = -1;
            continue;
        }
        if (code > freeCode) return; // corrupt
        if (prev < 0) {
            if (code >= clear) return; // nothing in the table to refer to yet
            emit(code);
            prev = code;
            firstByte = static_cast<unsigned char>(code);
            continue;
        }

        int sp = 0;
        int cur = code;
        if (code == freeCode) {
            if (freeCode >= kMaxCodes) return;
            stack[sp++] = firstByte;
            cur = prev;
        }
        while (cur >= clear) {
            if (sp >= kMaxCodes) return;
            stack[sp++] = suffix[cur];
            cur = prefix[cur];
        }
        firstByte = suffix[cur];
        stack[sp++] = firstByte;

        // A full table stays as it is until the encoder sends a clear code
        // (the "deferred clear" some encoders use); decoding goes on.
        if (freeCode < kMaxCodes) {
            prefix[freeCode] = static_cast<uint16_t>(prev);
            suffix[freeCode] = firstByte;
            ++freeCode;
            if (freeCode == (1 << codeSize) && codeSize < 12) ++codeSize;
        }
        prev = code;

        while (sp > 0 && !out.Done())
            emit(stack[--sp]);
    }
}

} // namespace

std::unique_ptr<Image> DecodeGIF(const std::string& fileName) {
    std::unique_ptr<std::FILE, Vell::FileCloser> file(Vell::OpenFile(fileName, "rb"));
    if (!file) return nullptr;
    GifReader in(file.get());

    char signature[6];
    if (std::fread(signature, 1, 6, file.get()) != 6) return nullptr;
    if (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0)
        return nullptr;

    int screenWidth, screenHeight;
    if (!in.Word(screenWidth) || !in.Word(screenHeight)) return nullptr;
    int screenFlags = in.Byte();
    int background = in.Byte();
    int aspect = in.Byte();
    if (screenFlags == EOF || background == EOF || aspect == EOF) return nullptr;

    uint32_t globalColors[256];
    int globalCount = 0;
    if (screenFlags & 0x80) {
        globalCount = 2 << (screenFlags & 7);
        if (!in.ColorTable(globalCount, globalColors)) return nullptr;
    }

    int transparent = -1;
    for (;;) {
        int introducer = in.Byte();
        if (introducer == EOF || introducer == 0x3B) return nullptr; // no image
        if (introducer == 0x21) {
            int label = in.Byte();
            if (label == EOF) return nullptr;
            unsigned char data[4];
            int kept = 0;
            if (!in.SubBlocks(data, label == 0xF9 ? 4 : 0, &kept)) return nullptr;
            if (label == 0xF9 && kept == 4 && (data[0] & 1)) transparent = data[3];
            continue;
        }
        if (introducer != 0x2C) continue;

        int left, top, width, height;
        if (!in.Word(left) || !in.Word(top) || !in.Word(width) || !in.Word(height)) return nullptr;
        int flags = in.Byte();
        if (flags == EOF || width == 0 || height == 0) return nullptr;

        uint32_t localColors[256];
        const uint32_t* colors = globalColors;
        int colorCount = globalCount;
        if (flags & 0x80) {
            colorCount = 2 << (flags & 7);
            if (!in.ColorTable(colorCount, localColors)) return nullptr;
            colors = localColors;
        }

        // One LZW code of at most 12 bits stands for at most 4096 pixels.
        const long here = std::ftell(file.get());
        if (here < 0 || std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
        const long end = std::ftell(file.get());
        if (end < here || std::fseek(file.get(), here, SEEK_SET) != 0) return nullptr;
        const std::size_t reachable = static_cast<std::size_t>(end - here) * 4096 * 8 / 12;
        if (!FileCanHold(static_cast<std::size_t>(width) * height, reachable)) return nullptr;

        std::unique_ptr<Image> image = Image::Create(width, height);
        if (!image) return nullptr;
        int minCodeSize = in.Byte();
        if (minCodeSize == EOF) return image;
        RowWriter out(*image, (flags & 0x40) != 0);
        DecodeLZW(in, minCodeSize, colors, colorCount, transparent, out);
        return image;
    }
}

} // namespace ImageLib

// TGA: true colour of 24 or 32 bits (types 2 and 10) and grey of 8 bits
// (types 3 and 11), uncompressed or run-length encoded, first row at the top.
// Every other form (colour-mapped, 15 or 16 bits, rows from the bottom or
// right to left) is refused rather than decoded into garbage. Pixels the file
// does not reach stay transparent black.
#include <algorithm>
#include <memory>

#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace ImageLib {

namespace {

// Buffered bytes from the file, so a run-length decoder need not call the C
// library per byte.
class ByteReader {
  public:
    explicit ByteReader(std::FILE* file) : file(file) {}

    // False at the end of the file.
    bool Read(unsigned char* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            if (pos == end && !Fill()) return false;
            out[i] = buffer[pos++];
        }
        return true;
    }

  private:
    bool Fill() {
        pos = 0;
        end = std::fread(buffer, 1, sizeof buffer, file);
        return end > 0;
    }

    std::FILE* file;
    unsigned char buffer[65536];
    std::size_t pos = 0, end = 0;
};

uint32_t PixelWord(const unsigned char* p, int bytes) {
    switch (bytes) {
    case 4: // B, G, R, A: the little-endian word itself
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    case 3:
        return 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
    default: // grey
        return 0xFF000000u | (p[0] * 0x010101u);
    }
}

} // namespace

std::unique_ptr<Image> DecodeTGA(const std::string& fileName) {
    std::unique_ptr<std::FILE, Vell::FileCloser> file(Vell::OpenFile(fileName, "rb"));
    if (!file) return nullptr;

    unsigned char h[18];
    if (std::fread(h, 1, sizeof h, file.get()) != sizeof h) return nullptr;
    const int idLength = h[0];
    const int colorMapType = h[1];
    const int imageType = h[2];
    const long colorMapBytes = colorMapType == 1 ? (h[5] | (h[6] << 8)) * ((h[7] + 7) / 8) : 0;
    const int width = h[12] | (h[13] << 8);
    const int height = h[14] | (h[15] << 8);
    const int bitsPerPixel = h[16];
    const int descriptor = h[17];

    const bool grey = imageType == 3 || imageType == 11;
    const bool runLength = imageType == 10 || imageType == 11;
    if (colorMapType > 1 || (imageType != 2 && imageType != 3 && !runLength)) return nullptr;
    // The descriptor holds the alpha bits (8 with 32-bit pixels, none otherwise) and the
    // origin, which must be the top left.
    if (grey ? bitsPerPixel != 8 : bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
    if (descriptor != (bitsPerPixel == 32 ? 0x28 : 0x20)) return nullptr;
    const int bytes = bitsPerPixel / 8;

    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long fileSize = std::ftell(file.get());
    const long dataStart = 18L + idLength + colorMapBytes;
    if (fileSize < dataStart || std::fseek(file.get(), dataStart, SEEK_SET) != 0) return nullptr;
    // The most pixels these bytes can stand for: one per pixel's bytes, or a full run of
    // 128 per packet of a header byte and one pixel.
    const std::size_t data = static_cast<std::size_t>(fileSize - dataStart);
    const std::size_t reachable = runLength ? (data / (1 + bytes) + 1) * 128 : data / bytes;
    if (!FileCanHold(static_cast<std::size_t>(width) * height, reachable)) return nullptr;

    std::unique_ptr<Image> image = Image::Create(width, height);
    if (!image) return nullptr;
    uint32_t* out = image->GetBits();
    const std::size_t total = image->PixelCount();
    ByteReader in(file.get());
    unsigned char pixel[4];
    if (!runLength) {
        for (std::size_t i = 0; i < total && in.Read(pixel, bytes); ++i)
            out[i] = PixelWord(pixel, bytes);
        return image;
    }
    // Packets may run on from one row into the next.
    std::size_t i = 0;
    unsigned char packet;
    while (i < total && in.Read(&packet, 1)) {
        const std::size_t count = std::min<std::size_t>((packet & 0x7F) + 1, total - i);
        if (packet & 0x80) {
            if (!in.Read(pixel, bytes)) break;
            const uint32_t word = PixelWord(pixel, bytes);
            for (std::size_t k = 0; k < count; ++k)
                out[i++] = word;
        } else {
            for (std::size_t k = 0; k < count && in.Read(pixel, bytes); ++k)
                out[i++] = PixelWord(pixel, bytes);
        }
    }
    return image;
}

} // namespace ImageLib

// 32-bit uncompressed TGA with the first row at the top, the only form the
// game's tools write. Pixels the file does not reach stay transparent black.
#include <cstring>
#include <memory>

#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace ImageLib {

std::unique_ptr<Image> DecodeTGA(const std::string& fileName) {
    std::unique_ptr<std::FILE, Vell::FileCloser> file(Vell::OpenFile(fileName, "rb"));
    if (!file) return nullptr;

    unsigned char h[18];
    if (std::fread(h, 1, sizeof h, file.get()) != sizeof h) return nullptr;
    int idLength = h[0];
    int width = h[12] | (h[13] << 8);
    int height = h[14] | (h[15] << 8);
    int bitsPerPixel = h[16];
    int descriptor = h[17];
    // 8 alpha bits, first row at the top.
    if (bitsPerPixel != 32 || descriptor != 0x28) return nullptr;
    if (std::fseek(file.get(), idLength, SEEK_CUR) != 0) return nullptr;

    std::unique_ptr<Image> image = Image::Create(width, height);
    if (!image) return nullptr;
    // Stored B, G, R, A: read as little-endian words these are the pixels.
    auto* bytes = reinterpret_cast<unsigned char*>(image->GetBits());
    std::size_t got = std::fread(bytes, 1, image->PixelCount() * 4, file.get());
    // A pixel cut in the middle counts as not reached.
    std::memset(bytes + got / 4 * 4, 0, got % 4);
    return image;
}

} // namespace ImageLib

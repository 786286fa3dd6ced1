/*
 * Turns a path into a decoded image: DecodeByExtension picks the decoder from the file's
 * extension, and DecodeImageFile can then take the alpha channel from a companion file. Create
 * allocates zeroed pixels within MaxImageSide, and FileCanHold limits how large a header may claim
 * an image is compared with the data that follows it.
 */
#include "framework/imagelib/ImageLib.h"

#include <bit>
#include <cctype>

namespace ImageLib {

// The decoders read B, G, R, A bytes straight into the pixel words.
static_assert(std::endian::native == std::endian::little, "pixel words are stored little-endian");

Image::~Image() = default;

std::unique_ptr<Image> Image::Create(int width, int height) {
    // With each side at most 16384, count is at most 2^28 pixels, or 1 GiB at four bytes each.
    if (width < 1 || height < 1 || width > MaxImageSide || height > MaxImageSide) return nullptr;
    auto image = std::make_unique<Image>();
    std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // calloc gives zeroed memory, so every pixel starts as transparent black; if it fails, the
    // partly built image is freed on return.
    image->bits.reset(static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t))));
    if (!image->bits) return nullptr;
    image->width = width;
    image->height = height;
    return image;
}

bool FileCanHold(std::size_t declared, std::size_t reachable) {
    // For example, declaring 4,000,000 pixels (above 1,048,576) needs data that can reach at least
    // 1,000,000 of them.
    return declared <= kFreePixels || declared / 4 <= reachable;
}

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Position of the later of "/" and backslash, or npos.
std::size_t LastSeparator(const std::string& path) {
    std::size_t slash = path.rfind('/');
    std::size_t backslash = path.rfind('\\');
    if (slash == std::string::npos) return backslash;
    if (backslash == std::string::npos) return slash;
    return slash > backslash ? slash : backslash;
}

std::unique_ptr<Image> DecodeByExtension(const std::string& path) {
    std::size_t sep = LastSeparator(path);
    std::size_t dot = path.rfind('.');
    std::string base = path, ext;
    // A dot only starts an extension when it comes after the last separator, so "dir.v/pic" has
    // none.
    if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) {
        base = path.substr(0, dot);
        ext = Lower(path.substr(dot));
    }
    static const struct {
        const char* ext;
        std::unique_ptr<Image> (*decode)(const std::string&);
    } kFormats[] = {
        {".tga", DecodeTGA}, {".jpg", DecodeJPEG}, {".png", DecodePNG}, {".gif", DecodeGIF}};
    for (const auto& f : kFormats) {
        if (!ext.empty() && ext != f.ext) continue;
        // The path is rebuilt with the table's lowercase extension, so "a.PNG" opens "a.png".
        if (auto image = f.decode(base + f.ext)) return image;
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Image> DecodeImageFile(const std::string& path, bool lookForAlpha) {
    std::unique_ptr<Image> image = DecodeByExtension(path);
    if (!lookForAlpha) return image;

    std::size_t sep = LastSeparator(path);
    std::size_t nameStart = sep == std::string::npos ? 0 : sep + 1;
    // For "dir/pic" this tries "dir/_pic", then "dir/pic_".
    std::string companionPath = path.substr(0, nameStart) + "_" + path.substr(nameStart);
    std::unique_ptr<Image> alpha = DecodeByExtension(companionPath);
    if (!alpha) alpha = DecodeByExtension(path + "_");
    if (!alpha) return image;

    if (image) {
        // When the sizes differ, the image is returned with its own alpha.
        if (image->width == alpha->width && image->height == alpha->height) {
            uint32_t* dst = image->GetBits();
            const uint32_t* src = alpha->GetBits();
            for (std::size_t i = 0, n = image->PixelCount(); i < n; ++i)
                dst[i] = (dst[i] & 0x00FFFFFFu) | ((src[i] & 0xFFu) << 24);
        }
        return image;
    }
    // With no main image, the companion alone gives white pixels whose alpha is its blue channel.
    uint32_t* bits = alpha->GetBits();
    for (std::size_t i = 0, n = alpha->PixelCount(); i < n; ++i)
        bits[i] = ((bits[i] & 0xFFu) << 24) | 0x00FFFFFFu;
    return alpha;
}

} // namespace ImageLib

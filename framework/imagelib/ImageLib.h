#pragma once
// Image files to plain 32-bit pixels and back. Decoders return a new image or
// none and report nothing else; callers word the error. Pixels are
// 0xAARRGGBB words, not premultiplied, rows from the top without gaps.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace ImageLib {

// Sides above this are refused, so width * height * 4 always fits and a
// hostile header cannot ask for more than 1 GiB.
constexpr int MaxImageSide = 16384;

class Image {
  public:
    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    // A zeroed (transparent black) image, or none when a side is not in
    // 1..MaxImageSide or memory runs out. Memory comes zeroed from the system,
    // so a large image that a short file fills only in part costs little.
    static std::unique_ptr<Image> Create(int width, int height);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    uint32_t* GetBits() { return bits.get(); }
    const uint32_t* GetBits() const { return bits.get(); }
    std::size_t PixelCount() const {
        return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    }

    int width = 0;
    int height = 0;

  private:
    struct FreeDeleter {
        void operator()(uint32_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint32_t[], FreeDeleter> bits;
};

// Pixels any image may have whatever its file holds (4 MiB of pixels).
constexpr std::size_t kFreePixels = std::size_t{1} << 20;

// Whether a file whose data can stand for at most `reachable` pixels may declare
// `declared` of them. A file cut short keeps its missing pixels blank, but a
// header may not ask for more than a small multiple of what the file could give
// (beyond kFreePixels), so a few hostile bytes cannot make a decoder allocate a
// huge image.
bool FileCanHold(std::size_t declared, std::size_t reachable);

// The path with or without extension; without one, ".tga", ".jpg", ".png" and
// ".gif" are tried in that order. With lookForAlpha, an alpha companion
// ("dir/_name" or "path_") supplies the alpha channel from its blue channel.
std::unique_ptr<Image> DecodeImageFile(const std::string& path, bool lookForAlpha);

std::unique_ptr<Image> DecodeTGA(const std::string& fileName);
std::unique_ptr<Image> DecodeJPEG(const std::string& fileName);
std::unique_ptr<Image> DecodePNG(const std::string& fileName);
std::unique_ptr<Image> DecodeGIF(const std::string& fileName);

// 8-bit RGBA PNG; false when the file cannot be written.
bool SavePNG(const std::string& fileName, const Image& image);
// Baseline JPEG at quality 80, alpha dropped; false when the file cannot be written.
bool SaveJPEG(const std::string& fileName, const Image& image);

} // namespace ImageLib

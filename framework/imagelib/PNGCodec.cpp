// PNG reading and writing through libpng. libpng reports errors by jumping
// back to the setjmp of the call that started the work; nothing with a
// destructor may live between the setjmp and the libpng calls, so each
// function keeps its C++ objects outside that frame.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace ImageLib {

namespace {

void SilentError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void SilentWarning(png_structp, png_const_charp) {}

// The libpng part of DecodePNG: fills image (created here) or leaves it empty.
// Kept apart so no C++ object's destructor is skipped by a longjmp.
// Chunks this decoder has no use for. They are skipped unread, so none of them
// (text, profiles, palettes of suggestions) costs memory whatever its size claims.
const png_byte kSkippedChunks[] = {
    'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0', 'e', 'X', 'I', 'f', '\0',
    'g', 'A', 'M', 'A', '\0', 'h', 'I', 'S', 'T', '\0', 'i', 'C', 'C', 'P', '\0',
    'i', 'T', 'X', 't', '\0', 'o', 'F', 'F', 's', '\0', 'p', 'C', 'A', 'L', '\0',
    'p', 'H', 'Y', 's', '\0', 's', 'B', 'I', 'T', '\0', 's', 'C', 'A', 'L', '\0',
    's', 'P', 'L', 'T', '\0', 's', 'R', 'G', 'B', '\0', 't', 'E', 'X', 't', '\0',
    't', 'I', 'M', 'E', '\0', 'z', 'T', 'X', 't', '\0'};

// zlib gives at most 1032 bytes for one byte of deflate data.
constexpr std::size_t kMaxInflation = 1032;

bool ReadPNG(std::FILE* file, std::size_t fileSize, std::unique_ptr<Image>& image,
             std::vector<png_bytep>& rows) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, MaxImageSide, MaxImageSide);
    // Every chunk's length is checked against this before anything is allocated for it,
    // and so is what a compressed chunk inflates to.
    png_set_chunk_malloc_max(png, 8 * 1024 * 1024);
    png_set_chunk_cache_max(png, 64);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                static_cast<int>(sizeof kSkippedChunks / 5));
    png_init_io(png, file);
    png_read_info(png, info);
    // The rows' bytes as stored (a filter byte each) must be within what the file's
    // deflate data could inflate to.
    const std::size_t rowBytes = (static_cast<std::size_t>(png_get_image_width(png, info)) *
                                      png_get_bit_depth(png, info) * png_get_channels(png, info) +
                                  7) /
                                     8 +
                                 1;
    const std::size_t storedRows = static_cast<std::size_t>(png_get_image_height(png, info));
    const std::size_t reachableRows = fileSize * kMaxInflation / rowBytes;
    if (!FileCanHold(storedRows * png_get_image_width(png, info),
                     reachableRows * png_get_image_width(png, info)))
        png_longjmp(png, 1);

    png_set_expand(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_scale_16(png); // 16-bit samples become 8 bits
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    int width = static_cast<int>(png_get_image_width(png, info));
    int height = static_cast<int>(png_get_image_height(png, info));
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) png_longjmp(png, 1);
    image = Image::Create(width, height);
    if (!image) png_longjmp(png, 1);
    rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[y] =
            reinterpret_cast<png_bytep>(image->GetBits() + static_cast<std::size_t>(y) * width);
    // Interlaced files are read whole: every pass combines into the same rows.
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y)
            png_read_row(png, rows[y], nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool WritePNG(std::FILE* file, const Image& image, std::vector<png_bytep>& rows) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, SilentError, SilentWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 sig;
    sig.red = sig.green = sig.blue = sig.alpha = 8;
    sig.gray = 0;
    png_set_sBIT(png, info, &sig);
    png_write_info(png, info);
    png_set_bgr(png);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, rows[y]);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

std::unique_ptr<Image> DecodePNG(const std::string& fileName) {
    std::unique_ptr<std::FILE, Vell::FileCloser> file(Vell::OpenFile(fileName, "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    std::unique_ptr<Image> image;
    std::vector<png_bytep> rows;
    if (!ReadPNG(file.get(), static_cast<std::size_t>(size), image, rows)) return nullptr;
    return image;
}

bool SavePNG(const std::string& fileName, const Image& image) {
    if (image.width < 1 || image.height < 1 || !image.GetBits()) return false;
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(image.GetBits()) +
                                              static_cast<std::size_t>(y) * image.width);
    std::FILE* file = Vell::OpenFile(fileName, "wb");
    if (!file) return false;
    bool ok = WritePNG(file, image, rows);
    if (std::fclose(file) != 0) ok = false;
    // A half-written screenshot is worse than none.
    if (!ok) std::remove(Vell::NormalizePath(fileName).c_str());
    return ok;
}

} // namespace ImageLib

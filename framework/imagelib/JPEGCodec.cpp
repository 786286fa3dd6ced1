// JPEG reading and writing through libjpeg (the 6b interface). libjpeg's fatal
// errors jump back to the function that started the work, which then cleans
// up and reports failure; of its warnings only a file cut short is reported.
// jpeglib.h needs FILE and size_t declared first, and jerror.h its types.
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include <csetjmp>
#include <memory>
#include <vector>

#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace ImageLib {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool endOfFile = false; // the data ran out and libjpeg filled in the rest
};

void ErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}
void SilentMessage(j_common_ptr) {}

void NoteWarning(j_common_ptr cinfo, int level) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) err->endOfFile = true;
}

// A progressive file may hold any number of scans; past this many it is
// taken as hostile rather than spending minutes on it.
constexpr int kMaxScans = 500;

void LimitScans(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor) return;
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) ErrorExit(cinfo);
}

// The most pixels one byte of a JPEG file can stand for. Huffman coding spends
// at least one bit on each 8x8 block of each component (a DC difference, and
// an end-of-block or a run of them), so 512 grey pixels per byte; FileCanHold
// allows four times what this gives.
constexpr std::size_t kPixelsPerByte = 256;

// Adobe's CMYK and YCCK files store the inks inverted (255 is no ink), which is
// what libjpeg hands out; red is then C * K / 255 (truncated), and so on.
inline uint32_t InkToRgb(const JSAMPLE* p) {
    const uint32_t k = p[3];
    return 0xFF000000u | (p[0] * k / 255 << 16) | (p[1] * k / 255 << 8) | (p[2] * k / 255);
}

// The libjpeg part of DecodeJPEG, kept apart so no C++ object's destructor is
// skipped by a longjmp: image and line live in the caller.
bool ReadJPEG(std::FILE* file, std::size_t fileSize, std::unique_ptr<Image>& image,
              std::vector<JSAMPLE>& line, bool& cutShort) {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = SilentMessage;
    err.pub.emit_message = NoteWarning;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Coefficient buffers of progressive files are bounded; libjpeg has no
    // backing store here, so a larger need is an error.
    cinfo.mem->max_memory_to_use = 256L * 1024 * 1024;
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    jpeg_stdio_src(&cinfo, file);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > static_cast<JDIMENSION>(MaxImageSide) ||
        cinfo.image_height > static_cast<JDIMENSION>(MaxImageSide) ||
        !FileCanHold(static_cast<std::size_t>(cinfo.image_width) * cinfo.image_height,
                     fileSize * kPixelsPerByte))
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    // Grey files come out with one component and are widened below; CMYK and
    // YCCK come out as (inverted) CMYK, turned into RGB here; all else as RGB.
    const bool inks = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    if (inks)
        cinfo.out_color_space = JCS_CMYK;
    else if (cinfo.jpeg_color_space != JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const int components = cinfo.output_components;
    if (components != (inks ? 4 : cinfo.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3))
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    const int width = static_cast<int>(cinfo.output_width);
    const int height = static_cast<int>(cinfo.output_height);
    image = Image::Create(width, height);
    if (!image) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    line.resize(static_cast<std::size_t>(width) * components);
    // A file cut short goes on to its last row as libjpeg's own tools show it:
    // the rows it holds, and what libjpeg makes of the missing data (opaque).
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = line.data();
        const int y = static_cast<int>(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        uint32_t* dst = image->GetBits() + static_cast<std::size_t>(y) * width;
        const JSAMPLE* src = line.data();
        for (int x = 0; x < width; ++x, src += components) {
            if (components == 4) {
                dst[x] = InkToRgb(src);
                continue;
            }
            const uint32_t r = src[0], g = src[components == 3 ? 1 : 0],
                           b = src[components == 3 ? 2 : 0];
            dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    jpeg_finish_decompress(&cinfo);
    cutShort = err.endOfFile;
    jpeg_destroy_decompress(&cinfo);
    return true;
}

bool WriteJPEG(std::FILE* file, const Image& image, std::vector<JSAMPLE>& line) {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = ErrorExit;
    err.pub.output_message = SilentMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(image.width);
    cinfo.image_height = static_cast<JDIMENSION>(image.height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t* src =
            image.GetBits() + static_cast<std::size_t>(cinfo.next_scanline) * image.width;
        for (int x = 0; x < image.width; ++x) {
            line[x * 3] = static_cast<JSAMPLE>(src[x] >> 16);
            line[x * 3 + 1] = static_cast<JSAMPLE>(src[x] >> 8);
            line[x * 3 + 2] = static_cast<JSAMPLE>(src[x]);
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

std::unique_ptr<Image> DecodeJPEG(const std::string& fileName) {
    std::unique_ptr<std::FILE, Vell::FileCloser> file(Vell::OpenFile(fileName, "rb"));
    if (!file) return nullptr;
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return nullptr;
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0) return nullptr;
    std::unique_ptr<Image> image;
    std::vector<JSAMPLE> line;
    bool cutShort = false;
    if (!ReadJPEG(file.get(), static_cast<std::size_t>(size), image, line, cutShort))
        return nullptr;
    if (cutShort)
        std::fprintf(stderr,
                     "Warning: %s: the JPEG data ends early; the rest of the image is "
                     "filled in as libjpeg decodes it\n",
                     fileName.c_str());
    return image;
}

bool SaveJPEG(const std::string& fileName, const Image& image) {
    if (image.width < 1 || image.height < 1 || !image.GetBits()) return false;
    std::vector<JSAMPLE> line(static_cast<std::size_t>(image.width) * 3);
    std::FILE* file = Vell::OpenFile(fileName, "wb");
    if (!file) return false;
    bool ok = WriteJPEG(file, image, line);
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(Vell::NormalizePath(fileName).c_str());
    return ok;
}

} // namespace ImageLib

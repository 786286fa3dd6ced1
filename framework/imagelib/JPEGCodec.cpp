// JPEG reading and writing through libjpeg (the 6b interface). libjpeg's fatal
// errors jump back to the function that started the work, which then cleans
// up and reports failure; its warnings are dropped.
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
    bool endOfFile = false; // the data ran out; libjpeg would go on inventing rows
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

// The libjpeg part of DecodeJPEG, kept apart so no C++ object's destructor is
// skipped by a longjmp: image and line live in the caller.
bool ReadJPEG(std::FILE* file, std::unique_ptr<Image>& image, std::vector<JSAMPLE>& line) {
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
        cinfo.image_height > static_cast<JDIMENSION>(MaxImageSide))
        ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    // Grey files come out with one component and are widened below; anything
    // else (CMYK) is asked for as RGB and refused by libjpeg when it cannot.
    if (cinfo.jpeg_color_space != JCS_GRAYSCALE) cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    int components = cinfo.output_components;
    if (components != 1 && components != 3) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    int width = static_cast<int>(cinfo.output_width);
    int height = static_cast<int>(cinfo.output_height);
    image = Image::Create(width, height);
    if (!image) ErrorExit(reinterpret_cast<j_common_ptr>(&cinfo));
    line.resize(static_cast<std::size_t>(width) * components);
    // Progressive files are read whole by jpeg_start_decompress, which may
    // already have met the end; only the end met while rows are read counts.
    err.endOfFile = false;
    // A file cut short stops at the rows it holds; the rest stays transparent
    // black instead of costing the decoding of a made-up image (a few hundred
    // bytes may declare 16384 x 16384 pixels).
    while (cinfo.output_scanline < cinfo.output_height && !err.endOfFile) {
        JSAMPROW row = line.data();
        int y = static_cast<int>(cinfo.output_scanline);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) break;
        uint32_t* dst = image->GetBits() + static_cast<std::size_t>(y) * width;
        const JSAMPLE* src = line.data();
        for (int x = 0; x < width; ++x, src += components) {
            uint32_t r = src[0], g = src[components == 3 ? 1 : 0], b = src[components == 3 ? 2 : 0];
            dst[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    if (cinfo.output_scanline == cinfo.output_height) jpeg_finish_decompress(&cinfo);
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
    std::unique_ptr<Image> image;
    std::vector<JSAMPLE> line;
    if (!ReadJPEG(file.get(), image, line)) return nullptr;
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

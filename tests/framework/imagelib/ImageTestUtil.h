/*
 * TestDir derives a folder name from the test that gtest is running, ScratchDir empties that
 * folder, and SamePixels writes into a sibling folder ending in "-mismatch". Fixtures are found
 * with FixturePath and loaded with ReadBytes. Reference pixels come from FromRGBA, and MakeImage
 * turns them back into an Image that can be saved or compared. MakeGif builds a complete GIF byte
 * stream in memory: PutWord supplies the little-endian fields, LzwEncode supplies the image data,
 * and the result is handed to WriteBytes or to a decoder. MakeTga does the same for uncompressed
 * TGA files.
 */
#pragma once
// Shared by the image decoder tests: scratch folders, fixture files, pixel
// comparison that writes both images beside the test output on a mismatch,
// and a small GIF writer with a real LZW encoder.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/imagelib/ImageLib.h"

namespace ImageTest {

namespace fs = std::filesystem;

// Only valid while a test is running, because gtest gives no current test info otherwise.
// Parameterised names contain '/', which is replaced so that the name stays one path component,
// for example "Images_FixtureDecode.MatchesWhatTheWriterReadsBack_grey1_png".
inline fs::path TestDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return fs::path(VELL_TEST_OUT_DIR) / "imagelib" / name;
}

// A fresh folder for the running test under the test output folder.
inline std::string ScratchDir() {
    fs::path dir = TestDir();
    // Removing the folder first means files left by an earlier run of the same test cannot be
    // mistaken for this run's output.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Write errors are not reported, so callers see a bad path only when they read the file back.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, and damaged-file tests rely on that to
    // feed decoders an empty input.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string FixturePath(const std::string& name) {
    return std::string(VELL_TEST_DATA_DIR) + "/images/" + name;
}

// 0xAARRGGBB words from R, G, B, A bytes.
inline std::vector<uint32_t> FromRGBA(const std::vector<uint8_t>& bytes) {
    // Any trailing bytes short of a full pixel are dropped. As an example, bytes 10 20 30 FF
    // become 0xFF102030.
    std::vector<uint32_t> px(bytes.size() / 4);
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = (uint32_t(bytes[i * 4 + 3]) << 24) | (uint32_t(bytes[i * 4]) << 16) |
                (uint32_t(bytes[i * 4 + 1]) << 8) | bytes[i * 4 + 2];
    return px;
}

inline std::vector<uint32_t> Pixels(const ImageLib::Image& image) {
    return std::vector<uint32_t>(image.GetBits(), image.GetBits() + image.PixelCount());
}

// px should hold width x height words in row order, because the copy writes straight into the
// image's pixel buffer.
inline std::unique_ptr<ImageLib::Image> MakeImage(int w, int h, const std::vector<uint32_t>& px) {
    auto image = ImageLib::Image::Create(w, h);
    std::copy(px.begin(), px.end(), image->GetBits());
    return image;
}

// Every channel within `tolerance`; on a mismatch both images are saved as
// PNG beside the test output and the first differing pixel is reported.
inline ::testing::AssertionResult SamePixels(const ImageLib::Image& actual, int width, int height,
                                             const std::vector<uint32_t>& expected,
                                             int tolerance = 0) {
    // A size mismatch is reported before any pixel is read, which also keeps the loop below inside
    // the actual buffer.
    if (actual.width != width || actual.height != height)
        return ::testing::AssertionFailure() << "size " << actual.width << "x" << actual.height
                                             << ", expected " << width << "x" << height;
    const uint32_t* bits = actual.GetBits();
    // Only as many pixels as expected holds are checked. Each word is compared byte by byte (blue,
    // green, red, then alpha), and a channel passes when it differs by at most tolerance.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            int a = (bits[i] >> shift) & 0xFF, e = (expected[i] >> shift) & 0xFF;
            if (a - e > tolerance || e - a > tolerance) {
                std::string dir = TestDir().string() + "-mismatch";
                fs::create_directories(dir);
                ImageLib::SavePNG(dir + "/actual.png", actual);
                ImageLib::SavePNG(dir + "/expected.png", *MakeImage(width, height, expected));
                char buf[160];
                std::snprintf(buf, sizeof buf, "pixel (%d,%d): %08X, expected %08X (images in %s)",
                              int(i % width), int(i / width), bits[i], expected[i], dir.c_str());
                return ::testing::AssertionFailure() << buf;
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// LZW data as a GIF encoder writes it, mirroring the decoder's code width so
// that both sides agree. Without clearWhenFull the table stays full and codes
// go on at 12 bits (the "deferred clear" some encoders use).
inline std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& px, int minCodeSize,
                                      bool clearWhenFull = true) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int bits = 0;
    // Codes are packed least-significant bit first, as GIF requires. Whole bytes leave acc as soon
    // as eight bits are ready.
    auto put = [&](int code, int size) {
        acc |= uint32_t(code) << bits;
        bits += size;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    // With minCodeSize 8, clear is 256, end is 257, and new codes start at 258 with a 9-bit width.
    const int clear = 1 << minCodeSize, end = clear + 1;
    // Maps a pair (prefix code, next index) to the code that stands for the longer string.
    std::map<std::pair<int, int>, int> dict;
    int next = clear + 2, decFree = clear + 2, decSize = minCodeSize + 1;
    bool first = true;
    // decFree and decSize track the table of a decoder reading this stream. The first code after a
    // clear adds no entry. Each later code adds one, and the width grows when the free slot
    // reaches 1 << decSize. For example, with minCodeSize 2, the third code emitted takes decFree
    // to 8 and the next code goes out in 4 bits.
    auto emit = [&](int code) {
        put(code, decSize);
        if (first) {
            first = false;
            return;
        }
        if (decFree < 4096 && ++decFree == (1 << decSize) && decSize < 12) ++decSize;
    };
    put(clear, decSize);
    // px must hold at least one index, because encoding starts from px[0].
    int prefix = px[0];
    for (std::size_t i = 1; i < px.size(); ++i) {
        int k = px[i];
        auto it = dict.find({prefix, k});
        if (it != dict.end()) {
            prefix = it->second;
            continue;
        }
        emit(prefix);
        // The encoder stops adding entries at 4096, the 12-bit table size. It then either clears
        // and starts over at the initial width, or keeps emitting 12-bit codes against a full
        // table.
        if (next < 4096) {
            dict[{prefix, k}] = next++;
        } else if (clearWhenFull) {
            put(clear, decSize);
            dict.clear();
            next = decFree = clear + 2;
            decSize = minCodeSize + 1;
            first = true;
        }
        prefix = k;
    }
    emit(prefix);
    put(end, decSize);
    // Flushes the last partial byte. Its unused high bits stay zero.
    if (bits > 0) out.push_back(uint8_t(acc));
    return out;
}

// Describes one single-frame GIF for MakeGif. Leaving lzwOverride empty makes MakeGif encode
// indexes; filling it puts malformed data in place of the encoder's output.
struct GifSpec {
    int width = 1, height = 1;
    std::vector<uint32_t> palette; // RGB; global table unless localTable
    bool localTable = false;
    // Written as a graphic control extension with the transparency flag set and this palette
    // index.
    int transparent = -1; // graphic control extension when >= 0
    bool interlaced = false;
    std::vector<uint8_t> indexes; // in row order; interlacing is applied here
    int minCodeSize = 8;
    bool clearWhenFull = true;
    std::vector<uint8_t> lzwOverride; // raw LZW bytes instead of encoding indexes
};

inline void PutWord(std::vector<uint8_t>& v, int w) {
    v.push_back(uint8_t(w));
    v.push_back(uint8_t(w >> 8));
}

// Builds the file in this order: header, screen descriptor, optional global table, two extensions,
// optional control extension, image descriptor, optional local table, LZW data in sub-blocks, and
// trailer.
inline std::vector<uint8_t> MakeGif(const GifSpec& s) {
    std::vector<uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    PutWord(f, s.width);
    PutWord(f, s.height);
    int tableBits = 0;
    // tableBits is the smallest n for which 2 << n entries hold the palette. For example, 5
    // colours give n = 2, an 8-entry table whose last three entries are black. An empty palette
    // writes no table and a zero flags byte.
    while ((2 << tableBits) < int(s.palette.size()))
        ++tableBits;
    auto table = [&] {
        for (int i = 0; i < (2 << tableBits); ++i) {
            uint32_t c = i < int(s.palette.size()) ? s.palette[i] : 0;
            f.push_back(uint8_t(c >> 16));
            f.push_back(uint8_t(c >> 8));
            f.push_back(uint8_t(c));
        }
    };
    bool global = !s.palette.empty() && !s.localTable;
    // Screen descriptor flags: 0x80 marks a global table, and the low bits give its size as 2 <<
    // tableBits. The two zero bytes after it are the background index and the aspect ratio.
    f.push_back(uint8_t(global ? 0x80 | tableBits : 0));
    f.push_back(0);
    f.push_back(0);
    if (global) table();
    // An application extension and a comment first, which the decoder passes over.
    for (uint8_t b :
         std::vector<uint8_t>{0x21, 0xFF, 11, 'N', 'E', 'T', 'S',  'C',  'A', 'P', 'E', '2', '.',
                              '0',  3,    1,  0,   0,   0,   0x21, 0xFE, 2,   'h', 'i', 0})
        f.push_back(b);
    if (s.transparent >= 0)
        for (uint8_t b : std::vector<uint8_t>{0x21, 0xF9, 4, 1, 0, 0, uint8_t(s.transparent), 0})
            f.push_back(b);
    f.push_back(0x2C);
    PutWord(f, 0);
    PutWord(f, 0);
    PutWord(f, s.width);
    PutWord(f, s.height);
    bool local = !s.palette.empty() && s.localTable;
    // Image descriptor flags: 0x80 marks a local table and 0x40 marks interlaced rows.
    f.push_back(uint8_t((local ? 0x80 | tableBits : 0) | (s.interlaced ? 0x40 : 0)));
    if (local) table();

    std::vector<uint8_t> order = s.indexes;
    // Rows are reordered into the four GIF interlace passes: every 8th row from 0, every 8th from
    // 4, every 4th from 2, then every 2nd from 1. A 5-row image is stored as rows 0, 4, 2, 1, 3.
    if (s.interlaced && !s.indexes.empty()) {
        order.clear();
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; ++p)
            for (int y = start[p]; y < s.height; y += step[p])
                order.insert(order.end(), s.indexes.begin() + y * s.width,
                             s.indexes.begin() + (y + 1) * s.width);
    }
    std::vector<uint8_t> lzw =
        s.lzwOverride.empty() ? LzwEncode(order, s.minCodeSize, s.clearWhenFull) : s.lzwOverride;
    f.push_back(uint8_t(s.minCodeSize));
    // Data goes out in sub-blocks of at most 255 bytes, each preceded by its length. For example,
    // 600 bytes become blocks of 255, 255 and 90.
    for (std::size_t i = 0; i < lzw.size(); i += 255) {
        std::size_t n = std::min<std::size_t>(255, lzw.size() - i);
        f.push_back(uint8_t(n));
        f.insert(f.end(), lzw.begin() + i, lzw.begin() + i + n);
    }
    // A zero-length block ends the image data, and 0x3B ends the file.
    f.push_back(0);
    f.push_back(0x3B);
    return f;
}

// An uncompressed TGA header followed by the given pixel bytes.
inline std::vector<uint8_t> MakeTga(int w, int h, int bpp, int descriptor,
                                    const std::vector<uint8_t>& id,
                                    const std::vector<uint8_t>& pixelBytes) {
    // The 18-byte header consists of ID length, colour map type 0, image type 2 (uncompressed true
    // colour), and a zero colour map spec and origin. Width, height, bits per pixel and descriptor
    // follow, then the ID field.
    std::vector<uint8_t> f = {uint8_t(id.size()), 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    PutWord(f, w);
    PutWord(f, h);
    f.push_back(uint8_t(bpp));
    f.push_back(uint8_t(descriptor));
    f.insert(f.end(), id.begin(), id.end());
    f.insert(f.end(), pixelBytes.begin(), pixelBytes.end());
    return f;
}

} // namespace ImageTest

// Files written by another program (ImageMagick, see tests/data/images/
// make-fixtures.sh) must decode to the pixels that program reads back from
// them (the .rgba file beside each fixture).
#include "ImageTestUtil.h"

using namespace ImageTest;

namespace {

// Describes one row of the parameterised test: a fixture file name, the format-specific decoder to
// run on it, and how to adjust the expected pixels before comparing.
struct Fixture {
    const char* file;
    // Plain function pointer, so each row can name DecodePNG, DecodeJPEG, DecodeGIF or DecodeTGA
    // directly.
    std::unique_ptr<ImageLib::Image> (*decode)(const std::string&);
    bool transparentIsZero; // decoders that leave transparent pixels black
};

const Fixture kFixtures[] = {
    {"grey1.png", ImageLib::DecodePNG, false},
    {"grey2.png", ImageLib::DecodePNG, false},
    {"grey4.png", ImageLib::DecodePNG, false},
    {"grey8.png", ImageLib::DecodePNG, false},
    {"grey16.png", ImageLib::DecodePNG, false},
    {"grey-trns.png", ImageLib::DecodePNG, false},
    {"greyalpha8.png", ImageLib::DecodePNG, false},
    {"greyalpha16.png", ImageLib::DecodePNG, false},
    {"rgb8.png", ImageLib::DecodePNG, false},
    {"rgb16.png", ImageLib::DecodePNG, false},
    {"rgb-trns.png", ImageLib::DecodePNG, false},
    {"rgba8.png", ImageLib::DecodePNG, false},
    {"rgba16.png", ImageLib::DecodePNG, false},
    {"palette1.png", ImageLib::DecodePNG, false},
    {"palette2.png", ImageLib::DecodePNG, false},
    {"palette4.png", ImageLib::DecodePNG, false},
    {"palette8.png", ImageLib::DecodePNG, false},
    {"palette-trns.png", ImageLib::DecodePNG, false},
    {"interlaced.png", ImageLib::DecodePNG, false},
    {"comment.png", ImageLib::DecodePNG, false},
    {"baseline.jpg", ImageLib::DecodeJPEG, false},
    {"progressive.jpg", ImageLib::DecodeJPEG, false},
    {"grey.jpg", ImageLib::DecodeJPEG, false},
    {"cmyk.jpg", ImageLib::DecodeJPEG, false},
    {"ycck.jpg", ImageLib::DecodeJPEG, false},
    {"plain.gif", ImageLib::DecodeGIF, true},
    {"interlaced.gif", ImageLib::DecodeGIF, true},
    {"transparent.gif", ImageLib::DecodeGIF, true},
    {"topleft.tga", ImageLib::DecodeTGA, false},
    {"rgb24.tga", ImageLib::DecodeTGA, false},
    {"grey.tga", ImageLib::DecodeTGA, false},
    {"rle32.tga", ImageLib::DecodeTGA, false},
    {"rle24.tga", ImageLib::DecodeTGA, false},
    {"rle-grey.tga", ImageLib::DecodeTGA, false},
};

// Gives TEST_P a fixture type whose GetParam() returns one Fixture row.
class FixtureDecode : public ::testing::TestWithParam<Fixture> {};

TEST_P(FixtureDecode, MatchesWhatTheWriterReadsBack) {
    const Fixture& f = GetParam();
    std::string name = f.file;
    // The .rgba file is raw R, G, B, A bytes in row order. 13 x 7 pixels at 4 bytes each is 364
    // bytes, so a missing or short file fails here before any decoding.
    std::vector<uint8_t> rgba = ReadBytes(FixturePath(name + ".rgba"));
    ASSERT_EQ(rgba.size(), 13u * 7u * 4u);
    std::vector<uint32_t> expected = FromRGBA(rgba);
    // For decoders that leave transparent pixels black, every expected pixel with alpha 0 is
    // cleared to all-zero. A reference pixel 0x00FF0000 therefore becomes 0x00000000.
    if (f.transparentIsZero)
        for (uint32_t& p : expected)
            if ((p >> 24) == 0) p = 0;

    // Decodes through the format-specific entry point from the row.
    auto image = f.decode(FixturePath(name));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 13, 7, expected));
    // The same file through the general entry point, by its extension.
    auto again = ImageLib::DecodeImageFile(FixturePath(name), false);
    ASSERT_TRUE(again);
    EXPECT_EQ(Pixels(*again), Pixels(*image));
}

INSTANTIATE_TEST_SUITE_P(Images, FixtureDecode, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) {
                             std::string n = info.param.file;
                             for (char& c : n)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// Checks the raw header bytes of each fixture against the form its name promises.
TEST(FixtureDecode, FixturesCoverTheirForms) {
    // Guards against regenerated fixtures silently losing the form they test.
    auto png = [](const char* name) { return ReadBytes(FixturePath(name)); };
    struct {
        const char* file;
        int depth, type;
    } forms[] = {{"grey1.png", 1, 0},    {"grey2.png", 2, 0},        {"grey4.png", 4, 0},
                 {"grey16.png", 16, 0},  {"greyalpha16.png", 16, 4}, {"rgb16.png", 16, 2},
                 {"rgba16.png", 16, 6},  {"palette1.png", 1, 3},     {"palette2.png", 2, 3},
                 {"palette4.png", 4, 3}, {"palette8.png", 8, 3},     {"palette-trns.png", 8, 3}};
    for (const auto& f : forms) {
        std::vector<uint8_t> d = png(f.file);
        // In a PNG the 8-byte signature, the IHDR length and type, and the 8 bytes of width and
        // height come first. Bit depth is therefore at offset 24, colour type at 25 and interlace
        // method at 28, so at least 29 bytes are needed.
        ASSERT_GT(d.size(), 29u) << f.file;
        EXPECT_EQ(d[24], f.depth) << f.file;
        EXPECT_EQ(d[25], f.type) << f.file;
    }
    std::vector<uint8_t> trns = png("palette-trns.png");
    // std::end("tRNS") - 1 leaves out the literal's terminating NUL, so only the four chunk-name
    // letters are searched for.
    EXPECT_NE(std::search(trns.begin(), trns.end(), std::begin("tRNS"), std::end("tRNS") - 1),
              trns.end());
    // An interlace method of 1 in IHDR means Adam7.
    EXPECT_EQ(png("interlaced.png")[28], 1);
    std::vector<uint8_t> prog = png("progressive.jpg");
    // FF C2 is the start-of-frame marker of a progressive JPEG.
    const uint8_t sof2[] = {0xFF, 0xC2};
    EXPECT_NE(std::search(prog.begin(), prog.end(), sof2, sof2 + 2), prog.end());
    std::vector<uint8_t> gif = png("interlaced.gif");
    // 0x2C is the byte that opens a GIF image descriptor.
    EXPECT_TRUE(std::find(gif.begin(), gif.end(), 0x2C) != gif.end());
    // The Adobe marker's colour transform: 0 plain CMYK, 2 YCCK; four components.
    for (auto [file, transform] : {std::pair{"cmyk.jpg", 0}, std::pair{"ycck.jpg", 2}}) {
        std::vector<uint8_t> d = png(file);
        // In the Adobe segment the transform byte comes 11 bytes after the start of "Adobe": 5
        // name bytes, 2 version bytes and two 2-byte flag fields.
        const char adobe[] = "Adobe";
        auto at = std::search(d.begin(), d.end(), adobe, adobe + 5);
        ASSERT_LT(at + 11, d.end()) << file;
        EXPECT_EQ(at[11], transform) << file;
        const uint8_t sof0[] = {0xFF, 0xC0};
        // In a baseline frame header, byte 9 after the FF C0 marker is the component count. It
        // follows 2 length bytes, 1 precision byte and 2 bytes each for height and width.
        auto sof = std::search(d.begin(), d.end(), sof0, sof0 + 2);
        ASSERT_LT(sof + 9, d.end()) << file;
        EXPECT_EQ(sof[9], 4) << file;
    }
    // TGA image type, bits per pixel and descriptor; the run-length files hold runs.
    struct {
        const char* file;
        int type, bits, descriptor;
    } tgas[] = {{"rgb24.tga", 2, 24, 0x20},
                {"grey.tga", 3, 8, 0x20},
                {"rle32.tga", 10, 32, 0x28},
                {"rle24.tga", 10, 24, 0x20},
                {"rle-grey.tga", 11, 8, 0x20},
                {"refused-palette.tga.bin", 1, 8, 0x20},
                {"refused-bottomup.tga.bin", 10, 32, 0x08}};
    // TGA header offsets: byte 2 is the image type, byte 16 bits per pixel and byte 17 the
    // descriptor. In the descriptor, 0x20 marks a top-left origin and the low four bits give the
    // alpha bit count.
    for (const auto& t : tgas) {
        std::vector<uint8_t> d = png(t.file);
        ASSERT_GT(d.size(), 18u) << t.file;
        EXPECT_EQ(d[2], t.type) << t.file;
        EXPECT_EQ(d[16], t.bits) << t.file;
        EXPECT_EQ(d[17], t.descriptor) << t.file;
        // Types 10 and 11 are run-length encoded. With an empty ID field the first packet header
        // is byte 18, and its top bit set marks a run packet rather than a raw one.
        if (t.type >= 10) {
            EXPECT_EQ(d[18] & 0x80, 0x80) << t.file << " starts with a run";
        }
    }
}

// Compares with the reference pixels for a 64 x 48 JPEG whose data stops early, and checks the
// warning written to stderr.
TEST(FixtureDecode, JpegCutShortShowsWhatDjpegShowsAndWarns) {
    std::vector<uint32_t> expected = FromRGBA(ReadBytes(FixturePath("cut-short.jpeg.rgba")));
    ASSERT_EQ(expected.size(), 64u * 48u);
    ::testing::internal::CaptureStderr();
    auto image = ImageLib::DecodeJPEG(FixturePath("cut-short.jpeg"));
    // The warning is captured before the image is checked, so a failing decode still leaves stderr
    // restored.
    const std::string warning = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 64, 48, expected));
    // The last pixel lies in the part the file no longer holds, yet it must come back fully
    // opaque.
    EXPECT_EQ(image->GetBits()[64 * 48 - 1] >> 24, 0xFFu) << "the missing part is opaque";
    EXPECT_NE(warning.find("cut-short.jpeg: the JPEG data ends early"), std::string::npos)
        << warning;

    // A whole file says nothing.
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(ImageLib::DecodeJPEG(FixturePath("baseline.jpg")));
    // An exactly empty capture shows that a complete file produces no warning at all.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The header checks above confirm these two files really are the colour-mapped and bottom-origin
// forms. The decoder must return nothing for each.
TEST(FixtureDecode, UnsupportedTgaFormsAreRefused) {
    for (const char* name : {"refused-palette.tga.bin", "refused-bottomup.tga.bin"})
        EXPECT_FALSE(ImageLib::DecodeTGA(FixturePath(name))) << name;
}

} // namespace

/*
 * Tests how ImageLib::DecodeImageFile picks a decoder from a path and merges an alpha companion
 * into the result. With an extension, matched in any case, only that format's decoder runs.
 * Without one, formats are tried in turn, and a file that fails passes the turn to the next
 * format. When the second argument is true, a same-sized image named with a leading or trailing
 * underscore gives each pixel its alpha from its low byte. A companion alone gives white with that
 * alpha.
 */
#include "ImageTestUtil.h"

using namespace ImageTest;

namespace {

// Small files of each kind, told apart by their first pixel.
constexpr uint32_t kTgaPixel = 0xFF0000AA, kPngPixel = 0xFF0000BB;

// Each pixel is written as four low-first bytes in a top-down 32-bit TGA (descriptor 0x28), so
// decoding returns pixel unchanged.
void WriteTga(const std::string& path, int w, int h, uint32_t pixel) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < w * h; ++i)
        for (int s = 0; s < 32; s += 8)
            bytes.push_back(uint8_t(pixel >> s));
    WriteBytes(path, MakeTga(w, h, 32, 0x28, {}, bytes));
}

void WritePng(const std::string& path, int w, int h, const std::vector<uint32_t>& px) {
    ASSERT_TRUE(ImageLib::SavePNG(path, *MakeImage(w, h, px)));
}

void WritePng(const std::string& path, int w, int h, uint32_t pixel) {
    WritePng(path, w, h, std::vector<uint32_t>(w * h, pixel));
}

uint32_t First(const std::unique_ptr<ImageLib::Image>& image) {
    // 0xDEADBEEF marks a failed decode and matches neither file's pixel.
    return image ? image->GetBits()[0] : 0xDEADBEEF;
}

TEST(DecodeImageFile, WithoutExtensionTriesFormatsInOrder) {
    std::string dir = ScratchDir();
    WritePng(dir + "/pic.png", 2, 2, kPngPixel);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic", false)), kPngPixel);
    WriteTga(dir + "/pic.tga", 2, 2, kTgaPixel);
    // Once pic.tga exists it wins over pic.png, so TGA is tried first.
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic", false)), kTgaPixel);
    // A file that does not decode passes the turn to the next format.
    WriteBytes(dir + "/pic.tga", {1, 2, 3});
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic", false)), kPngPixel);
}

TEST(DecodeImageFile, ExtensionPicksOneFormatWhateverItsCase) {
    std::string dir = ScratchDir();
    WritePng(dir + "/pic.png", 2, 2, kPngPixel);
    WriteTga(dir + "/pic.tga", 2, 2, kTgaPixel);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic.png", false)), kPngPixel);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic.PNG", false)), kPngPixel);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic.Tga", false)), kTgaPixel);
    // The extension picks the decoder: a PNG named .gif does not decode.
    fs::copy_file(dir + "/pic.png", dir + "/other.gif");
    EXPECT_FALSE(ImageLib::DecodeImageFile(dir + "/other.gif", false));
    // None of these extensions leads to a PNG decode of the copied bytes, so each call gives
    // nothing.
    for (const char* ext : {".bmp", ".jpeg", ".pn"}) {
        fs::copy_file(dir + "/pic.png", dir + "/pic" + ext);
        EXPECT_FALSE(ImageLib::DecodeImageFile(dir + "/pic" + ext, false)) << ext;
    }
    EXPECT_FALSE(ImageLib::DecodeImageFile(dir + "/nothing", false));
}

TEST(DecodeImageFile, DotInAFolderNameIsNoExtension) {
    std::string dir = ScratchDir();
    fs::create_directories(dir + "/v1.5");
    WritePng(dir + "/v1.5/pic.png", 1, 1, kPngPixel);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/v1.5/pic", false)), kPngPixel);
    // A dot before the last slash or backslash is not an extension, and backslashes work as
    // separators too.
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "\\v1.5\\pic", false)), kPngPixel);
}

TEST(DecodeImageFile, UnderscoreCompanionGivesAlpha) {
    std::string dir = ScratchDir();
    fs::copy_file(FixturePath("baseline.jpg"), dir + "/pic.jpg");
    std::vector<uint32_t> grey;
    for (int i = 0; i < 13 * 7; ++i)
        grey.push_back(0xFF000000u | uint32_t(i) * 0x010101u);
    WritePng(dir + "/_pic.png", 13, 7, grey);
    // The companion keeps the main file's extension: _pic.jpg, not _pic.png.
    auto plain = ImageLib::DecodeImageFile(dir + "/pic.jpg", false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(First(ImageLib::DecodeImageFile(dir + "/pic.jpg", true)) >> 24, 0xFFu);

    fs::copy_file(FixturePath("baseline.jpg"), dir + "/_pic.jpg");
    auto merged = ImageLib::DecodeImageFile(dir + "/pic.jpg", true);
    ASSERT_TRUE(merged);
    auto companion = ImageLib::DecodeJPEG(dir + "/_pic.jpg");
    for (std::size_t i = 0; i < merged->PixelCount(); ++i) {
        // The plain image's colour with the companion's low byte moved to the top as alpha.
        uint32_t expected = (plain->GetBits()[i] & 0xFFFFFF) | (companion->GetBits()[i] << 24);
        ASSERT_EQ(merged->GetBits()[i], expected) << i;
    }
    // Without an extension, "_pic" is tried in every format.
    auto byBase = ImageLib::DecodeImageFile(dir + "/pic", true);
    ASSERT_TRUE(byBase);
    EXPECT_EQ(Pixels(*byBase), Pixels(*merged));
}

TEST(DecodeImageFile, TrailingUnderscoreCompanion) {
    std::string dir = ScratchDir();
    WritePng(dir + "/ball.png", 2, 1, {0xFF102030, 0xFF405060});
    // Low bytes 0x11 and 0xEE become the alphas, so 0xFF102030 turns into 0x11102030.
    WritePng(dir + "/ball_.png", 2, 1, {0xFF000011, 0xFF0000EE});
    auto image = ImageLib::DecodeImageFile(dir + "/ball", true);
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0x11102030, 0xEE405060}));
    // With an extension the appended "_" names "ball.png_", which is nothing.
    auto withExt = ImageLib::DecodeImageFile(dir + "/ball.png", true);
    ASSERT_TRUE(withExt);
    EXPECT_EQ(Pixels(*withExt), (std::vector<uint32_t>{0xFF102030, 0xFF405060}));
}

TEST(DecodeImageFile, CompanionOfAnotherSizeIsIgnored) {
    std::string dir = ScratchDir();
    WritePng(dir + "/pic.png", 2, 2, 0xFF123456);
    // The 2x3 companion does not match the 2x2 image, so it is dropped and the main pixels keep
    // their own alpha.
    WritePng(dir + "/_pic.png", 2, 3, 0xFF000000);
    auto image = ImageLib::DecodeImageFile(dir + "/pic.png", true);
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(4, 0xFF123456));
}

TEST(DecodeImageFile, CompanionAloneBecomesWhiteWithAlpha) {
    std::string dir = ScratchDir();
    WritePng(dir + "/_pic.png", 3, 1, {0xFF000000, 0x12345680, 0xFFFFFFFF});
    auto image = ImageLib::DecodeImageFile(dir + "/pic.png", true);
    ASSERT_TRUE(image);
    // Each companion low byte becomes alpha over white, so 0x12345680 gives 0x80FFFFFF.
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF}));
    // With merging off, the missing pic.png alone makes the call fail.
    EXPECT_FALSE(ImageLib::DecodeImageFile(dir + "/pic.png", false));
}

} // namespace

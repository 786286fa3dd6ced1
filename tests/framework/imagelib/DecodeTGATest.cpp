#include "ImageTestUtil.h"

using namespace ImageTest;

namespace {

// The same file with another image type (2 is uncompressed true colour).
std::vector<uint8_t> WithType(std::vector<uint8_t> file, uint8_t type) {
    file[2] = type;
    return file;
}

std::unique_ptr<ImageLib::Image> Decode(const std::vector<uint8_t>& file) {
    std::string path = ScratchDir() + "/t.tga";
    WriteBytes(path, file);
    return ImageLib::DecodeTGA(path);
}

// B, G, R, A bytes of 3x2 pixels.
const std::vector<uint8_t> kPixels = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                      13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 255};
const std::vector<uint32_t> kWords = {0x04030201, 0x08070605, 0x0C0B0A09,
                                      0x100F0E0D, 0x14131211, 0xFF171615};

TEST(DecodeTGA, TopDown32BitPixelsAreLittleEndianWords) {
    auto image = Decode(MakeTga(3, 2, 32, 0x28, {}, kPixels));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 3, 2, kWords));
}

TEST(DecodeTGA, ImageIdFieldIsSkipped) {
    auto image = Decode(MakeTga(3, 2, 32, 0x28, {'n', 'a', 'm', 'e', 0}, kPixels));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 3, 2, kWords));
}

TEST(DecodeTGA, ShortFileLeavesTransparentBlack) {
    std::vector<uint8_t> part(kPixels.begin(), kPixels.begin() + 10); // 2.5 pixels
    auto image = Decode(MakeTga(3, 2, 32, 0x28, {}, part));
    ASSERT_TRUE(image);
    std::vector<uint32_t> expected = {0x04030201, 0x08070605, 0, 0, 0, 0};
    // The half pixel is not used: only whole pixels are read.
    EXPECT_TRUE(SamePixels(*image, 3, 2, expected));
}

TEST(DecodeTGA, OtherFormsAreRefused) {
    struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"bottom-up rows (descriptor 0x08)", MakeTga(3, 2, 32, 0x08, {}, kPixels)},
        {"16 bits", MakeTga(3, 2, 16, 0x20, {}, kPixels)},
        {"24 bits with alpha bits", MakeTga(3, 2, 24, 0x28, {}, kPixels)},
        {"rows right to left", MakeTga(3, 2, 32, 0x38, {}, kPixels)},
        {"colour-mapped", WithType(MakeTga(3, 2, 32, 0x28, {}, kPixels), 1)},
        {"run-length colour-mapped", WithType(MakeTga(3, 2, 32, 0x28, {}, kPixels), 9)},
        {"grey of 16 bits", WithType(MakeTga(3, 2, 16, 0x20, {}, kPixels), 3)},
        {"no alpha bits in the descriptor", MakeTga(3, 2, 32, 0x20, {}, kPixels)},
        {"zero width", MakeTga(0, 2, 32, 0x28, {}, kPixels)},
        {"zero height", MakeTga(3, 0, 32, 0x28, {}, kPixels)},
        {"header cut short", std::vector<uint8_t>(17, 0)},
        {"empty", {}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Decode(c.file)) << c.what;
    EXPECT_FALSE(ImageLib::DecodeTGA(ScratchDir() + "/missing.tga"));
}

TEST(DecodeTGA, RunsMayCrossRowsAndAFileCutShortKeepsWhatItHas) {
    // 3x2 grey: a run of 4 crosses into the second row, then a raw packet of 2.
    const std::vector<uint8_t> packets = {0x83, 50, 0x01, 7, 9};
    auto image = Decode(WithType(MakeTga(3, 2, 8, 0x20, {}, packets), 11));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(
        *image, 3, 2, {0xFF323232, 0xFF323232, 0xFF323232, 0xFF323232, 0xFF070707, 0xFF090909}));
    // A run longer than the image stops at its end; a raw packet cut short keeps its pixels.
    const std::vector<uint8_t> cut = {0x81, 1, 2, 3, 0x03, 4, 5, 6, 7, 8};
    image = Decode(WithType(MakeTga(3, 2, 24, 0x20, {}, cut), 10));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 3, 2, {0xFF030201, 0xFF030201, 0xFF060504, 0, 0, 0}));
    image = Decode(WithType(MakeTga(2, 1, 8, 0x20, {}, {0xFF, 1}), 11));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 2, 1, {0xFF010101, 0xFF010101}));
}

TEST(DecodeTGA, HeaderCannotAskForFarMorePixelsThanTheFileHolds) {
    // 16384 x 16384 declared by a few bytes would be a gigabyte of pixels.
    EXPECT_FALSE(Decode(MakeTga(16384, 16384, 32, 0x28, {}, {1, 2, 3, 4})));
    EXPECT_FALSE(Decode(WithType(MakeTga(16384, 16384, 8, 0x20, {}, {0xFF, 1}), 11)));
    // Runs may stand for 128 pixels per packet: a 4096 x 4096 grey image in 2 MiB of runs.
    std::vector<uint8_t> runs(2 * 4096 * 4096 / 128);
    for (size_t i = 0; i < runs.size(); i += 2)
        runs[i] = 0xFF, runs[i + 1] = static_cast<uint8_t>(i);
    auto image = Decode(WithType(MakeTga(4096, 4096, 8, 0x20, {}, runs), 11));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[4096 * 4096 - 1], 0xFF000000u | (0xFEu * 0x010101u));
}

TEST(DecodeTGA, LargestSideIsAcceptedLargerRefused) {
    // A header alone: the pixels stay zero without touching the whole block.
    auto image = Decode(MakeTga(16384, 1, 32, 0x28, {}, {9, 9, 9, 9}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[0], 0x09090909u);
    EXPECT_EQ(image->GetBits()[16383], 0u);
    EXPECT_FALSE(Decode(MakeTga(16385, 1, 32, 0x28, {}, {})));
    EXPECT_FALSE(Decode(MakeTga(1, 65535, 32, 0x28, {}, {})));
}

} // namespace

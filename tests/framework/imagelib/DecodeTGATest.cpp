#include "ImageTestUtil.h"

using namespace ImageTest;

namespace {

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
        {"24 bits", MakeTga(3, 2, 24, 0x20, {}, kPixels)},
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

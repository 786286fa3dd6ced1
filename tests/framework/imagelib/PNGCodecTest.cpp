#include "ImageTestUtil.h"

#include <random>

using namespace ImageTest;

namespace {

std::vector<uint32_t> Noise(int count, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint32_t> px(count);
    for (auto& p : px)
        p = rng();
    return px;
}

TEST(SavePNG, ReadsBackIdentical) {
    std::string dir = ScratchDir();
    for (auto [w, h] : {std::pair{1, 1}, {17, 5}, {64, 33}}) {
        std::vector<uint32_t> px = Noise(w * h, unsigned(w * 131 + h));
        px[0] = 0x00000000; // fully transparent pixels keep their colour bytes too
        if (px.size() > 1) px[1] = 0x00FF8040;
        auto image = MakeImage(w, h, px);
        std::string path = dir + "/out.png";
        ASSERT_TRUE(ImageLib::SavePNG(path, *image));
        auto back = ImageLib::DecodePNG(path);
        ASSERT_TRUE(back);
        EXPECT_TRUE(SamePixels(*back, w, h, px)) << w << "x" << h;
    }
}

TEST(SavePNG, WritesEightBitRGBAWithSignificantBits) {
    std::string path = ScratchDir() + "/out.png";
    ASSERT_TRUE(ImageLib::SavePNG(path, *MakeImage(2, 2, {0xFF102030, 0x80405060, 0, 1})));
    std::vector<uint8_t> d = ReadBytes(path);
    ASSERT_GT(d.size(), 33u);
    EXPECT_EQ(d[24], 8); // bit depth
    EXPECT_EQ(d[25], 6); // RGBA
    EXPECT_EQ(d[28], 0); // not interlaced
    const uint8_t sbit[] = {'s', 'B', 'I', 'T', 8, 8, 8, 8};
    EXPECT_NE(std::search(d.begin(), d.end(), sbit, sbit + 8), d.end());
}

TEST(SavePNG, UnwritablePathFails) {
    auto image = MakeImage(1, 1, {0xFFFFFFFF});
    EXPECT_FALSE(ImageLib::SavePNG(ScratchDir() + "/no/such/dir/x.png", *image));
}

TEST(SavePNG, BackslashPathsWork) {
    std::string dir = ScratchDir();
    fs::create_directories(dir + "/sub");
    auto image = MakeImage(1, 1, {0xFF123456});
    std::string winPath = dir + "\\sub\\x.png";
    ASSERT_TRUE(ImageLib::SavePNG(winPath, *image));
    auto back = ImageLib::DecodePNG(dir + "/sub/x.png");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetBits()[0], 0xFF123456u);
}

TEST(DecodePNG, DamagedFilesGiveNone) {
    std::string dir = ScratchDir();
    std::vector<uint32_t> px = Noise(40 * 40, 5);
    ASSERT_TRUE(ImageLib::SavePNG(dir + "/good.png", *MakeImage(40, 40, px)));
    std::vector<uint8_t> good = ReadBytes(dir + "/good.png");

    struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"truncated in the image data", std::vector<uint8_t>(good.begin(), good.end() - 40)},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"empty", {}},
        {"not a PNG", std::vector<uint8_t>(100, 'x')},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/bad.png", c.file);
        EXPECT_FALSE(ImageLib::DecodePNG(dir + "/bad.png")) << c.what;
    }
    // A flipped byte inside IDAT breaks its checksum.
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x55;
    WriteBytes(dir + "/bad.png", flipped);
    EXPECT_FALSE(ImageLib::DecodePNG(dir + "/bad.png"));
    EXPECT_FALSE(ImageLib::DecodePNG(dir + "/missing.png"));
}

TEST(DecodePNG, OversizedHeaderIsRefused) {
    // A valid 16385 x 1 header (with its CRC) and nothing after it.
    std::string dir = ScratchDir();
    std::vector<uint32_t> px(16384, 0xFF000000);
    ASSERT_TRUE(ImageLib::SavePNG(dir + "/wide.png", *MakeImage(16384, 1, px)));
    EXPECT_TRUE(ImageLib::DecodePNG(dir + "/wide.png"));
    ASSERT_FALSE(ImageLib::SavePNG(dir + "/wider.png", ImageLib::Image())); // empty image
    std::vector<uint8_t> d = ReadBytes(dir + "/wide.png");
    // Rewrite the width to 16385; the CRC then no longer matches, which is
    // refused as well, so also fix the CRC.
    d[16 + 2] = 0x40, d[16 + 3] = 0x01;
    uint32_t crc = 0xFFFFFFFF;
    for (int i = 12; i < 29; ++i) {
        crc ^= d[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    crc ^= 0xFFFFFFFF;
    d[29] = uint8_t(crc >> 24), d[30] = uint8_t(crc >> 16), d[31] = uint8_t(crc >> 8),
    d[32] = uint8_t(crc);
    WriteBytes(dir + "/wider.png", d);
    EXPECT_FALSE(ImageLib::DecodePNG(dir + "/wider.png"));
}

TEST(DecodePNG, ChunksAndHeadersCannotClaimMoreThanTheFileHolds) {
    // A 133-byte file whose text chunk claims 1.6 GB, and a 69-byte one declaring
    // 16384 x 16384 pixels: refused without allocating what they claim (the fuzz
    // harness replays both under a 256 MB allocation limit).
    for (const char* name : {"hostile-text-claim.png.bin", "hostile-huge.png.bin"})
        EXPECT_FALSE(ImageLib::DecodePNG(FixturePath(name))) << name;

    // Whole rows of a real image deflate well, but never beyond zlib's limit: a
    // 4096 x 4096 black image in a few kilobytes still decodes.
    std::string dir = ScratchDir();
    std::vector<uint32_t> px(4096u * 4096u, 0xFF000000);
    ASSERT_TRUE(ImageLib::SavePNG(dir + "/black.png", *MakeImage(4096, 4096, px)));
    EXPECT_LT(ReadBytes(dir + "/black.png").size(), 100000u);
    auto image = ImageLib::DecodePNG(dir + "/black.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetBits()[4096u * 4096u - 1], 0xFF000000u);
}

} // namespace

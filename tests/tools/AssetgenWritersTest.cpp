// assetgen writes GIF and TGA files itself; the framework's decoders must read
// them back pixel for pixel, including GIFs long enough to fill the LZW table.
#include <cstdint>

#include "ToolRunner.h"
#include "framework/imagelib/ImageLib.h"
#include "tools/assetgen/GifWriter.h"
#include "tools/assetgen/TgaWriter.h"

using namespace ToolTest;

namespace {

std::unique_ptr<ImageLib::Image> Picture(int w, int h, uint32_t seed, bool grey, bool holes) {
    auto img = ImageLib::Image::Create(w, h);
    uint32_t s = seed;
    for (size_t i = 0; i < img->PixelCount(); ++i) {
        s = s * 1664525u + 1013904223u;
        // With holes one palette slot is the transparent one: 128 greys leave room.
        const uint32_t v = holes ? (s >> 24) & 0xFEu : s >> 24;
        uint32_t p = grey ? 0xFF000000u | v * 0x010101u : 0xFF000000u | ((s >> 8) & 0x0F0F0Fu) * 0x11u;
        if (holes && (s >> 20) % 5 == 0) p = 0;
        img->GetBits()[i] = p;
    }
    return img;
}

TEST(AssetgenGif, RoundTripsExactly) {
    struct Case {
        const char* name;
        int w, h;
        bool grey, transparency;
    };
    // Noise of 256 greys fills the 4096-entry table many times over; a
    // picture of 4096 colours is refused, and so are 256 greys plus transparency.
    const Case cases[] = {
        {"one", 1, 1, true, false},
        {"grey-noise", 300, 200, true, false},
        {"holes", 97, 61, true, true},
    };
    const std::string dir = ScratchDir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = Picture(c.w, c.h, 7, c.grey, c.transparency);
        const std::string path = dir + "/" + c.name + ".gif";
        ASSERT_TRUE(AssetGen::GifWriter::Write(path, *img, c.transparency));
        auto back = ImageLib::DecodeGIF(path);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->width, c.w);
        ASSERT_EQ(back->height, c.h);
        for (size_t i = 0; i < img->PixelCount(); ++i) ASSERT_EQ(back->GetBits()[i], img->GetBits()[i]) << i;
    }
    auto colourful = Picture(80, 80, 3, false, false);
    EXPECT_FALSE(AssetGen::GifWriter::Write(dir + "/many.gif", *colourful, false));
    auto greys = Picture(64, 64, 5, true, false);
    greys->GetBits()[0] = 0;
    EXPECT_FALSE(AssetGen::GifWriter::Write(dir + "/full.gif", *greys, true));
}

TEST(AssetgenTga, RoundTripsExactly) {
    const std::string dir = ScratchDir();
    auto img = Picture(33, 17, 11, false, true);
    ASSERT_TRUE(AssetGen::TgaWriter::Write(dir + "/p.tga", *img));
    auto back = ImageLib::DecodeTGA(dir + "/p.tga");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 33);
    ASSERT_EQ(back->height, 17);
    for (size_t i = 0; i < img->PixelCount(); ++i) ASSERT_EQ(back->GetBits()[i], img->GetBits()[i]) << i;
    EXPECT_FALSE(AssetGen::TgaWriter::Write(dir + "/missing/p.tga", *img));
}

} // namespace

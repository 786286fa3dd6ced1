/*
 * Draws glyphs from an image font onto small opaque canvases and checks the result pixel by pixel,
 * or checks the scaled glyph image a font builds. Canvas makes a background filled with one
 * colour. Art turns a canvas into one text row per pixel row so that a whole picture compares as a
 * single string. SaveArt writes both pictures to the test output directory when they differ, so
 * they can be viewed side by side. The second test skips files entirely: it installs its own image
 * loader and descriptor text, so the scaling path sees known pixels.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Vell;

namespace {

// Packed alpha, red, green, blue as stored in MemoryImage bits. Art recognises exactly these three
// values and no others.
const uint32_t kBlue = 0xFF0000FFu;
const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kBlack = 0xFF000000u;

// Writes every pixel through GetBits before calling BitsChanged and CommitBits, so the image is
// told about its pixels only once they are all set.
std::unique_ptr<MemoryImage> Canvas(int w, int h, uint32_t fill) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(w, h);
    uint32_t* bits = img->GetBits();
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
    img->BitsChanged();
    img->CommitBits(); // an opaque canvas
    return img;
}

// Walks the pixels row-major. Any value that is not exactly one of the three constants becomes
// '?', so a partly blended pixel makes the comparison fail instead of passing unnoticed.
std::string Art(MemoryImage& img) {
    std::string out;
    const uint32_t* bits = img.GetBits();
    for (int y = 0; y < img.GetHeight(); ++y) {
        for (int x = 0; x < img.GetWidth(); ++x) {
            uint32_t p = bits[y * img.GetWidth() + x];
            out += p == kBlue ? '.' : p == kWhite ? '#' : p == kBlack ? 's' : '?';
        }
        out += '\n';
    }
    return out;
}

// create_directories comes first because std::ofstream does not create missing directories;
// without it the writes would silently produce nothing.
void SaveArt(const std::string& name, const std::string& actual, const std::string& expected) {
    std::filesystem::create_directories(VELL_TEST_OUT_DIR);
    std::ofstream(std::string(VELL_TEST_OUT_DIR) + "/" + name + ".actual.txt") << actual;
    std::ofstream(std::string(VELL_TEST_OUT_DIR) + "/" + name + ".expected.txt") << expected;
}

} // namespace

TEST(ImageFontPixels, ShadowedDescriptorFile) {
    // The glyph picture beside the descriptor is decoded from its PNG file.
    ImageFont font(static_cast<VellAppBase*>(nullptr), std::string(VELL_TEST_DATA_DIR) + "/fonts/shadowed.txt");
    ASSERT_TRUE(font.fontData->initialized) << font.fontData->GetErrorText();
    EXPECT_EQ(font.GetPointSize(), 8);
    EXPECT_EQ(font.GetAscent(), 4);
    EXPECT_EQ(font.StringWidth("AB"), 7);
    // Exactly one cached picture is expected for this descriptor, the one its layers draw from.
    ASSERT_EQ(font.fontData->imageCache.size(), 1u);
    auto* glyphs = dynamic_cast<MemoryImage*>(font.fontData->imageCache.begin()->second.get());
    ASSERT_NE(glyphs, nullptr);
    // The font is expected to convert its loaded glyph picture to a palette on load, so the
    // palette pointer is set.
    EXPECT_NE(glyphs->palette, nullptr); // palettised on load

    // A 10 x 7 blue canvas leaves a blue margin around the ink, so stray pixels outside the glyphs
    // show up in the art.
    auto canvas = Canvas(10, 7, kBlue);
    Graphics g(canvas.get());
    g.SetFont(&font);
    g.SetColor(Color::White);
    g.DrawString("AB", 1, 5); // baseline at 5: glyph tops at 5 - 4

    // '#' is the white text colour and 's' the black shadow. Each inked pixel must be exactly one
    // of the two, with no partial blends.
    const std::string expected =
        "..........\n"
        "..#.##....\n"
        ".#.####...\n"
        ".####s#s..\n"
        ".#s###.s..\n"
        "..s.sss...\n"
        "..........\n";
    const std::string actual = Art(*canvas);
    // The files are written only on a mismatch; EXPECT_EQ still reports the failure.
    if (actual != expected) SaveArt("ImageFontPixels_Shadowed", actual, expected);
    EXPECT_EQ(actual, expected);
}

// The loader returns a 2 x 2 opaque image in a dark colour for any path. With
// forceScaledImagesWhite set, the scaled copy must come out white in RGB while keeping its alpha.
TEST(ImageFontPixels, ForceWhiteScaledImagesKeepAlpha) {
    auto data = std::make_shared<FontData>();
    data->errorDisplay = nullptr;
    data->imageLoader = [](const std::string&) -> std::unique_ptr<Image> {
        auto img = std::make_unique<MemoryImage>();
        img->Create(2, 2);
        uint32_t* bits = img->GetBits();
        bits[0] = 0xFF102030u;
        bits[1] = 0xFF102030u;
        bits[2] = 0xFF102030u;
        bits[3] = 0xFF102030u;
        img->BitsChanged();
        return img;
    };
    ASSERT_TRUE(data->LoadDescriptorText("CreateLayer L; LayerSetImage L 'x.png'; LayerSetPointSize L 10;"
                                         "LayerSetImageMap L ('A') ((0 0 2 2)); LayerSetCharWidths L ('A') (2);"));
    ImageFont font(data);
    font.forceScaledImagesWhite = true;
    // The layer's point size is 10, so 20 gives a factor of 2: the 2 x 2 cell scales to the 4 x 4
    // image checked below.
    font.SetPointSize(20);
    // Builds the active layers now, so the scaled image can be inspected without drawing anything.
    font.EnsureActiveLayers();
    ASSERT_EQ(font.activeLayers.size(), 1u);
    auto* scaled = dynamic_cast<MemoryImage*>(font.activeLayers[0].image);
    ASSERT_NE(scaled, nullptr);
    ASSERT_EQ(scaled->GetWidth(), 4);
    ASSERT_EQ(scaled->GetHeight(), 4);
    EXPECT_NE(scaled->palette, nullptr); // palettised
    const uint32_t* bits = scaled->GetBits();
    // The low 24 bits must be white on all 16 pixels, even though every loaded pixel was 0x102030.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i] & 0x00FFFFFFu, 0x00FFFFFFu) << i;
    // Index 5 is (1, 1) in the 4-wide image, inside the scaled cell; its alpha must stay fully
    // opaque.
    EXPECT_EQ(bits[5] >> 24, 0xFFu);
    // Two characters of width 2 at factor 2: 2 * 2 * 2 = 8.
    EXPECT_EQ(font.StringWidth("AA"), 8);
}

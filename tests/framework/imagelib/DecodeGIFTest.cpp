/*
 * Round-trips hand-built GIF files through ImageLib::DecodeGIF. Each test fills a GifSpec, MakeGif
 * turns it into bytes, and Decode writes them to a scratch file and decodes that file. Expected
 * predicts the resulting words from the palette. A palette colour becomes 0xFF000000 | colour, and
 * a transparent index, an index past the palette, or a pixel never reached stays 0. The tests
 * cover interlacing, local tables, full code tables, truncation, corrupt codes and the files the
 * decoder must refuse.
 */
#include "ImageTestUtil.h"

#include <random>

using namespace ImageTest;

namespace {

// Entry i is 0x102030 + i * 0x010305 kept to 24 bits, so entry 1 is 0x112335.
std::vector<uint32_t> Palette(int n) {
    std::vector<uint32_t> p;
    for (int i = 0; i < n; ++i)
        p.push_back(uint32_t(i * 0x010305 + 0x102030) & 0xFFFFFF);
    return p;
}

// The words the decoder should give for these indexes.
std::vector<uint32_t> Expected(const GifSpec& s) {
    std::vector<uint32_t> px;
    for (uint8_t i : s.indexes)
        px.push_back(int(i) == s.transparent || i >= s.palette.size() ? 0u
                                                                      : 0xFF000000u | s.palette[i]);
    return px;
}

std::unique_ptr<ImageLib::Image> Decode(const std::vector<uint8_t>& file) {
    std::string path = ScratchDir() + "/t.gif";
    WriteBytes(path, file);
    return ImageLib::DecodeGIF(path);
}

std::vector<uint8_t> Indexes(int count, int colors, unsigned seed) {
    // The fixed seed makes every run decode the same indexes.
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(count);
    for (auto& i : v)
        i = uint8_t(rng() % colors);
    return v;
}

TEST(DecodeGIF, TransparentIndexGivesTransparentBlack) {
    GifSpec s;
    s.width = 6;
    s.height = 4;
    s.palette = Palette(8);
    s.minCodeSize = 3;
    s.transparent = 5;
    // Indexes cycle through 0..7, so pixel 5 carries the transparent index and pixel 4 an ordinary
    // one.
    for (int i = 0; i < 24; ++i)
        s.indexes.push_back(uint8_t(i % 8));
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 6, 4, Expected(s)));
    EXPECT_EQ(image->GetBits()[5], 0u);
    EXPECT_EQ(image->GetBits()[4], 0xFF000000u | s.palette[4]);
}

TEST(DecodeGIF, InterlacedRowsComeOutInOrder) {
    // Heights below 8 leave some passes empty; each must still land right.
    for (int height : {1, 2, 3, 4, 5, 7, 8, 9, 17}) {
        GifSpec s;
        s.width = 3;
        s.height = height;
        s.palette = Palette(32);
        s.minCodeSize = 5;
        s.interlaced = true;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3; ++x)
                s.indexes.push_back(uint8_t(y % 32));
        auto image = Decode(MakeGif(s));
        ASSERT_TRUE(image) << height;
        EXPECT_TRUE(SamePixels(*image, 3, height, Expected(s))) << "height " << height;
    }
}

TEST(DecodeGIF, LocalTableReplacesGlobal) {
    GifSpec s;
    s.width = s.height = 4;
    s.palette = Palette(4);
    // Expected still reads s.palette, so the pixels only match if the decoder takes its colours
    // from the table that localTable has MakeGif write.
    s.localTable = true;
    s.minCodeSize = 2;
    s.indexes = Indexes(16, 4, 1);
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 4, 4, Expected(s)));
}

TEST(DecodeGIF, LongDataFillsTheTableAndResets) {
    // Noise over 256 colours fills the 4096-entry table many times over.
    for (bool clearWhenFull : {true, false}) {
        GifSpec s;
        s.width = 300;
        s.height = 200;
        s.palette = Palette(256);
        s.indexes = Indexes(300 * 200, 256, 7);
        // Both cases are tried: a clear code sent each time the table fills, and none, so the
        // decoder must keep going with a full table.
        s.clearWhenFull = clearWhenFull;
        auto image = Decode(MakeGif(s));
        ASSERT_TRUE(image);
        EXPECT_TRUE(SamePixels(*image, 300, 200, Expected(s))) << "clearWhenFull " << clearWhenFull;
    }
}

TEST(DecodeGIF, RepetitiveDataUsesLongStrings) {
    // Long runs make the encoder send codes it has only just defined.
    GifSpec s;
    s.width = 1000;
    s.height = 40;
    s.palette = Palette(2);
    s.minCodeSize = 2;
    s.indexes.assign(40000, 1);
    // A 0 every 997 pixels breaks the runs of 1 without lining up with the 1000-pixel rows.
    for (int i = 0; i < 40000; i += 997)
        s.indexes[i] = 0;
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    EXPECT_TRUE(SamePixels(*image, 1000, 40, Expected(s)));
}

TEST(DecodeGIF, TruncatedDataLeavesTheRestTransparent) {
    GifSpec s;
    s.width = 64;
    s.height = 64;
    s.palette = Palette(16);
    s.minCodeSize = 4;
    s.indexes = Indexes(64 * 64, 15, 3);
    for (auto& i : s.indexes)
        ++i; // no index 0, so any decoded pixel is opaque
    std::vector<uint8_t> file = MakeGif(s);
    // The 16-entry palette is small next to the LZW data for 4096 pixels, so halving the file cuts
    // inside that data.
    file.resize(file.size() / 2);
    auto image = Decode(file);
    ASSERT_TRUE(image);
    std::vector<uint32_t> expected = Expected(s), actual = Pixels(*image);
    std::size_t decoded = 0;
    // The decoded part is the leading run of non-zero words. Everything before it must match and
    // everything after it must be 0.
    while (decoded < actual.size() && actual[decoded] != 0)
        ++decoded;
    EXPECT_GT(decoded, 0u);
    EXPECT_LT(decoded, actual.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], i < decoded ? expected[i] : 0u) << "pixel " << i;
}

TEST(DecodeGIF, IndexesBeyondTheTableAreTransparent) {
    GifSpec s;
    s.width = 4;
    s.height = 1;
    s.palette = Palette(2); // a 2-entry table, but 2-bit codes can say 0..3
    s.minCodeSize = 2;
    s.indexes = {0, 1, 2, 3};
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    // Indexes 2 and 3 fit in the codes but not in the palette, so those two pixels come out 0.
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{0xFF000000u | s.palette[0],
                                                     0xFF000000u | s.palette[1], 0, 0}));
}

TEST(DecodeGIF, NoColourTableGivesTransparentBlack) {
    GifSpec s;
    s.width = 3;
    s.height = 2;
    s.minCodeSize = 2;
    // No palette is set, so none of these indexes has a colour.
    s.indexes = {0, 1, 2, 3, 2, 1};
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(6, 0u));
}

TEST(DecodeGIF, CorruptCodesStopDecoding) {
    GifSpec s;
    s.width = 8;
    s.height = 1;
    s.palette = Palette(4);
    s.minCodeSize = 2;
    // 3-bit codes: clear (4), literal 1, then 7, beyond the first free code 6.
    s.lzwOverride = {uint8_t(4 | (1 << 3) | (7 << 6)), uint8_t(7 >> 2)};
    auto image = Decode(MakeGif(s));
    ASSERT_TRUE(image);
    std::vector<uint32_t> expected(8, 0u);
    // Only the literal before the bad code is written, and the other seven pixels stay 0.
    expected[0] = 0xFF000000u | s.palette[1];
    EXPECT_EQ(Pixels(*image), expected);
}

TEST(DecodeGIF, Refusals) {
    GifSpec ok;
    ok.width = ok.height = 2;
    ok.palette = Palette(4);
    ok.minCodeSize = 2;
    ok.indexes = {0, 1, 2, 3};
    const std::vector<uint8_t> good = MakeGif(ok);
    ASSERT_TRUE(Decode(good));

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    {
        auto f = good;
        // Bytes 3 and 4 hold the version digits, so the signature turns into GIF90.
        f[3] = '9', f[4] = '0';
        cases.push_back({"signature GIF90", f});
    }
    cases.push_back({"header only", std::vector<uint8_t>(good.begin(), good.begin() + 6)});
    cases.push_back({"empty", {}});
    {
        // The 13 bytes of header and screen descriptor plus the 12-byte 4-colour table are
        // followed directly by the 0x3B trailer, with no image.
        std::vector<uint8_t> f(good.begin(), good.begin() + 13 + 12);
        f.push_back(0x3B);
        cases.push_back({"trailer before any image", f});
    }
    for (auto [w, h] : {std::pair{0, 2}, {2, 0}, {16385, 1}, {1, 16385}}) {
        GifSpec s = ok;
        s.width = w;
        s.height = h;
        // The single data byte 0x04 is the clear code for a 2-bit minimum code size, so only the
        // size can cause the refusal.
        s.lzwOverride = {0x04};
        cases.push_back({"bad size", MakeGif(s)});
    }
    {
        auto f = good;
        f.resize(f.size() - 20); // inside the image descriptor
        cases.push_back({"cut in the descriptor", f});
    }
    for (const Case& c : cases)
        EXPECT_FALSE(Decode(c.file)) << c.what;
    EXPECT_FALSE(ImageLib::DecodeGIF(ScratchDir() + "/missing.gif"));
}

TEST(DecodeGIF, OddCodeSizesDoNotCrash) {
    // Minimum code sizes from 0 to 255 with arbitrary data bytes must still give an image 3 pixels
    // wide, not a refusal.
    for (int m : {0, 1, 11, 12, 255}) {
        GifSpec s;
        s.width = s.height = 3;
        s.palette = Palette(4);
        s.minCodeSize = m;
        s.lzwOverride = {0xFF, 0xFF, 0x00, 0x12, 0x34, 0xFF};
        auto image = Decode(MakeGif(s));
        ASSERT_TRUE(image) << m;
        EXPECT_EQ(image->width, 3);
    }
}

} // namespace

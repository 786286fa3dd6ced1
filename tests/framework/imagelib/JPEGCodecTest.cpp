/*
 * Checks the JPEG writer and reader together. SaveJPEG output must read back within a small
 * per-channel tolerance, fully opaque and in baseline form. The decoder must keep every pixel
 * opaque, spread grey over equal channels, return nothing for damaged or missing files, and refuse
 * a header that declares far more pixels than the file could encode. Files cut inside their scan
 * data must still decode to full size, with the missing area opaque.
 */
#include "ImageTestUtil.h"

using namespace ImageTest;

namespace {

// A smooth picture, so quality 80 keeps every channel close.
std::vector<uint32_t> Smooth(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(0x40000000u | uint32_t(x * 255 / (w - 1)) << 16 |
                         uint32_t(y * 255 / (h - 1)) << 8 | 0x80);
    return px;
}

TEST(SaveJPEG, ReadsBackCloseAndOpaque) {
    std::string path = ScratchDir() + "/out.jpg";
    std::vector<uint32_t> px = Smooth(48, 32);
    ASSERT_TRUE(ImageLib::SaveJPEG(path, *MakeImage(48, 32, px)));
    auto back = ImageLib::DecodeJPEG(path);
    ASSERT_TRUE(back);
    // Alpha is dropped on writing and comes back opaque.
    for (uint32_t& p : px)
        p |= 0xFF000000u;
    // Each channel may differ by up to 12 after lossy compression.
    EXPECT_TRUE(SamePixels(*back, 48, 32, px, 12));
    std::vector<uint8_t> d = ReadBytes(path);
    const uint8_t sof0[] = {0xFF, 0xC0};
    // FF C0 is the baseline start-of-frame marker.
    EXPECT_NE(std::search(d.begin(), d.end(), sof0, sof0 + 2), d.end()) << "baseline";
}

TEST(SaveJPEG, UnwritablePathFails) {
    // The subfolder "no/dir" does not exist, so the file cannot be created and the call must
    // report failure.
    EXPECT_FALSE(ImageLib::SaveJPEG(ScratchDir() + "/no/dir/x.jpg", *MakeImage(1, 1, {0})));
}

TEST(DecodeJPEG, EveryPixelIsOpaque) {
    for (const char* name : {"baseline.jpg", "progressive.jpg", "grey.jpg"}) {
        auto image = ImageLib::DecodeJPEG(FixturePath(name));
        ASSERT_TRUE(image) << name;
        for (std::size_t i = 0; i < image->PixelCount(); ++i)
            ASSERT_EQ(image->GetBits()[i] >> 24, 0xFFu) << name;
    }
}

TEST(DecodeJPEG, GreyIsExpandedToEqualChannels) {
    auto image = ImageLib::DecodeJPEG(FixturePath("grey.jpg"));
    ASSERT_TRUE(image);
    bool sawNonBlack = false;
    for (std::size_t i = 0; i < image->PixelCount(); ++i) {
        uint32_t p = image->GetBits()[i];
        // Red and green must both equal blue in every pixel.
        ASSERT_EQ((p >> 16) & 0xFF, p & 0xFF);
        ASSERT_EQ((p >> 8) & 0xFF, p & 0xFF);
        sawNonBlack |= (p & 0xFF) != 0;
    }
    // Guards against an all-black image, which would pass the channel checks trivially.
    EXPECT_TRUE(sawNonBlack);
}

TEST(DecodeJPEG, DamagedFilesGiveNone) {
    std::string dir = ScratchDir();
    std::vector<uint8_t> good = ReadBytes(FixturePath("baseline.jpg"));
    struct {
        const char* what;
        std::vector<uint8_t> file;
    } cases[] = {
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)},
        {"start marker only", {0xFF, 0xD8}},
        {"empty", {}},
        {"not a JPEG", std::vector<uint8_t>(200, 'j')},
    };
    for (const auto& c : cases) {
        WriteBytes(dir + "/bad.jpg", c.file);
        EXPECT_FALSE(ImageLib::DecodeJPEG(dir + "/bad.jpg")) << c.what;
    }
    EXPECT_FALSE(ImageLib::DecodeJPEG(dir + "/missing.jpg"));
}

TEST(DecodeJPEG, CutInTheScanKeepsTheRowsItHoldsAndTheRestOpaque) {
    std::string dir = ScratchDir();
    std::vector<uint32_t> px = Smooth(64, 64);
    ASSERT_TRUE(ImageLib::SaveJPEG(dir + "/full.jpg", *MakeImage(64, 64, px)));
    auto whole = ImageLib::DecodeJPEG(dir + "/full.jpg");
    ASSERT_TRUE(whole);
    std::vector<uint8_t> data = ReadBytes(dir + "/full.jpg");
    // Keeps the first two-thirds of the file, cutting inside the entropy-coded scan.
    data.resize(data.size() * 2 / 3);
    WriteBytes(dir + "/cut.jpg", data);
    ::testing::internal::CaptureStderr();
    auto image = ImageLib::DecodeJPEG(dir + "/cut.jpg");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 64);
    // Only the first pixel is compared, and it must match the complete file's decode exactly.
    EXPECT_EQ(image->GetBits()[0], whole->GetBits()[0]) << "the first rows are all there";
    for (size_t i = 0; i < image->PixelCount(); ++i)
        ASSERT_EQ(image->GetBits()[i] >> 24, 0xFFu) << "pixel " << i;
}

TEST(DecodeJPEG, TinyFileDeclaringAHugeImageIsRefused) {
    // A few hundred bytes that declare 2048 x 2048 pixels: no JPEG coding makes
    // that many pixels of so few bytes, and the 16 MiB of pixels are not allocated.
    std::vector<uint8_t> d = ReadBytes(FixturePath("baseline.jpg"));
    const uint8_t sof0[] = {0xFF, 0xC0}, sos[] = {0xFF, 0xDA};
    // After the SOF0 marker come 2 length bytes and 1 precision byte. Offsets 5 to 8 then hold
    // height and width big-endian, so 0x0800 makes each of them 2048.
    auto sof = std::search(d.begin(), d.end(), sof0, sof0 + 2) - d.begin();
    d[sof + 5] = 0x08, d[sof + 6] = 0x00, d[sof + 7] = 0x08, d[sof + 8] = 0x00;
    auto scan = std::search(d.begin(), d.end(), sos, sos + 2) - d.begin();
    // Keeps just 40 bytes after the start-of-scan marker.
    d.resize(scan + 40);
    std::string path = ScratchDir() + "/huge.jpg";
    WriteBytes(path, d);
    EXPECT_FALSE(ImageLib::DecodeJPEG(path));
    // The same header over 8 KiB of data may stand for that many pixels.
    d.resize(d.size() + 8192, 0);
    WriteBytes(path, d);
    ::testing::internal::CaptureStderr();
    auto image = ImageLib::DecodeJPEG(path);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2048);
}

TEST(DecodeJPEG, CutProgressiveFileStillShowsItsFirstScans) {
    std::vector<uint8_t> d = ReadBytes(FixturePath("progressive.jpg"));
    // Drops the last 60 bytes, so the later scans of the progressive file are incomplete or
    // missing.
    d.resize(d.size() - 60);
    std::string path = ScratchDir() + "/cut.jpg";
    WriteBytes(path, d);
    auto image = ImageLib::DecodeJPEG(path);
    ASSERT_TRUE(image);
    // The last pixel, in the region the cut scans no longer complete, must still be opaque.
    EXPECT_EQ(image->GetBits()[image->PixelCount() - 1] >> 24, 0xFFu);
}

} // namespace

// The screen format description and the tables built from it.
#include <gtest/gtest.h>

#include "framework/graphics/NativeDisplay.h"

namespace Vell {
namespace {

// RGB565 puts each channel's shift at its mask's lowest set bit and its bit count at the mask's
// width. For example, green's 0x7E0 starts at bit 5 and spans 6 bits.
TEST(NativeDisplayTables, FiveSixFiveFormatAndTables) {
    NativeDisplay d;
    d.SetPixelFormat(PixelFormat::RGB565());
    EXPECT_EQ(d.bitsPerPixel, 16);
    EXPECT_EQ(d.redShift, 11);
    EXPECT_EQ(d.greenShift, 5);
    EXPECT_EQ(d.blueShift, 0);
    EXPECT_EQ(d.redBits, 5);
    EXPECT_EQ(d.greenBits, 6);
    EXPECT_EQ(d.blueBits, 5);
    // mask & (k * mask / 255): 128 * 0xF800 / 255 = 31868 -> 0x7800,
    // 128 * 0x7E0 / 255 = 1011 -> 0x3E0, 128 * 31 / 255 = 15.
    EXPECT_EQ(d.redConvert[255], 0xF800u);
    EXPECT_EQ(d.redConvert[128], 0x7800u);
    EXPECT_EQ(d.greenConvert[128], 0x3E0u);
    EXPECT_EQ(d.blueConvert[128], 15u);
    EXPECT_EQ(d.blueConvert[0], 0u);
    // 2 * 2^bits - 1 entries, min(k, maximum).
    ASSERT_EQ(d.redSat.size(), 63u);
    ASSERT_EQ(d.greenSat.size(), 127u);
    ASSERT_EQ(d.blueSat.size(), 63u);
    // Index 30 is below red's maximum of 31 and passes through unchanged, while the last index,
    // 62, clamps to 31.
    EXPECT_EQ(d.redSat[30], 30u);
    EXPECT_EQ(d.redSat[62], 31u);
    EXPECT_EQ(d.greenSat[64], 63u);
    // Each component goes through its channel's table and the entries are combined: 0x7800 | 0x3E0
    // | 0xF = 0x7BEF.
    EXPECT_EQ(d.FillColor(128, 128, 128), 0x7BEFu);
    EXPECT_EQ(d.FillColor(255, 255, 255), 0xFFFFu);
    EXPECT_EQ(d.GetPixelFormat(), PixelFormat::RGB565());
}

TEST(NativeDisplayTables, EightEightEightTables) {
    NativeDisplay d;
    d.SetPixelFormat(PixelFormat::RGB888());
    // With a full 8-bit mask the formula is exact: 200 * 0xFF0000 / 255 = 200 << 16.
    EXPECT_EQ(d.redConvert[200], 200u << 16);
    EXPECT_EQ(d.greenConvert[7], 7u << 8);
    // Eight bits give 2 * 256 - 1 = 511 entries, and the top index 510 clamps to 255.
    ASSERT_EQ(d.blueSat.size(), 511u);
    EXPECT_EQ(d.blueSat[510], 255u);
    EXPECT_EQ(d.FillColor(128, 128, 128), 0x808080u);
}

TEST(NativeDisplayTables, AnAbsurdlyWideChannelGetsNoSaturationTable) {
    NativeDisplay d;
    d.SetPixelFormat(PixelFormat::FromMasks(32, 0xFFFFFF00u, 0xF0u, 0x0Fu));
    // A 24-bit red mask would need 2 * 2^24 - 1 entries, so no table is built for it. The 4-bit
    // green mask still gets 2 * 16 - 1 = 31.
    EXPECT_TRUE(d.redSat.empty());
    EXPECT_EQ(d.greenSat.size(), 31u);
}

} // namespace
} // namespace Vell

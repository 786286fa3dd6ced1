// The bit and byte stream under demo files.
#include <gtest/gtest.h>

#include "framework/demo/Buffer.h"

namespace Vell {
namespace {

TEST(Buffer, BitsPackLeastSignificantFirst) {
    Buffer b;
    // Bits fill each byte from its least significant end: 5 takes bits 0 to 2 as 101 and the 1
    // lands in bit 3, giving 0b1101 = 0x0D in one byte.
    b.WriteNumBits(5, 3);
    b.WriteNumBits(1, 1);
    EXPECT_EQ(b.GetBitLength(), 4u);
    ASSERT_EQ(b.GetDataLen(), 1u);
    EXPECT_EQ(b.GetDataPtr()[0], 0x0D);
}

TEST(Buffer, SignExtensionFollowsTheLastBitRead) {
    struct Case {
        uint32_t bits;
        int n;
        bool extend;
        int32_t expect;
    };
    // With extension the top bit of the n bits read decides the sign: 0b100 in 3 bits is -4 and
    // 0b011111 in 6 bits is 31, while the same 0b111 without extension stays 7.
    const Case cases[] = {
        {0b111, 3, true, -1}, {0b001, 3, true, 1},     {0b111, 3, false, 7},
        {0b100, 3, true, -4}, {0b011111, 6, true, 31}, {0b100000, 6, true, -32},
    };
    for (const Case& c : cases) {
        Buffer b;
        b.WriteNumBits(c.bits, c.n);
        EXPECT_EQ(static_cast<int32_t>(b.ReadNumBits(c.n, c.extend)), c.expect)
            << c.bits << " " << c.n;
    }
}

TEST(Buffer, BytesAndIntegersSurviveAnyBitAlignment) {
    // Each offset from 0 to 7 shifts every later field to a different bit position inside its
    // bytes.
    for (int offset = 0; offset < 8; ++offset) {
        Buffer b;
        b.WriteNumBits(0x55, offset);
        b.WriteByte(0xA7);
        b.WriteShort(-2);
        b.WriteLong(0x12345678);
        b.WriteBoolean(true);
        b.WriteString("ink");
        const uint8_t raw[] = {0, 255, 9};
        b.WriteBytes(raw, 3);

        // Only the low offset bits of 0x55 were written, so the mask keeps those: offset 3 expects
        // 0x55 & 7 = 5, and offset 0 reads nothing and expects 0.
        EXPECT_EQ(b.ReadNumBits(offset, false), 0x55u & ((1u << offset) - 1)) << offset;
        EXPECT_EQ(b.ReadByte(), 0xA7) << offset;
        EXPECT_EQ(b.ReadShort(), -2) << offset;
        EXPECT_EQ(b.ReadLong(), 0x12345678) << offset;
        EXPECT_TRUE(b.ReadBoolean()) << offset;
        EXPECT_EQ(b.ReadString(), "ink") << offset;
        uint8_t back[3] = {1, 1, 1};
        b.ReadBytes(back, 3);
        EXPECT_EQ(back[0], 0);
        EXPECT_EQ(back[1], 255);
        EXPECT_EQ(back[2], 9);
        // The payload is 16 whole bytes (1 byte, 2 short, 4 long, 1 boolean, 2 length plus 3
        // string, 3 raw), so the length rounds up the offset bits: offset 0 gives 16 bytes, offset
        // 1 gives 17.
        EXPECT_EQ(b.GetDataLen(), (static_cast<size_t>(offset) + 8 * 16 + 7) / 8);
    }
}

TEST(Buffer, IntegersAreLittleEndianOnAByteBoundary) {
    Buffer b;
    b.WriteLong(0x11223344);
    b.WriteShort(0x5566);
    // The low byte comes first: 0x11223344 is stored as 44 33 22 11.
    const uint8_t expect[] = {0x44, 0x33, 0x22, 0x11, 0x66, 0x55};
    ASSERT_EQ(b.GetDataLen(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b.GetDataPtr()[i], expect[i]) << i;
}

TEST(Buffer, ReadsPastTheEndGiveZerosAndStayInside) {
    Buffer b;
    b.WriteNumBits(0b101, 3);
    EXPECT_EQ(b.ReadNumBits(8, false), 0b101u); // stops early at the end
    EXPECT_TRUE(b.AtEnd());
    EXPECT_EQ(b.ReadNumBits(5, true), 0u);

    const uint8_t one[] = {0xFF};
    b.SetData(one, 1);
    // Only 7 of the 8 bits remain after this, which sets up the partial reads below.
    b.ReadNumBits(1, false);
    EXPECT_EQ(b.ReadByte(), 0); // fewer than 8 bits left: nothing read
    EXPECT_EQ(b.GetReadPos(), 1u);
    // Once too few bits remain, every reader returns zero or empty and ReadBytes zero-fills its
    // output.
    EXPECT_EQ(b.ReadLong(), 0);
    EXPECT_EQ(b.ReadString(), "");
    uint8_t out[4] = {9, 9, 9, 9};
    b.ReadBytes(out, 4);
    EXPECT_EQ(out[0] | out[1] | out[2] | out[3], 0);
}

TEST(Buffer, StringLengthsAreSixteenBitAndNeverNegative) {
    Buffer b;
    b.WriteShort(-5); // a damaged length
    b.WriteByte('x');
    EXPECT_EQ(b.ReadString(), "");

    Buffer big;
    // The read-back length equals kMaxStringLength, so a string longer than that limit does not
    // come back at full size.
    big.WriteString(std::string(40000, 'a'));
    EXPECT_EQ(big.ReadString().size(), Buffer::kMaxStringLength);

    Buffer lying;
    lying.WriteShort(1000);
    lying.WriteByte('q');
    std::string s = lying.ReadString(); // padded with zeros, not read past the data
    ASSERT_EQ(s.size(), 1000u);
    EXPECT_EQ(s[0], 'q');
    EXPECT_EQ(s[1], '\0');
}

TEST(Buffer, ClearSetDataAndSeek) {
    Buffer b;
    b.WriteLong(7);
    b.ReadLong();
    // SeekFront only rewinds the read position; the written data stays.
    b.SeekFront();
    EXPECT_EQ(b.ReadLong(), 7);
    const uint8_t bytes[] = {1, 2};
    // SetData replaces the contents and resets the read position: 2 bytes give 16 bits, and {1, 2}
    // reads back little-endian as 0x0201.
    b.SetData(bytes, 2);
    EXPECT_EQ(b.GetBitLength(), 16u);
    EXPECT_EQ(b.GetReadPos(), 0u);
    EXPECT_EQ(b.ReadShort(), 0x0201);
    b.Clear();
    EXPECT_EQ(b.GetDataLen(), 0u);
    EXPECT_TRUE(b.AtEnd());
    // After Clear, two bits need one whole byte again.
    b.WriteNumBits(3, 2);
    EXPECT_EQ(b.GetDataLen(), 1u);
}

} // namespace
} // namespace Vell

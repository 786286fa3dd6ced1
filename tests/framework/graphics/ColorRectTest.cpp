/*
 * Table-driven checks of Color packing and Rect intersection. An int is read as alpha, red, green,
 * blue bytes, and an alpha byte of 0 counts as opaque, so a zero alpha does not survive a trip
 * through ToInt. The Rect cases cover overlap, containment, touching edges and empty results.
 */
#include <gtest/gtest.h>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

using namespace Vell;

namespace {

struct PackedCase {
    // Kept unsigned so literals above 0x7FFFFFFF can be written; each is cast to int where it is
    // used.
    unsigned packed;
    Color expected;
};

TEST(ColorTest, FromPackedIntTreatsAlphaByteZeroAsOpaque) {
    const PackedCase cases[] = {
        {0x00FF0000u, Color(255, 0, 0, 255)}, // no alpha byte: opaque red
        {0x80FF0000u, Color(255, 0, 0, 128)},
        {0x01123456u, Color(0x12, 0x34, 0x56, 1)},
        {0x00000000u, Color(0, 0, 0, 255)},
        {0xFFFFFFFFu, Color(255, 255, 255, 255)}, // negative as an int
        {0x7F00FF00u, Color(0, 255, 0, 127)},
    };
    for (const PackedCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.packed);
        // The int cast selects the int constructor. 0xFFFFFFFF becomes -1 and is still read byte
        // by byte.
        Color col(static_cast<int>(c.packed));
        EXPECT_EQ(col, c.expected);
    }
}

TEST(ColorTest, PacksBackAsAlphaRedGreenBlue) {
    EXPECT_EQ(static_cast<unsigned>(Color(0x12, 0x34, 0x56, 0x78).ToInt()), 0x78123456u);
    EXPECT_EQ(static_cast<unsigned>(Color(255, 0, 0).ToInt()), 0xFFFF0000u);
    // The opaque reading of a zero alpha byte shows when packing back.
    EXPECT_EQ(static_cast<unsigned>(Color(0x00ABCDEF).ToInt()), 0xFFABCDEFu);
    EXPECT_EQ(static_cast<unsigned>(Color::White.ToInt()), 0xFFFFFFFFu);
}

TEST(ColorTest, ConstructorsAndConstants) {
    EXPECT_EQ(Color(), Color(0, 0, 0, 255));
    EXPECT_EQ(Color(1, 2, 3), Color(1, 2, 3, 255));
    // With alpha passed on its own, even 0 is kept and not turned opaque.
    EXPECT_EQ(Color(0x102030, 0), Color(0x10, 0x20, 0x30, 0)); // separate alpha, even 0
    EXPECT_EQ(Color::White, Color(255, 255, 255, 255));
    EXPECT_EQ(Color::Black, Color(0, 0, 0, 255));
    EXPECT_NE(Color(1, 2, 3, 4), Color(1, 2, 3, 5)); // equality looks at alpha too
}

struct IntersectCase {
    Rect a, b, expected;
};

// The overlap runs from the larger left and top edge to the smaller right and bottom edge. For
// example, 0..10 and 5..15 give x 5, width 5. If either size comes out negative, the result is the
// all-zero Rect. A zero size keeps the overlap's position.
TEST(RectTest, Intersection) {
    const IntersectCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{5, 5, 10, 10}, {0, 0, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},   // contained
        {{0, 0, 10, 10}, {20, 0, 5, 5}, {0, 0, 0, 0}},  // apart: negative width
        {{0, 0, 10, 10}, {0, 30, 5, 5}, {0, 0, 0, 0}},  // apart: negative height
        {{0, 0, 10, 10}, {10, 4, 5, 5}, {10, 4, 0, 5}}, // touching: zero width keeps x, y
        {{0, 0, 10, 10}, {3, 10, 5, 5}, {3, 10, 5, 0}},
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {4, 4, -2, 3}, {0, 0, 0, 0}}, // negative size in
    };
    for (const IntersectCase& c : cases) {
        // Prints both input rectangles, so a failing case can be identified in the output.
        SCOPED_TRACE(testing::Message()
                     << c.a.x << ',' << c.a.y << ',' << c.a.width << ',' << c.a.height << " with "
                     << c.b.x << ',' << c.b.y << ',' << c.b.width << ',' << c.b.height);
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
    }
}

} // namespace

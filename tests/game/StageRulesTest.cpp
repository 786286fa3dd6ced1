/*
 * Checks the stage rules as plain functions against tables of inputs and expected results,
 * covering level rules, bonuses, direction keys and angles, blot rectangles and growth, and the
 * pixel passes for target mask, ink alpha and outline. Each table test loops over a local Row
 * array and traces the row, so a failure names its input. Two local helpers turn character grids
 * into mask pixels and outline output back into characters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/StageRules.h"

using namespace Vell;

TEST(StageRules, LevelTable) {
    struct Row {
        int level;
        float threshold;
        int timer;
        int arms;
        int maxBlotsPerArm;
    };
    const Row rows[] = {
        {0, 57.5f, 1500, 2, 3},   {5, 70.0f, 1250, 2, 3},  {9, 80.0f, 1050, 2, 3},
        {10, 62.5f, 2000, 3, 4},  {25, 80.0f, 2250, 4, 5}, {40, 77.5f, 3500, 6, 7},
        {49, 100.0f, 3050, 6, 7},
    };
    // Arms and blots per arm both come from TargetSpread: at level 0 it must return 1, giving 2
    // and 3; at level 40 it must return 5, giving 6 and 7.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        // The comparison is exact, which works because halves and quarters such as 57.5 and 77.5
        // are exact in binary floating point.
        EXPECT_EQ(LevelThreshold(r.level), r.threshold);
        EXPECT_EQ(StageTimer(r.level), r.timer);
        EXPECT_EQ(TargetSpread(r.level) + 1, r.arms);
        EXPECT_EQ(TargetSpread(r.level) + 2, r.maxBlotsPerArm);
    }
}

TEST(StageRules, BonusRows) {
    struct Row {
        float coverage;
        const char* message;
        int score;
        int levels;
    };
    // Each band includes its lower edge, so 99.99 falls to the 90 band and 69.99 gets nothing.
    // Only 100 and the 90 band add levels, 2 and 1. NaN must get the empty bonus.
    const Row rows[] = {
        {100.0f, "100% Bonus!!!", 5000, 2},
        {99.99f, "90% Bonus!!", 2000, 1},
        {90.0f, "90% Bonus!!", 2000, 1},
        {89.99f, "80% Bonus!", 1000, 0},
        {80.0f, "80% Bonus!", 1000, 0},
        {79.99f, "70% Bonus", 500, 0},
        {70.0f, "70% Bonus", 500, 0},
        {69.99f, "", 0, 0},
        {0.0f, "", 0, 0},
        {NAN, "", 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.coverage);
        StageBonus b = BonusForCoverage(r.coverage);
        EXPECT_EQ(b.message, r.message);
        EXPECT_EQ(b.score, r.score);
        EXPECT_EQ(b.levels, r.levels);
    }
}

TEST(StageRules, CoverageIsExactForWholeFractionsAndNaNWithoutTarget) {
    // 9 of 10 must land on exactly 90 with no rounding error. Zero target pixels give NaN, which
    // the bonus and level rules treat as no bonus and a failed stage.
    EXPECT_EQ(CoveragePercent(9, 10), 90.0f);
    EXPECT_EQ(CoveragePercent(307200, 307200), 100.0f);
    EXPECT_TRUE(std::isnan(CoveragePercent(0, 0)));
}

TEST(StageRules, LevelChanges) {
    struct Row {
        int level;
        float coverage;
        int expected;
    };
    const Row rows[] = {
        {0, 90.0f, 2},    // bonus +1 and threshold 57.5 met
        {0, 100.0f, 3},   // a perfect stage raises by three
        {0, 57.5f, 1},    // threshold met exactly
        {0, 57.4f, 0},    // failed at 0 stays 0
        {5, 69.9f, 4},    // just below 70: no bonus, failed
        {9, 85.0f, 10},   // 80 needed at level 9
        {49, 100.0f, 49}, // passed at the top stays at the top
        {48, 100.0f, 49}, // 48 + 2 + 1, kept at the top
        {49, 95.0f, 49},  // bonus +1, then the 100 percent threshold is missed
        {10, NAN, 9},     // no target at all counts as failed
    };
    // The rows follow one rule: start level, plus the bonus levels, plus one if the threshold of
    // the level played is met or minus one if not, kept within 0 to 49. For example, level 9 at 85
    // gives 9 + 0 + 1 = 10.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "level " << r.level << " coverage " << r.coverage);
        EXPECT_EQ(LevelAfterStage(r.level, r.coverage), r.expected);
    }
}

TEST(StageRules, DirectionKeys) {
    // Both arrays go clockwise from the upper left in the same order as the dx and dy tables
    // below: Q up-left, W up, E up-right, D right, on round to A left.
    const int letters[] = {'Q', 'W', 'E', 'D', 'C', 'X', 'Z', 'A'};
    const int keypad[] = {103, 104, 105, 102, 99, 98, 97, 100};
    for (int d = 0; d < kNumDirections; ++d) {
        EXPECT_EQ(DirectionForKey(letters[d]), d);
        EXPECT_EQ(DirectionForKey(keypad[d]), d);
        EXPECT_EQ(kDirections[d].padButton, d + 2);
    }
    // The centre key S, a lowercase q and 0 must all give -1.
    for (int other : {int('S'), 101, 96, 37, 38, 39, 40, 32, 27, int('q'), 0})
        EXPECT_EQ(DirectionForKey(other), -1) << other;
}

TEST(StageRules, DirectionAnglesPointTheRightWay) {
    // Screen y grows downwards: direction 1 (W) is up, 5 (X) is down.
    const int dx[] = {-1, 0, 1, 1, 1, 0, -1, -1};
    const int dy[] = {-1, -1, -1, 0, 1, 1, 1, 0};
    for (int d = 0; d < kNumDirections; ++d) {
        // The ±0.1 dead zone turns each cosine and sine into -1, 0 or 1. A right angle's tiny
        // non-zero cosine therefore still reads as 0.
        double c = std::cos(kDirections[d].angle), s = std::sin(kDirections[d].angle);
        EXPECT_EQ((c > 0.1) - (c < -0.1), dx[d]) << d;
        EXPECT_EQ((s > 0.1) - (s < -0.1), dy[d]) << d;
    }
}

TEST(StageRules, DestRect) {
    struct Row {
        float x, y, size;
        Rect expected;
    };
    // The side is size × 64 rounded up to an even whole number. The corner is the position
    // truncated toward zero, minus half the side. For example, 10.7 gives 10 − 32 = −22, and −3.7
    // gives −3 − 16 = −19.
    const Row rows[] = {
        {320.0f, 240.0f, 0.5f, Rect(304, 224, 32, 32)},
        {10.7f, 20.2f, 1.0f, Rect(-22, -12, 64, 64)},
        {100.0f, 100.0f, 0.0f, Rect(100, 100, 0, 0)},
        {100.0f, 100.0f, 0.2f, Rect(93, 93, 14, 14)}, // 12.8 -> 13 -> even 14
        {100.0f, 100.0f, 0.01f, Rect(99, 99, 2, 2)},  // 0.64 -> 1 -> 2
        {-3.7f, -0.5f, 0.5f, Rect(-19, -16, 32, 32)}, // truncation toward zero
        {0.0f, 0.0f, 2.5f, Rect(-80, -80, 160, 160)},
    };
    for (const Row& r : rows) {
        Blot b;
        b.x = r.x;
        b.y = r.y;
        b.size = r.size;
        EXPECT_EQ(b.GetDestRect(), r.expected) << r.x << "," << r.y << " size " << r.size;
    }
}

TEST(StageRules, Growth) {
    struct Row {
        const char* name;
        float size;
        int direction;
        bool held, regrowing, directionHeld;
        float step;
        float expectedSize;
        bool expectedRegrowing;
    };
    // A regrowing blot gains 0.03 per step whatever its keys. It stops regrowing only when its new
    // size is above 0.5: 0.48 + 0.03 = 0.51 stops, while 0.47 + 0.03 = 0.50 keeps going. Otherwise
    // the rate is 0.004 for a held nib, 0.0015 for a blot of a held direction and 0.0005 for the
    // rest. Direction -1 never counts as held, and the size is capped at 2.5.
    const Row rows[] = {
        {"regrowing stays below half", 0.0f, 2, true, true, true, 1.0f, 0.03f, true},
        {"regrowing passes half", 0.48f, 2, true, true, false, 1.0f, 0.48f + 0.03f, false},
        {"regrowing exactly half keeps going", 0.47f, 2, false, true, false, 1.0f, 0.47f + 0.03f,
         true},
        {"held nib", 1.0f, 3, true, false, true, 1.0f, 1.0f + 0.004f, false},
        {"blot of a held direction", 1.0f, 3, false, false, true, 1.0f, 1.0f + 0.0015f, false},
        {"blot of a free direction", 1.0f, 3, false, false, false, 1.0f, 1.0f + 0.0005f, false},
        {"target blot ignores keys", 1.0f, -1, false, false, true, 1.0f, 1.0f + 0.0005f, false},
        {"step scales the rate", 1.0f, 0, false, false, true, 2.5f, 1.0f + 0.0015f * 2.5f, false},
        {"clamped", 2.4995f, 0, true, false, true, 1.0f, 2.5f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Blot b;
        b.size = r.size;
        b.direction = r.direction;
        b.held = r.held;
        b.regrowing = r.regrowing;
        GrowBlot(b, r.step, r.directionHeld);
        EXPECT_FLOAT_EQ(b.size, r.expectedSize);
        EXPECT_EQ(b.regrowing, r.expectedRegrowing);
        // held is only read by GrowBlot and must come back unchanged.
        EXPECT_EQ(b.held, r.held);
    }
}

TEST(StageRules, TargetMaskSplitsOnBlue240) {
    // Only the blue byte decides. Below 240 (0xEF, 0x00) becomes opaque black target, and 240 and
    // up becomes opaque white, whatever the other bytes held.
    std::vector<uint32_t> px = {0xFFFFFFEF, 0xFFFFFFF0, 0x00000000,
                                0xFF0000FF, 0x80FFFF00, 0x123456F1};
    MakeTargetMaskPixels(px.data(), px.size());
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000,
                                         0xFFFFFFFF}));
}

TEST(StageRules, InkAlphaFromBlue) {
    // Blue at 240 or above clears the pixel to 0. Below that the result is black with alpha 255
    // minus blue, so 0x80 gives 0x7F. The source alpha is dropped, so 0x00000000 becomes opaque
    // black.
    std::vector<uint32_t> px = {0xFFFFFFEF, 0xFFFFFFF0, 0xFF000000,
                                0xFF102080, 0x00000000, 0xFFFFFFFF};
    InkAlphaFromBlue(px.data(), px.size());
    EXPECT_EQ(px, (std::vector<uint32_t>{0x10000000, 0, 0xFF000000, 0x7F000000, 0xFF000000, 0}));
}

namespace {
// Builds a mask from rows of '#' (target, black) and '.' (white).
std::vector<uint32_t> Mask(const std::vector<std::string>& rows) {
    std::vector<uint32_t> px;
    for (const auto& r : rows)
        for (char c : r)
            px.push_back(c == '#' ? 0xFF000000u : 0xFFFFFFFFu);
    return px;
}
// 'o' stands for opaque white, '.' for 0 and '?' for anything else, so a pixel left over from the
// fill shows as '?'.
std::vector<std::string> Picture(const std::vector<uint32_t>& px, int w) {
    std::vector<std::string> rows;
    for (size_t i = 0; i < px.size(); i += w) {
        std::string r;
        for (int x = 0; x < w; ++x)
            r += px[i + x] == 0xFFFFFFFFu ? 'o' : px[i + x] == 0 ? '.' : '?';
        rows.push_back(r);
    }
    return rows;
}
} // namespace

TEST(StageRules, OutlineIsABandAroundTheBoundary) {
    const std::vector<std::string> target = {
        ".........", //
        ".........", //
        "..#####..", //
        "..#####..", //
        "..#####..", //
        "..#####..", //
        "..#####..", //
        ".........", //
        ".........", //
    };
    std::vector<uint32_t> out(81, 0x12345678u); // cleared first
    TraceOutlinePixels(Mask(target).data(), out.data(), 9, 9);
    // The expected band is the 3x3 neighbourhood of every edge pixel of the square. It reaches one
    // pixel outside and one inside, and only the centre (4,4), two away from every edge pixel,
    // stays 0.
    const std::vector<std::string> expected = {
        ".........", //
        ".ooooooo.", //
        ".ooooooo.", //
        ".ooooooo.", //
        ".ooo.ooo.", //
        ".ooooooo.", //
        ".ooooooo.", //
        ".ooooooo.", //
        ".........", //
    };
    EXPECT_EQ(Picture(out, 9), expected);
}

TEST(StageRules, OutlineSkipsTheImageBorder) {
    // Target pixels on the border rows and columns are never centres; a target
    // that fills the image has no boundary inside it.
    const std::vector<std::string> full = {"#####", "#####", "#####", "#####"};
    std::vector<uint32_t> out(20);
    TraceOutlinePixels(Mask(full).data(), out.data(), 5, 4);
    EXPECT_EQ(Picture(out, 5), (std::vector<std::string>{".....", ".....", ".....", "....."}));

    const std::vector<std::string> edge = {"#....", "#....", "#....", "....."};
    TraceOutlinePixels(Mask(edge).data(), out.data(), 5, 4);
    EXPECT_EQ(Picture(out, 5), (std::vector<std::string>{".....", ".....", ".....", "....."}));

    const std::vector<std::string> single = {".....", ".#...", ".....", "....."};
    TraceOutlinePixels(Mask(single).data(), out.data(), 5, 4);
    // The lone pixel at (1,1) is off the border, so it is a centre and marks x 0 to 2, y 0 to 2.
    EXPECT_EQ(Picture(out, 5), (std::vector<std::string>{"ooo..", "ooo..", "ooo..", "....."}));
}

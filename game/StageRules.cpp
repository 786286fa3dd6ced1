/*
 * Holds the pure rules of a stage and pixel passes that work only on plain numbers and raw
 * 0xAARRGGBB buffers. Each function stands alone: the level formulas turn a level into a spread, a
 * timer and a threshold; the coverage result picks a bonus row and the next level; GrowBlot
 * advances one blot by one step. The three pixel passes turn rendered target art into a
 * black-on-white mask and an outline, and rendered ink into black with alpha.
 */
#include "game/StageRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vell {

// Index order is the order in which nibs jump within one tick, and so the
// order of their random draws.
const DirectionInfo kDirections[kNumDirections] = {
    {'Q', 103, 2, 3.9269908169872414, Rect(20, 405, 15, 15)}, // up-left
    {'W', 104, 3, 4.71238898038469, Rect(40, 405, 15, 15)},   // up
    {'E', 105, 4, 5.497787143782138, Rect(60, 405, 15, 15)},  // up-right
    {'D', 102, 5, 0.0, Rect(60, 425, 15, 15)},                // right
    {'C', 99, 6, 0.7853981633974483, Rect(60, 445, 15, 15)},  // down-right
    {'X', 98, 7, 1.5707963267948966, Rect(40, 445, 15, 15)},  // down
    {'Z', 97, 8, 2.356194490192345, Rect(20, 445, 15, 15)},   // down-left
    {'A', 100, 9, 3.141592653589793, Rect(20, 425, 15, 15)},  // left
};

// A size of 0.5 gives a 32-pixel side. A size of 0.51 gives ceil(32.64) = 33, which is made even
// as 34. For a centre x of 100.7, left becomes 100 - 17 = 83. An even side keeps side / 2 exact on
// both halves.
Rect Blot::GetDestRect() const {
    int side = static_cast<int>(std::ceil(size * 64.0f));
    if (side & 1) ++side;
    int left = static_cast<int>(x) - side / 2;
    int top = static_cast<int>(y) - side / 2;
    return Rect(left, top, side, side);
}

// The table is scanned in index order, and the first row whose letter or keypad code matches wins.
int DirectionForKey(int keyCode) {
    for (int d = 0; d < kNumDirections; ++d)
        if (kDirections[d].letterKey == keyCode || kDirections[d].keypadKey == keyCode) return d;
    return -1;
}

int TargetSpread(int level) {
    return level / 10 + 1;
}

// At level 23: 1500 + 500 * 2 - 50 * 3 = 2350 ticks. Each band of ten levels adds 500 ticks, and
// each step within a band takes 50 away.
int StageTimer(int level) {
    return 1500 + 500 * (level / 10) - 50 * (level % 10);
}

// At level 23: 5 * 2 + 70 + 2.5 * (3 - 5) = 75 percent. Within a band of ten, the threshold runs
// from 12.5 below to 10 above the band's base.
float LevelThreshold(int level) {
    return static_cast<float>(5 * (level / 10) + 70) + 2.5f * static_cast<float>(level % 10 - 5);
}

StageBonus BonusForCoverage(float coverage) {
    // A coverage that is not a number matches no row.
    if (coverage >= 100.0f) return {"100% Bonus!!!", 5000, 2};
    if (coverage >= 90.0f) return {"90% Bonus!!", 2000, 1};
    if (coverage >= 80.0f) return {"80% Bonus!", 1000, 0};
    if (coverage >= 70.0f) return {"70% Bonus", 500, 0};
    return {};
}

float CoveragePercent(int coveredPixels, int targetPixels) {
    // Only drip art without any ink leaves the target empty; the stage then
    // counts as failed rather than dividing by zero.
    if (targetPixels <= 0) return std::numeric_limits<float>::quiet_NaN();
    // 450 covered pixels of 600 gives 75 percent.
    return static_cast<float>(coveredPixels * 100) / static_cast<float>(targetPixels);
}

// At level 23 with 92 percent coverage: the bonus adds 1, and 92 is at least the threshold of 75,
// so one more is added, giving 25. A coverage that is not a number gets no bonus and fails the
// threshold, so the level drops by one.
int LevelAfterStage(int level, float coverage) {
    int next = level + BonusForCoverage(coverage).levels;
    next += coverage >= LevelThreshold(level) ? 1 : -1;
    return std::clamp(next, 0, kMaxLevel);
}

// The first matching case wins, so a regrowing blot ignores held and key state until it passes
// half size. The size is capped at 2.5 after every step.
void GrowBlot(Blot& blot, float step, bool directionHeld) {
    if (blot.regrowing) {
        blot.size += 0.03f * step;
        if (blot.size > 0.5f) blot.regrowing = false;
    } else if (blot.held) {
        blot.size += 0.004f * step;
    } else if (blot.direction >= 0 && directionHeld) {
        blot.size += 0.0015f * step;
    } else {
        blot.size += 0.0005f * step;
    }
    blot.size = std::min(blot.size, 2.5f);
}

// The low byte is blue. Near-white art, with blue 240 or more, becomes the white background;
// everything else becomes opaque black target.
void MakeTargetMaskPixels(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & 0xFFu) < 240 ? 0xFF000000u : 0xFFFFFFFFu;
}

// Only edge pixels are marked: target pixels with at least one non-target 4-neighbour. The loops
// skip the border rows and columns, so each 3-by-3 block and each neighbour read stays inside the
// buffer.
void TraceOutlinePixels(const uint32_t* target, uint32_t* outline, int width, int height) {
    std::fill(outline, outline + static_cast<size_t>(width) * height, 0u);
    auto isTarget = [&](int x, int y) {
        return (target[static_cast<size_t>(y) * width + x] & 0xFFu) == 0;
    };
    for (int y = 1; y <= height - 2; ++y) {
        for (int x = 1; x <= width - 2; ++x) {
            if (!isTarget(x, y)) continue;
            if (isTarget(x - 1, y) && isTarget(x + 1, y) && isTarget(x, y - 1) &&
                isTarget(x, y + 1))
                continue;
            for (int by = y - 1; by <= y + 1; ++by)
                std::fill(outline + static_cast<size_t>(by) * width + x - 1,
                          outline + static_cast<size_t>(by) * width + x + 2, 0xFFFFFFFFu);
        }
    }
}

// (~p) << 24 moves 255 - blue into the alpha byte and clears red, green and blue. Blue 100 becomes
// black at alpha 155.
void InkAlphaFromBlue(uint32_t* pixels, size_t count) {
    for (size_t i = 0; i < count; ++i)
        pixels[i] = (pixels[i] & 0xFFu) >= 240 ? 0u : (~pixels[i]) << 24;
}

} // namespace Vell

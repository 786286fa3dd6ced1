#pragma once
// The playfield's rules that need no widget and no image class: the records
// of blots and sparkles, the direction table, the level, timer and bonus
// formulas, blot growth, and the pixel passes over raw 0xAARRGGBB words that
// turn rendered ink into the target mask, the outline and the visible ink.
// The Board strings them together; tests check them one by one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/graphics/Rect.h"

namespace Vell {

// A target blot, a player blot or one of the eight nibs.
struct Blot {
    float x = 0.0f;
    float y = 0.0f;
    float size = 0.0f; // scales a 64-pixel square; 0..2.5
    int celColumn = 0;
    int celRow = 0;
    int direction = -1;     // owning direction 0..7, or -1 for a target blot
    bool held = false;      // jumped on the current press and the key is still down
    bool regrowing = false; // just jumped, swelling back quickly

    // The square the blot covers: side ceil(size * 64) made even, centred on
    // the truncated centre.
    Rect GetDestRect() const;
};

// A sparkle thrown up by the scan for every inked outline pixel.
struct Particle {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f; // radians
    float speed = 0.0f; // pixels per tick of the smooth step
    int alpha = 255;
};

constexpr int kNumDirections = 8;
constexpr int kMaxLevel = 49;

// One row of the direction table: index d is the nib, the key pair, the pad
// button and the indicator square of direction d.
struct DirectionInfo {
    int letterKey; // upper-case virtual-key code
    int keypadKey; // numeric-keypad virtual-key code
    int padButton; // logical dance-pad button
    double angle;  // radians, y grows downwards
    Rect square;   // indicator square at the lower left of the field
};

extern const DirectionInfo kDirections[kNumDirections];

// The direction of a letter or keypad key, or -1 for any other key.
int DirectionForKey(int keyCode);

// Target arms-and-spread parameter of a stage: 1 at levels 0..9 up to 5 at 40..49.
int TargetSpread(int level);
// Ticks of play for a stage started at this level.
int StageTimer(int level);
// Coverage in percent needed to rise from this level.
float LevelThreshold(int level);

// The bonus row matched by a coverage percentage (first row wins).
struct StageBonus {
    std::string message; // empty below 70 percent
    int score = 0;
    int levels = 0;
};
StageBonus BonusForCoverage(float coverage);

// Covered target pixels in percent; not a number when there is no target.
float CoveragePercent(int coveredPixels, int targetPixels);

// The level after a stage played at `level`: the bonus levels, then one up
// when the threshold is met and one down when it is missed, kept in 0..49.
int LevelAfterStage(int level, float coverage);

// One smooth step of growth. `directionHeld` is the state of the blot's own
// direction key (ignored for target blots).
void GrowBlot(Blot& blot, float step, bool directionHeld);

// Blue below 240 becomes opaque black, everything else opaque white.
void MakeTargetMaskPixels(uint32_t* pixels, size_t count);

// Sets a 3 by 3 block of opaque white in `outline` around every target pixel
// (blue byte 0) of `target` that has a non-target 4-neighbour. Border rows
// and columns are never centres. `outline` is cleared first.
void TraceOutlinePixels(const uint32_t* target, uint32_t* outline, int width, int height);

// The last pass of ink compositing: near-white becomes transparent, anything
// darker becomes black with alpha 255 - blue.
void InkAlphaFromBlue(uint32_t* pixels, size_t count);

} // namespace Vell

/*
 * Runs the playfield one stage at a time and turns each stage into score. NewStage lays out a
 * target of blots, renders it into the target image, masks it and traces its outline. During play,
 * Update turns direction presses into nib jumps and UpdateSmooth grows the blots each frame, while
 * Draw rebuilds the ink image only when inkDirty says the blots changed. When the timer runs out,
 * StopPlay freezes the ink and Update scans one row per tick against the target and the outline.
 * FinishStage then turns the counts into bonus and level and asks the application for the
 * transition. The three images share the field size and are indexed row by row with fieldWidth as
 * the stride.
 */
#include "game/Board.h"

#include <cmath>
#include <cstdio>

#include "framework/font/Font.h"
#include "framework/graphics/Graphics.h"
#include "framework/util/Rand.h"
#include "game/GameHost.h"
#include "game/TickChecksum.h"

namespace Vell {

namespace {

constexpr double kPi = 3.141592653589793;

// The ink colour is also used for the timer, the direction squares and the stage message;
// WithAlpha changes only its opacity.
constexpr Color kInkPurple(175, 57, 137, 255);
constexpr Color kScanRed(187, 45, 71, 255);
constexpr Color kPauseVeil(0, 0, 32, 128);
constexpr Color kPauseText(192, 192, 255, 255);

Color WithAlpha(Color c, int alpha) {
    c.alpha = alpha;
    return c;
}

// Both font helpers give 0 for a missing font, so texts are then placed as if they had no size.
int StringWidth(Font* font, const std::string& text) {
    return font ? font->StringWidth(text) : 0;
}
int FontHeight(Font* font) {
    return font ? font->GetHeight() : 0;
}

// The images are made here, so their pixels are in 32-bit form; null only
// when memory ran out.
uint32_t* Pixels(MemoryImage* image) {
    return image->GetBits();
}

void PixelsChanged(MemoryImage* image) {
    image->BitsChanged();
    image->CommitBits();
}

} // namespace

Board::Board(GameHost* application, int w, int h)
    : app(application), fieldWidth(w), fieldHeight(h) {
    // All three images take the field size, which ScanRow and the pixel helpers rely on when they
    // index rows by fieldWidth.
    for (auto* img : {&inkImage, &targetImage, &outlineImage}) {
        *img = std::make_unique<MemoryImage>();
        (*img)->Create(w, h);
        (*img)->Clear();
    }
    for (int d = 0; d < kNumDirections; ++d)
        nibs[d].direction = d;
}

Board::~Board() = default;

// One cel per axis when the drip art is missing or reports none, so each Rand() % below has a
// nonzero divisor and still makes exactly one draw, keeping the random sequence the same length.
int Board::DripColumns() const {
    return dripImage && dripImage->numCols > 0 ? dripImage->numCols : 1;
}
int Board::DripRows() const {
    return dripImage && dripImage->numRows > 0 ? dripImage->numRows : 1;
}

void Board::AddedToManager(WidgetManager* mgr) {
    Widget::AddedToManager(mgr);
    NewStage();
}

void Board::StartPlay() {
    phase = PHASE_PLAYING;
}

// Pauses nest: each pause adds one and each resume takes one, and the logic in Update and
// UpdateSmooth runs only while the count is zero.
void Board::SetPaused(bool paused) {
    if (paused) {
        MarkDirty();
        ++pauseCount;
    } else if (pauseCount > 0) {
        // A resume without its pause (focus regained by a Board created while
        // the window was in the background) must not leave the count below
        // zero, or the next toggle would resume again and never pause.
        --pauseCount;
    }
}

void Board::NewStage() {
    phase = PHASE_IDLE;
    scanRow = 0;
    particles.clear();

    // Random draws come in this order: the whole target in BuildTarget, then one cel shared by all
    // nibs, then the parchment cel. Demo playback replays that sequence, so the order must stay.
    BuildTarget(TargetSpread(level));
    RenderBlots(targetImage.get());
    MakeTargetMask(targetImage.get());
    TraceOutline();

    // The target's blots are only needed to render the target image; clearing them afterwards
    // starts play from the nibs alone.
    blots.clear();
    directionDown.fill(false);

    int column = Rand() % DripColumns();
    int row = Rand() % DripRows();
    for (int d = 0; d < kNumDirections; ++d) {
        Blot& nib = nibs[d];
        // Every nib starts on the centre at size 0.5 and not held, so the first press of any
        // direction jumps at once.
        nib.x = static_cast<float>(fieldWidth * 0.5);
        nib.y = static_cast<float>(fieldHeight * 0.5);
        nib.size = 0.5f;
        nib.direction = d;
        nib.held = false;
        nib.regrowing = false;
        nib.celColumn = column;
        nib.celRow = row;
    }

    // The timer counts ticks, and DrawTexts shows it in hundreds, so 100 ticks make one displayed
    // second.
    timer = StageTimer(level);
    int parchmentColumns =
        parchmentImage && parchmentImage->numCols > 0 ? parchmentImage->numCols : 1;
    parchmentCel = Rand() % parchmentColumns;
    // The new stage's ink must be rebuilt for its first frame even before play starts.
    inkDirty = true;
    message.clear();
}

void Board::BuildTarget(int spread) {
    // The direction flags mark the arms already used; the nibs must leave no
    // trace in the target.
    directionDown.fill(false);
    blots.clear();
    for (Blot& nib : nibs)
        nib.size = 0.0f;

    Blot seed;
    seed.x = static_cast<float>(fieldWidth * 0.5);
    seed.y = static_cast<float>(fieldHeight * 0.5);
    // The centre blot grows with the spread: for spread 2 its size is 0.5 + 0.05 * (5 * 2 + 10) =
    // 1.5.
    seed.size = 0.5f + 0.05f * static_cast<float>(5 * spread + 10);
    seed.celColumn = Rand() % DripColumns();
    seed.celRow = Rand() % DripRows();
    seed.direction = -1;
    blots.push_back(seed);

    // Each arm takes a direction not used before, so spread + 1 arms go out in distinct
    // directions; the do-while redraws until it finds a free one, which may take several Rand
    // calls.
    for (int arm = 0; arm < spread + 1; ++arm) {
        int d;
        do {
            d = Rand() % kNumDirections;
        } while (directionDown[d]);
        directionDown[d] = true;

        // Each arm starts from a copy of the seed and walks outward: every step adds 8 to 31
        // pixels along the arm's angle to the previous blot's position, so the blots form a chain.
        // With spread 2, an arm has 3 or 4 blots of size 1.0 to 2.9. The copies keep the seed's
        // direction of -1.
        Blot b = blots.front();
        int count = Rand() % spread + 3;
        for (int i = 0; i < count; ++i) {
            int step = Rand() % 24 + 8;
            b.x = static_cast<float>(b.x + std::cos(kDirections[d].angle) * step);
            b.y = static_cast<float>(b.y + std::sin(kDirections[d].angle) * step);
            b.size = static_cast<float>(Rand() % 20 + 10) / 10.0f;
            b.celColumn = Rand() % DripColumns();
            b.celRow = Rand() % DripRows();
            blots.push_back(b);
        }
    }
}

// Paints the image white, then stretches each blot's drip cel into its destination rectangle,
// clipped to the image: the blots first, then the nibs.
void Board::RenderBlots(MemoryImage* image) {
    const Rect full(0, 0, image->width, image->height);
    image->FillRect(full, Color::White, DRAWMODE_NORMAL);
    if (!dripImage) return;
    auto stamp = [&](const Blot& b) {
        Rect dest = b.GetDestRect();
        // A blot with no width, or with a cel outside the drip grid, is skipped rather than read
        // out of range.
        if (dest.width <= 0 || b.celColumn < 0 || b.celRow < 0 ||
            b.celColumn >= dripImage->numCols || b.celRow >= dripImage->numRows)
            return;
        image->StretchBlt(dripImage, dest, dripImage->GetCelRect(b.celColumn, b.celRow), full,
                          Color::White, DRAWMODE_NORMAL, false);
    };
    for (const Blot& b : blots)
        stamp(b);
    for (const Blot& nib : nibs)
        stamp(nib);
}

void Board::MakeTargetMask(MemoryImage* image) {
    uint32_t* px = Pixels(image);
    if (!px) return;
    // The pixel count is formed in size_t so a large field does not overflow int.
    MakeTargetMaskPixels(px, static_cast<size_t>(image->width) * image->height);
    PixelsChanged(image);
}

void Board::TraceOutline() {
    uint32_t* target = Pixels(targetImage.get());
    uint32_t* outline = Pixels(outlineImage.get());
    // Null bits mean an image could not be made; the outline is then left untouched.
    if (!target || !outline) return;
    TraceOutlinePixels(target, outline, fieldWidth, fieldHeight);
    PixelsChanged(outlineImage.get());
}

void Board::CompositeInk(MemoryImage* ink, MemoryImage* target, int alpha) {
    // White lightens the ink off the target; black leaves the ink on it as drawn.
    ink->Blt(target, 0, 0, Rect(0, 0, target->width, target->height), Color(255, 255, 255, alpha),
             DRAWMODE_ADDITIVE);
    if (uint32_t* px = Pixels(ink))
        InkAlphaFromBlue(px, static_cast<size_t>(ink->width) * ink->height);
    PixelsChanged(ink);
    // Cleared here, so any call to CompositeInk counts as a rebuild, not only those through
    // RebuildInk.
    inkDirty = false;
}

void Board::RebuildInk() {
    RenderBlots(inkImage.get());
    CompositeInk(inkImage.get(), targetImage.get(), 96);
}

void Board::Update() {
    Widget::Update();

    // The pad is read in every phase and while paused, so arrows pressed
    // during the countdown are already held when play starts.
    if (app) {
        // Pad buttons 2 to 9 are directions 0 to 7; button 4, for instance, sets directionDown[2].
        // Keyboard and pad share these flags, and a release from either one clears the flag.
        for (int button = 2; button <= 9; ++button) {
            if (app->PadJustPressed(button))
                directionDown[button - 2] = true;
            else if (app->PadJustReleased(button))
                directionDown[button - 2] = false;
        }
        // A pause press pauses when play is running and otherwise takes away one pause level.
        if (app->PadJustPressed(kPadPause)) SetPaused(pauseCount == 0);
        // A controller that comes out mid-stage leaves the player without
        // hands: the game waits for them.
        if (app->PadJustDisconnected() && pauseCount == 0) SetPaused(true);
        // A dance mat's button 1 does nothing here; a game controller's Back
        // is the Escape key.
        if (app->PadIsGameController() && app->PadJustPressed(kPadOptions)) app->ShowOptions();
    }

    // Everything below freezes while paused, but the pad edges above are still read, so a resume
    // press is never lost.
    if (pauseCount > 0) return;

    if (phase == PHASE_PLAYING) {
        // One step per tick. StopPlay takes over on the tick the timer reaches zero, and that tick
        // does no jumping.
        timer -= 1;
        if (timer <= 0) {
            StopPlay();
            return;
        }
        // held makes each press jump only once: a nib jumps on the first tick its direction is
        // down, then waits for a release before it can jump again.
        for (int d = 0; d < kNumDirections; ++d) {
            if (directionDown[d] && !nibs[d].held)
                NibJump(d);
            else if (!directionDown[d] && nibs[d].held)
                nibs[d].held = false;
        }
        // Marked on every playing tick, while Draw rebuilds at most once per frame however many
        // ticks ran.
        inkDirty = true;
    } else if (phase == PHASE_SCANNING) {
        // One row per tick, so a field 480 rows high takes 480 ticks to scan before FinishStage
        // runs.
        ScanRow(scanRow);
        scanRow += 1;
        if (scanRow >= fieldHeight) {
            phase = PHASE_IDLE;
            FinishStage();
        }
    }
}

// The nib leaves a copy of itself as a blot. The copy keeps the nib's direction, so Grow passes
// that key's state to GrowBlot. The nib then moves ahead by 0 to 15 pixels plus a quarter of its
// 64-pixel side and restarts at size 0. For size 1.0 and r = 5, the jump is 5 + 16 = 21 pixels, at
// the direction's angle plus -3 to +3 degrees. The draws come in a fixed order: distance, angle,
// column, row.
void Board::NibJump(int d) {
    Blot& nib = nibs[d];
    blots.push_back(nib);
    int r = Rand() % 16;
    double distance = r + nib.size * 64 * 0.25;
    double angle = kDirections[d].angle + (Rand() % 7 - 3) * kPi / 180.0;
    nib.x = static_cast<float>(nib.x + std::cos(angle) * distance);
    nib.y = static_cast<float>(nib.y + std::sin(angle) * distance);
    nib.held = true;
    nib.regrowing = true;
    nib.size = 0.0f;
    nib.celColumn = Rand() % DripColumns();
    nib.celRow = Rand() % DripRows();
}

void Board::StopPlay() {
    // The scan must measure the blots as the logic left them, whatever the
    // frame pacing: the last draw may be several ticks old (or not have
    // happened at all). The ink is rebuilt once here and never again during
    // the scan, so the field shows exactly what is measured.
    RebuildInk();
    phase = PHASE_SCANNING;
    scanRow = 0;
    targetPixels = 0;
    coveredPixels = 0;
}

// Runs per frame: step scales the growth and the sparkle motion, while the timer and the scan stay
// in Update's ticks.
void Board::UpdateSmooth(float step) {
    if (pauseCount > 0) return;
    if (phase == PHASE_PLAYING) {
        for (Blot& b : blots)
            Grow(b, step);
        for (Blot& nib : nibs)
            Grow(nib, step);
    }
    // Erasing leaves i in place, so the particle that shifts down into the slot is not skipped; a
    // sparkle starting at alpha 255 is gone after 51 calls.
    for (size_t i = 0; i < particles.size();) {
        Particle& p = particles[i];
        p.alpha -= 5; // per call: sparkles fade by frames, not by ticks
        if (p.alpha <= 0) {
            particles.erase(particles.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        p.x += std::cos(p.angle) * p.speed * step;
        p.y += std::sin(p.angle) * p.speed * step;
        ++i;
    }
    MarkDirty();
}

// Arm blots carry direction -1 and fail the range check, so they always grow as if not held.
void Board::Grow(Blot& blot, float step) {
    bool directionHeld =
        blot.direction >= 0 && blot.direction < kNumDirections && directionDown[blot.direction];
    GrowBlot(blot, step, directionHeld);
}

void Board::ScanRow(int row) {
    // Rows outside the field are ignored, so a stray scanRow cannot read past the images.
    if (row < 0 || row >= fieldHeight) return;
    const uint32_t* targetBits = Pixels(targetImage.get());
    const uint32_t* inkBits = Pixels(inkImage.get());
    const uint32_t* outlineBits = Pixels(outlineImage.get());
    if (!targetBits || !inkBits || !outlineBits) return;
    const size_t base = static_cast<size_t>(row) * fieldWidth;
    const uint32_t* target = targetBits + base;
    const uint32_t* ink = inkBits + base;
    const uint32_t* outline = outlineBits + base;
    for (int x = 0; x < fieldWidth; ++x) {
        // A target pixel is one whose low byte the mask left at zero, and it counts as covered
        // when the ink there is not zero. Outline pixels are scored on their own: each inked one
        // gives one point and one sparkle, whatever the target count does.
        if ((target[x] & 0xFFu) == 0) {
            ++targetPixels;
            if (ink[x] != 0) ++coveredPixels;
        }
        if (outline[x] != 0 && ink[x] != 0) {
            ++score;
            SpawnParticle(x, row);
        }
    }
}

void Board::SpawnParticle(int px, int py) {
    Particle p;
    p.x = static_cast<float>(px);
    p.y = static_cast<float>(py);
    // Angles run from 180 to 359 degrees. With y growing downwards, the sine there is zero or
    // negative, so sparkles drift up or sideways at 0.05 to 0.149 pixels per step.
    p.angle = static_cast<float>((Rand() % 180 + 180) * kPi / 180.0);
    p.speed = static_cast<float>(Rand() % 50 + 50) / 1000.0f;
    p.alpha = 255;
    particles.push_back(p);
}

void Board::FinishStage() {
    // Coverage decides the bonus and the next level. The result is kept in lastCoverage and
    // stagesFinished before the application is asked for the transition.
    float coverage = CoveragePercent(coveredPixels, targetPixels);
    StageBonus bonus = BonusForCoverage(coverage);
    if (!bonus.message.empty()) message = bonus.message;
    score += bonus.score;
    level = LevelAfterStage(level, coverage);
    lastCoverage = coverage;
    ++stagesFinished;
    if (app) app->ShowBlotFade(300);
}

void Board::AddToChecksum(TickChecksum& sum) const {
    auto blot = [&sum](const Blot& b) {
        sum.Add(b.x);
        sum.Add(b.y);
        sum.Add(b.size);
        sum.Add(b.celColumn);
        sum.Add(b.celRow);
        sum.Add(b.direction);
        sum.Add(b.held);
        sum.Add(b.regrowing);
    };
    // The blot count is added as well as the blots themselves, so a change in length shows up
    // apart from the contents; the nibs are a fixed array and need no count.
    sum.Add(static_cast<uint64_t>(blots.size()));
    for (const Blot& b : blots)
        blot(b);
    for (const Blot& b : nibs)
        blot(b);
    for (bool down : directionDown)
        sum.Add(down);
    sum.Add(static_cast<uint64_t>(particles.size()));
    for (const Particle& p : particles) {
        sum.Add(p.x);
        sum.Add(p.y);
        sum.Add(p.angle);
        sum.Add(p.speed);
        sum.Add(p.alpha);
    }
    for (int value : {pauseCount, level, score, timer, phase, scanRow, targetPixels,
                      coveredPixels, parchmentCel, stagesFinished})
        sum.Add(value);
    sum.Add(lastCoverage);
    sum.Add(message);
}

void Board::KeyDown(int keyCode) {
    // Keys set the same direction flags as the pad; DirectionForKey gives -1 for keys that are not
    // directions.
    int d = DirectionForKey(keyCode);
    if (d >= 0) directionDown[d] = true;
}

void Board::KeyUp(int keyCode) {
    int d = DirectionForKey(keyCode);
    if (d >= 0) {
        directionDown[d] = false;
    } else if (keyCode == kKeySpace) {
        // Space toggles pause on release, the same way the pad's pause button does.
        SetPaused(pauseCount == 0);
    } else if (keyCode == kKeyEscape) {
        if (app) app->ShowOptions();
    }
}

void Board::DrawBackground(Graphics* g) {
    if (!parchmentImage) return;
    int celW = parchmentImage->GetCelWidth();
    int celH = parchmentImage->GetCelHeight();
    // A cel with no size would never advance the tiling loops, so nothing is drawn.
    if (celW <= 0 || celH <= 0) return;
    for (int x = 0; x < fieldWidth; x += celW)
        for (int y = 0; y < fieldHeight; y += celH)
            g->DrawImageCel(parchmentImage, x, y, parchmentCel, 0);
}

void Board::Draw(Graphics* g) {
    DrawBackground(g);

    g->SetColorizeImages(true);
    // The target shows as a faint tint at alpha 16 beneath the ink.
    g->SetColor(Color(255, 255, 255, 16));
    g->DrawImage(targetImage.get(), 0, 0);
    g->SetColorizeImages(false);

    // While paused the player's ink is hidden and not rebuilt.
    if (pauseCount == 0) {
        // Ticks that change the blots only set inkDirty; the rebuild itself happens here, once per
        // drawn frame.
        if (inkDirty) RebuildInk();
        g->DrawImage(inkImage.get(), 0, 0);
    }

    g->SetColorizeImages(true);
    g->SetColor(WithAlpha(kInkPurple, 128));
    g->DrawImage(outlineImage.get(), 0, 0);
    g->SetColorizeImages(false);

    // The scan line is three pixels thick: the current row is solid and the rows above and below
    // are at half alpha.
    if (phase == PHASE_SCANNING) {
        g->SetColor(kScanRed);
        g->DrawLine(0, scanRow, fieldWidth, scanRow);
        g->SetColor(WithAlpha(kScanRed, 128));
        g->DrawLine(0, scanRow - 1, fieldWidth, scanRow - 1);
        g->DrawLine(0, scanRow + 1, fieldWidth, scanRow + 1);
    }

    if (!particles.empty()) {
        g->SetColorizeImages(true);
        for (const Particle& p : particles) {
            g->SetColor(Color(255, 255, 255, p.alpha));
            // Sparkles are centred on their position; without the art they still fade but draw
            // nothing.
            if (particleImage)
                g->DrawImageF(particleImage, p.x - static_cast<float>(particleImage->width / 2),
                              p.y - static_cast<float>(particleImage->height / 2));
        }
        g->SetColorizeImages(false);
    }

    DrawTexts(g);
}

void Board::DrawTexts(Graphics* g) {
    char text[32];

    g->SetFont(scoreFont);
    g->SetColor(Color::Black);
    std::snprintf(text, sizeof text, "%d", score);
    // The score is right-aligned, 20 pixels in from the right edge and 20 up from the bottom.
    g->DrawString(text, fieldWidth - StringWidth(scoreFont, text) - 20, fieldHeight - 20);

    // The last five seconds blink red once per second.
    g->SetFont(spattixFont);
    // Below 500 ticks, the red's alpha is 255 - 2 * (timer % 100): at 499 it is 57 and it
    // brightens to 255 at 400, then drops again, so it pulses once per displayed second.
    if (timer >= 500)
        g->SetColor(kInkPurple);
    else
        g->SetColor(Color(255, 0, 0, 255 - 2 * (timer % 100)));
    // The count rounds up: 499 shows 5, 1 shows 1, and 0 or below shows 0.
    std::snprintf(text, sizeof text, "%d", timer <= 0 ? 0 : timer / 100 + 1);
    g->DrawString(text, fieldWidth / 2 - StringWidth(spattixFont, text) / 2,
                  FontHeight(spattixFont) - 20);

    for (int d = 0; d < kNumDirections; ++d) {
        // Each direction square fills darker while its direction is down.
        g->SetColor(WithAlpha(kInkPurple, directionDown[d] ? 128 : 32));
        g->FillRect(kDirections[d].square);
        g->SetColor(WithAlpha(kInkPurple, 255));
        g->DrawRect(kDirections[d].square);
    }

    if (!message.empty()) {
        g->SetColor(kInkPurple);
        g->SetFont(spattixFont);
        g->DrawString(message, fieldWidth / 2 - StringWidth(spattixFont, message) / 2,
                      fieldHeight / 2 + 100);
    }

    // The pause veil is drawn last, so it lies over the field and every text.
    if (pauseCount > 0) {
        g->SetColor(kPauseVeil);
        g->FillRect(0, 0, fieldWidth, fieldHeight);
        g->SetColor(kPauseText);
        g->SetFont(spattixFont);
        const std::string paused = "Paused";
        g->DrawString(paused, fieldWidth / 2 - StringWidth(spattixFont, paused) / 2,
                      fieldHeight / 2 + FontHeight(spattixFont) / 2);
    }
}

} // namespace Vell

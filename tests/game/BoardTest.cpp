/*
 * Tests for Board that drive its logic step by step and compare the results with values recomputed
 * here. Ticks call Update, growth and particle motion come from UpdateSmooth called by hand, keys
 * go through KeyDown and KeyUp, and pad edges and the host calls made in reply travel through
 * FakeHost's sets and call list. Randomness is checked by seeding the global generator with
 * SeedRand and a local MTRand with the same number, then replaying the draws in the order the
 * rules give. A final Rand() == ref.Next() shows that no extra or missing draw happened.
 * BoardFixture provides full-size boards; ScanFixture builds tiny boards from painted pictures for
 * the scan.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "BoardFixtures.h"
#include "FakeHost.h"
#include "framework/util/Rand.h"
#include "framework/widget/WidgetManager.h"
#include "game/Board.h"

using namespace Vell;
using Vell::Test::FakeHost;
using Vell::Test::Paint;
using Vell::Test::SolidGrid;

namespace {

// Used to turn degrees into radians, both for the jump jitter and for the particle angles.
constexpr double kPi = 3.141592653589793;

// A full-size Board with opaque black drip cels (3 columns by 2 rows of 16 by
// 16), so that every blot inks exactly its destination square, and a
// parchment of 4 columns.
struct BoardFixture : testing::Test {
    // Each test gets a fresh FakeHost, so host.calls starts empty and the pad sets hold only what
    // the test puts in them.
    FakeHost host;
    // Three columns by two rows, which is why the cel draws below take % 3 and % 2.
    std::unique_ptr<MemoryImage> drip = SolidGrid(3, 2, 16, 16, 0xFF000000u);
    std::unique_ptr<MemoryImage> parchment = SolidGrid(4, 1, 8, 8, 0xFFE0D0B0u);
    // Declared after the images, so it is destroyed before them; the Board keeps raw pointers to
    // both images.
    std::unique_ptr<Board> board;

    void SetUp() override { board = MakeBoard(640, 480); }

    // The art is attached after Resize, and the fixture keeps ownership of it. Boards made here
    // for a second play-through share the same images.
    std::unique_ptr<Board> MakeBoard(int w, int h) {
        auto b = std::make_unique<Board>(&host, w, h);
        b->Resize(0, 0, w, h);
        b->dripImage = drip.get();
        b->parchmentImage = parchment.get();
        return b;
    }

    // The logic step only, with no UpdateSmooth, so nothing grows between ticks unless a test
    // calls UpdateSmooth itself.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            board->Update();
    }
    // What Draw does to the ink when it is dirty.
    void RenderInk() {
        // The 96 is the amount the composite adds off the target; the compositing test below works
        // through the same number.
        board->RenderBlots(board->inkImage.get());
        board->CompositeInk(board->inkImage.get(), board->targetImage.get(), 96);
    }
};

// The nib's position after a jump with draws r (distance) and j (jitter).
float JumpX(float x, int d, int r, int j, float sizeBefore) {
    // The jitter j runs from 0 to 6, so the angle moves by -3 to +3 degrees. The distance is r
    // plus a quarter of the nib's side, which is size * 64. For size 0.5 the side is 32, so r = 5
    // moves the nib 5 + 8 = 13 pixels.
    double angle = kDirections[d].angle + (j - 3) * kPi / 180.0;
    return static_cast<float>(x + std::cos(angle) * (r + sizeBefore * 64 * 0.25));
}
// The same angle and distance as JumpX, taken along the sine.
float JumpY(float y, int d, int r, int j, float sizeBefore) {
    double angle = kDirections[d].angle + (j - 3) * kPi / 180.0;
    return static_cast<float>(y + std::sin(angle) * (r + sizeBefore * 64 * 0.25));
}

// The target of BuildTarget(a), drawn from `ref` in the order the rules give:
// the seed's cel, then per arm the direction (redrawn while used), the blot
// count, and per blot the step, the size and the cel.
std::vector<Blot> ReferenceTarget(MTRand& ref, int a, int cols, int rows, int w, int h) {
    // Each arm is a chain: b starts at the seed and every step moves on from the blot before it,
    // not from the seed. The sizes are compared exactly, so the float and double steps must stay
    // the same as the Board's.
    std::vector<Blot> out;
    Blot seed;
    seed.x = static_cast<float>(w * 0.5);
    seed.y = static_cast<float>(h * 0.5);
    // For spread a = 1 this gives 0.5 + 0.05 * 15 = 1.25. Spreads 3 and 5 give 1.75 and 2.25, the
    // seed sizes the layout test expects for levels 0, 25 and 49.
    seed.size = 0.5f + 0.05f * static_cast<float>(5 * a + 10);
    seed.celColumn = ref.Next() % cols;
    seed.celRow = ref.Next() % rows;
    out.push_back(seed);
    std::set<int> used;
    // There are a + 1 arms, each in a direction not used before. The redraw loop can only finish
    // while a + 1 is at most 8.
    for (int arm = 0; arm < a + 1; ++arm) {
        int d;
        do {
            d = ref.Next() % 8;
        } while (used.count(d));
        used.insert(d);
        Blot b = seed;
        // For a = 1 the count is always 3, but the draw still happens and moves the sequence on.
        int n = ref.Next() % a + 3;
        for (int i = 0; i < n; ++i) {
            // Steps run from 8 to 31 pixels along the arm's angle, with no jitter, unlike a nib's
            // jump.
            int step = ref.Next() % 24 + 8;
            b.x = static_cast<float>(b.x + std::cos(kDirections[d].angle) * step);
            b.y = static_cast<float>(b.y + std::sin(kDirections[d].angle) * step);
            // Sizes run from 1.0 to 2.9 in tenths.
            b.size = static_cast<float>(ref.Next() % 20 + 10) / 10.0f;
            b.celColumn = ref.Next() % cols;
            b.celRow = ref.Next() % rows;
            out.push_back(b);
        }
    }
    return out;
}

// The size is asserted first, so the loop never indexes past the shorter vector. SCOPED_TRACE
// labels each failure with the blot's index.
void ExpectSameBlots(const std::vector<Blot>& actual, const std::vector<Blot>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].size, expected[i].size);
        EXPECT_EQ(actual[i].celColumn, expected[i].celColumn);
        EXPECT_EQ(actual[i].celRow, expected[i].celRow);
        EXPECT_EQ(actual[i].direction, expected[i].direction);
        EXPECT_EQ(actual[i].held, expected[i].held);
        EXPECT_EQ(actual[i].regrowing, expected[i].regrowing);
    }
}

} // namespace

// --- Stage layout ----------------------------------------------------------

TEST_F(BoardFixture, BuildTargetDrawsInTheStatedOrder) {
    // The expected seed sizes below imply spreads of 1, 3 and 5 for these levels. A separate seed
    // per level keeps each round's draws independent.
    for (int level : {0, 25, 49}) {
        SCOPED_TRACE(level);
        const uint32_t seed = 1000 + level;
        SeedRand(seed);
        MTRand ref(seed);
        const int a = TargetSpread(level);
        board->directionDown[0] = true; // cleared: the flags mark the arms
        board->BuildTarget(a);

        // BuildTarget leaves every nib at size 0.
        for (const Blot& nib : board->nibs)
            EXPECT_EQ(nib.size, 0.0f);
        std::vector<Blot> expected = ReferenceTarget(ref, a, 3, 2, 640, 480);
        ExpectSameBlots(board->blots, expected);
        EXPECT_EQ(board->blots[0].size, level == 0 ? 1.25f : level == 49 ? 2.25f : 1.75f);
        EXPECT_EQ(std::count(board->directionDown.begin(), board->directionDown.end(), true), a + 1)
            << "one flag per arm, no two arms share a direction";
        // Both generators started from the same seed, so equal next values mean the Board used
        // exactly as many draws as the reference.
        EXPECT_EQ(Rand(), ref.Next()) << "no extra draws";
    }
}

// The state is set to non-default values first, to show which of them NewStage resets and which it
// carries over.
TEST_F(BoardFixture, NewStageLaysOutTargetNibsTimerAndParchment) {
    board->level = 13;
    board->message = "80% Bonus!";
    board->particles.push_back(Particle{});
    board->directionDown[4] = true;
    board->phase = Board::PHASE_SCANNING;
    board->scanRow = 100;
    board->score = 77;

    // After the target comes the nib cel (column, then row) and then the parchment cel, matching
    // the three draws below.
    SeedRand(42);
    MTRand ref(42);
    board->NewStage();
    std::vector<Blot> target = ReferenceTarget(ref, 2, 3, 2, 640, 480);
    // All eight nibs share this one cel, as the loop further down checks.
    int column = ref.Next() % 3;
    int row = ref.Next() % 2;
    int parchmentCel = ref.Next() % 4;
    EXPECT_EQ(Rand(), ref.Next()) << "no extra draws";

    EXPECT_EQ(board->phase, Board::PHASE_IDLE);
    EXPECT_EQ(board->scanRow, 0);
    EXPECT_TRUE(board->particles.empty());
    EXPECT_TRUE(board->blots.empty());
    for (bool down : board->directionDown)
        EXPECT_FALSE(down);
    EXPECT_EQ(board->timer, 1500 + 500 - 150);
    EXPECT_TRUE(board->inkDirty);
    EXPECT_TRUE(board->message.empty());
    EXPECT_EQ(board->score, 77) << "the score runs on across stages";
    EXPECT_EQ(board->level, 13);
    EXPECT_EQ(board->parchmentCel, parchmentCel);
    for (int d = 0; d < 8; ++d) {
        const Blot& nib = board->nibs[d];
        EXPECT_EQ(nib.x, 320.0f);
        EXPECT_EQ(nib.y, 240.0f);
        EXPECT_EQ(nib.size, 0.5f);
        EXPECT_EQ(nib.direction, d);
        EXPECT_FALSE(nib.held || nib.regrowing);
        EXPECT_EQ(nib.celColumn, column);
        EXPECT_EQ(nib.celRow, row);
    }

    // With opaque black cels the target mask is exactly the union of the
    // target blots' squares; the outline is traced from that mask.
    std::vector<uint32_t> expected(640 * 480, 0xFFFFFFFFu);
    // The squares are clipped to the field before filling, so blots hanging over an edge only
    // count their visible part.
    for (const Blot& b : target) {
        Rect r = b.GetDestRect().Intersection(Rect(0, 0, 640, 480));
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                expected[y * 640 + x] = 0xFF000000u;
    }
    const uint32_t* mask = board->targetImage->GetBits();
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), mask));
    // The seed blot at spread 2 has size 0.5 + 0.05 * 20 = 1.5, which gives a side of 1.5 * 64 =
    // 96.
    EXPECT_GE(std::count(expected.begin(), expected.end(), 0xFF000000u), 96 * 96)
        << "the seed blot alone at spread 2";
    std::vector<uint32_t> outline(640 * 480);
    // The same tracing function fills the expected outline, and the whole buffer is compared with
    // the Board's outlineImage.
    TraceOutlinePixels(expected.data(), outline.data(), 640, 480);
    EXPECT_TRUE(std::equal(outline.begin(), outline.end(), board->outlineImage->GetBits()));
    EXPECT_GT(std::count(outline.begin(), outline.end(), 0xFFFFFFFFu), 0);
}

// The timer is zeroed beforehand, so the value of 1500 after AddWidget can only come from a fresh
// stage laid out at level 0.
TEST_F(BoardFixture, AddingToTheManagerLaysOutTheFirstStage) {
    WidgetManager manager(nullptr);
    SeedRand(3);
    board->timer = 0;
    // The widget is removed again before the local manager goes out of scope.
    manager.AddWidget(board.get());
    EXPECT_EQ(board->manager, &manager);
    EXPECT_EQ(board->timer, 1500);
    EXPECT_TRUE(board->inkDirty);
    manager.RemoveWidget(board.get());
}

// With no drip image, the cel counts are taken as 1 column and 1 row, and with no parchment the
// cel stays 0. The modulo-1 draws are still made, which keeps the sequence in step.
TEST_F(BoardFixture, MissingArtStillLaysOutAStage) {
    board->dripImage = nullptr;
    board->parchmentImage = nullptr;
    SeedRand(8);
    MTRand ref(8);
    board->NewStage();
    // Passing 1 and 1 as the cel counts makes every cel draw come out as 0 while still using a
    // value from ref.
    std::vector<Blot> target = ReferenceTarget(ref, 1, 1, 1, 640, 480);
    ref.Next(), ref.Next(), ref.Next(); // nib cel, parchment cel
    EXPECT_EQ(Rand(), ref.Next()) << "the draws happen even without art";
    EXPECT_EQ(board->parchmentCel, 0);
    const uint32_t* mask = board->targetImage->GetBits();
    // Without cels nothing is inked into the target mask, so every pixel stays white and there is
    // no target to measure.
    EXPECT_EQ(std::count(mask, mask + 640 * 480, 0xFFFFFFFFu), 640 * 480) << "nothing to measure";
}

// --- Keys, jumps and the pause --------------------------------------------

TEST_F(BoardFixture, KeysSetAndClearDirectionFlags) {
    // Index d is the direction: a letter and a keypad code for each, in the same order as
    // kDirections.
    const int keys[8][2] = {{'Q', 103}, {'W', 104}, {'E', 105}, {'D', 102},
                            {'C', 99},  {'X', 98},  {'Z', 97},  {'A', 100}};
    for (int d = 0; d < 8; ++d) {
        for (int k : keys[d]) {
            board->KeyDown(k);
            EXPECT_TRUE(board->directionDown[d]) << k;
            board->KeyUp(k);
            EXPECT_FALSE(board->directionDown[d]) << k;
        }
    }
    // Keys outside the table must set no flag, toggle no pause and make no host call.
    for (int k : {37, 38, 39, 40, 101, int('S'), 13}) {
        board->KeyDown(k);
        board->KeyUp(k);
    }
    for (bool down : board->directionDown)
        EXPECT_FALSE(down);
    EXPECT_EQ(board->pauseCount, 0);
    EXPECT_TRUE(host.calls.empty());
}

// Like space, Escape acts on release, not on press.
TEST_F(BoardFixture, EscapeOnReleaseAsksForTheOptions) {
    board->KeyDown(27);
    EXPECT_TRUE(host.calls.empty());
    board->KeyUp(27);
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowOptions"});
}

// Both flags are set within the same tick. The nibs then jump in index order, whatever order the
// keys were pressed in.
TEST_F(BoardFixture, SeveralKeysInOneTickJumpInIndexOrder) {
    SeedRand(11);
    board->NewStage();
    board->StartPlay();
    SeedRand(99);
    MTRand ref(99);

    board->KeyDown('D'); // direction 3, pressed first
    board->KeyDown(103); // keypad 7 = direction 0
    Tick();

    ASSERT_EQ(board->blots.size(), 2u);
    // Nib 0 jumps first: its copy is the first blot, its draws come first.
    EXPECT_EQ(board->blots[0].direction, 0);
    EXPECT_EQ(board->blots[1].direction, 3);
    EXPECT_EQ(board->blots[0].x, 320.0f);
    EXPECT_EQ(board->blots[0].size, 0.5f);
    // The draws for each jumping nib are distance r % 16, jitter j % 7, then cel column and row.
    // Nib 0's four draws all come before nib 3's.
    for (int d : {0, 3}) {
        int r = ref.Next() % 16;
        int j = ref.Next() % 7;
        const Blot& nib = board->nibs[d];
        EXPECT_EQ(nib.x, JumpX(320.0f, d, r, j, 0.5f)) << d;
        EXPECT_EQ(nib.y, JumpY(240.0f, d, r, j, 0.5f)) << d;
        EXPECT_EQ(nib.celColumn, ref.Next() % 3);
        EXPECT_EQ(nib.celRow, ref.Next() % 2);
        EXPECT_TRUE(nib.held);
        EXPECT_TRUE(nib.regrowing);
        EXPECT_EQ(nib.size, 0.0f);
    }
    EXPECT_EQ(Rand(), ref.Next());
    // Each playing tick takes one off the timer.
    EXPECT_EQ(board->timer, 1499);
    EXPECT_TRUE(board->inkDirty);
}

// A nib that jumps becomes held, so a key kept down for 30 ticks gives a single blot and four
// draws in all.
TEST_F(BoardFixture, AHeldKeyJumpsOnceAndAJumpAtSizeZeroMovesOnlyTheRandomPart) {
    SeedRand(11);
    board->NewStage();
    board->StartPlay();
    SeedRand(5);
    MTRand ref(5);

    board->KeyDown('W');
    Tick(30); // held: one jump only
    EXPECT_EQ(board->blots.size(), 1u);
    int r1 = ref.Next() % 16, j1 = ref.Next() % 7;
    ref.Next(), ref.Next();
    EXPECT_EQ(Rand(), ref.Next()) << "a held key draws nothing more";
    // Both generators are reseeded so that the second jump's draws start from a known point.
    SeedRand(6);
    ref.Seed(6);
    float y1 = JumpY(240.0f, 1, r1, j1, 0.5f);
    EXPECT_EQ(board->nibs[1].y, y1);

    // Releasing the key clears held. Only growth ends regrowing, and no smooth update runs here.
    board->KeyUp('W');
    Tick();
    EXPECT_FALSE(board->nibs[1].held);
    EXPECT_TRUE(board->nibs[1].regrowing) << "release alone does not end the regrowth";

    // No smooth update in between: the nib is still at size 0.
    board->KeyDown('W');
    Tick();
    ASSERT_EQ(board->blots.size(), 2u);
    EXPECT_EQ(board->blots[1].size, 0.0f);
    int r2 = ref.Next() % 16, j2 = ref.Next() % 7;
    // With sizeBefore 0 the quarter-side term vanishes, so the distance moved is r2 alone, which
    // is below 16.
    EXPECT_EQ(board->nibs[1].x, JumpX(board->blots[1].x, 1, r2, j2, 0.0f));
    EXPECT_EQ(board->nibs[1].y, JumpY(y1, 1, r2, j2, 0.0f));
    double moved = std::hypot(board->nibs[1].x - board->blots[1].x, board->nibs[1].y - y1);
    EXPECT_NEAR(moved, r2, 1e-3);
    EXPECT_LT(moved, 16.0);
}

// NewStage leaves the phase at PHASE_IDLE. Ticks then neither count the timer down nor draw random
// numbers.
TEST_F(BoardFixture, NoJumpsOutsideThePlayingPhase) {
    SeedRand(11);
    board->NewStage();
    SeedRand(12);
    MTRand ref(12);
    board->KeyDown('Q');
    Tick(5);
    EXPECT_TRUE(board->blots.empty());
    EXPECT_EQ(board->timer, 1500);
    EXPECT_EQ(Rand(), ref.Next());
    board->StartPlay(); // key held through the countdown: jumps on the first playing tick
    Tick();
    EXPECT_EQ(board->blots.size(), 1u);
}

// Space toggles on KeyUp, and pad button 0 toggles on a press edge. A toggle pauses at count 0 and
// otherwise lowers the count by one, as the checks below show.
TEST_F(BoardFixture, PauseTogglesWithSpaceAndPadButtonZero) {
    board->KeyDown(32);
    EXPECT_EQ(board->pauseCount, 0) << "space acts on release";
    board->KeyUp(32);
    EXPECT_EQ(board->pauseCount, 1);
    host.padPressed = {0};
    Tick();
    host.padPressed.clear();
    EXPECT_EQ(board->pauseCount, 0) << "the pad undoes a pause made by space";
    host.padPressed = {0};
    Tick();
    host.padPressed.clear();
    Tick();
    EXPECT_EQ(board->pauseCount, 1) << "one toggle per press";
    board->KeyUp(32);
    EXPECT_EQ(board->pauseCount, 0) << "space undoes a pause made by the pad";

    // Two pauses from outside (focus and options) are not undone by one toggle.
    board->SetPaused(true);
    board->SetPaused(true);
    board->KeyUp(32);
    EXPECT_EQ(board->pauseCount, 1);
    board->SetPaused(false);
    EXPECT_EQ(board->pauseCount, 0);
}

// SetPaused(false) at count 0 leaves it at 0, not below, so the next toggle still pauses.
TEST_F(BoardFixture, AResumeWithoutAPauseKeepsTheCountAtZero) {
    // Focus regained by a Board that was created while the window was in the
    // background: the next toggle must still pause.
    board->SetPaused(false);
    EXPECT_EQ(board->pauseCount, 0);
    board->KeyUp(32);
    EXPECT_EQ(board->pauseCount, 1);
}

// Resuming does not set dirty; the next update takes care of redrawing.
TEST_F(BoardFixture, SetPausedMarksDirtyOnlyWhenPausing) {
    board->dirty = false;
    board->SetPaused(true);
    EXPECT_TRUE(board->dirty);
    board->dirty = false;
    board->SetPaused(false);
    EXPECT_FALSE(board->dirty);
}

// The particle's alpha 200 is a marker: while paused, it must not fade.
TEST_F(BoardFixture, PauseFreezesTimerGrowthAndParticlesButNotTheFlags) {
    SeedRand(11);
    board->NewStage();
    board->StartPlay();
    board->particles.push_back(Particle{10, 10, 4.0f, 0.1f, 200});
    board->SetPaused(true);
    board->dirty = false;

    board->KeyDown('E');
    // Pad buttons map to direction button - 2, so button 5 is direction 3.
    host.padPressed = {5}; // direction 3
    Tick(10);
    host.padPressed.clear();
    board->UpdateSmooth(1.0f);
    EXPECT_TRUE(board->directionDown[2]);
    EXPECT_TRUE(board->directionDown[3]);
    EXPECT_EQ(board->timer, 1500);
    EXPECT_TRUE(board->blots.empty());
    EXPECT_EQ(board->nibs[0].size, 0.5f);
    EXPECT_EQ(board->particles[0].alpha, 200);
    EXPECT_FALSE(board->dirty);

    host.padReleased = {5};
    Tick();
    host.padReleased.clear();
    EXPECT_FALSE(board->directionDown[3]) << "the pad is read while paused";

    // Only 'E' (direction 2) is still down, since pad button 5 was released while paused, so one
    // blot appears.
    board->SetPaused(false);
    Tick();
    ASSERT_EQ(board->blots.size(), 1u) << "the key held over the pause jumps on the first tick";
    EXPECT_EQ(board->blots[0].direction, 2);
    EXPECT_EQ(board->timer, 1499);
}

// Buttons 2 to 9 map to directions 0 to 7. A press edge sets the flag, a release edge clears it,
// and a tick with neither edge leaves it alone.
TEST_F(BoardFixture, PadButtonsFollowEdges) {
    for (int button = 2; button <= 9; ++button) {
        host.padPressed = {button};
        Tick();
        EXPECT_TRUE(board->directionDown[button - 2]);
        host.padPressed.clear();
        Tick();
        EXPECT_TRUE(board->directionDown[button - 2]) << "no edge, no change";
        host.padReleased = {button};
        Tick();
        EXPECT_FALSE(board->directionDown[button - 2]);
        host.padReleased.clear();
    }
    // On a pad that is not a controller, buttons 1 and 10 are both ignored.
    host.padPressed = {1, 10};
    Tick();
    for (bool down : board->directionDown)
        EXPECT_FALSE(down);
    EXPECT_EQ(board->pauseCount, 0);
    EXPECT_TRUE(host.calls.empty()) << "a dance mat's button 1 does nothing here";
}

// A game controller's Back opens the options, as Escape does; a controller
// pulled out during play pauses the game once (and never resumes it).
TEST_F(BoardFixture, ControllerBackOpensTheOptionsAndAPulledControllerPauses) {
    // When the pad is a controller, button 1 asks for the options.
    host.padIsController = true;
    host.padPressed = {1};
    Tick();
    host.padPressed.clear();
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowOptions"});

    // A disconnect pauses only while the count is 0, so a second tick adds no second pause.
    host.padDisconnected = true;
    Tick();
    EXPECT_EQ(board->pauseCount, 1);
    Tick();
    EXPECT_EQ(board->pauseCount, 1) << "already paused: no second pause";
    host.padDisconnected = false;
    host.padPressed = {0}; // Start on the controller plugged back in
    Tick();
    EXPECT_EQ(board->pauseCount, 0);
}

// --- Growth and particles -------------------------------------------------

TEST_F(BoardFixture, SmoothUpdateGrowsOnlyWhilePlaying) {
    SeedRand(11);
    board->NewStage();
    board->UpdateSmooth(1.0f);
    EXPECT_EQ(board->nibs[0].size, 0.5f);

    board->StartPlay();
    board->KeyDown('Q');
    Tick(); // nib 0 jumps: the blot left behind keeps direction 0 and held = false
    board->dirty = false;
    // With dt 2 the regrowing nib gains 0.03 per unit, an idle nib 0.0005 and a blot whose
    // direction is held 0.0015. That makes 0.06, +0.001 and +0.003 here.
    board->UpdateSmooth(2.0f);
    EXPECT_TRUE(board->dirty);
    EXPECT_FLOAT_EQ(board->nibs[0].size, 0.06f);          // regrowing
    EXPECT_FLOAT_EQ(board->nibs[1].size, 0.5f + 0.001f);  // idle nib
    EXPECT_FLOAT_EQ(board->blots[0].size, 0.5f + 0.003f); // its direction is held
    board->KeyUp('Q');
    board->UpdateSmooth(1.0f);
    // Once Q is released the blot grows at the idle rate: 0.0005 for dt 1.
    EXPECT_FLOAT_EQ(board->blots[0].size, 0.5f + 0.003f + 0.0005f);
}

// Alpha falls by 5 on each call whatever dt is, and a particle is removed once it reaches 0.
// Position moves by speed * dt along the angle.
TEST_F(BoardFixture, ParticlesFadePerCallAndMoveByStep) {
    board->particles.push_back(Particle{100, 50, static_cast<float>(3 * kPi / 2), 0.08f, 255});
    board->particles.push_back(Particle{0, 0, 0.0f, 0.05f, 5});
    board->particles.push_back(Particle{7, 7, 0.0f, 0.05f, 12});
    // Angle 3π/2 points up, so y drops by 0.08 * 2 = 0.16. The alpha-12 particle moves 0.05 * 2 =
    // 0.1 to the right and fades to 7.
    board->UpdateSmooth(2.0f);
    ASSERT_EQ(board->particles.size(), 2u) << "alpha 5 reaches 0 and is removed";
    EXPECT_EQ(board->particles[0].alpha, 250);
    EXPECT_NEAR(board->particles[0].x, 100.0f, 1e-5);
    EXPECT_NEAR(board->particles[0].y, 50.0f - 0.16f, 1e-5);
    EXPECT_EQ(board->particles[1].alpha, 7);
    EXPECT_NEAR(board->particles[1].x, 7.1f, 1e-5);
    // With 0.25, alpha goes from 7 to 2, then falls past 0 and the particle is removed, while the
    // first particle goes 250, 245, 240.
    board->UpdateSmooth(0.25f);
    ASSERT_EQ(board->particles.size(), 2u);
    board->UpdateSmooth(0.25f);
    ASSERT_EQ(board->particles.size(), 1u);
    EXPECT_EQ(board->particles[0].alpha, 240);
}

// --- Timer, scan, scoring --------------------------------------------------

TEST_F(BoardFixture, TimerRunsOutIntoTheScanAndTheScanIntoTheNextFade) {
    // At level 9 the stage timer is 1050.
    board->level = 9;
    SeedRand(11);
    board->NewStage();
    ASSERT_EQ(board->timer, 1050);
    board->StartPlay();
    // 1049 ticks leave 1 on the timer; the next tick reaches 0 and starts the scan.
    Tick(1049);
    EXPECT_EQ(board->phase, Board::PHASE_PLAYING);
    EXPECT_EQ(board->timer, 1);
    board->inkDirty = true;
    Tick();
    EXPECT_EQ(board->phase, Board::PHASE_SCANNING);
    EXPECT_EQ(board->timer, 0);
    EXPECT_FALSE(board->inkDirty) << "the ink is rebuilt for the scan, not again during it";
    EXPECT_EQ(board->scanRow, 0);

    // The scan does one row per tick, so 479 ticks reach row 479. The 480th tick finishes the
    // 480-row field.
    Tick(479);
    EXPECT_EQ(board->scanRow, 479);
    EXPECT_TRUE(host.calls.empty());
    Tick();
    EXPECT_EQ(board->phase, Board::PHASE_IDLE);
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowBlotFade 300"});
    EXPECT_EQ(board->stagesFinished, 1);
    // Never drawn, yet measured: the eight nibs sit on each other at the
    // centre, one 32 by 32 square inside the target's seed blot. Far too
    // little: a failed stage.
    EXPECT_EQ(board->coveredPixels, 32 * 32);
    // Nib size 0.5 gives a side of 32, which is why the cover is exactly 32 * 32.
    EXPECT_GT(board->targetPixels, 32 * 32);
    EXPECT_EQ(board->level, 8);
    Tick(100);
    EXPECT_EQ(host.calls.size(), 1u) << "idle after the scan";
}

// The stage result comes from the blots as the logic left them: the same
// ticks give the same scan whether the field was drawn every tick, only now
// and then, or never (a draw rebuilds the ink from whatever blots exist at
// that moment, so stale ink must not reach the scan).
TEST_F(BoardFixture, TheScanDoesNotDependOnWhenTheFieldWasDrawn) {
    // covered, target, score and level are compared across runs, along with the ink image as it
    // stood when the scan began.
    struct Result {
        int covered, target, score, level;
        std::vector<uint32_t> ink;
    };
    // A new board is made each time and the stage is replayed from seed 23, so the runs differ
    // only in how often the ink is rendered.
    auto play = [&](int drawEvery) {
        board = MakeBoard(640, 480);
        board->level = 9;
        SeedRand(23);
        board->NewStage();
        board->StartPlay();
        // Every 40 ticks the next key in the list is pressed and held for 10 ticks.
        static const int kKeys[3] = {'D', 'Z', 'E'};
        for (int t = 0; board->phase == Board::PHASE_PLAYING; ++t) {
            if (t % 40 == 0) board->KeyDown(kKeys[(t / 40) % 3]);
            if (t % 40 == 10) board->KeyUp(kKeys[(t / 40) % 3]);
            Tick();
            board->UpdateSmooth(1.0f);
            if (drawEvery > 0 && t % drawEvery == 0) RenderInk();
        }
        // The ink is copied as soon as play stops, which is the image the scan reads.
        const uint32_t* px = board->inkImage->GetBits();
        std::vector<uint32_t> ink(px, px + 640 * 480);
        // 480 ticks finish the scan of the 480-row field.
        Tick(480);
        EXPECT_EQ(board->stagesFinished, 1);
        return Result{board->coveredPixels, board->targetPixels, board->score, board->level,
                      std::move(ink)};
    };
    // Drawing every tick is the baseline; the other runs draw every 7 or 250 ticks, or never.
    const Result every = play(1);
    EXPECT_GT(every.covered, 32 * 32) << "the jumps left blots on the target";
    for (int drawEvery : {7, 250, 0}) {
        const Result other = play(drawEvery);
        EXPECT_EQ(other.covered, every.covered) << "drawn every " << drawEvery << " ticks";
        EXPECT_EQ(other.target, every.target) << drawEvery;
        EXPECT_EQ(other.score, every.score) << drawEvery;
        EXPECT_EQ(other.level, every.level) << drawEvery;
        EXPECT_TRUE(other.ink == every.ink) << "the scanned ink, drawn every " << drawEvery;
    }
}

namespace {

// A small field: target, ink and outline painted from pictures.
struct ScanFixture : BoardFixture {
    // The board's size is taken from the pictures: width from the first row, height from the row
    // count.
    std::unique_ptr<Board> small;

    // In the target, # becomes black and anything else white. In the outline, # becomes white and
    // anything else 0. The three pictures must be the same size.
    void Layout(const std::vector<std::string>& target, const std::vector<std::string>& ink,
                const std::vector<std::string>& outline) {
        small = MakeBoard(static_cast<int>(target[0].size()), static_cast<int>(target.size()));
        Paint(small->targetImage.get(), target, '#', 0xFF000000u, 0xFFFFFFFFu);
        Paint(small->outlineImage.get(), outline, '#', 0xFFFFFFFFu, 0u);
        // The stop rebuilds the ink from the blots; the picture replaces it.
        small->StopPlay();
        // Ink # is 0x80000000 and anything else is 0.
        Paint(small->inkImage.get(), ink, '#', 0x80000000u, 0u);
    }
    // One Update per field row runs the scan to its end.
    void Scan() {
        for (int i = 0; i < small->FieldHeight(); ++i)
            small->Update();
    }
};

} // namespace

// The target is 4 + 4 = 8 pixels. Ink covers 2 of them on row 1 and 1 on row 2, which makes 3.
TEST_F(ScanFixture, CountsTargetAndCoverAndScoresInkedOutlinePixels) {
    Layout({"..........", //
            "..####....", //
            "..####....", //
            ".........."},
           {"#.........", //
            "..##......", //
            "..#.......", //
            "........##"},
           {"..##......", //
            ".#....#...", //
            "..........", //
            ".........#"});
    SeedRand(21);
    MTRand ref(21);
    small->score = 1000;
    Scan();
    // The ink on row 3 lies outside the target, so it adds nothing to the cover.
    EXPECT_EQ(small->targetPixels, 8);
    EXPECT_EQ(small->coveredPixels, 3);
    // Inked outline pixels: (2,0) no ink; (3,0) no; (1,1) no; (6,1) no; (9,3) yes.
    EXPECT_EQ(small->score, 1000 + 1);
    ASSERT_EQ(small->particles.size(), 1u);
    const Particle& p = small->particles[0];
    EXPECT_EQ(p.x, 9.0f);
    EXPECT_EQ(p.y, 3.0f);
    // The angle is drawn in degrees from 180 to 359, and the speed runs from 0.05 to 0.099.
    EXPECT_FLOAT_EQ(p.angle, static_cast<float>((ref.Next() % 180 + 180) * kPi / 180.0));
    EXPECT_FLOAT_EQ(p.speed, static_cast<float>(ref.Next() % 50 + 50) / 1000.0f);
    EXPECT_EQ(p.alpha, 255);
    EXPECT_GE(p.angle, static_cast<float>(kPi));
    EXPECT_EQ(Rand(), ref.Next());
    // 37.5 percent at level 0: failed, stays at 0, no message.
    EXPECT_EQ(small->level, 0);
    EXPECT_TRUE(small->message.empty());
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowBlotFade 300"});
}

// Outline pixels with ink on them, in scan order: (1,0) and (2,0) on row 0, then (0,1) and (3,1)
// on row 1. Row 2 has no ink.
TEST_F(ScanFixture, ParticlesFollowTheScanOrder) {
    Layout({"....", "....", "...."}, {"####", "#..#", "...."}, {".##.", "####", "####"});
    SeedRand(4);
    Scan();
    ASSERT_EQ(small->particles.size(), 4u);
    // Particles are created row by row and left to right within each row.
    const float xs[] = {1, 2, 0, 3}, ys[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(small->particles[i].x, xs[i]);
        EXPECT_EQ(small->particles[i].y, ys[i]);
    }
    EXPECT_EQ(small->score, 4);
}

// With 10 target pixels, each covered pixel is 10 percent. The outline is empty, so the score is
// the bonus alone. The ink on the second row lies off the target and does not change the cover.
TEST_F(ScanFixture, BonusRowsAndLevelsFromTheScan) {
    struct Row {
        int covered; // of 10 target pixels
        int level;
        const char* message;
        int score;
        int nextLevel;
    };
    // Levels go up 3 at 100 percent, 2 at 90, and 1 from 60 to 80. At 50 percent a level-0 board
    // stays at 0. Level 49 is the ceiling, and a failure lowers the level by one.
    const Row rows[] = {
        {10, 0, "100% Bonus!!!", 5000, 3},
        {9, 0, "90% Bonus!!", 2000, 2},
        {8, 0, "80% Bonus!", 1000, 1},
        {7, 0, "70% Bonus", 500, 1},
        {6, 0, "", 0, 1},
        {5, 0, "", 0, 0},
        {9, 49, "90% Bonus!!", 2000, 49},
        {10, 49, "100% Bonus!!!", 5000, 49},
        {7, 5, "70% Bonus", 500, 6},
        {0, 49, "", 0, 48},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.covered << "/10 at level " << r.level);
        // The first r.covered pixels of the target row are inked.
        std::string ink = std::string(r.covered, '#') + std::string(10 - r.covered, '.');
        // A new small board for every row of the table, so nothing carries over from the previous
        // row.
        Layout({"##########", ".........."}, {ink, "##########"}, {"..........", ".........."});
        small->level = r.level;
        host.calls.clear();
        Scan();
        EXPECT_EQ(small->coveredPixels, r.covered);
        EXPECT_EQ(small->message, r.message);
        EXPECT_EQ(small->score, r.score);
        EXPECT_EQ(small->level, r.nextLevel);
        EXPECT_FLOAT_EQ(small->lastCoverage, r.covered * 10.0f);
        EXPECT_EQ(host.calls, std::vector<std::string>{"ShowBlotFade 300"});
    }
}

// All the ink lies off an empty target.
TEST_F(ScanFixture, NoTargetCountsAsAFailedStage) {
    Layout({"....", "...."}, {"####", "####"}, {"....", "...."});
    small->level = 12;
    Scan();
    EXPECT_EQ(small->targetPixels, 0);
    // With no target pixels the coverage is NaN rather than a number, and it is scored as a
    // failure: level 12 drops to 11.
    EXPECT_TRUE(std::isnan(small->lastCoverage));
    EXPECT_TRUE(small->message.empty());
    EXPECT_EQ(small->level, 11);
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowBlotFade 300"});
}

// A three-row field that is fully covered.
TEST_F(ScanFixture, ThePauseHoldsTheScan) {
    Layout({"##", "##", "##"}, {"##", "##", "##"}, {"..", "..", ".."});
    small->Update();
    small->SetPaused(true);
    small->Update();
    small->Update();
    // Only the first Update scanned a row; the two paused ones left the row where it was.
    EXPECT_EQ(small->scanRow, 1);
    small->SetPaused(false);
    small->Update();
    small->Update();
    // Full cover at level 0 raises the level by 3.
    EXPECT_EQ(small->phase, Board::PHASE_IDLE);
    EXPECT_EQ(small->level, 3);
}

// --- Ink rendering and compositing -----------------------------------------

TEST_F(ScanFixture, RenderBlotsInksEachBlotsSquare) {
    // One 4 by 4 opaque black cel; a blot of size 4/64 covers exactly 4 by 4.
    auto cel = SolidGrid(1, 1, 4, 4, 0xFF000000u);
    // Art is swapped in after MakeBoard, so only this 4 by 4 cel is used.
    small = MakeBoard(12, 8);
    small->dripImage = cel.get();
    Blot a;
    a.x = 3.9f; // truncated to 3: square 1..4
    a.y = 3.5f;
    a.size = 4.0f / 64;
    Blot b = a;
    // Its square would span columns 9 to 12 and rows 5 to 8. Clipped to the 12 by 8 field, it
    // keeps a 3 by 3 corner.
    b.x = 11.0f; // half outside on the right
    b.y = 7.0f;
    small->blots = {a, b};
    for (Blot& nib : small->nibs)
        nib.size = 0.0f;
    // Every other nib has size 0 and leaves no mark.
    small->nibs[5].x = 7.0f;
    small->nibs[5].y = 4.0f;
    small->nibs[5].size = 1.0f / 64; // side 1, made even: 2 by 2 at (6, 3)
    // The paper is white (0xFFFFFFFF), and the cel pixels are copied as opaque black.
    small->RenderBlots(small->inkImage.get());

    std::vector<std::string> expected = {
        "............", //
        ".####.......", //
        ".####.......", //
        ".####.##....", //
        ".####.##....", //
        ".........###", //
        ".........###", //
        ".........###", //
    };
    const uint32_t* px = small->inkImage->GetBits();
    std::vector<std::string> actual;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 12; ++x) {
            uint32_t v = px[y * 12 + x];
            row += v == 0xFFFFFFFFu ? '.' : v == 0xFF000000u ? '#' : '?';
        }
        actual.push_back(row);
    }
    EXPECT_EQ(actual, expected);
}

// The target covers pixels 0 to 2, and pixels 3 to 6 lie off it.
TEST_F(ScanFixture, CompositeLightensInkOffTheTargetAndTurnsBlueIntoAlpha) {
    small = MakeBoard(7, 1);
    Paint(small->targetImage.get(), {"###...."}, '#', 0xFF000000u, 0xFFFFFFFFu);
    // Grey pixels with equal channels, so blue stands for the whole pixel.
    const uint32_t before[7] = {0xFF000000u, 0xFF646464u, 0xFFFFFFFFu, 0xFF000000u,
                                0xFF909090u, 0xFF919191u, 0xFF0A0A0Au};
    std::copy(before, before + 7, small->inkImage->GetBits());
    small->inkImage->BitsChanged();
    small->inkDirty = true;
    // Compositing in place also clears inkDirty.
    small->CompositeInk(small->inkImage.get(), small->targetImage.get(), 96);
    EXPECT_FALSE(small->inkDirty);
    // On the target the ink stays as drawn and becomes black with alpha
    // 255 - blue; off it the white mask first adds 96 * 255 / 256 = 95.
    const uint32_t expected[7] = {
        0xFF000000u, // black on the target
        0x9B000000u, // blue 100 on the target: alpha 155
        0u,          // bare paper
        0xA0000000u, // black off the target: blue 95, alpha 160
        0x10000000u, // blue 144 + 95 = 239, just below the cut: alpha 16
        0u,          // blue 145 + 95 = 240: transparent
        0x96000000u, // blue 10 + 95 = 105: alpha 150
    };
    // The result is read back from inkImage itself, since the composite wrote over the same
    // buffer.
    const uint32_t* ink = small->inkImage->GetBits();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ink[i], expected[i]) << i;
}

// A whole stage played from a fixed seed with scripted key presses, as the
// frame would run it: ticks, a smooth update per tick, a draw now and then.
// The measured result is checked against an independent computation from
// the squares of the blots as they were when the timer ran out (the drip cels are opaque black, so a blot inks
// exactly its square), and the run as a whole against a recorded checksum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "BoardFixtures.h"
#include "FakeHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/util/Rand.h"
#include "framework/widget/WidgetManager.h"
#include "game/Board.h"
#include "support/RecordingImage.h"

using namespace Vell;
using Vell::Test::FakeHost;
using Vell::Test::RecordingImage;
using Vell::Test::SolidGrid;

namespace {

constexpr int W = 640, H = 480;

struct Event {
    bool down;
    int key; // a virtual-key code, or -(pad button) for the pad
};

// Presses spread over the stage: every direction by letter, keypad and pad,
// some overlapping, one held for long, and a pause in the middle.
std::multimap<int, Event> Script() {
    std::multimap<int, Event> s;
    const int letters[] = {'Q', 'W', 'E', 'D', 'C', 'X', 'Z', 'A'};
    for (int k = 0; k < 24; ++k) {
        int t = 20 + k * 53;
        int d = (k * 3) % 8;
        int key = k % 3 == 0   ? letters[d]
                  : k % 3 == 1 ? kDirections[d].keypadKey
                               : -kDirections[d].padButton;
        s.insert({t, {true, key}});
        s.insert({t + 12 + (k % 5) * 9, {false, key}});
    }
    s.insert({400, {true, 'W'}}); // held across the pause
    s.insert({700, {false, 'W'}});
    s.insert({450, {false, 32}}); // pause ...
    s.insert({520, {false, 32}}); // ... and resume
    return s;
}

uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001B3ull;
    return h;
}

uint64_t Checksum(const Board& b) {
    uint64_t h = 0xCBF29CE484222325ull;
    auto blot = [&](const Blot& x) {
        h = Fnv(h, &x.x, sizeof x.x);
        h = Fnv(h, &x.y, sizeof x.y);
        h = Fnv(h, &x.size, sizeof x.size);
        int ints[4] = {x.celColumn, x.celRow, x.direction, x.held * 2 + x.regrowing};
        h = Fnv(h, ints, sizeof ints);
    };
    for (const Blot& x : b.blots)
        blot(x);
    for (const Blot& x : b.nibs)
        blot(x);
    int ints[5] = {b.score, b.level, b.targetPixels, b.coveredPixels,
                   static_cast<int>(b.particles.size())};
    return Fnv(h, ints, sizeof ints);
}

std::vector<char> Union(const std::vector<Blot>& blots) {
    std::vector<char> m(W * H, 0);
    for (const Blot& b : blots) {
        Rect r = b.GetDestRect().Intersection(Rect(0, 0, W, H));
        for (int y = r.y; y < r.y + r.height; ++y)
            std::memset(&m[y * W + r.x], 1, r.width);
    }
    return m;
}

} // namespace

TEST(BoardScript, ScriptedStageFromAFixedSeed) {
    FakeHost host;
    auto drip = SolidGrid(3, 2, 16, 16, 0xFF000000u);
    auto parchment = SolidGrid(4, 1, 8, 8, 0xFFE0D0B0u);
    Board board(&host, W, H);
    board.Resize(0, 0, W, H);
    board.dripImage = drip.get();
    board.parchmentImage = parchment.get();
    WidgetManager manager(nullptr);

    SeedRand(4357);
    MTRand ref(4357);
    manager.AddWidget(&board);
    ASSERT_EQ(board.timer, 1500);

    // The target the rules lay out from this seed: the seed blot, then two
    // arms (level 0) of three blots.
    std::vector<Blot> target;
    {
        Blot seed;
        seed.x = 320, seed.y = 240, seed.size = 1.25f;
        seed.celColumn = ref.Next() % 3;
        seed.celRow = ref.Next() % 2;
        target.push_back(seed);
        std::set<int> used;
        for (int arm = 0; arm < 2; ++arm) {
            int d;
            do
                d = ref.Next() % 8;
            while (used.count(d));
            used.insert(d);
            Blot b = seed;
            int n = ref.Next() % 1 + 3;
            for (int i = 0; i < n; ++i) {
                int step = ref.Next() % 24 + 8;
                b.x = static_cast<float>(b.x + std::cos(kDirections[d].angle) * step);
                b.y = static_cast<float>(b.y + std::sin(kDirections[d].angle) * step);
                b.size = static_cast<float>(ref.Next() % 20 + 10) / 10.0f;
                b.celColumn = ref.Next() % 3;
                b.celRow = ref.Next() % 2;
                target.push_back(b);
            }
        }
    }

    board.StartPlay();
    manager.SetFocus(&board);
    RecordingImage screen(W, H);
    std::multimap<int, Event> script = Script();
    std::vector<Blot> inkAtStop;
    int jumps = 0;
    for (int t = 1; board.phase != Board::PHASE_IDLE || t == 1; ++t) {
        ASSERT_LT(t, 3000);
        host.padPressed.clear();
        host.padReleased.clear();
        auto range = script.equal_range(t);
        for (auto it = range.first; it != range.second; ++it) {
            const Event& e = it->second;
            if (e.key < 0)
                (e.down ? host.padPressed : host.padReleased).insert(-e.key);
            else if (e.down)
                manager.KeyDown(e.key);
            else
                manager.KeyUp(e.key);
        }
        size_t before = board.blots.size();
        const bool wasPlaying = board.phase == Board::PHASE_PLAYING;
        manager.UpdateFrame();
        jumps += static_cast<int>(board.blots.size() - before);
        if (wasPlaying && board.phase == Board::PHASE_SCANNING) {
            inkAtStop = board.blots;
            inkAtStop.insert(inkAtStop.end(), board.nibs.begin(), board.nibs.end());
        }
        manager.UpdateFrameSmooth(1.0f);
        if (t % 50 == 49 && board.phase == Board::PHASE_PLAYING) {
            Graphics g(&screen);
            board.Draw(&g);
            screen.Clear();
        }
    }
    EXPECT_EQ(host.calls, std::vector<std::string>{"ShowBlotFade 300"});
    EXPECT_EQ(board.pauseCount, 0);
    // 24 scripted presses and the long W hold make 25, but the pad press of
    // direction 1 at tick 603 falls inside the W hold: the flag is already
    // set, the nib is held, so it makes no jump of its own.
    EXPECT_EQ(jumps, 24);

    // The measurement from the squares alone.
    std::vector<char> targetMask = Union(target);
    ASSERT_FALSE(inkAtStop.empty());
    std::vector<char> inkMask = Union(inkAtStop);
    std::vector<uint32_t> maskPixels(W * H), outline(W * H);
    int targetCount = 0, covered = 0, outlineInked = 0;
    for (int i = 0; i < W * H; ++i) {
        maskPixels[i] = targetMask[i] ? 0xFF000000u : 0xFFFFFFFFu;
        targetCount += targetMask[i];
        covered += targetMask[i] && inkMask[i];
    }
    TraceOutlinePixels(maskPixels.data(), outline.data(), W, H);
    for (int i = 0; i < W * H; ++i)
        outlineInked += outline[i] != 0 && inkMask[i];

    EXPECT_EQ(board.targetPixels, targetCount);
    EXPECT_EQ(board.coveredPixels, covered);
    float coverage = CoveragePercent(covered, targetCount);
    StageBonus bonus = BonusForCoverage(coverage);
    EXPECT_EQ(board.score, outlineInked + bonus.score);
    EXPECT_EQ(board.message, bonus.message);
    EXPECT_EQ(board.level, LevelAfterStage(0, coverage));
    EXPECT_EQ(static_cast<int>(board.particles.size()) <= outlineInked, true);

    // Recorded once the checks above held: any change in the order or number
    // of random draws, or in the growth and jump arithmetic, moves it.
    EXPECT_NEAR(coverage, 62.61f, 0.005f);
    EXPECT_EQ(board.score, 739);
    EXPECT_EQ(board.level, 1);
    EXPECT_EQ(Checksum(board), 0x98cca22632d6350dull);
    manager.RemoveWidget(&board);
}

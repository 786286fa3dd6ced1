/*
 * Tests for BlotFade, a full-screen transition widget that advances through spreading, fading,
 * counting and done states on each Update. A FakeHost records the calls it receives, and the
 * global random source is seeded per test. The fixture builds a 640 by 480 fade over recording
 * images: a drip sheet of 3 by 2 cels, each 32 pixels square, and a count strip of three 40 by 50
 * cels. Tests step Update by hand, read public state (state, counter, fadeBlots, delay, visible),
 * and compare the recorded draw calls with expected rectangles and colours.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "FakeHost.h"
#include "framework/graphics/Graphics.h"
#include "framework/util/Rand.h"
#include "framework/widget/WidgetManager.h"
#include "game/BlotFade.h"
#include "support/RecordingImage.h"

using namespace Vell;
using Vell::Test::FakeHost;
using Vell::Test::RecordingImage;

namespace {

struct BlotFadeFixture : testing::Test {
    FakeHost host;
    // Drip cels: 3 columns by 2 rows of 32 by 32; count strip: 3 cels of 40 by 50.
    RecordingImage drip{96, 64, 2, 3};
    RecordingImage count{120, 50, 1, 3};

    // The delay is the number of ticks that pass before the first blot; the 640 by 480 size bounds
    // the random blot positions.
    std::unique_ptr<BlotFade> Make(int delay) {
        auto fade = std::make_unique<BlotFade>(&host, delay);
        fade->Resize(0, 0, 640, 480);
        fade->dripImage = &drip;
        fade->countImage = &count;
        return fade;
    }
    static void Tick(BlotFade& fade, int n) {
        for (int i = 0; i < n; ++i)
            fade.Update();
    }
};

} // namespace

// A new fade starts in the spreading state at counter 0, with hasHoles set.
TEST_F(BlotFadeFixture, CoversTheScreenWithHoles) {
    auto fade = Make(0);
    EXPECT_TRUE(fade->hasHoles);
    EXPECT_EQ(fade->state, BlotFade::STATE_SPREADING);
    EXPECT_EQ(fade->counter, 0);
}

TEST_F(BlotFadeFixture, DelayHoldsEverythingThenFirstBlotDrawsYXColumnRow) {
    // Seeding both generators with the same value lets ref replay exactly the draws the fade
    // should make.
    SeedRand(991);
    MTRand ref(991);
    auto fade = Make(300);
    fade->dirty = false;
    // The 300 delay ticks make no blots, draw no random numbers and do not mark the widget dirty.
    Tick(*fade, 300);
    EXPECT_TRUE(fade->fadeBlots.empty());
    EXPECT_FALSE(fade->dirty); // the delay does not even mark the widget
    EXPECT_EQ(fade->counter, 0);

    fade->Update(); // the 301st tick
    ASSERT_EQ(fade->fadeBlots.size(), 1u);
    const BlotFade::FadeBlot& b = fade->fadeBlots[0];
    // One blot draws y, then x, then cel column, then cel row, each modulo its range (480, 640, 3,
    // 2), and starts at size 0.04.
    EXPECT_EQ(b.y, ref.Next() % 480);
    EXPECT_EQ(b.x, ref.Next() % 640);
    EXPECT_EQ(b.celColumn, ref.Next() % 3);
    EXPECT_EQ(b.celRow, ref.Next() % 2);
    EXPECT_FLOAT_EQ(b.size, 0.04f);
    EXPECT_TRUE(fade->dirty);
    EXPECT_EQ(Rand(), ref.Next()) << "one blot takes exactly four draws";
}

// With no delay, one blot is added per tick for the first 25 ticks. Every blot grows by 0.04 per
// tick, so blot 0 reaches 255 * 0.04 = 10.2 at tick 255 and blot 24 reaches 231 * 0.04 = 9.24.
TEST_F(BlotFadeFixture, PhasesAndCountdown) {
    SeedRand(5);
    // A manager with no application is enough here, because only adding and removing are checked.
    WidgetManager manager(nullptr);
    auto fade = Make(0);
    manager.AddWidget(fade.get());

    Tick(*fade, 254);
    EXPECT_EQ(fade->state, BlotFade::STATE_SPREADING);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(fade->fadeBlots.size(), 25u);

    fade->Update(); // tick 255: covered, the stage is laid out behind the black
    EXPECT_EQ(host.calls, std::vector<std::string>{"StartGame"});
    EXPECT_EQ(fade->state, BlotFade::STATE_FADING);
    EXPECT_EQ(fade->counter, 254) << "the fading step runs in the same tick";
    EXPECT_NEAR(fade->fadeBlots[0].size, 10.2f, 1e-3);
    EXPECT_NEAR(fade->fadeBlots[24].size, 9.24f, 1e-3);

    // Fading counts down to 1; the next tick switches to counting at 299.
    Tick(*fade, 253);
    EXPECT_EQ(fade->state, BlotFade::STATE_FADING);
    EXPECT_EQ(fade->counter, 1);
    fade->Update();
    EXPECT_EQ(fade->state, BlotFade::STATE_COUNTING);
    EXPECT_EQ(fade->counter, 299) << "cel 2 is never shown at 300";

    Tick(*fade, 298);
    EXPECT_EQ(fade->counter, 1);
    EXPECT_TRUE(manager.HasWidget(fade.get()));
    EXPECT_EQ(host.calls.size(), 1u);

    // 255 ticks spreading + 254 fading + 299 counting gives tick 808.
    fade->Update(); // tick 808 after creation
    EXPECT_EQ(fade->state, BlotFade::STATE_DONE);
    EXPECT_FALSE(manager.HasWidget(fade.get()));
    // When finished, the fade removes itself from the manager and asks the host to defer its
    // deletion before reporting that it is done.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"StartGame", "DeferDelete", "OnBlotFadeDone"}));
    EXPECT_EQ(host.deferred, std::vector<Widget*>{fade.get()});

    Tick(*fade, 5);
    EXPECT_EQ(host.calls.size(), 3u) << "a finished transition stays inert";
}

TEST_F(BlotFadeFixture, DrawsBlotsWhileSpreading) {
    // Draw before any Update has no blots to draw.
    SeedRand(77);
    auto fade = Make(0);
    RecordingImage screen(640, 480);
    Graphics g(&screen);

    fade->Draw(&g);
    EXPECT_TRUE(screen.calls.empty());

    Tick(*fade, 2);
    fade->Draw(&g);
    ASSERT_EQ(screen.calls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& b = fade->fadeBlots[i];
        const auto& c = screen.calls[i];
        EXPECT_EQ(c.op, "StretchBlt");
        EXPECT_EQ(c.src, &drip);
        // The side is size * 64 truncated, placed so the blot's x,y is its centre: the left edge
        // is x - size * 32.
        int side = static_cast<int>(b.size * 64);
        EXPECT_EQ(side, i == 0 ? 5 : 2); // 0.08 and 0.04 of 64 pixels
        EXPECT_EQ(c.rect, Rect(static_cast<int>(b.x - b.size * 32),
                               static_cast<int>(b.y - b.size * 32), side, side));
        EXPECT_EQ(c.srcRect, Rect(b.celColumn * 32, b.celRow * 32, 32, 32));
        EXPECT_EQ(c.color, Color::White);
    }
}

TEST_F(BlotFadeFixture, FadeFillsBlackWithTheCounterAsAlpha) {
    // While fading, the whole widget is filled with black whose alpha is the counter.
    auto fade = Make(0);
    fade->state = BlotFade::STATE_FADING;
    fade->counter = 200;
    RecordingImage screen(640, 480);
    Graphics g(&screen);
    fade->Draw(&g);
    ASSERT_EQ(screen.calls.size(), 1u);
    EXPECT_EQ(screen.calls[0].op, "FillRect");
    EXPECT_EQ(screen.calls[0].rect, Rect(0, 0, 640, 480));
    EXPECT_EQ(screen.calls[0].color, Color(0, 0, 0, 200));
}

TEST_F(BlotFadeFixture, CountdownGrowsAndFades) {
    struct Row {
        int counter;
        Rect dest;
        int cel;
        int alpha;
    };
    // Cel 40 by 50 centred at (320, 240) grows by 100 - counter % 100 on every side.
    const Row rows[] = {
        {299, Rect(299, 214, 42, 52), 2, 247}, {250, Rect(250, 165, 140, 150), 2, 125},
        {200, Rect(200, 115, 240, 250), 2, 0}, {199, Rect(299, 214, 42, 52), 1, 247},
        {101, Rect(201, 116, 238, 248), 1, 2}, {1, Rect(201, 116, 238, 248), 0, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.counter);
        auto fade = Make(0);
        fade->state = BlotFade::STATE_COUNTING;
        fade->counter = r.counter;
        RecordingImage screen(640, 480);
        Graphics g(&screen);
        fade->Draw(&g);
        ASSERT_EQ(screen.calls.size(), 1u);
        const auto& c = screen.calls[0];
        EXPECT_EQ(c.op, "StretchBlt");
        EXPECT_EQ(c.src, &count);
        EXPECT_EQ(c.rect, r.dest);
        EXPECT_EQ(c.srcRect, Rect(r.cel * 40, 0, 40, 50));
        EXPECT_EQ(c.color, Color(255, 255, 255, r.alpha));
        // Tinting is always switched off again after the tinted count cel.
        EXPECT_FALSE(g.GetColorizeImages());
    }
}

TEST_F(BlotFadeFixture, DoneDrawsNothing) {
    auto fade = Make(0);
    fade->state = BlotFade::STATE_DONE;
    RecordingImage screen(640, 480);
    Graphics g(&screen);
    fade->Draw(&g);
    EXPECT_TRUE(screen.calls.empty());
}

// The direction keys do nothing during the transition; the pause and the
// options keys reach the playfield beneath as they come up.
TEST_F(BlotFadeFixture, PassesOnlyThePauseAndOptionsKeysToThePlayfield) {
    auto fade = Make(0);
    // Only 32 and 27 reach the playfield, and only on key up, so each one passes through once.
    for (int key : {81, 32, 27, 104, 9, 40}) {
        fade->KeyDown(key);
        fade->KeyUp(key);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"PlayfieldKeyUp 32", "PlayfieldKeyUp 27"}));
}

// While the playfield is paused the transition waits where it is, out of
// sight (the playfield's "Paused" veil shows), and goes on from there.
TEST_F(BlotFadeFixture, WaitsWhilePlayIsPaused) {
    SeedRand(5);
    WidgetManager manager(nullptr);
    auto fade = Make(3);
    manager.AddWidget(fade.get());
    // -1 means the pause is checked during the opening delay. For each later state the loop first
    // runs Update until that state is reached.
    for (int state : {-1, int(BlotFade::STATE_SPREADING), int(BlotFade::STATE_FADING),
                      int(BlotFade::STATE_COUNTING)}) {
        while (state >= 0 && fade->state != state)
            fade->Update();
        // Two extra ticks move the fade into the state so that the snapshot is taken mid-phase.
        Tick(*fade, 2);
        const int delay = fade->delay, counter = fade->counter;
        const size_t blots = fade->fadeBlots.size();
        const uint64_t draws = RandDrawCount();
        host.playPaused = true;
        // A 500-tick pause would end any phase, so unchanged values show that nothing advanced.
        Tick(*fade, 500);
        EXPECT_FALSE(fade->visible) << state;
        EXPECT_EQ(fade->delay, delay) << state;
        EXPECT_EQ(fade->counter, counter) << state;
        EXPECT_EQ(fade->fadeBlots.size(), blots) << state;
        EXPECT_EQ(RandDrawCount(), draws) << "no draw while waiting";
        host.playPaused = false;
        // One tick after resuming, the fade is visible again and either delay or counter has
        // moved.
        fade->Update();
        EXPECT_TRUE(fade->visible) << state;
        EXPECT_NE(std::make_tuple(fade->delay, fade->counter), std::make_tuple(delay, counter))
            << "goes on at once, state " << state;
    }
    manager.RemoveWidget(fade.get());
}

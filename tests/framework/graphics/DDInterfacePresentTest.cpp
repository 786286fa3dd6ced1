// Presents that send only what changed: every way of drawing into the screen
// reports the area it touched, and the display sends those rectangles (and
// the cursor's) instead of the whole frame. The deterministic platform patches
// only the rectangles it is sent onto the frame it showed before, so a change
// that went unreported shows as a difference from a display that sends
// everything.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "DisplayTestHost.h"

namespace Vell {
namespace {

int64_t AreaOf(const std::vector<Rect>& rects) {
    int64_t sum = 0;
    for (const Rect& r : rects)
        sum += static_cast<int64_t>(r.width) * r.height;
    return sum;
}

TEST(NativeSurfaceChanges, RectanglesAreClippedJoinedWhenThatCostsNothingAndCapped) {
    NativeSurface s(100, 80, PixelFormat::RGB888(), false);
    s.MarkChanged(Rect(-10, -10, 20, 15)); // clipped to (0, 0, 10, 5)
    s.MarkChanged(Rect(200, 10, 5, 5));    // outside: nothing
    s.MarkChanged(Rect(2, 1, 3, 3));       // inside the first
    s.MarkChanged(Rect(10, 0, 10, 5));     // beside it: one 20x5 strip
    s.MarkChanged(Rect(50, 50, 4, 4));     // far away: a rectangle of its own
    // Traced: the first mark clips to 10x5, the second misses the 100x80 surface, the third lies
    // inside the first, and the fourth joins it into a 20x5 strip because the strip's area, 100,
    // equals the parts' 50 + 50, so joining adds no unchanged pixels; the far square stays on its
    // own.
    std::vector<Rect> got = s.TakeChanges();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], Rect(0, 0, 20, 5));
    EXPECT_EQ(got[1], Rect(50, 50, 4, 4));
    // Taking the changes empties the list, so a second take straight after returns nothing.
    EXPECT_TRUE(s.TakeChanges().empty());

    // A rectangle covering others swallows them.
    s.MarkChanged(Rect(5, 5, 2, 2));
    s.MarkChanged(Rect(30, 30, 2, 2));
    s.MarkChanged(Rect(0, 0, 40, 40));
    // Both small squares lie inside 0..40 on each axis, so only the large one is left.
    EXPECT_EQ(s.TakeChanges(), std::vector<Rect>{Rect(0, 0, 40, 40)});

    // Scattered dots beyond the cap become their bounding box.
    for (int i = 0; i <= NativeSurface::kMaxChanges; ++i)
        s.MarkChanged(Rect(i * 5, (i % 3) * 20, 1, 1));
    // kMaxChanges + 1 dots are marked, one past the cap; they sit 5 apart in rows 0, 20 and 40, so
    // none touch and none join, and the box runs from x 0 to the last dot's x + 1 and from y 0 to
    // 40 + 1 = 41.
    got = s.TakeChanges();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], Rect(0, 0, NativeSurface::kMaxChanges * 5 + 1, 41));

    // A surface blit marks where it wrote.
    NativeSurface src(10, 10, PixelFormat::RGB888(), false);
    // The 10x10 source at (95, 70) runs past both edges of the 100x80 surface, so only its visible
    // 5x10 part is written and marked.
    ASSERT_TRUE(s.Blt(95, 70, src, Rect(0, 0, 10, 10), false));
    EXPECT_EQ(s.TakeChanges(), std::vector<Rect>{Rect(95, 70, 5, 10)});
}

// One rig's inputs; each rig gets its own set, built from the same pixel vectors.
struct Sources {
    MemoryImage sprite;              // every alpha class
    MemoryImage cursor;              // a soft-edged cursor
    std::unique_ptr<DDImage> opaque; // drawn by surface blits
};

// Each pixel gets a random 24-bit colour and, with equal chance, alpha 0, alpha 255 or a partial
// alpha from 1 to 254, so blits meet transparent, opaque and blended pixels.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, int n) {
    std::vector<uint32_t> px(static_cast<size_t>(n));
    for (auto& p : px) {
        const uint32_t v = static_cast<uint32_t>(rng()) & 0xFFFFFFu;
        switch (rng() % 3) {
        case 0:
            p = v;
            break;
        case 1:
            p = v | 0xFF000000u;
            break;
        default:
            p = v | static_cast<uint32_t>(1 + rng() % 254) << 24;
        }
    }
    return px;
}

Color RandomColor(std::mt19937& rng) {
    const int a = rng() % 3 == 0 ? 255 : static_cast<int>(rng() % 256);
    // C++ leaves the order of the three channel draws unspecified, but both rigs run the same
    // build, so they still consume the same values.
    return Color(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                 static_cast<int>(rng() % 256), a);
}

// One drawing operation on the screen, or a cursor move, or a present.
void Step(DisplayRig& rig, Sources& src, std::mt19937& rng) {
    DDImage& screen = *rig.display.GetScreenImage();
    const int w = screen.width, h = screen.height;
    // Coordinates run from -10 to limit + 9, so operations start off the top-left and reach past
    // the bottom-right edge; rect() adds widths and heights of 0 to 29, so empty rectangles occur
    // too.
    auto coord = [&](int limit) { return static_cast<int>(rng() % (limit + 20)) - 10; };
    auto rect = [&] {
        return Rect(coord(w), coord(h), static_cast<int>(rng() % 30), static_cast<int>(rng() % 30));
    };
    // Source rectangle in the sprite: origin 0..3 on each axis, 4..11 wide and 4..9 tall.
    const Rect spriteRect(static_cast<int>(rng() % 4), static_cast<int>(rng() % 4),
                          4 + static_cast<int>(rng() % 8), 4 + static_cast<int>(rng() % 6));
    // Half the time the clip is the whole screen; otherwise a random rectangle that may be empty
    // or partly off screen.
    const Rect clip = rng() % 2 ? Rect(0, 0, w, h) : rect();
    const int mode = rng() % 4 == 0 ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL;
    const Color tint = rng() % 2 ? Color::White : RandomColor(rng);
    // Cases 0 to 12 are one operation each and only 13 reaches the present, so about one step in
    // fourteen presents.
    switch (rng() % 14) {
    case 0:
        screen.FillRect(rect(), RandomColor(rng), mode);
        break;
    case 1:
        screen.ClearRect(rect());
        break;
    case 2:
        // Half and quarter offsets give the line non-integer endpoints.
        screen.DrawLine(coord(w) + 0.5, coord(h), coord(w), coord(h) + 0.25, RandomColor(rng),
                        mode);
        break;
    case 3: {
        // Two spans, each built from coord(h), coord(w) and a length of 0 to 19.
        const Span spans[] = {{coord(h), coord(w), static_cast<int>(rng() % 20)},
                              {coord(h), coord(w), static_cast<int>(rng() % 20)}};
        screen.FillScanLines(spans, 2, RandomColor(rng), mode);
        break;
    }
    case 4:
        screen.Blt(&src.sprite, coord(w), coord(h), spriteRect, tint, mode);
        break;
    case 5:
        screen.BltF(&src.sprite, static_cast<float>(coord(w)) + 0.3f,
                    static_cast<float>(coord(h)) + 0.7f, spriteRect, clip, Color::White, mode);
        break;
    case 6:
        screen.BltRotated(&src.sprite, static_cast<float>(coord(w)), static_cast<float>(coord(h)),
                          spriteRect, clip, Color::White, mode, (rng() % 628) / 100.0, 3.5f, 2.0f);
        break;
    case 7:
        screen.StretchBlt(&src.sprite, rect(), spriteRect, clip, tint, mode, rng() % 2 == 0);
        break;
    case 8:
        screen.BltMirror(&src.sprite, coord(w), coord(h), spriteRect, tint, mode);
        break;
    case 9:
        screen.StretchBltMirror(&src.sprite, rect(), spriteRect, clip, tint, mode, rng() % 2 == 0);
        break;
    case 10: {
        const Point tri[] = {{coord(w), coord(h)}, {coord(w), coord(h)}, {coord(w), coord(h)}};
        screen.PolyFill(tri, 3, clip, RandomColor(rng), mode, 0, 0);
        break;
    }
    case 11:
        screen.Blt(src.opaque.get(), coord(w), coord(h), Rect(0, 0, 9, 7), Color::White,
                   DRAWMODE_NORMAL);
        break;
    case 12:
        // In full screen a cursor move can present by itself, so the caller looks for a new
        // present after every step, not only after a Redraw.
        rig.display.SetCursorPos(coord(w), coord(h));
        break;
    default:
        // An ASSERT in a void helper only returns from Step; the failure is still recorded.
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        break;
    }
}

// One display configuration: colour depth, windowed or full screen, page flipping, and the
// SetVideoOnlyDraw setting.
struct Mode {
    int depth;
    bool windowed, pageFlip, videoOnly;
};

TEST(DDInterfacePresent, AfterALongMixedRunTheShownFrameIsTheOneAWholePresentShows) {
    // Windowed and full screen at 16 and 32 bits, full screen with and without page flipping, and
    // one flipping mode with video-only drawing.
    const Mode modes[] = {{32, true, false, false}, {16, true, false, false},
                          {32, false, true, false}, {16, false, true, false},
                          {32, false, true, true},  {32, false, false, false}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(testing::Message() << m.depth << " windowed " << m.windowed << " flip "
                                        << m.pageFlip << " video-only " << m.videoOnly);
        // Rig a patches only the rectangles it is sent; rig b shows every frame whole.
        DisplayRig a, b;
        b.platform.patchChangedRects = false;
        // One engine seeded with 7 makes the sprite, cursor and opaque pixels once, so both rigs
        // start from identical images.
        std::mt19937 make(7);
        Sources sa, sb;
        const std::vector<uint32_t> spritePx = RandomPixels(make, 12 * 10);
        std::vector<uint32_t> cursorPx = RandomPixels(make, 5 * 5);
        std::vector<uint32_t> opaquePx = RandomPixels(make, 9 * 7);
        // Forcing alpha to 255 makes every pixel of this image opaque.
        for (auto& p : opaquePx)
            p |= 0xFF000000u;
        // Both rigs are set up alike; only the patching flag set above differs.
        for (DisplayRig* rig : {&a, &b}) {
            Sources& s = rig == &a ? sa : sb;
            s.sprite.SetBits(spritePx.data(), 12, 10);
            s.cursor.SetBits(cursorPx.data(), 5, 5);
            rig->host.width = 64;
            rig->host.height = 48;
            rig->host.depth = m.depth;
            rig->host.pageFlip = m.pageFlip;
            rig->host.cursor = &s.cursor;
            ASSERT_EQ(rig->display.Init(m.windowed), RESULT_OK);
            rig->display.SetVideoOnlyDraw(m.videoOnly);
            s.opaque = std::make_unique<DDImage>(&rig->display);
            s.opaque->SetBits(opaquePx.data(), 9, 7);
        }
        // Equal seeds give both rigs the same sequence of operations, and because each Step draws
        // only from its own engine, neither shifts the other's sequence.
        std::mt19937 ra(2024), rb(2024);
        int presents = 0;
        for (int i = 0; i < 800; ++i) {
            Step(a, sa, ra);
            Step(b, sb, rb);
            ASSERT_EQ(a.platform.presentCount, b.platform.presentCount);
            // Frames are compared only right after a new present.
            if (a.platform.presentCount == presents) continue;
            presents = a.platform.presentCount;
            ASSERT_EQ(a.platform.lastFrame, b.platform.lastFrame)
                << "step " << i << ", present " << presents;
        }
        // With one present in about fourteen steps, 800 steps give roughly 57 presents; more than
        // 30 partial ones shows the rectangle path really ran, while rig b must never take it.
        EXPECT_GT(a.platform.partialPresentCount, 30);
        EXPECT_EQ(b.platform.partialPresentCount, 0);
    }
}

TEST(DDInterfacePresent, OnlyTheChangedAreaAndTheCursorsAreasAreSent) {
    for (bool windowed : {true, false}) {
        SCOPED_TRACE(windowed);
        DisplayRig rig;
        rig.host.width = 200;
        rig.host.height = 150;
        MemoryImage cursor;
        // A 4x4 cursor of one opaque colour, so any pixel it covers reads exactly that value.
        std::vector<uint32_t> cursorPx(4 * 4, 0xFF102030u);
        cursor.SetBits(cursorPx.data(), 4, 4);
        ASSERT_EQ(rig.display.Init(windowed), RESULT_OK);
        DDImage& screen = *rig.display.GetScreenImage();
        // The first present sends everything.
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        EXPECT_EQ(rig.platform.partialPresentCount, 0);

        screen.FillRect(Rect(10, 20, 30, 5), Color(1, 2, 3), DRAWMODE_NORMAL);
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        EXPECT_EQ(rig.platform.partialPresentCount, 1);
        // The fill lies wholly inside 200x150, so the single rectangle sent is exactly the filled
        // one.
        EXPECT_EQ(rig.platform.lastChangedRects, std::vector<Rect>{Rect(10, 20, 30, 5)});

        // Nothing drawn: nothing sent.
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        EXPECT_TRUE(rig.platform.lastChangedRects.empty());

        // The cursor: where it was taken off and where it is now, nothing else.
        rig.host.cursor = &cursor;
        rig.display.SetCursorPos(100, 100);
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        rig.display.SetCursorPos(150, 30);
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        // The last present may send at most the area the cursor was taken from plus the area it is
        // drawn into, each bounded by one cursor area of kCursorAreaSize squared.
        const int64_t cursorArea = DDInterface::kCursorAreaSize * DDInterface::kCursorAreaSize;
        EXPECT_LE(AreaOf(rig.platform.lastChangedRects), 2 * cursorArea);
        // Index y * 200 + x: the cursor's colour is at (150, 30) and gone from (100, 100), so the
        // old place was restored and the new one drawn.
        EXPECT_EQ(rig.platform.lastFrame[static_cast<size_t>(30 * 200 + 150)], 0xFF102030u);
        EXPECT_NE(rig.platform.lastFrame[static_cast<size_t>(100 * 200 + 100)], 0xFF102030u);
    }
}

TEST(DDInterfacePresent, AFailedPresentOrANewDisplaySendsTheWholeFrameNext) {
    DisplayRig rig;
    ASSERT_EQ(rig.display.Init(true), RESULT_OK);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    // One present is made to fail, after a 2x2 fill whose rectangle goes out with that failed
    // present.
    rig.platform.failPresents = 1;
    rig.display.GetScreenImage()->FillRect(Rect(0, 0, 2, 2), Color(9, 9, 9), DRAWMODE_NORMAL);
    EXPECT_FALSE(rig.display.Redraw(nullptr));
    rig.display.GetScreenImage()->FillRect(Rect(5, 5, 1, 1), Color(7, 7, 7), DRAWMODE_NORMAL);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    // The present after the failure sends the whole frame, so there is still no partial present,
    // and pixel 0 shows the fill reported only to the failed present.
    EXPECT_EQ(rig.platform.partialPresentCount, 0);
    EXPECT_EQ(rig.platform.lastFrame[0], 0xFF090909u);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    // With the whole frame resent, presents go back to sending changes.
    EXPECT_EQ(rig.platform.partialPresentCount, 1);

    // After a new Init the first present is whole again, leaving the partial count at 1.
    ASSERT_EQ(rig.display.Init(false), RESULT_OK);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    EXPECT_EQ(rig.platform.partialPresentCount, 1);
}

} // namespace
} // namespace Vell

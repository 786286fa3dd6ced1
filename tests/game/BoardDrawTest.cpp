/*
 * Checks Board::Draw layer by layer against a RecordingImage screen and two FakeFonts, then checks
 * the real pixel blending once on a MemoryImage. The fixture wires parchment, sparkle and font art
 * into a 640 by 480 board with timer 1500 and clean ink, so each test sets only the state it
 * exercises and reads the recorded calls back in order. Expected values are worked out by hand
 * from the fixture's sizes: tile counts from 200-pixel cels, text positions from 5-pixel
 * characters, and alphas from the timer and the held directions.
 */
#include <gtest/gtest.h>

#include "BoardFixtures.h"
#include "FakeHost.h"
#include "framework/graphics/Graphics.h"
#include "game/Board.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

using namespace Vell;
using Vell::Test::FakeFont;
using Vell::Test::FakeHost;
using Vell::Test::ImageCall;
using Vell::Test::Paint;
using Vell::Test::RecordingImage;

namespace {

// This purple is expected for the squares, the outline, the timer and the message.
const Color kPurple(175, 57, 137, 255);

// The colour is taken by value, so only the copy gets the new alpha.
Color Alpha(Color c, int a) {
    c.alpha = a;
    return c;
}

// A Board whose layers are drawn into a recording screen: parchment 3 cels
// of 200 by 200, a 9 by 7 sparkle, fonts of 5 pixels per character (the
// display font 40 high).
struct DrawFixture : testing::Test {
    FakeHost host;
    RecordingImage parchment{600, 200, 1, 3};
    RecordingImage particle{9, 7};
    FakeFont scoreFont;
    FakeFont bigFont{5, 30, 40};
    RecordingImage screen{640, 480};
    // The board's own layers (target, ink, outline) are sized by these constructor arguments.
    Board board{&host, 640, 480};

    void SetUp() override {
        board.Resize(0, 0, 640, 480);
        board.parchmentImage = &parchment;
        board.particleImage = &particle;
        board.scoreFont = &scoreFont;
        board.spattixFont = &bigFont;
        board.parchmentCel = 2;
        board.timer = 1500;
        // Clean ink stops Draw from rebuilding ink unless a test asks for it.
        board.inkDirty = false;
    }
    // A fresh Graphics is used for each draw, so no colour or tint setting carries over between
    // calls.
    void Draw() {
        Graphics g(&screen);
        board.Draw(&g);
        EXPECT_FALSE(g.GetColorizeImages()) << "tinting is always switched off again";
    }
    std::vector<ImageCall> Calls(const std::string& op) const { return screen.CallsOf(op); }
    // Returns the first Blt from src, or null when there is none.
    const ImageCall* BltOf(Image* src) const {
        for (const auto& c : screen.calls)
            if (c.op == "Blt" && c.src == src) return &c;
        return nullptr;
    }
    // Returns the position of src's first call of any kind, or -1; tests compare these positions
    // to check layer order.
    int IndexOf(Image* src) const {
        for (size_t i = 0; i < screen.calls.size(); ++i)
            if (screen.calls[i].src == src) return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST_F(DrawFixture, LayersInOrder) {
    board.phase = Board::PHASE_PLAYING;
    Draw();

    // Background: columns from the left, each column top to bottom; the last
    // column is clipped to the 40 pixels left.
    std::vector<ImageCall> tiles;
    // 640 / 200 needs 4 columns, the last 40 wide; 480 / 200 needs 3 rows, the last 80 high. Cel 2
    // gives a source x of 400.
    for (const auto& c : screen.calls)
        if (c.src == &parchment) tiles.push_back(c);
    ASSERT_EQ(tiles.size(), 12u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(tiles[i].x, (i / 3) * 200) << i;
        EXPECT_EQ(tiles[i].y, (i % 3) * 200) << i;
        EXPECT_EQ(tiles[i].srcRect, Rect(400, 0, i / 3 == 3 ? 40 : 200, i % 3 == 2 ? 80 : 200))
            << i;
    }

    const ImageCall* target = BltOf(board.targetImage.get());
    const ImageCall* ink = BltOf(board.inkImage.get());
    const ImageCall* outline = BltOf(board.outlineImage.get());
    ASSERT_TRUE(target && ink && outline);
    // The silhouette is white at alpha 16, the ink is plain white, and the outline is purple at
    // half alpha; each is blitted whole at the origin.
    EXPECT_EQ(target->color, Color(255, 255, 255, 16));
    EXPECT_EQ(ink->color, Color::White);
    EXPECT_EQ(outline->color, Alpha(kPurple, 128));
    for (const ImageCall* c : {target, ink, outline}) {
        EXPECT_EQ(c->x, 0);
        EXPECT_EQ(c->y, 0);
        EXPECT_EQ(c->srcRect, Rect(0, 0, 640, 480));
        EXPECT_EQ(c->drawMode, DRAWMODE_NORMAL);
    }
    EXPECT_LT(IndexOf(&parchment), IndexOf(board.targetImage.get()));
    EXPECT_LT(IndexOf(board.targetImage.get()), IndexOf(board.inkImage.get()));
    EXPECT_LT(IndexOf(board.inkImage.get()), IndexOf(board.outlineImage.get()));

    EXPECT_TRUE(Calls("DrawLine").empty()) << "no scan line while playing";
    EXPECT_TRUE(Calls("BltF").empty()) << "no particles";

    // Eight squares, each filled and then outlined.
    auto fills = Calls("FillRect");
    auto rects = Calls("DrawRect");
    ASSERT_EQ(fills.size(), 8u);
    ASSERT_EQ(rects.size(), 8u);
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(fills[d].rect, kDirections[d].square);
        EXPECT_EQ(fills[d].color, Alpha(kPurple, 32));
        EXPECT_EQ(rects[d].rect, kDirections[d].square);
        EXPECT_EQ(rects[d].color, kPurple);
    }

    // Score, then timer; no message, no pause.
    ASSERT_EQ(scoreFont.Texts(), std::vector<std::string>{"0"});
    // The score is right-aligned: 640 minus one 5-pixel character minus a 20-pixel margin.
    EXPECT_EQ((*scoreFont.draws)[0].x, 640 - 5 - 20);
    EXPECT_EQ((*scoreFont.draws)[0].y, 460);
    EXPECT_EQ((*scoreFont.draws)[0].color, Color::Black);
    ASSERT_EQ(bigFont.Texts(), std::vector<std::string>{"16"});
    // A timer of 1500 shows "16", centred at 320 - 10 / 2.
    EXPECT_EQ((*bigFont.draws)[0].x, 320 - 5);
    EXPECT_EQ((*bigFont.draws)[0].y, 40 - 20);
    EXPECT_EQ((*bigFont.draws)[0].color, kPurple);
}

// Holding a direction raises its fill alpha from 32 to 128.
TEST_F(DrawFixture, HeldDirectionsShowDarkerSquares) {
    board.directionDown[2] = true;
    board.directionDown[7] = true;
    Draw();
    auto fills = Calls("FillRect");
    ASSERT_EQ(fills.size(), 8u);
    for (int d = 0; d < 8; ++d)
        EXPECT_EQ(fills[d].color.alpha, (d == 2 || d == 7) ? 128 : 32) << d;
}

TEST_F(DrawFixture, TimerTextAndColour) {
    struct Row {
        int timer;
        const char* text;
        Color color;
    };
    // The rows fit a text of timer / 100 + 1, except 0, which shows "0". Purple is used from 500
    // upward; below that the colour is red with alpha 255 - 2 * (timer % 100), so 499 gives 255 -
    // 198 = 57.
    const Row rows[] = {
        {1500, "16", kPurple},
        {500, "6", kPurple},
        {499, "5", Color(255, 0, 0, 57)},
        {400, "5", Color(255, 0, 0, 255)},
        {100, "2", Color(255, 0, 0, 255)},
        {99, "1", Color(255, 0, 0, 57)},
        {1, "1", Color(255, 0, 0, 253)},
        {0, "0", Color(255, 0, 0, 255)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.timer);
        bigFont.draws->clear();
        board.timer = r.timer;
        Draw();
        ASSERT_EQ(bigFont.Texts(), std::vector<std::string>{r.text});
        EXPECT_EQ((*bigFont.draws)[0].color, r.color);
        // The text is centred by subtracting half its width, which is 5 pixels per character.
        EXPECT_EQ((*bigFont.draws)[0].x,
                  320 - 5 * static_cast<int>(std::string(r.text).size()) / 2);
    }
}

TEST_F(DrawFixture, ScanLineAndParticles) {
    board.phase = Board::PHASE_SCANNING;
    // Each Particle sets x, y and, last, the alpha the sparkle is drawn with.
    board.scanRow = 120;
    board.particles.push_back(Particle{100.5f, 50.25f, 4.0f, 0.06f, 200});
    board.particles.push_back(Particle{3.0f, 4.0f, 4.0f, 0.06f, 35});
    Draw();

    auto lines = Calls("DrawLine");
    ASSERT_EQ(lines.size(), 3u);
    // The scan row is drawn opaque, then the rows above and below at half alpha.
    const double ys[] = {120, 119, 121};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i].y1, ys[i]);
        EXPECT_EQ(lines[i].y2, ys[i]);
        EXPECT_EQ(lines[i].x1, 0);
        EXPECT_EQ(lines[i].x2, 639) << "clipped to the last column";
        EXPECT_EQ(lines[i].color, i == 0 ? Color(187, 45, 71, 255) : Color(187, 45, 71, 128));
    }

    auto sparks = Calls("BltF");
    ASSERT_EQ(sparks.size(), 2u);
    EXPECT_EQ(sparks[0].src, &particle);
    // Sparkles are centred by subtracting the integer halves of the 9 by 7 image (4 and 3), so 3 -
    // 4 gives -1.
    EXPECT_FLOAT_EQ(sparks[0].fx, 100.5f - 4);
    EXPECT_FLOAT_EQ(sparks[0].fy, 50.25f - 3);
    EXPECT_EQ(sparks[0].color, Color(255, 255, 255, 200));
    EXPECT_FLOAT_EQ(sparks[1].fx, -1.0f);
    EXPECT_EQ(sparks[1].color, Color(255, 255, 255, 35));
}

TEST_F(DrawFixture, BonusMessage) {
    board.message = "90% Bonus!!";
    board.score = 12345;
    Draw();
    EXPECT_EQ(scoreFont.Texts(), std::vector<std::string>{"12345"});
    // "12345" is 25 pixels wide, which moves the right-aligned score 20 pixels further left.
    EXPECT_EQ((*scoreFont.draws)[0].x, 640 - 25 - 20);
    ASSERT_EQ(bigFont.Texts(), (std::vector<std::string>{"16", "90% Bonus!!"}));
    // The message is drawn after the timer, centred on its 55-pixel width, at y 340.
    EXPECT_EQ((*bigFont.draws)[1].x, 320 - 55 / 2);
    EXPECT_EQ((*bigFont.draws)[1].y, 340);
    EXPECT_EQ((*bigFont.draws)[1].color, kPurple);
}

TEST_F(DrawFixture, PausedHidesTheInkUnderAVeil) {
    // The ink is marked dirty first, to show that pausing stops both drawing it and rebuilding it.
    board.inkDirty = true;
    board.SetPaused(true);
    Draw();
    EXPECT_EQ(BltOf(board.inkImage.get()), nullptr);
    EXPECT_TRUE(board.inkDirty) << "no rebuild while paused";
    EXPECT_NE(BltOf(board.targetImage.get()), nullptr);
    EXPECT_NE(BltOf(board.outlineImage.get()), nullptr);
    EXPECT_EQ(Calls("DrawRect").size(), 8u);

    // The veil is the last call, drawn over every layer, with "Paused" centred on top of it.
    const ImageCall& veil = screen.calls.back();
    EXPECT_EQ(veil.op, "FillRect");
    EXPECT_EQ(veil.rect, Rect(0, 0, 640, 480));
    EXPECT_EQ(veil.color, Color(0, 0, 32, 128));
    ASSERT_EQ(bigFont.Texts(), (std::vector<std::string>{"16", "Paused"}));
    EXPECT_EQ((*bigFont.draws)[1].x, 320 - 15);
    EXPECT_EQ((*bigFont.draws)[1].y, 240 + 20);
    EXPECT_EQ((*bigFont.draws)[1].color, Color(192, 192, 255, 255));
}

TEST_F(DrawFixture, DirtyInkIsRebuiltOnce) {
    // A 4 by 4 opaque black drip cel is the only source of ink here.
    auto drip = Vell::Test::SolidGrid(1, 1, 4, 4, 0xFF000000u);
    board.dripImage = drip.get();
    board.inkDirty = true;
    // Zeroing the nibs leaves the single blot as the only mark.
    for (Blot& nib : board.nibs)
        nib.size = 0.0f;
    Blot b;
    b.x = 10;
    b.y = 10;
    b.size = 4.0f / 64;
    board.blots = {b};
    uint32_t* target = board.targetImage->GetBits();
    // An all-white target puts the blot off the target, which selects the lightened, alpha-160
    // ink.
    std::fill(target, target + 640 * 480, 0xFFFFFFFFu);
    board.targetImage->BitsChanged();
    Draw();
    EXPECT_FALSE(board.inkDirty);
    const uint32_t* ink = board.inkImage->GetBits();
    // The blot is off the (all white) target: black lightened by 95, alpha 160.
    EXPECT_EQ(ink[10 * 640 + 10], 0xA0000000u);
    EXPECT_EQ(ink[0], 0u);
    // The count is recorded so the second draw can prove it made no further BitsChanged call on
    // the ink.
    int changes = board.inkImage->bitsChangedCount;
    Draw();
    EXPECT_EQ(board.inkImage->bitsChangedCount, changes) << "clean ink is not rebuilt";
}

TEST_F(DrawFixture, MissingArtDrawsWhatItCan) {
    // Every piece of art and every font is removed; Draw must still complete and draw the board's
    // own layers.
    board.parchmentImage = nullptr;
    board.particleImage = nullptr;
    board.scoreFont = nullptr;
    board.spattixFont = nullptr;
    board.message = "70% Bonus";
    board.particles.push_back(Particle{});
    board.SetPaused(true);
    Draw();
    EXPECT_NE(BltOf(board.targetImage.get()), nullptr);
    EXPECT_TRUE(Calls("BltF").empty());
}

// Pixel-exact compositing of the silhouette, the ink and the outline over an
// opaque white field, one pixel per case.
TEST(BoardCompositing, LayersBlendExactly) {
    FakeHost host;
    // A 4 by 1 board makes each layer four pixels, one per case below.
    Board board(&host, 4, 1);
    board.Resize(0, 0, 4, 1);
    board.inkDirty = false;
    // Pixels 0 and 1 are on the target (black) and pixels 2 and 3 are off it (white).
    Paint(board.targetImage.get(), {"##.."}, '#', 0xFF000000u, 0xFFFFFFFFu);
    // Ink as the compositing left it: opaque on the target, alpha 160 off it.
    const uint32_t ink[4] = {0xFF000000u, 0u, 0xA0000000u, 0u};
    std::copy(ink, ink + 4, board.inkImage->GetBits());
    board.inkImage->BitsChanged();
    board.inkImage->CommitBits();
    // Only pixel 1 carries the outline; the other pixels are transparent.
    Paint(board.outlineImage.get(), {".#.."}, '#', 0xFFFFFFFFu, 0u);

    // Starting from opaque white makes every blended channel depend only on the layers above.
    MemoryImage screen;
    screen.Create(4, 1);
    std::fill(screen.GetBits(), screen.GetBits() + 4, 0xFFFFFFFFu);
    screen.BitsChanged();
    screen.CommitBits();
    Graphics g(&screen);
    board.Draw(&g);

    const uint32_t* px = screen.GetBits();
    // Silhouette: black at 16/255 over white gives 239, white over white 254.
    // Pixel 0: opaque ink covers it.
    EXPECT_EQ(px[0], 0xFF000000u);
    // Pixel 1: silhouette 239, then the purple outline at alpha 128:
    // R (255*128*175 + 239*128*256) >> 16 = 206, G ((128*255*57 >> 8) + 128*239) >> 8 = 147,
    // B (128*255*137 >> 16) + (128*239 >> 8) = 68 + 119 = 187.
    EXPECT_EQ(px[1], 0xFFCE93BBu);
    // Pixel 2: 254 under black ink at alpha 160: 254 * 96 >> 8 = 95.
    EXPECT_EQ(px[2], 0xFF5F5F5Fu);
    // Pixel 3: only the silhouette's white.
    EXPECT_EQ(px[3], 0xFFFEFEFEu);
}

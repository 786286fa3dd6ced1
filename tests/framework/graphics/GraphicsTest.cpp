/*
 * Checks how Graphics translates, clips and colours each drawing call before handing it to an
 * image, using a RecordingImage that logs the calls it gets and a FakeFont that logs each string
 * drawn. Coverage turns the logged fills and blits into per-pixel counts, so outlines and
 * nine-piece boxes can be checked for gaps and overlaps as well as for exact calls. The text tests
 * drive caret colour codes, justification, substring ranges, kerning and word wrapping with fonts
 * whose characters are 5 pixels wide. The last test covers the default outline, scan-line fill and
 * polygon fill of the Image base class.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "support/FakeFont.h"
#include "support/RecordingImage.h"

using namespace Vell;
using Vell::Test::FakeFont;
using Vell::Test::RecordingImage;
using Strings = std::vector<std::string>;

namespace {

// How many times each pixel of a w by h area was covered by the recorded
// FillRects and Blts (offset by ox, oy so negative positions show too).
std::vector<int> Coverage(const RecordingImage& img, int w, int h, int ox = 0, int oy = 0) {
    // Blts count the source rectangle's size at their destination, with no stretching; pixels that
    // land outside the w by h grid after the offset are dropped. For example a FillRect at (-1, 0,
    // 3, 1) with ox = 1 raises cells 0, 1 and 2 of row 0.
    std::vector<int> grid(static_cast<size_t>(w * h), 0);
    for (const auto& c : img.calls) {
        Rect r;
        if (c.op == "FillRect")
            r = c.rect;
        else if (c.op == "Blt")
            r = Rect(c.x, c.y, c.srcRect.width, c.srcRect.height);
        else
            continue;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (x + ox >= 0 && x + ox < w && y + oy >= 0 && y + oy < h)
                    ++grid[(y + oy) * w + x + ox];
    }
    return grid;
}

// ---------------------------------------------------------------- state

TEST(GraphicsTest, WithoutAnImageDrawsIntoTheSharedEmptyImage) {
    // Two default Graphics get the same destination image, so a test cannot tell them apart by it.
    Graphics a, b;
    EXPECT_EQ(a.destImage, b.destImage);
    EXPECT_EQ(a.destImage->width, 0);
    EXPECT_EQ(a.clipRect, Rect(0, 0, 0, 0));
    // The clip is empty, so these calls must return without drawing anything.
    a.FillRect(0, 0, 10, 10); // nothing to see, nothing to crash
    a.DrawLine(0, 0, 5, 5);
}

TEST(GraphicsTest, ImageConstructorDefaults) {
    RecordingImage img(40, 30);
    Graphics g(&img);
    EXPECT_EQ(g.destImage, &img);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.color, Color(0, 0, 0, 255));
    EXPECT_EQ(g.font, nullptr);
    EXPECT_EQ(g.drawMode, DRAWMODE_NORMAL);
    EXPECT_FALSE(g.colorizeImages);
    EXPECT_TRUE(g.colorCodes);
}

TEST(GraphicsTest, CopiesAreIndependentButShareImageAndFont) {
    RecordingImage img(40, 30);
    FakeFont font;
    Graphics g(&img);
    g.SetFont(&font);
    // Create gives a new Graphics the caller owns; the unique_ptr deletes it at the end of the
    // test.
    std::unique_ptr<Graphics> copy(g.Create());
    copy->Translate(5, 5);
    copy->ClipRect(0, 0, 10, 10);
    copy->SetColor(Color(1, 2, 3));
    EXPECT_EQ(g.transX, 0.0f);
    EXPECT_EQ(g.clipRect, Rect(0, 0, 40, 30));
    EXPECT_EQ(g.color, Color(0, 0, 0));
    EXPECT_EQ(copy->destImage, &img);
    EXPECT_EQ(copy->font, &font);
}

struct TruncCase {
    float trans;
    int x;
    int expected;
};

TEST(GraphicsTest, TranslationTruncatesTowardZero) {
    // The sum of translation and position is truncated, not each part: -0.5 + 3 = 2.5 gives 2
    // where truncating the translation first would give 3, and -1.5 + 0 gives -1 where rounding
    // down would give -2.
    const TruncCase cases[] = {
        {0.5f, 2, 2},   {-0.5f, 0, 0}, {0.99f, 0, 0},  {1.5f, 0, 1},
        {-1.5f, 0, -1}, {-0.5f, 3, 2}, {2.0f, -3, -1},
    };
    for (const TruncCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trans << " + " << c.x);
        RecordingImage img(100, 100);
        Graphics g(&img);
        // The clip is widened past the image so negative results reach the log instead of being
        // clipped.
        g.clipRect = Rect(-50, -50, 200, 200);
        g.TranslateF(c.trans, c.trans);
        g.FillRect(c.x, c.x, 3, 3);
        ASSERT_EQ(img.calls.size(), 1u);
        EXPECT_EQ(img.calls[0].rect, Rect(c.expected, c.expected, 3, 3));
    }
}

TEST(GraphicsTest, ClipRectIsTranslatedAndOnlyShrinks) {
    RecordingImage img(100, 100);
    Graphics g(&img);
    g.Translate(10, 20);
    // Clip rectangles are given in untranslated coordinates and moved by the translation, here by
    // 10, 20.
    g.ClipRect(0, 0, 50, 50);
    EXPECT_EQ(g.clipRect, Rect(10, 20, 50, 50));
    g.ClipRect(-100, -100, 1000, 1000); // bigger: no growth
    EXPECT_EQ(g.clipRect, Rect(10, 20, 50, 50));
    // (40, 40) moves to (50, 60); intersecting with (10, 20, 50, 50) leaves x 50..59 and y 60..69.
    g.ClipRect(40, 40, 100, 100);
    EXPECT_EQ(g.clipRect, Rect(50, 60, 10, 10));
    // Disjoint rectangles give the zero rectangle, never one with a negative size.
    g.ClipRect(500, 500, 5, 5); // apart: nothing left
    EXPECT_EQ(g.clipRect, Rect(0, 0, 0, 0));
}

// ---------------------------------------------------------------- rectangles and lines

TEST(GraphicsTest, FillRectIsClippedAndSkipsTransparentColour) {
    RecordingImage img(20, 20);
    Graphics g(&img);
    // With alpha 0 FillRect makes no call at all.
    g.SetColor(Color(255, 0, 0, 0));
    g.FillRect(0, 0, 5, 5);
    EXPECT_TRUE(img.calls.empty());

    g.SetColor(Color(255, 0, 0, 7));
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    // (-5, 15, 10, 10) is cut by the 20 by 20 image to (0, 15, 5, 5); colour and draw mode pass
    // through unchanged.
    g.FillRect(-5, 15, 10, 10);
    g.FillRect(30, 30, 4, 4); // wholly outside: still handed on, empty
    ASSERT_EQ(img.calls.size(), 2u);
    EXPECT_EQ(img.calls[0].rect, Rect(0, 15, 5, 5));
    EXPECT_EQ(img.calls[0].color, Color(255, 0, 0, 7));
    EXPECT_EQ(img.calls[0].drawMode, DRAWMODE_ADDITIVE);
    EXPECT_TRUE(img.calls[1].rect.IsEmpty());
}

TEST(GraphicsTest, DrawLineWithTransparentColourStillReachesTheImage) {
    RecordingImage img(20, 20);
    Graphics g(&img);
    g.SetColor(Color(0, 0, 0, 0));
    // Unlike FillRect, DrawLine does not skip a fully transparent colour.
    g.DrawLine(1, 1, 5, 5);
    EXPECT_EQ(img.Log(), Strings({"DrawLine 1,1 5,5"}));
}

TEST(GraphicsTest, DrawRectInsideTheClipGoesToTheImageWhole) {
    RecordingImage img(20, 20);
    Graphics g(&img);
    g.DrawRect(0, 0, 9, 9);
    EXPECT_EQ(img.Log(), Strings({"DrawRect 0,0,9,9"}));

    // The image's own outline covers pixels 0..9 both ways: a 10 by 10 frame.
    img.Clear();
    // The base class outline covers width + 1 and height + 1 pixels, which is what Graphics relies
    // on when it splits an outline into fills.
    img.Image::DrawRect(Rect(0, 0, 9, 9), Color::Black, 0);
    std::vector<int> cov = Coverage(img, 12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            bool edge = (x <= 9 && y <= 9) && (x == 0 || x == 9 || y == 0 || y == 9);
            EXPECT_EQ(cov[y * 12 + x], edge ? 1 : 0) << x << ',' << y;
        }
}

TEST(GraphicsTest, DrawRectCrossingTheClipIsFourClippedFills) {
    RecordingImage img(20, 20);
    Graphics g(&img);
    // Columns 0..8 are inside; the outline's right side at x = 9 lies outside the clip.
    g.ClipRect(0, 0, 9, 20); // the right column (x = 9) of the outline falls outside
    g.DrawRect(0, 0, 9, 9);
    // Top and bottom are cut to width 9, the left side spans rows 1..8, and the right side is
    // still handed on with zero width.
    EXPECT_EQ(img.Log(), Strings({"FillRect 0,0,9,1", "FillRect 0,9,9,1", "FillRect 0,1,1,8",
                                  "FillRect 9,1,0,8"}));

    img.Clear();
    g.SetColor(Color(0, 0, 0, 0));
    // A transparent outline is dropped before any fill is made.
    g.DrawRect(0, 0, 3, 3);
    EXPECT_TRUE(img.calls.empty());
}

TEST(GraphicsTest, DrawRectTranslatedCoversOutlineInsideClipOnly) {
    RecordingImage img(30, 30);
    Graphics g(&img);
    g.Translate(5, 5);
    // The clip moves by the translation to (3, 3, 8, 30).
    g.ClipRect(-2, -2, 8, 30); // translated clip x 3..10
    g.DrawRect(0, 0, 9, 4);    // outline x 5..14, y 5..9
    std::vector<int> cov = Coverage(img, 30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            bool outline =
                x >= 5 && x <= 14 && y >= 5 && y <= 9 && (x == 5 || x == 14 || y == 5 || y == 9);
            // The clip's right edge is exclusive: 3 + 8 = 11.
            bool inClip = x >= 3 && x < 11;
            EXPECT_EQ(cov[y * 30 + x], outline && inClip ? 1 : 0) << x << ',' << y;
        }
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    const char* expected; // the image call, or "" when dropped
};

// In "slope kept" the line from (0, 10) to (20, 20) rises 1 per 2 columns, so at the clip's left
// edge x = 10 it is at y = 15; in "misses the corner" the line's bounding box overlaps the clip,
// but at x = 10 it is already at y = 35, below row 29.
TEST(GraphicsTest, DrawLineClipsAgainstEachEdge) {
    // Clip (10, 10, 20, 20): columns and rows 10..29.
    const LineCase cases[] = {
        {"inside", 12, 12, 20, 25, "DrawLine 12,12 20,25"},
        {"ends swapped by x", 20, 25, 12, 12, "DrawLine 12,12 20,25"},
        {"wholly left", 0, 12, 9, 20, ""},
        {"wholly right", 30, 12, 40, 20, ""},
        {"wholly above", 12, 0, 20, 9, ""},
        {"wholly below", 12, 30, 20, 40, ""},
        {"crossing left", 0, 20, 20, 20, "DrawLine 10,20 20,20"},
        {"crossing right", 20, 20, 40, 20, "DrawLine 20,20 29,20"},
        {"crossing top", 15, 0, 15, 20, "DrawLine 15,10 15,20"},
        {"crossing bottom", 15, 20, 15, 40, "DrawLine 15,20 15,29"},
        {"diagonal through", 0, 0, 40, 40, "DrawLine 10,10 29,29"},
        {"slope kept", 0, 10, 20, 20, "DrawLine 10,15 20,20"},
        {"misses the corner", 0, 25, 20, 45, ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImage img(50, 50);
        Graphics g(&img);
        g.ClipRect(10, 10, 20, 20);
        g.DrawLine(c.x1, c.y1, c.x2, c.y2);
        // The message after a failing check is built only when the check fails, so Log()[0] is
        // read only when a call exists.
        if (*c.expected)
            EXPECT_EQ(img.Log(), Strings({c.expected}));
        else
            EXPECT_TRUE(img.calls.empty()) << img.Log()[0];
    }
}

TEST(GraphicsTest, DrawLineWorksOnUntruncatedTranslatedPositions) {
    RecordingImage img(50, 50);
    Graphics g(&img);
    // Lines get the translation without truncation: 1 + 0.5 and 2 + 1.25.
    g.TranslateF(0.5f, 1.25f);
    g.DrawLine(1, 2, 3, 4);
    EXPECT_EQ(img.Log(), Strings({"DrawLine 1.5,3.25 3.5,5.25"}));
}

// ---------------------------------------------------------------- images

TEST(GraphicsTest, DrawImageClipsDestinationAndSource) {
    RecordingImage dest(100, 100);
    RecordingImage pic(10, 8);
    Graphics g(&dest);
    g.Translate(20, 30);
    g.ClipRect(0, 0, 50, 50); // translated (20, 30, 50, 50)
    // The image lands at (17, 28); the clip at (20, 30) cuts 3 columns and 2 rows, giving source
    // (3, 2, 7, 6). The second lands at (65, 77) and the clip's right and bottom edges, 70 and 80,
    // leave 5 by 3.
    g.DrawImage(&pic, -3, -2);
    g.DrawImage(&pic, 45, 47);
    // Translated to x = 70, exactly the clip's exclusive right edge, so no pixel remains and no
    // call is made.
    g.DrawImage(&pic, 50, 0); // starts at the clip's right edge: nothing
    EXPECT_EQ(dest.Log(), Strings({"Blt 20,30 src 3,2,7,6", "Blt 65,77 src 0,0,5,3"}));
    EXPECT_EQ(dest.calls[0].src, &pic);
    EXPECT_EQ(dest.calls[0].color, Color::White);
}

TEST(GraphicsTest, DrawImageColourIsWhiteUnlessColorizing) {
    RecordingImage dest(100, 100);
    RecordingImage pic(10, 8);
    Graphics g(&dest);
    g.SetColor(Color(10, 20, 30, 40));
    g.SetDrawMode(DRAWMODE_ADDITIVE);
    // Without colourizing images are drawn white; with it, every form uses the current colour. The
    // draw mode is handed on either way.
    g.DrawImage(&pic, 0, 0);
    g.SetColorizeImages(true);
    g.DrawImage(&pic, 0, 0);
    g.DrawImage(&pic, Rect(0, 0, 20, 20), Rect(0, 0, 10, 8));
    g.DrawImageF(&pic, 0, 0);
    ASSERT_EQ(dest.calls.size(), 4u);
    EXPECT_EQ(dest.calls[0].color, Color::White);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(dest.calls[i].color, Color(10, 20, 30, 40)) << i;
    for (const auto& c : dest.calls)
        EXPECT_EQ(c.drawMode, DRAWMODE_ADDITIVE);
}

TEST(GraphicsTest, DrawImageWithSourceReachingOutsideDrawsNothing) {
    RecordingImage dest(100, 100);
    RecordingImage pic(10, 8);
    Graphics g(&dest);
    // A source rectangle reaching past the image is rejected whole, not cut down to the image.
    g.DrawImage(&pic, 0, 0, Rect(0, 0, 11, 8)); // one pixel wider than the image
    g.DrawImage(&pic, 0, 0, Rect(5, 0, 6, 8));
    g.DrawImage(&pic, 0, 0, Rect(0, 1, 10, 8));
    g.DrawImage(&pic, 0, 0, Rect(-1, 0, 4, 4)); // before the image
    EXPECT_TRUE(dest.calls.empty());

    g.ClipRect(5, 5, 100, 100);
    // Drawn at (2, 3) against a clip starting at (5, 5), the source loses 3 columns and 2 rows: (4
    // + 3, 1 + 2, 6 - 3, 7 - 2).
    g.DrawImage(&pic, 2, 3, Rect(4, 1, 6, 7)); // clipped 3 left and 2 up
    EXPECT_EQ(dest.Log(), Strings({"Blt 5,5 src 7,3,3,5"}));
}

TEST(GraphicsTest, StretchAndFloatFormsLeaveClippingToTheImage) {
    RecordingImage dest(100, 100);
    RecordingImage pic(10, 8);
    Graphics g(&dest);
    // The stretch destination (1, 2) becomes (3, 0) by truncating 3.75 and 0.5. The clip becomes
    // (2, -1, 40, 40), cut by the image to (2, 0, 40, 39), and is passed for the image to apply.
    // DrawImageF keeps the fractions: 0.5 + 2.75 and 0.25 - 1.5.
    g.TranslateF(2.75f, -1.5f);
    g.ClipRect(0, 0, 40, 40);
    g.DrawImage(&pic, Rect(1, 2, 30, 20), Rect(1, 1, 5, 5));
    g.DrawImageF(&pic, 0.5f, 0.25f);
    EXPECT_EQ(dest.Log(), Strings({"StretchBlt 3,0,30,20 src 1,1,5,5 clip 2,0,40,39",
                                   "BltF 3.25,-1.25 src 0,0,10,8 clip 2,0,40,39"}));
    EXPECT_FALSE(dest.calls[0].fastStretch);
}

TEST(GraphicsTest, RotatedFormsTurnAboutTheSourceCentreUnlessGivenOne) {
    RecordingImage dest(100, 100);
    RecordingImage pic(10, 8);
    Graphics g(&dest);
    g.TranslateF(1.5f, 2.0f);
    // Without a centre, the turn is about half the source size, (5, 4) for the whole 10 by 8 image
    // and (2, 3) for the 4 by 6 part; the position keeps the fractional translation.
    g.DrawImageRotated(&pic, 3, 4, 0.5);
    Rect part(2, 2, 4, 6);
    g.DrawImageRotated(&pic, 3, 4, 0.25, &part);
    g.DrawImageRotatedF(&pic, 0.5f, 0.5f, 1.0, 7.0f, 1.0f);
    EXPECT_EQ(dest.Log(),
              Strings({"BltRotated 4.5,6 src 0,0,10,8 clip 0,0,100,100 angle 0.5 centre 5,4",
                       "BltRotated 4.5,6 src 2,2,4,6 clip 0,0,100,100 angle 0.25 centre 2,3",
                       "BltRotated 2,2.5 src 0,0,10,8 clip 0,0,100,100 angle 1 centre 7,1"}));
}

TEST(GraphicsTest, ClearRectIsTranslatedAndClipped) {
    RecordingImage dest(20, 20);
    Graphics g(&dest);
    g.Translate(5, 5);
    // The rectangle moves to (-5, 5, 20, 30) and is cut by the image to (0, 5, 15, 15).
    g.SetColor(Color(0, 0, 0, 0)); // clearing does not depend on the colour
    g.ClearRect(-10, 0, 20, 30);
    EXPECT_EQ(dest.Log(), Strings({"ClearRect 0,5,15,15"}));
}

TEST(GraphicsTest, DrawImageCelPicksTheGridCell) {
    RecordingImage dest(100, 100);
    // Cel size is the image size divided by the grid: 30 / 3 columns and 20 / 2 rows. Cel column
    // 2, row 1 starts at (20, 10).
    RecordingImage grid(30, 20, 2, 3); // cels 10 by 10
    RecordingImage strip(40, 10, 1, 4);
    Graphics g(&dest);
    g.DrawImageCel(&grid, 0, 0, 2, 1);
    g.DrawImageCel(&grid, 0, 0, 3, 0); // col out of range
    g.DrawImageCel(&grid, 0, 0, 0, 2); // row out of range
    g.DrawImageCel(&grid, 0, 0, -1, 0);
    // With one index, a grid of more than one row takes it as the row, (0, 10) here, while a
    // single-row strip takes it as the column, x = 30.
    g.DrawImageCel(&grid, 0, 0, 1);  // two rows: the index is the row
    g.DrawImageCel(&strip, 0, 0, 3); // one row: the index is the column
    g.DrawImageCel(&grid, Rect(0, 0, 50, 50), 1, 0);
    g.DrawImageCel(&strip, Rect(0, 0, 50, 50), 2);
    EXPECT_EQ(dest.Log(), Strings({"Blt 0,0 src 20,10,10,10", "Blt 0,0 src 0,10,10,10",
                                   "Blt 0,0 src 30,0,10,10",
                                   "StretchBlt 0,0,50,50 src 10,0,10,10 clip 0,0,100,100",
                                   "StretchBlt 0,0,50,50 src 20,0,10,10 clip 0,0,100,100"}));
}

// Corners sit at the box's edges: 10 + 14 - 3 = 21 and 20 + 11 - 3 = 28. The 8-pixel middle width
// is tiled 3, 3, 2 from x = 13, and the 5-pixel middle height 3, 2 from y = 23.
TEST(GraphicsTest, DrawImageBoxPlacesNinePieces) {
    // A 9 by 9 box: 3-pixel corners and a 3 by 3 middle.
    RecordingImage dest(100, 100);
    RecordingImage box(9, 9);
    Graphics g(&dest);
    g.DrawImageBox(Rect(10, 20, 14, 11), &box);
    EXPECT_EQ(dest.Log(), Strings({
                              // corners
                              "Blt 10,20 src 0,0,3,3",
                              "Blt 21,20 src 6,0,3,3",
                              "Blt 10,28 src 0,6,3,3",
                              "Blt 21,28 src 6,6,3,3",
                              // top and bottom edges, the last tile cut by the edge clip
                              "Blt 13,20 src 3,0,3,3",
                              "Blt 13,28 src 3,6,3,3",
                              "Blt 16,20 src 3,0,3,3",
                              "Blt 16,28 src 3,6,3,3",
                              "Blt 19,20 src 3,0,2,3",
                              "Blt 19,28 src 3,6,2,3",
                              // left and right edges
                              "Blt 10,23 src 0,3,3,3",
                              "Blt 21,23 src 6,3,3,3",
                              "Blt 10,26 src 0,3,3,2",
                              "Blt 21,26 src 6,3,3,2",
                              // centre, column by column
                              "Blt 13,23 src 3,3,3,3",
                              "Blt 13,26 src 3,3,3,2",
                              "Blt 16,23 src 3,3,3,3",
                              "Blt 16,26 src 3,3,3,2",
                              "Blt 19,23 src 3,3,2,3",
                              "Blt 19,26 src 3,3,2,2",
                          }));
}

// Corners 3 by 2 and middle 4 by 3 add up to the 10 by 7 source. The destinations include sizes
// equal to the source, a box of corners only (6 by 4) and a wide flat one, all shifted by the
// translation (2, 1). Each destination pixel must be covered exactly once, and no piece may read
// outside the sheet's right half.
TEST(GraphicsTest, DrawImageBoxCoversTheDestinationOnceFromASpriteSheet) {
    // The box is the right half of a sheet: corners 3 by 2, middle 4 by 3.
    RecordingImage sheet(20, 7);
    const Rect src(10, 0, 10, 7);
    const Rect dests[] = {
        {0, 0, 10, 7}, {0, 0, 11, 8}, {0, 0, 23, 19}, {3, 2, 6, 4}, {1, 1, 30, 5}};
    for (const Rect& d : dests) {
        SCOPED_TRACE(testing::Message()
                     << d.width << 'x' << d.height << " at " << d.x << ',' << d.y);
        RecordingImage dest(40, 30);
        Graphics g(&dest);
        g.Translate(2, 1);
        g.DrawImageBox(src, d, &sheet);
        for (const auto& c : dest.calls) {
            EXPECT_GE(c.srcRect.x, src.x);
            EXPECT_LE(c.srcRect.x + c.srcRect.width, src.x + src.width);
        }
        std::vector<int> cov = Coverage(dest, 40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                bool inside =
                    x >= d.x + 2 && x < d.x + 2 + d.width && y >= d.y + 1 && y < d.y + 1 + d.height;
                ASSERT_EQ(cov[y * 40 + x], inside ? 1 : 0) << x << ',' << y;
            }
    }
}

// Tiling a 100000 by 100000 box pixel by pixel would be billions of calls; fewer than 1000 shows
// that pieces outside the clip are skipped, while every visible pixel is still covered once.
TEST(GraphicsTest, DrawImageBoxOnlyVisitsVisiblePiecesOfAHugeBox) {
    RecordingImage dest(20, 20);
    RecordingImage box(3, 3); // one-pixel pieces
    Graphics g(&dest);
    g.Translate(-50000, -50000);
    g.DrawImageBox(Rect(0, 0, 100000, 100000), &box);
    EXPECT_LT(dest.calls.size(), 1000u);
    std::vector<int> cov = Coverage(dest, 20, 20);
    for (int v : cov)
        ASSERT_EQ(v, 1);

    dest.Clear();
    Graphics plain(&dest);
    // A source of zero width or height gives no pieces, so nothing is tiled.
    plain.DrawImageBox(Rect(0, 0, 0, 0), Rect(0, 0, 50, 50), &box); // empty source: nothing to tile
    plain.DrawImageBox(Rect(0, 0, 3, 0), Rect(0, 0, 50, 50), &box);
    EXPECT_TRUE(dest.calls.empty());
}

// ---------------------------------------------------------------- text

TEST(GraphicsTest, DrawStringNeedsAFontAndLeavesTranslationToIt) {
    RecordingImage img(50, 50);
    Graphics g(&img);
    // Without a font the string is dropped silently; only the later call reaches the font.
    g.DrawString("none", 1, 2);
    FakeFont font;
    g.SetFont(&font);
    g.Translate(3, 4);
    g.ClipRect(0, 0, 10, 10);
    g.SetColor(Color(9, 8, 7));
    g.DrawString("abc", 1, 2);
    // The font gets the untranslated position and the translation apart, and the clip already
    // translated to (3, 4).
    ASSERT_EQ(font.draws->size(), 1u);
    const auto& d = font.draws->at(0);
    EXPECT_EQ(d.text, "abc");
    EXPECT_EQ(d.x, 1);
    EXPECT_EQ(d.y, 2);
    EXPECT_EQ(d.transX, 3.0f);
    EXPECT_EQ(d.color, Color(9, 8, 7));
    EXPECT_EQ(d.clip, Rect(3, 4, 10, 10));
}

struct TextRun {
    std::string text;
    int x;
    Color color;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// Lets gtest print runs when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TextRun& r) {
    return os << '"' << r.text << "\"@" << r.x << " rgba " << r.color.red << ',' << r.color.green
              << ',' << r.color.blue << ',' << r.color.alpha;
}

// Empty runs are left out, since a code at the start of a text can make an empty run before it.
std::vector<TextRun> Runs(const FakeFont& font) {
    std::vector<TextRun> out;
    for (const auto& d : *font.draws)
        if (!d.text.empty()) out.push_back({d.text, d.x, d.color});
    return out;
}

struct ColorCodeCase {
    const char* name;
    std::string text;
    std::vector<TextRun> runs; // non-empty runs drawn
    int width;
    Color finalColor;
};

TEST(GraphicsTest, WriteStringColourCodes) {
    const Color start(10, 20, 30, 99);
    const Color red(255, 0, 0, 99);
    // Hex digits are read case-blind and any other character counts as 0, so "G1zz7F" gives red 1,
    // green 0, blue 127; alpha always stays that of the current colour. A caret with fewer than
    // seven characters after it ends the text, even when the next one is a caret: "a^^bcdefg" has
    // seven and prints "a^bcdefg", "a^^bcdef" has six and stops after "a".
    const ColorCodeCase cases[] = {
        {"plain", "abc", {{"abc", 0, start}}, 15, start},
        {"code between runs", "ab^FF0000^cd", {{"ab", 0, start}, {"cd", 10, red}}, 20, red},
        {"lower-case digits",
         "^ff8000^x",
         {{"x", 0, Color(255, 128, 0, 99)}},
         5,
         Color(255, 128, 0, 99)},
        {"other characters are 0",
         "^G1zz7F^x",
         {{"x", 0, Color(1, 0, 127, 99)}},
         5,
         Color(1, 0, 127, 99)},
        {"code at the end", "ab^00FF00^", {{"ab", 0, start}}, 10, Color(0, 255, 0, 99)},
        {"doubled caret is one", "a^^bcdefgh", {{"a^bcdefgh", 0, start}}, 45, start},
        {"doubled caret, six after", "a^^bcdefg", {{"a^bcdefg", 0, start}}, 40, start},
        {"doubled caret, five after ends", "a^^bcdef", {{"a", 0, start}}, 5, start},
        {"short code ends", "ab^FF00", {{"ab", 0, start}}, 10, start},
        {"caret last ends", "ab^", {{"ab", 0, start}}, 10, start},
        {"two codes",
         "^FF0000^a^0000FF^b",
         {{"a", 0, red}, {"b", 5, Color(0, 0, 255, 99)}},
         10,
         Color(0, 0, 255, 99)},
    };
    for (const ColorCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImage img(100, 100);
        FakeFont font;
        Graphics g(&img);
        g.SetFont(&font);
        g.SetColor(start);
        // The returned width is 5 per character drawn: "ab^FF0000^cd" measures 20, with "cd"
        // starting at 10.
        EXPECT_EQ(g.WriteString(c.text, 0, 5), c.width);
        EXPECT_EQ(Runs(font), c.runs);
        EXPECT_EQ(g.GetColor(), c.finalColor);
        for (const auto& d : *font.draws)
            EXPECT_EQ(d.y, 5);

        // Measuring gives the same width and touches nothing.
        font.draws->clear();
        g.SetColor(start);
        // Passing false measures only: no font call and the colour stays as it was, even for texts
        // whose codes change it when drawn.
        EXPECT_EQ(g.WriteString(c.text, 0, 5, 0, -1, false), c.width);
        EXPECT_TRUE(font.draws->empty());
        EXPECT_EQ(g.GetColor(), start);
    }
}

TEST(GraphicsTest, WriteStringWithoutColourCodesDrawsCaretsAsText) {
    RecordingImage img(100, 100);
    FakeFont font;
    Graphics g(&img);
    g.SetFont(&font);
    g.SetColorCodes(false);
    // With codes off every character is text: 10 characters, 50 pixels, colour unchanged.
    EXPECT_EQ(g.WriteString("a^FF0000^b", 0, 0), 50);
    EXPECT_EQ(font.Texts(), Strings({"a^FF0000^b"}));
    EXPECT_EQ(g.GetColor(), Color(0, 0, 0));
}

TEST(GraphicsTest, WriteStringJustificationAndRange) {
    RecordingImage img(100, 100);
    FakeFont font;
    Graphics g(&img);
    g.SetFont(&font);
    EXPECT_EQ(g.WriteString("abc", 10, 0, 40, 0), 15); // centred: (40 - 15) / 2 = 12
    EXPECT_EQ(g.WriteString("abc", 10, 0, 40, 1), 15); // right: 40 - 15
    EXPECT_EQ(g.WriteString("abc", 10, 0, 40, 7), 15); // anything else: left
    // Start 2, length 3 gives "cde"; a length running past the end stops at the end ("fg", 10
    // wide); length -1 runs to the end; a start past the end draws nothing and measures 0.
    EXPECT_EQ(g.WriteString("abcdefg", 0, 0, -1, -1, true, 2, 3), 15);
    EXPECT_EQ(g.WriteString("abcdefg", 0, 0, -1, -1, true, 5, 10), 10); // runs past the end
    EXPECT_EQ(g.WriteString("abcdefg", 0, 0, -1, -1, true, 4, -1), 15);
    EXPECT_EQ(g.WriteString("abc", 0, 0, -1, -1, true, 9, 2), 0); // starts past the end
    EXPECT_EQ(Runs(font), std::vector<TextRun>({{"abc", 22, Color::Black},
                                                {"abc", 35, Color::Black},
                                                {"abc", 10, Color::Black},
                                                {"cde", 0, Color::Black},
                                                {"fg", 0, Color::Black},
                                                {"efg", 0, Color::Black}}));
}

TEST(GraphicsTest, WriteStringWithoutFontWritesNothing) {
    RecordingImage img(100, 100);
    Graphics g(&img);
    // Without a font the code is not applied either, so the colour stays black.
    EXPECT_EQ(g.WriteString("^FF0000^abc", 0, 0), 0);
    EXPECT_EQ(g.GetColor(), Color::Black);
    EXPECT_EQ(g.WriteWordWrapped(Rect(0, 0, 50, 0), "abc"), 0);
    EXPECT_EQ(g.GetWordWrappedHeight(50, "abc"), 0);
}

struct WrapCase {
    const char* name;
    std::string text;
    int width;
    Strings lines;
    int maxWidth;
};

// "latest space breaks" fits "aaa " (20 pixels) and drops the remaining spaces. With a width of 3
// every character goes on its own line and the widest line is 5, wider than asked. An empty text
// still counts as one line, 0 wide.
TEST(GraphicsTest, WriteWordWrappedBreaksLines) {
    // 5 pixels per character; ascent 8, height 10, line spacing 10.
    const WrapCase cases[] = {
        {"fits", "aaa bbb", 35, {"aaa bbb"}, 35},
        {"break at the last space", "aaa bbb ccc", 35, {"aaa bbb", "ccc"}, 35},
        {"latest space breaks, later ones skipped", "aaa    bbb", 20, {"aaa ", "bbb"}, 20},
        {"long word broken inside", "abcdefghij", 20, {"abcd", "efgh", "ij"}, 20},
        {"long word after a short one", "ab cdefghij", 20, {"ab", "cdef", "ghij"}, 20},
        {"narrower than a character", "abc", 3, {"a", "b", "c"}, 5},
        {"newlines force breaks", "ab\n\ncd", 100, {"ab", "", "cd"}, 10},
        {"spaces after a newline stay", "ab\n  cd", 100, {"ab", "  cd"}, 20},
        {"leading space is no break", " abcdefgh", 20, {" abc", "defg", "h"}, 20},
        {"colour codes take no room", "^FF0000^abcd ef", 20, {"^FF0000^abcd", "ef"}, 20},
        {"code before a long word", "^FF0000^abcdef", 20, {"^FF0000^abcd", "ef"}, 20},
        {"doubled caret measures one", "a^^b cdefgh", 15, {"a^^b", "cde", "fgh"}, 15},
        {"empty text", "", 50, {""}, 0},
    };
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingImage img(200, 200);
        FakeFont font(5, 8, 10, 0);
        Graphics g(&img);
        g.SetFont(&font);
        int maxW = -1;
        int h = g.WriteWordWrapped(Rect(3, 4, c.width, 0), c.text, -1, -1, &maxW);
        // Each line is one WriteString; with at most one code per line a line
        // is one run after the code (plus an empty run before it).
        Strings drawn;
        for (const auto& d : *font.draws)
            if (!d.text.empty()) drawn.push_back(d.text);
        Strings expectedDrawn;
        for (const std::string& l : c.lines) {
            // The font is handed the line without its leading code and with a doubled caret
            // reduced to one.
            std::string shown = l.rfind("^FF0000^", 0) == 0 ? l.substr(8) : l;
            size_t caret = shown.find("^^");
            if (caret != std::string::npos) shown.erase(caret, 1);
            if (!shown.empty()) expectedDrawn.push_back(shown);
        }
        EXPECT_EQ(drawn, expectedDrawn);
        for (const auto& d : *font.draws)
            EXPECT_EQ(d.x % 5, 3) << d.text; // runs start on the line's x
        int lines = static_cast<int>(c.lines.size());
        EXPECT_EQ(h, 2 + 8 + lines * 10 - 10); // descent + y0 - spacing
        EXPECT_EQ(maxW, c.maxWidth);
        // Measuring must give the same height as drawing.
        EXPECT_EQ(g.GetWordWrappedHeight(c.width, c.text), h);
    }
}

TEST(GraphicsTest, WriteWordWrappedKeepsEveryLineInsideTheWidthOnRandomText) {
    // Texts made of letters, spaces, newlines, carets and hex digits, with a
    // fixed seed. Every line fits, except one that holds a single character.
    const char alphabet[] = "ab  ^\n0F";
    // A fixed linear congruential step, so every run tests the same 2000 texts.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    FakeFont font(5, 8, 10, 0);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        int length = static_cast<int>(next(30));
        for (int i = 0; i < length; ++i)
            text += alphabet[next(sizeof(alphabet) - 1)];
        int width = static_cast<int>(next(40));
        RecordingImage img(100, 100);
        Graphics g(&img);
        g.SetFont(&font);
        g.SetColor(Color(1, 2, 3));
        int maxW = -1;
        int h = g.WriteWordWrapped(Rect(0, 0, width, 0), text, -1, -1, &maxW);
        // A line may exceed the width only when the width is under one 5-pixel character.
        ASSERT_LE(maxW, std::max(width, 5)) << '"' << text << "\" in " << width;
        ASSERT_GE(h, 10) << text;
        // Descent 2 plus ascent 8 gives 10 for one line, and each further line adds 10.
        ASSERT_EQ((h - 10) % 10, 0) << text;
        // Codes inside the text must not leave their colour behind after the call.
        ASSERT_EQ(g.GetColor(), Color(1, 2, 3));
        ASSERT_EQ(g.GetWordWrappedHeight(width, text), h);
    }
}

TEST(GraphicsTest, WriteWordWrappedPlacesLinesAndRestoresColour) {
    RecordingImage img(200, 200);
    // Arguments give line spacing 10 + 2 = 12 and an ascent padding of 1.
    FakeFont font(5, 8, 10, 2, 1); // line spacing 12, ascent padding 1
    Graphics g(&img);
    g.SetFont(&font);
    g.SetColor(Color(1, 2, 3, 4));
    int maxW = 0;
    // Spacing 15, justification 0 (centred). "aa bb cc" is 40 wide and fills the line from 10;
    // "dd" is 10 wide and starts at 10 + (40 - 10) / 2 = 25. The first y is 20 + 8 - 1.
    int h = g.WriteWordWrapped(Rect(10, 20, 40, 0), "aa ^FF0000^bb cc dd", 15, 0, &maxW);
    // Lines "aa ^..^bb cc" (40 wide) and "dd" (10 wide), centred in 40; the
    // colour set on the first line carries over.
    std::vector<TextRun> expected = {{"aa ", 10, Color(1, 2, 3, 4)},
                                     {"bb cc", 25, Color(255, 0, 0, 4)},
                                     {"dd", 25, Color(255, 0, 0, 4)}};
    EXPECT_EQ(Runs(font), expected);
    std::vector<int> ys;
    for (const auto& d : *font.draws)
        if (!d.text.empty()) ys.push_back(d.y);
    EXPECT_EQ(ys, std::vector<int>({27, 27, 42})); // 20 + ascent - padding, then +15
    // Descent 2, ascent 8 less padding 1, and one step of the given spacing 15 for the second
    // line.
    EXPECT_EQ(h, 2 + 7 + 15);
    EXPECT_EQ(maxW, 40);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));

    // -1 takes the font's spacing.
    EXPECT_EQ(g.GetWordWrappedHeight(40, "aa bb cc dd ee"), 2 + 7 + 12);
}

TEST(GraphicsTest, WriteWordWrappedUsesKerningWithinALine) {
    RecordingImage img(200, 200);
    FakeFont font(5);
    // With the two "ab" pairs kerned by -2, "abab" is 20 - 4 = 16 wide.
    font.kerning[{'a', 'b'}] = -2;
    Graphics g(&img);
    g.SetFont(&font);
    int maxW = 0;
    // "abab" is 16 wide with kerning, so it fits 16 but not 15.
    g.GetWordWrappedHeight(16, "abab", -1, &maxW);
    EXPECT_EQ(maxW, 16);
    // At 15 "abab" needs two lines, the same height "abab abab" takes at 16.
    EXPECT_EQ(g.GetWordWrappedHeight(15, "abab"), g.GetWordWrappedHeight(16, "abab abab"));
}

// ---------------------------------------------------------------- the Image base

TEST(ImageBaseTest, DefaultsAndScanLines) {
    RecordingImage img(30, 20, 2, 3);
    EXPECT_EQ(img.GetCelWidth(), 10);
    EXPECT_EQ(img.GetCelHeight(), 10);
    // The base class draws no polygons itself and reports false.
    Image plain;
    EXPECT_FALSE(plain.PolyFill(nullptr, 0, Rect(), Color::Black, 0, 0, 0));
    const Span spans[] = {{3, 1, 4}, {4, 2, 0}};
    // Each span is filled as a one-row rectangle: y first, then x and width, so {3, 1, 4} fills
    // (1, 3, 4, 1); a zero-width span is still handed on.
    img.Image::FillScanLines(spans, 2, Color::Black, 0);
    EXPECT_EQ(img.Log(), Strings({"FillRect 1,3,4,1", "FillRect 2,4,0,1"}));
}

} // namespace

/*
 * Tests CursorWidget's defaults, its hot spot and its drawing. CountingImage records each blit
 * request instead of drawing. Graphics wraps a counting screen, so anything the widget blits lands
 * in the screen's list with its source, position and source rectangle.
 */
#include "framework/widget/CursorWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"

using namespace Vell;

namespace {

class CountingImage : public Image {
  public:
    CountingImage(int w, int h) {
        width = w;
        height = h;
    }
    // Only this blit overload is overridden, and the colour and trailing int arguments are
    // ignored.
    void Blt(Image* src, int bx, int by, const Rect& srcRect, const Color&, int) override {
        blits.push_back({src, bx, by, srcRect});
    }
    struct Blit {
        Image* src;
        int x, y;
        Rect srcRect;
    };
    std::vector<Blit> blits;
};

TEST(CursorWidgetTest, StaysOutOfHitTestingAndRepaintsEveryFrame) {
    CursorWidget cursor;
    EXPECT_FALSE(cursor.acceptsMouse);
    EXPECT_TRUE(cursor.redrawsEveryFrame);
    EXPECT_EQ(cursor.cursorImage, nullptr);
}

TEST(CursorWidgetTest, HotSpotIsTheImageCentre) {
    CursorWidget cursor;
    EXPECT_EQ(cursor.GetHotSpot(), Point(0, 0));
    CountingImage arrow(15, 20);
    cursor.cursorImage = &arrow;
    // Integer halves of the image size: 15 / 2 = 7 and 20 / 2 = 10. With no image the hot spot is
    // 0,0.
    EXPECT_EQ(cursor.GetHotSpot(), Point(7, 10));
}

TEST(CursorWidgetTest, DrawsItsImageAtTheWidgetOrigin) {
    CountingImage screen(100, 100);
    CountingImage arrow(8, 8);
    CursorWidget cursor;
    Graphics g(&screen);
    cursor.Draw(&g);
    EXPECT_TRUE(screen.blits.empty());

    cursor.cursorImage = &arrow;
    // The translation becomes the blit position, so the widget draws its image at its own origin,
    // offset here to 30,40.
    g.Translate(30, 40);
    cursor.Draw(&g);
    ASSERT_EQ(screen.blits.size(), 1u);
    EXPECT_EQ(screen.blits[0].src, &arrow);
    EXPECT_EQ(screen.blits[0].x, 30);
    EXPECT_EQ(screen.blits[0].y, 40);
    EXPECT_EQ(screen.blits[0].srcRect, Rect(0, 0, 8, 8));
}

} // namespace

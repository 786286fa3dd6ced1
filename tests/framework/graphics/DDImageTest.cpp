// Where a display image keeps its pixels and where its drawing goes: the
// surface (then the only copy), the memory bits, or the 3D renderer.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DisplayTestHost.h"
#include "framework/graphics/D3DInterface.h"

namespace Vell {
namespace {

// The fixture wraps a DisplayRig. Tests call Start first, which sets the host's depth and
// initialises the display.
class DDImageTest : public testing::Test {
  protected:
    void Start(int depth) {
        rig.host.depth = depth;
        ASSERT_EQ(rig.display.Init(true), RESULT_OK);
    }
    // A display image of one colour everywhere.
    std::unique_ptr<DDImage> Filled(int w, int h, uint32_t argb) {
        auto img = std::make_unique<DDImage>(&rig.display);
        // w * h is computed in size_t, so the product is widened before the multiply.
        std::vector<uint32_t> px(static_cast<size_t>(w) * h, argb);
        img->SetBits(px.data(), w, h);
        return img;
    }

    DisplayRig rig;
};

TEST_F(DDImageTest, LocksAreCountedAndOnlyTheOuterPairReachesTheSurface) {
    Start(32);
    auto img = Filled(3, 2, 0xFF112233u);
    // LockSurface fails while the image has only memory bits.
    EXPECT_FALSE(img->LockSurface()); // no surface yet
    ASSERT_TRUE(img->GenerateSurface());
    ASSERT_TRUE(img->LockSurface());
    ASSERT_TRUE(img->LockSurface());
    // Nested locks are counted on the image. The surface is locked once, on the first lock, and
    // lockedDesc takes its pitch.
    EXPECT_EQ(img->lockCount, 2);
    EXPECT_EQ(img->surface->LockCount(), 1);
    EXPECT_EQ(img->lockedDesc.pitch, img->surface->pitch);
    img->UnlockSurface();
    EXPECT_EQ(img->surface->LockCount(), 1);
    img->UnlockSurface();
    EXPECT_EQ(img->surface->LockCount(), 0);
    // The extra unlock leaves lockCount at 0 and does not unlock the surface again.
    img->UnlockSurface(); // one unlock too many changes nothing
    EXPECT_EQ(img->lockCount, 0);
    EXPECT_EQ(img->surface->LockCount(), 0);

    // A lost surface cannot be locked, and a failed lock does not raise lockCount.
    img->surface->lost = true;
    EXPECT_FALSE(img->LockSurface());
    EXPECT_EQ(img->lockCount, 0);
}

TEST_F(DDImageTest, GetBitsReadsA565SurfaceBack) {
    Start(16);
    NativeSurface s(5, 1, PixelFormat::RGB565(), false);
    // Each 565 field is read back shifted to the top of its byte. 0xFFFF gives F8, FC, F8. 0x8410
    // has fields 16, 32 and 16, which give 16 << 3 = 0x80 and 32 << 2 = 0x80.
    const uint32_t native[] = {0xF800, 0x07E0, 0x001F, 0x8410, 0xFFFF};
    const uint32_t argb[] = {0xFFF80000u, 0xFF00FC00u, 0xFF0000F8u, 0xFF808080u, 0xFFF8FCF8u};
    for (int x = 0; x < 5; ++x)
        SetNativeAt(s, x, 0, native[x]);
    DDImage img(&rig.display);
    // An image given an outside surface takes its size and treats the surface as its only copy.
    img.SetSurface(&s);
    EXPECT_EQ(img.width, 5);
    EXPECT_EQ(img.height, 1);
    EXPECT_TRUE(img.SurfaceIsMaster());
    std::vector<uint32_t> px = Pixels(img);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(px[x], argb[x]) << x;
    // The image is detached from the local surface before that surface goes out of scope.
    img.SetSurface(nullptr);
}

TEST_F(DDImageTest, FillOnA565ScreenReadsBackThroughGetBits) {
    Start(16);
    DDImage* screen = rig.display.GetScreenImage();
    screen->FillRect(Rect(0, 0, 8, 6), Color(128, 128, 128), DRAWMODE_NORMAL);
    screen->FillRect(Rect(2, 1, 3, 2), Color::White, DRAWMODE_NORMAL);
    // The grey fill is stored with fields 15, 31, 15, which read back as 15 << 3 = 0x78, 31 << 2 =
    // 0x7C and 0x78. White reads back as F8, FC, F8.
    EXPECT_EQ(NativeAt(*screen->surface, 0, 0), 0x7BEFu);
    EXPECT_EQ(NativeAt(*screen->surface, 2, 1), 0xFFFFu);
    std::vector<uint32_t> px = Pixels(*screen);
    EXPECT_EQ(px[0], 0xFF787C78u);
    EXPECT_EQ(px[1 * 8 + 2], 0xFFF8FCF8u);
    EXPECT_EQ(px[2 * 8 + 4], 0xFFF8FCF8u);
    EXPECT_EQ(px[2 * 8 + 5], 0xFF787C78u);
    // The presented frame shows white as 0xFFFFFFFF, not the truncated value GetBits gives.
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    EXPECT_EQ(rig.platform.lastFrame[1 * 8 + 2], 0xFFFFFFFFu);
}

// There is one case for each reason drawing can stay in memory, plus the opaque 2D case that goes
// to the surface.
struct RouteCase {
    const char* name;
    uint32_t pixel;      // the image's one colour
    bool nullDisplay;    // made without a display
    bool forceMemory;    // drawToBits
    bool threeD;         // the display draws in 3D
    bool toSurface;      // expected: drawn into the surface
};

TEST_F(DDImageTest, DrawingGoesToTheSurfaceOnlyForOpaqueImagesIn2D) {
    Start(32);
    const RouteCase cases[] = {
        {"opaque", 0xFF102030u, false, false, false, true},
        {"translucent pixels", 0x80102030u, false, false, false, false},
        {"transparent pixels", 0x00000000u, false, false, false, false},
        {"no display", 0xFF102030u, true, false, false, false},
        {"forced to memory", 0xFF102030u, false, true, false, false},
        {"3D mode", 0xFF102030u, false, false, true, false},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.name);
        rig.display.is3D = c.threeD;
        DDImage img(c.nullDisplay ? nullptr : &rig.display);
        std::vector<uint32_t> px(12, c.pixel);
        img.SetBits(px.data(), 4, 3);
        img.drawToBits = c.forceMemory;
        // The fill must change bitsChangedCount whichever route it takes.
        int changes = img.bitsChangedCount;
        img.FillRect(Rect(1, 1, 2, 1), Color(255, 0, 0), DRAWMODE_NORMAL);
        // Drawing to the surface drops the memory bits and creates the surface. The other routes
        // keep the bits and create no surface.
        EXPECT_EQ(img.bits == nullptr, c.toSurface);
        EXPECT_EQ(img.surface != nullptr, c.toSurface);
        // Index 5 is (1,1), inside the red fill, and index 4 is (0,1), just outside it.
        EXPECT_EQ(Pixels(img)[5], 0xFFFF0000u);
        EXPECT_EQ(Pixels(img)[4], c.toSurface ? (c.pixel | 0xFF000000u) : c.pixel);
        EXPECT_NE(img.bitsChangedCount, changes);

        // Lines exist only on surfaces.
        img.GetBits();
        changes = img.bitsChangedCount;
        img.DrawLine(0, 0, 3, 0, Color(0, 255, 0), DRAWMODE_NORMAL);
        // On the surface route the line drops the bits again and colours the whole top row.
        // Otherwise the line is ignored: the count and pixels stay unchanged.
        if (c.toSurface) {
            EXPECT_EQ(img.bits, nullptr);
            EXPECT_EQ(Pixels(img)[0], 0xFF00FF00u);
            EXPECT_EQ(Pixels(img)[3], 0xFF00FF00u);
        } else {
            EXPECT_EQ(img.bitsChangedCount, changes);
            EXPECT_EQ(Pixels(img)[0], c.pixel);
        }
        // 2D is restored so the next case starts from it.
        rig.display.is3D = false;
    }
}

TEST_F(DDImageTest, CursorAreasDrawIntoTheirSurfacesEvenIn3D) {
    Start(32);
    rig.display.is3D = true;
    // The cursor-area image belongs to the display. Its fill lands in its surface even though the
    // display is in 3D.
    DDImage* area = rig.display.newCursorAreaImage.get();
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->IsCursorArea());
    area->drawToBits = false;
    EXPECT_TRUE(area->DrawsToSurface());
    area->FillRect(Rect(0, 0, 2, 2), Color(0, 0, 255), DRAWMODE_NORMAL);
    // A 32-bit native pixel holds RGB without alpha, so blue reads 0x0000FF.
    EXPECT_EQ(NativeAt(*area->surface, 1, 1), 0x0000FFu);
    rig.display.is3D = false;
}

TEST_F(DDImageTest, TheSurfaceIsTheMasterCopyAfterADirectDraw) {
    Start(32);
    auto img = Filled(4, 2, 0xFF000000u);
    // A direct fill makes the surface the master copy and drops both kinds of alpha data.
    img->FillRect(Rect(0, 0, 4, 2), Color(0, 0, 200), DRAWMODE_NORMAL);
    EXPECT_TRUE(img->SurfaceIsMaster());
    EXPECT_EQ(img->nativeAlphaData, nullptr);
    EXPECT_EQ(img->rlAlphaData, nullptr);
    // A pixel written through GetBits reaches the surface before the next direct draw.
    uint32_t* bits = img->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits[0], 0xFF0000C8u);
    // Index 7 is (3,1) in the 4-wide image. After BitsChanged, the next direct draw first writes
    // the changed bits to the surface. So (3,1) shows the written pixel, (0,0) the new fill, and
    // (1,0) keeps blue 200 (0xC8).
    bits[7] = 0xFFABCDEFu;
    img->BitsChanged();
    img->FillRect(Rect(0, 0, 1, 1), Color(1, 2, 3), DRAWMODE_NORMAL);
    EXPECT_EQ(NativeAt(*img->surface, 3, 1), 0xABCDEFu);
    EXPECT_EQ(NativeAt(*img->surface, 0, 0), 0x010203u);
    EXPECT_EQ(NativeAt(*img->surface, 1, 0), 0x0000C8u);
}

TEST_F(DDImageTest, DeleteSurfaceReadsTheOnlyCopyBack) {
    Start(16);
    auto img = Filled(3, 3, 0xFF000000u);
    img->FillRect(Rect(1, 1, 1, 1), Color::White, DRAWMODE_NORMAL);
    ASSERT_TRUE(img->SurfaceIsMaster());
    // Because the surface is the only copy, DeleteSurface reads it back into bits first. The
    // centre pixel, index 4, reads as truncated white.
    img->DeleteSurface();
    EXPECT_EQ(img->surface, nullptr);
    ASSERT_NE(img->bits, nullptr);
    EXPECT_EQ(img->bits[4], 0xFFF8FCF8u);
    EXPECT_EQ(img->bits[0], 0xFF000000u);
    // Still drawable: the surface comes back on the next direct draw.
    img->FillRect(Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL);
    ASSERT_NE(img->surface, nullptr);
    // The read-back copy makes the same native pixels again.
    EXPECT_EQ(NativeAt(*img->surface, 1, 1), 0xFFFFu);
    EXPECT_EQ(NativeAt(*img->surface, 0, 0), 0xFFFFu);
}

TEST_F(DDImageTest, PlainBltOfADisplayImageIsASurfaceBlitWithItsColourKey) {
    Start(32);
    auto dest = Filled(4, 1, 0xFF000010u);
    ASSERT_TRUE(dest->GenerateSurface());
    auto src = std::make_unique<DDImage>(&rig.display);
    // The transparent middle pixel sets hasTrans, and GenerateSurface then gives the surface a
    // colour key.
    std::vector<uint32_t> px = {0xFF00FF00u, 0x00000000u, 0xFFFF00FFu};
    src->SetBits(px.data(), 3, 1);
    ASSERT_TRUE(src->hasTrans);
    ASSERT_TRUE(src->GenerateSurface());
    EXPECT_TRUE(src->surface->hasColorKey);
    // The blit is placed at x = 1. Source pixel 0 lands on dest 1, source pixel 1 is keyed out so
    // dest 2 keeps its colour, and source pixel 2 lands on dest 3.
    dest->Blt(src.get(), 1, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(dest->SurfaceIsMaster());
    EXPECT_EQ(NativeAt(*dest->surface, 0, 0), 0x000010u);
    EXPECT_EQ(NativeAt(*dest->surface, 1, 0), 0x00FF00u);
    EXPECT_EQ(NativeAt(*dest->surface, 2, 0), 0x000010u); // transparent: skipped
    // Opaque magenta is not mistaken for the key.
    EXPECT_EQ(Pixels(*dest)[3] & 0xFF00FFu, 0xFF00FFu);

    // Pixels made transparent later key the surface when it is brought up to date.
    auto later = Filled(2, 1, 0xFF808080u);
    ASSERT_TRUE(later->GenerateSurface());
    EXPECT_FALSE(later->surface->hasColorKey);
    // Zeroing a pixel after the surface exists makes it transparent. SyncSurface then adds the key
    // and writes the key value at that pixel.
    later->GetBits()[1] = 0;
    later->BitsChanged();
    later->SyncSurface();
    EXPECT_TRUE(later->surface->hasColorKey);
    EXPECT_EQ(NativeAt(*later->surface, 1, 0), later->surface->colorKey);
}

TEST_F(DDImageTest, TheThreeDScreenIsNotLockedAndDrawsThroughTheRenderer) {
    Start(32);
    // A D3DInterface is installed and is3D set, so the screen counts as a 3D screen.
    rig.display.d3d = std::make_unique<D3DInterface>();
    rig.display.is3D = true;
    DDImage* screen = rig.display.GetScreenImage();
    EXPECT_TRUE(screen->IsScreen3D());
    // The 3D screen refuses locks, and the unlock that follows must do no harm.
    EXPECT_FALSE(screen->LockSurface());
    screen->UnlockSurface();
    // The fill goes to the renderer, so the surface stays 0.
    screen->FillRect(Rect(0, 0, 8, 6), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(NativeAt(*screen->surface, 0, 0), 0u);
    // An opaque display image with a surface is still blitted surface to surface.
    auto sprite = Filled(2, 2, 0xFF445566u);
    ASSERT_TRUE(sprite->GenerateSurface());
    // The sprite covers (3,3) to (4,4). (4,4) takes its colour and (2,2), outside it, stays 0.
    screen->Blt(sprite.get(), 3, 3, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(NativeAt(*screen->surface, 4, 4), 0x445566u);
    EXPECT_EQ(NativeAt(*screen->surface, 2, 2), 0u);
    // 2D is restored and the renderer dropped, so later tests start as before.
    rig.display.is3D = false;
    rig.display.d3d.reset();
}

TEST_F(DDImageTest, VideoMemoryAndPalettizeKeepThePixels) {
    Start(32);
    std::vector<uint32_t> px = {0xFF102030u, 0xFF405060u, 0xFF102030u, 0xFF708090u};
    DDImage img(&rig.display);
    img.SetBits(px.data(), 2, 2);
    ASSERT_TRUE(img.GenerateSurface());
    // The existing surface moves to video memory and is kept.
    img.SetVideoMemory(true);
    ASSERT_NE(img.surface, nullptr);
    EXPECT_TRUE(img.surface->videoMemory);
    // The fill at (1,1) makes the surface the master copy, so Palettize must work from the
    // surface's pixels. The fourth pixel reads back as the fill colour.
    img.FillRect(Rect(1, 1, 1, 1), Color(1, 1, 1), DRAWMODE_NORMAL);
    ASSERT_TRUE(img.SurfaceIsMaster());
    EXPECT_TRUE(img.Palettize());
    EXPECT_TRUE(img.wantPalettize);
    ASSERT_NE(img.palette, nullptr);
    EXPECT_EQ(Pixels(img), (std::vector<uint32_t>{px[0], px[1], px[2], 0xFF010101u}));
}

TEST_F(DDImageTest, TheScreenWritesMemoryDrawingBackToItsSurface) {
    Start(32);
    DDImage* screen = rig.display.GetScreenImage();
    // Clear goes through memory on any image; the screen keeps no copy.
    screen->FillRect(Rect(0, 0, 8, 6), Color(0, 0, 255), DRAWMODE_NORMAL);
    // Clear leaves the screen's surface as the master copy with the pixels zeroed. hasTrans stays
    // false for the screen even after clearing.
    screen->Clear();
    EXPECT_TRUE(screen->SurfaceIsMaster());
    EXPECT_EQ(NativeAt(*screen->surface, 5, 5), 0u);
    EXPECT_FALSE(screen->hasTrans);
}

TEST(DDImageWithoutDisplay, IsAPlainMemoryImage) {
    // With no display nothing can make or lock a surface, so fills always write straight into the
    // bits.
    DDImage img(nullptr);
    std::vector<uint32_t> px(6, 0xFF000000u);
    img.SetBits(px.data(), 3, 2);
    EXPECT_FALSE(img.GenerateSurface());
    EXPECT_FALSE(img.LockSurface());
    img.FillRect(Rect(0, 0, 1, 1), Color(9, 8, 7), DRAWMODE_NORMAL);
    ASSERT_NE(img.bits, nullptr);
    EXPECT_EQ(img.bits[0], 0xFF090807u);
}

} // namespace
} // namespace Vell

namespace Vell {
namespace {

TEST_F(DDImageTest, ImagesBlittedOntoA565ScreenReadBackTruncated) {
    Start(16);
    DDImage* screen = rig.display.GetScreenImage();
    MemoryImage sprite;
    std::vector<uint32_t> px = {0xFF123456u, 0xFFFFFFFFu, 0xFF808080u, 0xFF0A0B0Cu};
    sprite.SetBits(px.data(), 2, 2);
    // The memory sprite is drawn at (3,2) on the 8-wide screen. Read back from 565, each channel
    // loses its low bits, which the mask 0xFFF8FCF8 reproduces. (2,2), left of the sprite, stays
    // black.
    screen->Blt(&sprite, 3, 2, Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(screen->SurfaceIsMaster());
    std::vector<uint32_t> shown = Pixels(*screen);
    EXPECT_EQ(shown[2 * 8 + 3], px[0] & 0xFFF8FCF8u);
    EXPECT_EQ(shown[2 * 8 + 4], px[1] & 0xFFF8FCF8u);
    EXPECT_EQ(shown[3 * 8 + 3], px[2] & 0xFFF8FCF8u);
    EXPECT_EQ(shown[3 * 8 + 4], px[3] & 0xFFF8FCF8u);
    EXPECT_EQ(shown[2 * 8 + 2], 0xFF000000u);
}

TEST_F(DDImageTest, DisplayImagesBlitTheSameWhereverTheirSurfacesLive) {
    Start(32);
    const struct {
        bool srcVideo, destVideo;
    } cases[] = {{false, false}, {true, true}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "source video " << c.srcVideo << " dest video "
                                        << c.destVideo);
        auto dest = Filled(4, 1, 0xFF000010u);
        dest->SetVideoMemory(c.destVideo);
        ASSERT_TRUE(dest->GenerateSurface());
        DDImage src(&rig.display);
        std::vector<uint32_t> px = {0xFF00FF00u, 0x00000000u, 0xFF123456u};
        src.SetBits(px.data(), 3, 1);
        src.SetVideoMemory(c.srcVideo);
        ASSERT_TRUE(src.GenerateSurface());
        dest->Blt(&src, 1, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL);
        EXPECT_EQ(Pixels(*dest),
                  (std::vector<uint32_t>{0xFF000010u, 0xFF00FF00u, 0xFF000010u, 0xFF123456u}));
    }
}

} // namespace
} // namespace Vell

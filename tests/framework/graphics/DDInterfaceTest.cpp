// The display back end on the deterministic platform: initialisation results,
// the pixel format and its tables, presenting, the software cursor and the
// set of registered images.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "DisplayTestHost.h"
#include "GpuFakes.h"
#include "framework/graphics/D3DInterface.h"

namespace Vell {
namespace {

// Every pixel opaque, with a colour computed from its index; w * h is widened to size_t before
// multiplying.
std::vector<uint32_t> Pattern(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = 0xFF000000u | (static_cast<uint32_t>(i * 0x0B1D37u + 0x102030u) & 0xFFFFFFu);
    return px;
}

// A read-back pixel as the platform shows a 5-6-5 frame (low bits replicated).
uint32_t AsPresented565(uint32_t readBack) {
    // A 16-bit frame read back as 8-bit channels has zero low bits; OR-ing each channel with its
    // own top bits fills them: red 0xF8 becomes 0xF8 | 0x07 = 0xFF and green 0xFC becomes 0xFC |
    // 0x03 = 0xFF.
    uint32_t r = (readBack >> 16) & 0xFF, g = (readBack >> 8) & 0xFF, b = readBack & 0xFF;
    r |= r >> 5;
    g |= g >> 6;
    b |= b >> 5;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(DDInterfaceInit, WithoutAMainWindowCreatingTheDisplayFails) {
    DisplayRig rig;
    // Without a main window Init reports RESULT_DD_CREATE_FAIL, writes an error text containing ":
    // ", and leaves no screen image, so Redraw refuses.
    rig.platform.hasWindow = false;
    EXPECT_EQ(rig.display.Init(true), RESULT_DD_CREATE_FAIL);
    EXPECT_EQ(rig.display.ResultName(RESULT_DD_CREATE_FAIL), "RESULT_DD_CREATE_FAIL");
    EXPECT_NE(rig.display.errorText.find(": "), std::string::npos) << rig.display.errorText;
    EXPECT_FALSE(rig.display.initialized);
    EXPECT_EQ(rig.display.GetScreenImage(), nullptr);
    EXPECT_FALSE(rig.display.Redraw(nullptr));
}

TEST(DDInterfaceInit, ResultNames) {
    DisplayRig rig;
    const char* names[] = {"RESULT_OK",           "RESULT_FAIL",
                           "RESULT_DD_CREATE_FAIL", "RESULT_SURFACE_FAIL",
                           "RESULT_EXCLUSIVE_FAIL", "RESULT_DISPCHANGE_FAIL",
                           "RESULT_INVALID_COLORDEPTH"};
    // Codes 0 to 6 have names in this order; 7 and -1, outside that range, both give
    // RESULT_UNKNOWN.
    for (int code = 0; code <= 6; ++code)
        EXPECT_EQ(rig.display.ResultName(code), names[code]);
    EXPECT_EQ(rig.display.ResultName(7), "RESULT_UNKNOWN");
    EXPECT_EQ(rig.display.ResultName(-1), "RESULT_UNKNOWN");
}

// One expected outcome of Init: the result and, on success, the bits per pixel plus each channel's
// mask, shift and bit count.
struct DepthCase {
    int hostDepth, desktopDepth;
    int result;
    int bpp;
    uint32_t redMask, greenMask, blueMask;
    int redShift, greenShift, blueShift;
    int redBits, greenBits, blueBits;
};

TEST(DDInterfaceInit, PixelFormatFollowsTheHostOrTheDesktop) {
    // Host depth 0 follows the desktop, which must be 16 or 32; a host depth of 16 or 32 overrides
    // the desktop's, and host depth 24 on a 32-bit desktop gives 32 bits per pixel.
    const DepthCase cases[] = {
        {0, 32, RESULT_OK, 32, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 8, 8, 8},
        {0, 16, RESULT_OK, 16, 0xF800, 0x07E0, 0x1F, 11, 5, 0, 5, 6, 5},
        {0, 24, RESULT_INVALID_COLORDEPTH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0, 8, RESULT_INVALID_COLORDEPTH, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {16, 24, RESULT_OK, 16, 0xF800, 0x07E0, 0x1F, 11, 5, 0, 5, 6, 5},
        {32, 16, RESULT_OK, 32, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 8, 8, 8},
        {24, 32, RESULT_OK, 32, 0xFF0000, 0xFF00, 0xFF, 16, 8, 0, 8, 8, 8},
    };
    for (const DepthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "host " << c.hostDepth << " desktop " << c.desktopDepth);
        // The rig is built with the desktop depth; the host depth is set afterwards and read by
        // Init.
        DisplayRig rig(c.desktopDepth);
        rig.host.depth = c.hostDepth;
        DDInterface& d = rig.display;
        ASSERT_EQ(d.Init(true), c.result) << d.errorText;
        if (c.result != RESULT_OK) {
            EXPECT_EQ(d.ResultName(c.result), "RESULT_INVALID_COLORDEPTH");
            EXPECT_FALSE(d.errorText.empty());
            EXPECT_FALSE(d.Redraw(nullptr));
            continue;
        }
        EXPECT_TRUE(d.initialized);
        EXPECT_EQ(d.bitsPerPixel, c.bpp);
        EXPECT_EQ(d.redMask, c.redMask);
        EXPECT_EQ(d.greenMask, c.greenMask);
        EXPECT_EQ(d.blueMask, c.blueMask);
        EXPECT_EQ(d.redShift, c.redShift);
        EXPECT_EQ(d.greenShift, c.greenShift);
        EXPECT_EQ(d.blueShift, c.blueShift);
        EXPECT_EQ(d.redBits, c.redBits);
        EXPECT_EQ(d.greenBits, c.greenBits);
        EXPECT_EQ(d.blueBits, c.blueBits);
        // Conversion: k -> mask & (k * mask / 255); saturation sized per channel.
        EXPECT_EQ(d.redConvert[255], c.redMask);
        EXPECT_EQ(d.greenConvert[0], 0u);
        // Worked example for 5-6-5 green (mask 0x07E0 = 2016): 128 * 2016 / 255 = 1011 = 0x3F3,
        // and 0x3F3 & 0x07E0 = 0x3E0, a 6-bit value of 31; for 8-8-8 green (mask 0xFF00) 128 *
        // 65280 / 255 = 32768 = 0x8000.
        EXPECT_EQ(d.greenConvert[128], (128u * c.greenMask / 255) & c.greenMask);
        EXPECT_EQ(d.blueConvert[100], (100u * c.blueMask / 255) & c.blueMask);
        // Each saturation table has 2 * 2^bits - 1 entries, indices 0 to twice the channel
        // maximum: 63 for 5 bits, 127 for 6, 511 for 8; blue's size, written as 2 * max + 1, is
        // the same number.
        EXPECT_EQ(d.redSat.size(), 2u * (1u << c.redBits) - 1);
        EXPECT_EQ(d.greenSat.size(), 2u * (1u << c.greenBits) - 1);
        EXPECT_EQ(d.blueSat.size(), 2u * ((1u << c.blueBits) - 1) + 1);
        // The top entry clamps to the channel maximum, while a small index such as 3 maps to
        // itself.
        EXPECT_EQ(d.greenSat.back(), (1u << c.greenBits) - 1);
        EXPECT_EQ(d.blueSat[3], 3u);
        // The frame is drawn in the same format.
        ASSERT_NE(d.GetScreenImage(), nullptr);
        ASSERT_NE(d.GetScreenImage()->surface, nullptr);
        EXPECT_EQ(d.GetScreenImage()->surface->format, d.GetPixelFormat());
        EXPECT_EQ(d.GetScreenImage()->width, rig.host.width);
        EXPECT_EQ(d.GetScreenImage()->height, rig.host.height);
        // Each rig is fresh, so one Init leaves initCount at 1.
        EXPECT_EQ(d.initCount, 1);
    }
}

TEST(DDInterfaceInit, RefreshRateIsTheDisplaysOwnAndZeroWhenUnknown) {
    // The logic runs 100 ticks a second at any rate, so the display's own rate
    // is kept; a rate the display cannot have means "unknown" (0), and the
    // frame period then assumes 60 Hz.
    const struct {
        int reported, rate, millisPerFrame;
    } cases[] = {{30, 30, 33}, {60, 60, 16}, {75, 75, 13}, {100, 100, 10}, {144, 144, 6},
                 {240, 240, 4}, {0, 0, 16}, {-5, 0, 16}, {1000, 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        DisplayRig rig(32, c.reported);
        ASSERT_EQ(rig.display.Init(false), RESULT_OK);
        EXPECT_EQ(rig.display.refreshRate, c.rate);
        // millisPerFrame is 1000 / rate truncated: 1000 / 75 = 13.33 gives 13 and 1000 / 144 =
        // 6.94 gives 6; 0, negative rates and 1000 Hz count as unknown and give 1000 / 60 = 16.
        EXPECT_EQ(rig.display.millisPerFrame, c.millisPerFrame);
    }
}

TEST(DDInterfaceInit, SurfacesThatCannotBeMadeFail) {
    DisplayRig rig;
    // With a zero width Init returns RESULT_SURFACE_FAIL with an error text, and Redraw refuses
    // afterwards.
    rig.host.width = 0;
    EXPECT_EQ(rig.display.Init(true), RESULT_SURFACE_FAIL);
    EXPECT_FALSE(rig.display.errorText.empty());
    EXPECT_FALSE(rig.display.Redraw(nullptr));
}

TEST(DDInterfaceInit, TheCapabilityTestRunsOnceAndItsFailureKeeps3DOff) {
    DisplayRig rig;
    // Asking for 3D makes Init run the capability test; on this rig's platform it fails, so 3D is
    // switched back off and no 3D device is kept.
    rig.display.is3D = true;
    ASSERT_EQ(rig.display.Init(true), RESULT_OK) << rig.display.errorText;
    EXPECT_TRUE(rig.display.TesterRan());
    EXPECT_TRUE(rig.display.HasTester());
    EXPECT_FALSE(rig.display.TesterFailure().empty());
    EXPECT_FALSE(rig.display.is3D);
    EXPECT_EQ(rig.display.d3d, nullptr);
    // A second initialisation keeps the findings and does not test again.
    rig.host.wantsTest3D = true;
    ASSERT_EQ(rig.display.Init(true), RESULT_OK);
    EXPECT_FALSE(rig.display.TesterRan());
    EXPECT_TRUE(rig.display.HasTester());
}

TEST(DDInterfaceInit, NoCapabilityTestUnlessAsked) {
    DisplayRig rig;
    ASSERT_EQ(rig.display.Init(true), RESULT_OK);
    EXPECT_FALSE(rig.display.TesterRan());
    // Neither is3D nor wantsTest3D is set, so no test runs and no tester is kept; setting
    // wantsTest3D runs it on the next Init.
    EXPECT_FALSE(rig.display.HasTester());
    rig.host.wantsTest3D = true;
    ASSERT_EQ(rig.display.Init(true), RESULT_OK);
    EXPECT_TRUE(rig.display.TesterRan());
}

TEST(DDInterfaceInit, ReinitialisingGivesRegisteredImagesTheirSurfacesBack) {
    DisplayRig rig;
    rig.host.depth = 16;
    DDInterface& d = rig.display;
    ASSERT_EQ(d.Init(true), RESULT_OK);
    DDImage img(&d);
    std::vector<uint32_t> px = Pattern(5, 3);
    img.SetBits(px.data(), 5, 3);
    ASSERT_TRUE(img.GenerateSurface());
    // The surface becomes the only copy (as after drawing into it).
    NativeSurface external(5, 3, d.GetPixelFormat(), false);
    ASSERT_TRUE(external.Blt(0, 0, *img.surface, Rect(0, 0, 5, 3), false));
    img.SetSurface(&external);
    ASSERT_TRUE(img.SurfaceIsMaster());
    std::vector<uint32_t> native;
    // The native values are recorded now so the surface made after the re-Init can be compared bit
    // for bit.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            native.push_back(NativeAt(external, x, y));

    DDImage plain(&d); // never had a surface: it gets none
    plain.SetBits(px.data(), 5, 3);

    // The re-Init reads the external surface's pixels back and writes them into a new surface of
    // the current 5-6-5 format.
    ASSERT_EQ(d.Init(true), RESULT_OK);
    EXPECT_EQ(d.initCount, 2);
    ASSERT_NE(img.surface, nullptr);
    EXPECT_NE(img.surface, &external);
    EXPECT_EQ(img.surface->format, PixelFormat::RGB565());
    // Read back and written again without losing a bit.
    std::vector<uint32_t> again;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            again.push_back(NativeAt(*img.surface, x, y));
    EXPECT_EQ(again, native);
    // plain had only memory pixels, so the re-Init leaves it without a surface.
    EXPECT_EQ(plain.surface, nullptr);

    // A change of depth regenerates in the new format from the same pixels.
    rig.host.depth = 32;
    ASSERT_EQ(d.Init(true), RESULT_OK);
    ASSERT_NE(img.surface, nullptr);
    EXPECT_EQ(img.surface->format, PixelFormat::RGB888());
    std::vector<uint32_t> readBack = Pixels(img);
    // The pixels come from the 5-6-5 surface, so only what it keeps survives: mask 0xFFF8FCF8
    // keeps alpha, the top 5 bits of red and blue and the top 6 of green.
    for (size_t i = 0; i < readBack.size(); ++i)
        EXPECT_EQ(readBack[i], px[i] & 0xFFF8FCF8u) << i;
}

TEST(DDInterfaceRedraw, BeforeInitNothingIsPresented) {
    DisplayRig rig;
    EXPECT_FALSE(rig.display.Redraw(nullptr));
    EXPECT_EQ(rig.platform.presentCount, 0);
}

TEST(DDInterfaceRedraw, APresentFailureIsReported) {
    const bool modes[] = {true, false};
    for (bool windowed : modes) {
        SCOPED_TRACE(windowed);
        DisplayRig rig;
        ASSERT_EQ(rig.display.Init(windowed), RESULT_OK);
        EXPECT_TRUE(rig.display.Redraw(nullptr));
        rig.platform.presentResult = false;
        EXPECT_FALSE(rig.display.Redraw(nullptr));
        // rfind from position 0 matches only at the start, so this checks that the error text
        // begins with the mode's prefix.
        EXPECT_EQ(rig.display.errorText.rfind(windowed ? "Redraw Windowed: "
                                                       : "Redraw FullScreen Flip: ",
                                              0),
                  0u)
            << rig.display.errorText;
    }
}

struct PresentCase {
    int depth;
    bool windowed, pageFlip;
};

TEST(DDInterfaceRedraw, ThePresentedFrameIsTheScreenImage) {
    const PresentCase cases[] = {{32, true, true},  {16, true, true},  {32, false, true},
                                 {16, false, true}, {32, false, false}, {16, false, false}};
    for (const PresentCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " windowed " << c.windowed << " flip "
                                        << c.pageFlip);
        DisplayRig rig;
        rig.host.depth = c.depth;
        rig.host.pageFlip = c.pageFlip;
        ASSERT_EQ(rig.display.Init(c.windowed), RESULT_OK);
        DDImage* screen = rig.display.GetScreenImage();
        std::vector<uint32_t> px = Pattern(8, 6);
        screen->SetBits(px.data(), 8, 6);
        // The screen keeps no memory copy: its surface is the frame.
        EXPECT_TRUE(screen->SurfaceIsMaster());
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        EXPECT_EQ(rig.platform.presentCount, 1);
        ASSERT_EQ(rig.platform.lastPresentWidth, 8);
        ASSERT_EQ(rig.platform.lastPresentHeight, 6);
        // The expected frame is the screen read back; at 16 bits its low bits are filled the way
        // the platform fills them.
        std::vector<uint32_t> shown = Pixels(*screen);
        if (c.depth == 16)
            for (uint32_t& p : shown)
                p = AsPresented565(p);
        EXPECT_EQ(rig.platform.lastFrame, shown);
        if (c.depth == 32) {
            // At 32 bits nothing is lost, so the frame equals the pattern written.
            EXPECT_EQ(rig.platform.lastFrame, px);
        }
    }
}

struct CursorCase {
    int depth;
    bool windowed;
};

TEST(DDInterfaceRedraw, TheSoftwareCursorIsShownButNotLeftInTheScreen) {
    const CursorCase cases[] = {{32, true}, {16, true}, {32, false}, {16, false}};
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " windowed " << c.windowed);
        DisplayRig rig;
        rig.host.depth = c.depth;
        MemoryImage cursor;
        // Red with a transparent and a half-covered pixel.
        std::vector<uint32_t> cpx = {0xFFFF0000u, 0x00000000u, 0x80FF0000u, 0xFFFF0000u};
        cursor.SetBits(cpx.data(), 2, 2);
        rig.host.cursor = &cursor;
        ASSERT_EQ(rig.display.Init(c.windowed), RESULT_OK);
        DDImage* screen = rig.display.GetScreenImage();
        std::vector<uint32_t> background(48, 0xFF0000FFu); // blue
        // An 8x6 blue background, 48 pixels.
        screen->SetBits(background.data(), 8, 6);
        std::vector<uint32_t> before = Pixels(*screen);

        // The 2x2 cursor at (3, 2) covers (3..4, 2..3): its transparent pixel leaves (4, 2) blue
        // and its half-covered one at (3, 3) mixes red and blue, each channel above 0x60.
        rig.display.SetCursorPos(3, 2);
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        // frame refers to lastFrame itself, so after the next Redraw at() reads the newer frame.
        const std::vector<uint32_t>& frame = rig.platform.lastFrame;
        auto at = [&](int x, int y) { return frame[static_cast<size_t>(y * 8 + x)]; };
        EXPECT_EQ(at(3, 2), 0xFFFF0000u);
        EXPECT_EQ(at(4, 2), 0xFF0000FFu);
        EXPECT_EQ(at(4, 3), 0xFFFF0000u);
        uint32_t half = at(3, 3);
        EXPECT_GT((half >> 16) & 0xFF, 0x60u);
        EXPECT_GT(half & 0xFF, 0x60u);
        EXPECT_EQ(at(2, 2), 0xFF0000FFu);
        EXPECT_EQ(at(5, 2), 0xFF0000FFu);
        // The screen image is unchanged: the cursor appears only in what is presented.
        EXPECT_EQ(Pixels(*screen), before);

        // Partly off the right and bottom edges.
        rig.display.SetCursorPos(7, 5);
        ASSERT_TRUE(rig.display.Redraw(nullptr));
        EXPECT_EQ(at(7, 5), 0xFFFF0000u);
        EXPECT_EQ(at(3, 2), 0xFF0000FFu);
        EXPECT_EQ(Pixels(*screen), before);
    }
}

TEST(DDInterfaceRedraw, CursorMovesBetweenFlippedFramesRedrawTheCursor) {
    DisplayRig rig;
    MemoryImage cursor;
    std::vector<uint32_t> cpx = {0xFFFFFFFFu};
    cursor.SetBits(cpx.data(), 1, 1);
    rig.host.cursor = &cursor;
    ASSERT_EQ(rig.display.Init(false), RESULT_OK);
    // Pixel index y * 8 + x, so 9 is (1, 1).
    rig.display.SetCursorPos(1, 1);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    EXPECT_EQ(rig.platform.lastFrame[9], 0xFFFFFFFFu);
    // In full screen the move presents by itself: the count reaches 2 without a Redraw, (1, 1) is
    // black again and (2, 1) white.
    rig.display.SetCursorPos(2, 1);
    EXPECT_EQ(rig.platform.presentCount, 2);
    EXPECT_EQ(rig.platform.lastFrame[9], 0xFF000000u);
    EXPECT_EQ(rig.platform.lastFrame[10], 0xFFFFFFFFu);
    // The screen image stays black at (2, 1); the cursor is only in presented frames.
    EXPECT_EQ(Pixels(*rig.display.GetScreenImage())[10], 0xFF000000u);

    // The cursor thread only moves it; the next frame shows it there.
    std::thread mover([&] { rig.display.SetCursorPos(3, 1); });
    mover.join();
    // No present follows the move from another thread; the count stays 2 until the next Redraw,
    // which shows the cursor at (3, 1).
    EXPECT_EQ(rig.platform.presentCount, 2);
    ASSERT_TRUE(rig.display.Redraw(nullptr));
    EXPECT_EQ(rig.platform.lastFrame[10], 0xFF000000u);
    EXPECT_EQ(rig.platform.lastFrame[11], 0xFFFFFFFFu);

    // In a window the next frame shows the new place.
    DisplayRig windowed;
    windowed.host.cursor = &cursor;
    ASSERT_EQ(windowed.display.Init(true), RESULT_OK);
    ASSERT_TRUE(windowed.display.Redraw(nullptr));
    windowed.display.SetCursorPos(2, 1);
    // Here the move alone does not present, so the count stays at 1.
    EXPECT_EQ(windowed.platform.presentCount, 1);
    ASSERT_TRUE(windowed.display.Redraw(nullptr));
    EXPECT_EQ(windowed.platform.lastFrame[10], 0xFFFFFFFFu);
}

TEST(DDInterfaceRedraw, VideoOnlyDrawNeedsTheBackBuffer) {
    DisplayRig windowed;
    ASSERT_EQ(windowed.display.Init(true), RESULT_OK);
    // A windowed display refuses video-only drawing: the flag stays false and the screen keeps
    // drawing into drawSurface.
    windowed.display.SetVideoOnlyDraw(true);
    EXPECT_FALSE(windowed.display.videoOnlyDraw);
    EXPECT_EQ(windowed.display.GetScreenImage()->surface, windowed.display.drawSurface.get());

    DisplayRig full;
    ASSERT_EQ(full.display.Init(false), RESULT_OK);
    full.display.SetVideoOnlyDraw(true);
    // Full screen accepts it, and the screen image then draws straight into the back buffer, whose
    // contents are presented unchanged.
    EXPECT_TRUE(full.display.videoOnlyDraw);
    DDImage* screen = full.display.GetScreenImage();
    EXPECT_EQ(screen->surface, full.display.backBuffer.get());
    std::vector<uint32_t> px = Pattern(8, 6);
    screen->SetBits(px.data(), 8, 6);
    ASSERT_TRUE(full.display.Redraw(nullptr));
    EXPECT_EQ(full.platform.lastFrame, px);
    // The setting survives a re-initialisation.
    ASSERT_EQ(full.display.Init(false), RESULT_OK);
    EXPECT_TRUE(full.display.videoOnlyDraw);
    EXPECT_EQ(full.display.GetScreenImage()->surface, full.display.backBuffer.get());
}

TEST(DDInterfaceImages, ImagesOutliveTheDisplayWithTheirPixels) {
    auto rig = std::make_unique<DisplayRig>();
    ASSERT_EQ(rig->display.Init(true), RESULT_OK);
    auto img = std::make_unique<DDImage>(&rig->display);
    std::vector<uint32_t> px = Pattern(4, 2);
    img->SetBits(px.data(), 4, 2);
    ASSERT_TRUE(img->GenerateSurface());
    // Destroying the display detaches the image: its display pointer and surface are cleared,
    // while its memory pixels stay intact.
    rig.reset();
    EXPECT_EQ(img->display, nullptr);
    EXPECT_EQ(img->surface, nullptr);
    EXPECT_EQ(Pixels(*img), px);
    // Destroying the image last runs its destructor with no display attached.
    img.reset();
}

TEST(DDInterfaceImages, ImagesMadeOnAnotherThreadRegisterDuringInit) {
    DisplayRig rig;
    DDInterface& d = rig.display;
    ASSERT_EQ(d.Init(true), RESULT_OK);
    const size_t own = d.images.size(); // the screen and the two cursor areas
    EXPECT_EQ(own, 3u);
    std::vector<std::unique_ptr<DDImage>> made;
    // The loader builds 200 images against d while the main thread re-initialises d 20 times; made
    // is touched only by the loader until join.
    std::thread loader([&] {
        for (int i = 0; i < 200; ++i) {
            auto img = std::make_unique<DDImage>(&d);
            std::vector<uint32_t> px(4, 0xFF336699u);
            img->SetBits(px.data(), 2, 2);
            made.push_back(std::move(img));
        }
    });
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(d.Init(true), RESULT_OK);
    loader.join();
    // Every image made on the loader thread ends up registered exactly once, beside the display's
    // own three.
    EXPECT_EQ(d.images.size(), own + made.size());
    for (auto& img : made)
        EXPECT_EQ(d.images.count(img.get()), 1u);
    // Destroying the images unregisters them, bringing the set back to the display's own.
    made.clear();
    EXPECT_EQ(d.images.size(), own);
}

} // namespace
} // namespace Vell

namespace Vell {
namespace {

// 3D mode on SDL's software renderer standing in for an accelerated one.
TEST(DDInterface3D, TheScreenDrawsThroughTheRendererAndALostDeviceEnds3D) {
    // A fake GPU platform and host reporting a 32-bit display.
    GpuTest::GpuPlatform platform;
    platform.info.bitsPerPixel = 32;
    GpuTest::GpuHost host;
    DDInterface d(platform, host);
    ASSERT_EQ(d.Init(true), RESULT_OK) << d.errorText;
    // On this platform the capability test runs during the first Init and passes with an empty
    // failure text.
    ASSERT_TRUE(d.TesterRan());
    ASSERT_EQ(d.TesterFailure(), "");
    EXPECT_FALSE(d.is3D); // the test passing does not switch 3D on by itself

    DDImage sprite(&d);
    std::vector<uint32_t> px(4, 0xFF203040u);
    sprite.SetBits(px.data(), 2, 2);
    // The sprite gets a surface and a palette before 3D starts, so the next Init shows what
    // happens to both.
    ASSERT_TRUE(sprite.GenerateSurface());
    ASSERT_TRUE(sprite.Palettize());

    d.is3D = true;
    // The re-Init with 3D on reuses the earlier findings without testing again and creates a 3D
    // device.
    ASSERT_EQ(d.Init(true), RESULT_OK) << d.errorText;
    EXPECT_FALSE(d.TesterRan());
    ASSERT_TRUE(d.is3D);
    ASSERT_NE(d.d3d, nullptr);
    // Images keep no surfaces in 3D; the palettized one is palettized again.
    EXPECT_EQ(sprite.surface, nullptr);
    EXPECT_NE(sprite.palette, nullptr);
    EXPECT_EQ(Pixels(sprite), px);

    DDImage* screen = d.GetScreenImage();
    ASSERT_TRUE(screen->IsScreen3D());
    // The 3D screen cannot be locked; its drawing goes through the renderer.
    EXPECT_FALSE(screen->LockSurface());
    screen->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), DRAWMODE_NORMAL);
    EXPECT_EQ(Pixels(*screen)[0], 0xFFFF0000u);
    // Index 5 * 64 + 5 is (5, 5) in the 64-wide frame, outside the 4x4 fill, so it stays black.
    EXPECT_EQ(Pixels(*screen)[5 * 64 + 5], 0xFF000000u);
    // The 2D draw surface still holds 0 at (0, 0), so the fill never reached it.
    EXPECT_EQ(NativeAt(*d.drawSurface, 0, 0), 0u);

    ASSERT_TRUE(d.Redraw(nullptr));
    ASSERT_NE(platform.last, nullptr);
    EXPECT_EQ(platform.last->presents, 1);
    // Marking the renderer's device lost makes the next present fail and switches 3D off.
    platform.last->script.lost = true;
    EXPECT_FALSE(d.Redraw(nullptr));
    EXPECT_FALSE(d.is3D);
}

TEST(DDInterface3D, ARendererThatCannotStartGivesResult7) {
    GpuTest::GpuPlatform platform;
    platform.info.bitsPerPixel = 32;
    GpuTest::GpuHost host;
    DDInterface d(platform, host);
    ASSERT_EQ(d.Init(true), RESULT_OK) << d.errorText;
    // The first Init ran in 2D; now no renderer is available for the 3D Init.
    platform.noRenderer = true;
    d.is3D = true;
    EXPECT_EQ(d.Init(true), RESULT_3D_FAIL);
    EXPECT_EQ(d.errorText, "3D init error: no accelerated renderer (SDL draws in software)");
    // This result code has no name among those ResultName knows.
    EXPECT_EQ(d.ResultName(RESULT_3D_FAIL), "RESULT_UNKNOWN");
    EXPECT_FALSE(d.initialized);
    EXPECT_FALSE(d.Redraw(nullptr));
    // The application falls back to 2D.
    d.is3D = false;
    // With 3D off the same display initialises and presents normally.
    EXPECT_EQ(d.Init(true), RESULT_OK);
    EXPECT_TRUE(d.Redraw(nullptr));
}

} // namespace
} // namespace Vell

// The SDL backend's display against a real X server (Xvfb, started here with
// its own display number): the window goes full screen and back to where it
// was, and what the renderer shows reads back as the frame that was presented,
// exactly at 32 bits and as the same 5-6-5 values at 16 bits. Skipped where
// Xvfb is not installed.
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "DesktopSession.h"
#include "Wait.h"
#include "framework/platform/GpuRenderer.h"
#include "framework/platform/sdl/SdlPlatform.h"

namespace Vell {
namespace {

// Allocations made while one of these lives are not reported as leaks.
struct LeakCheckPause {
#if defined(__SANITIZE_ADDRESS__)
    LeakCheckPause() {
        __lsan_disable();
    }
    ~LeakCheckPause() {
        __lsan_enable();
    }
#endif
};

// Runs the SDL backend on the given X display for one test, then puts the
// headless driver back for the tests that follow in the same process.
class SdlOnXvfbTest : public ::testing::Test {
  protected:
    void StartServer(int width, int height, int depth) {
        std::string missing;
        if (!Desktop::DesktopSession::ToolsInstalled(&missing))
            GTEST_SKIP() << missing << " is not installed";
        // SDL's X11 driver opens a D-Bus connection that libdbus keeps for the
        // process's life, and the GL driver SDL loads for the renderer keeps
        // blocks after it is unloaded; the leak checker looks away while a
        // real X display is in use. The backend's own objects are checked by
        // every other test of it, under the headless driver.
        pause = std::make_unique<LeakCheckPause>();
        std::string why;
        const std::string folder = std::string(VELL_TEST_OUT_DIR) + "/xvfb";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(server.Start(
            folder, {.width = width, .height = height, .depth = depth, .windowManager = false},
            &why))
            << why;
        const char* oldDisplay = getenv("DISPLAY");
        savedDisplay = oldDisplay ? oldDisplay : "";
        hadDisplay = oldDisplay != nullptr;
        setenv("DISPLAY", server.Display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        platform = std::make_unique<SdlPlatform>();
        std::string error;
        ASSERT_TRUE(platform->InitVideo(&error)) << error;
    }
    void TearDown() override {
        platform.reset();
        pause.reset();
        server.Stop();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("SDL_RENDER_DRIVER");
        if (hadDisplay)
            setenv("DISPLAY", savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    void Drain() {
        WindowMessage m;
        for (int i = 0; i < 10000 && platform->PollMessage(&m); ++i) {
        }
    }
    void ExpectAt(int x, int y) {
        int wx = -1, wy = -1;
        ASSERT_TRUE(platform->GetWindowPosition(&wx, &wy));
        EXPECT_EQ(wx, x);
        EXPECT_EQ(wy, y);
    }

    Desktop::DesktopSession server;
    std::unique_ptr<SdlPlatform> platform;
    std::unique_ptr<LeakCheckPause> pause;
    std::string savedDisplay;
    bool hadDisplay = false;
};

// A frame with every kind of neighbour: gradients in each channel and a
// checkerboard, so a shifted, blurred or channel-swapped picture shows.
std::vector<uint32_t> TestFrame32(int w, int h) {
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t r = static_cast<uint32_t>(x * 255 / (w - 1));
            uint32_t g = static_cast<uint32_t>(y * 255 / (h - 1));
            uint32_t b = ((x / 3 + y / 5) & 1) ? 0xE7u : 0x18u;
            px[static_cast<size_t>(y) * w + x] = (r << 16) | (g << 8) | b;
        }
    return px;
}

std::vector<uint16_t> TestFrame565(int w, int h) {
    std::vector<uint16_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t r = static_cast<uint32_t>(x * 31 / (w - 1));
            uint32_t g = static_cast<uint32_t>((x + y) * 63 / (w + h - 2));
            uint32_t b = ((x ^ y) & 1) ? 31u : static_cast<uint32_t>(y * 31 / (h - 1));
            px[static_cast<size_t>(y) * w + x] = static_cast<uint16_t>((r << 11) | (g << 5) | b);
        }
    return px;
}

// Reads back and compares: 32-bit frames exactly; 16-bit frames by the 5-6-5
// value each shown pixel stands for (any faithful expansion keeps the top bits).
void ExpectShown32(SdlPlatform& platform, const std::vector<uint32_t>& frame, int w, int h) {
    std::vector<uint32_t> shown;
    ASSERT_TRUE(platform.ReadBackFrame(&shown, w, h));
    ASSERT_EQ(shown.size(), frame.size());
    int bad = 0;
    for (size_t i = 0; i < frame.size() && bad < 5; ++i)
        if (shown[i] != (frame[i] | 0xFF000000u)) {
            ADD_FAILURE() << "pixel " << i % w << "," << i / w << " shows " << std::hex << shown[i]
                          << " for " << frame[i];
            ++bad;
        }
}

void ExpectShown565(SdlPlatform& platform, const std::vector<uint16_t>& frame, int w, int h) {
    std::vector<uint32_t> shown;
    ASSERT_TRUE(platform.ReadBackFrame(&shown, w, h));
    ASSERT_EQ(shown.size(), frame.size());
    int bad = 0;
    for (size_t i = 0; i < frame.size() && bad < 5; ++i) {
        uint32_t s = shown[i];
        uint16_t back = static_cast<uint16_t>((((s >> 16) & 0xFF) >> 3) << 11 |
                                              (((s >> 8) & 0xFF) >> 2) << 5 | ((s & 0xFF) >> 3));
        if (back != frame[i] || (s >> 24) != 0xFF) {
            ADD_FAILURE() << "pixel " << i % w << "," << i / w << " shows " << std::hex << s
                          << " for 5-6-5 " << frame[i];
            ++bad;
        }
    }
}

TEST_F(SdlOnXvfbTest, FullScreenAndBackReturnsTheWindowAndFramesReadBackAsPresented) {
    StartServer(1280, 1024, 24);
    if (IsSkipped() || HasFatalFailure()) return;
    // A 24-bit X screen keeps 4 bytes per pixel: to the display that is 32 bits.
    DisplayInfo info = platform->GetDisplayInfo();
    EXPECT_EQ(info.bitsPerPixel, 32);
    EXPECT_EQ(info.desktopWidth, 1280);

    // OpenGL, though Xvfb's is drawn in software (left to itself the backend
    // would take SDL's software renderer), so that the 3D renderer below has
    // the window's renderer to share.
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    ASSERT_TRUE(platform->CreateMainWindow("Spattix", 640, 480, true, 120, 90));
    platform->ShowMainWindow(true);
    Drain();
    ExpectAt(120, 90);

    const int w = 640, h = 480;
    auto frame32 = TestFrame32(w, h);
    ASSERT_TRUE(platform->PresentFrame(frame32.data(), w * 4, w, h, FrameFormat::XRGB8888));
    ExpectShown32(*platform, frame32, w, h);

    ASSERT_TRUE(platform->CreateMainWindow("Spattix", 640, 480, false, -1, -1));
    Drain();
    // Full screen: twice the size fits the 1280 by 1024 desktop, so every
    // pixel is a sharp 2 by 2 block and still reads back exactly.
    ASSERT_TRUE(platform->PresentFrame(frame32.data(), w * 4, w, h, FrameFormat::XRGB8888));
    ExpectShown32(*platform, frame32, w, h);
    auto frame565 = TestFrame565(w, h);
    ASSERT_TRUE(platform->PresentFrame(frame565.data(), w * 2, w, h, FrameFormat::RGB565));
    ExpectShown565(*platform, frame565, w, h);
    // The pointer maps through the same 2 by 2 blocks, bars at the top and bottom.
    // The one window the backend made (ids count on across video restarts).
    SDL_Window* sdlWindow = nullptr;
    for (Uint32 id = 1; id < 1000 && !sdlWindow; ++id)
        sdlWindow = SDL_GetWindowFromID(id);
    ASSERT_NE(sdlWindow, nullptr);
    int winW = 0, winH = 0;
    SDL_GetWindowSize(sdlWindow, &winW, &winH);
    ASSERT_EQ(winW, 1280) << "the window did not go full screen";
    ASSERT_EQ(winH, 1024);
    {
        for (auto [x, y, lx, ly] :
             {std::array<int, 4>{641, 33, 320, 0}, std::array<int, 4>{1279, 991, 639, 479},
              std::array<int, 4>{10, 10, 5, -11}}) {
            SDL_Event e{};
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = SDL_GetWindowID(sdlWindow);
            e.motion.x = x;
            e.motion.y = y;
            SDL_PushEvent(&e);
            WindowMessage m;
            bool seen = false;
            for (int i = 0; i < 1000 && platform->PollMessage(&m); ++i)
                if (m.message == WM_MOUSEMOVE) {
                    seen = true;
                    EXPECT_EQ(LowWordSigned(m.lParam), lx) << x << "," << y;
                    EXPECT_EQ(HighWordSigned(m.lParam), ly) << x << "," << y;
                }
            EXPECT_TRUE(seen);
        }
    }

    ASSERT_TRUE(platform->CreateMainWindow("Spattix", 640, 480, true, 120, 90));
    Drain();
    ExpectAt(120, 90);
    ASSERT_TRUE(platform->PresentFrame(frame565.data(), w * 2, w, h, FrameFormat::RGB565));
    ExpectShown565(*platform, frame565, w, h);
    // Back to 32 bits on the same window: the texture follows the frame's layout.
    ASSERT_TRUE(platform->PresentFrame(frame32.data(), w * 4, w, h, FrameFormat::XRGB8888));
    ExpectShown32(*platform, frame32, w, h);

    // The 3D renderer shares the window's renderer; the 2D path still works
    // after it has come and gone.
    std::string error;
    auto gpu = platform->OpenGpuRenderer(&error);
    ASSERT_NE(gpu, nullptr) << error;
    EXPECT_FALSE(gpu->DeviceDescription().empty());
    gpu.reset();
    ASSERT_TRUE(platform->PresentFrame(frame32.data(), w * 4, w, h, FrameFormat::XRGB8888));
    ExpectShown32(*platform, frame32, w, h);
}

TEST_F(SdlOnXvfbTest, SixteenBitDesktopIsReportedAndShowsFiveSixFiveFrames) {
    StartServer(1024, 768, 16);
    if (IsSkipped() || HasFatalFailure()) return;
    EXPECT_EQ(platform->GetDisplayInfo().bitsPerPixel, 16);
    ASSERT_TRUE(platform->CreateMainWindow("Spattix", 640, 480, true, 10, 20));
    platform->ShowMainWindow(true);
    Drain();
    const int w = 640, h = 480;
    auto frame565 = TestFrame565(w, h);
    // Rows with padding: the pitch, not the width, steps from row to row.
    std::vector<uint16_t> padded(static_cast<size_t>(w + 8) * h, 0xFFFF);
    for (int y = 0; y < h; ++y)
        std::memcpy(&padded[static_cast<size_t>(y) * (w + 8)],
                    &frame565[static_cast<size_t>(y) * w], w * 2);
    ASSERT_TRUE(platform->PresentFrame(padded.data(), (w + 8) * 2, w, h, FrameFormat::RGB565));
    ExpectShown565(*platform, frame565, w, h);
    EXPECT_FALSE(platform->PresentFrame(padded.data(), w, w, h, FrameFormat::RGB565))
        << "a pitch shorter than a row is refused";
}

// Frames that change only in a few places are sent as those places: after a
// long run of random changes, each sent as its rectangles (now and then
// nothing at all, or a whole frame, or the other layout), the renderer still
// shows exactly the last frame.
// The window itself as the X server holds it, at the frame's size (the
// window is made at that size): 0xFFRRGGBB rows.
std::vector<uint32_t> WindowPixels(Desktop::DesktopSession& server, int w, int h) {
    auto window = server.X().FindWindow(getpid(), "Spattix");
    if (!window) return {};
    Desktop::Picture shot = server.X().Capture(window->id);
    if (shot.width != w || shot.height != h) return {};
    for (uint32_t& p : shot.pixels)
        p |= 0xFF000000u;
    return shot.pixels;
}

TEST_F(SdlOnXvfbTest, FramesSentAsTheirChangedRectanglesShowWhole) {
    StartServer(800, 600, 24);
    if (IsSkipped() || HasFatalFailure()) return;
    const int w = 200, h = 150;
    ASSERT_TRUE(platform->CreateMainWindow("Spattix", w, h, true, 10, 10));
    platform->ShowMainWindow(true);
    Drain();
    // Xvfb has no GPU: its OpenGL is drawn by the processor, so the window
    // is drawn by SDL's software renderer, and 3D mode is not offered.
    std::string error;
    EXPECT_EQ(platform->OpenGpuRenderer(&error), nullptr);
    EXPECT_NE(error.find("software"), std::string::npos) << error;
    std::mt19937 rng(77);
    std::vector<uint32_t> frame32 = TestFrame32(w, h);
    std::vector<uint16_t> frame565 = TestFrame565(w, h);
    for (int phase = 0; phase < 4; ++phase) {
        const bool wide = phase % 2 == 0;
        // A new layout starts from a whole frame.
        ASSERT_TRUE(
            wide ? platform->PresentFrame(frame32.data(), w * 4, w, h, FrameFormat::XRGB8888)
                 : platform->PresentFrame(frame565.data(), w * 2, w, h, FrameFormat::RGB565));
        for (int step = 0; step < 60; ++step) {
            std::vector<Rect> changed(rng() % 5);
            for (Rect& r : changed) {
                // Some reach past the frame's edges: only the part inside counts.
                r = Rect(static_cast<int>(rng() % (w + 20)) - 10,
                         static_cast<int>(rng() % (h + 20)) - 10, 1 + static_cast<int>(rng() % 60),
                         1 + static_cast<int>(rng() % 40));
                const Rect in = r.Intersection(Rect(0, 0, w, h));
                const uint32_t value = static_cast<uint32_t>(rng());
                for (int y = in.y; y < in.y + in.height; ++y)
                    for (int x = in.x; x < in.x + in.width; ++x) {
                        const size_t i = static_cast<size_t>(y) * w + x;
                        if (wide)
                            frame32[i] = (value + static_cast<uint32_t>(x * 7 + y)) & 0xFFFFFFu;
                        else
                            frame565[i] = static_cast<uint16_t>(value + x * 3 + y * 5);
                    }
            }
            ASSERT_TRUE(wide ? platform->PresentFrameRects(frame32.data(), w * 4, w, h,
                                                           FrameFormat::XRGB8888, changed.data(),
                                                           static_cast<int>(changed.size()))
                             : platform->PresentFrameRects(frame565.data(), w * 2, w, h,
                                                           FrameFormat::RGB565, changed.data(),
                                                           static_cast<int>(changed.size())));
            if (step % 20 == 19) {
                SCOPED_TRACE(testing::Message() << "phase " << phase << " step " << step);
                if (wide)
                    ExpectShown32(*platform, frame32, w, h);
                else
                    ExpectShown565(*platform, frame565, w, h);
                // And the window itself: only the changed parts were drawn into it.
                std::vector<uint32_t> expected(frame32.size());
                for (size_t i = 0; i < expected.size(); ++i) {
                    if (wide) {
                        expected[i] = 0xFF000000u | frame32[i];
                        continue;
                    }
                    expected[i] = frame565[i]; // compared by its 5-6-5 value below
                }
                std::vector<uint32_t> shown;
                ASSERT_TRUE(Desktop::WaitUntil([&] {
                    shown = WindowPixels(server, w, h);
                    if (shown.size() != expected.size()) return false;
                    for (size_t i = 0; i < shown.size(); ++i) {
                        const uint32_t p = shown[i];
                        const uint32_t seen = wide ? p
                                                   : (((p >> 16) & 0xFF) >> 3) << 11 |
                                                         (((p >> 8) & 0xFF) >> 2) << 5 |
                                                         ((p & 0xFF) >> 3);
                        if (seen != expected[i]) return false;
                    }
                    return true;
                })) << "the window does not show the frame";
            }
        }
    }
}

} // namespace
} // namespace Vell

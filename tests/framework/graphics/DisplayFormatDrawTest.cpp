// Exact results of drawing straight into display-format surfaces (5-6-5,
// 5-5-5 and 8-8-8), on small padded surfaces. Expected values are worked out
// by hand from the channel formulas.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/PixelKernels.h"

namespace Vell {
namespace {

constexpr uint8_t kPadByte = 0xA5;

uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// A locked surface of w x h native pixels whose rows are padBytes longer than
// the pixels; the padding must never be written.
struct Surface {
    NativeDisplay display;
    int bytes = 4;
    int w = 0, h = 0;
    std::vector<uint8_t> mem;
    SurfaceDesc desc;

    Surface(const PixelFormat& f, int width, int height, int padBytes = 8) : w(width), h(height) {
        display.SetPixelFormat(f);
        bytes = f.bitsPerPixel / 8;
        desc.width = w;
        desc.height = h;
        desc.pitch = w * bytes + padBytes;
        mem.assign(static_cast<size_t>(desc.pitch) * static_cast<size_t>(h), kPadByte);
        desc.pixels = mem.data();
        FillAll(0);
    }
    uint32_t Get(int x, int y) const {
        const uint8_t* p = mem.data() + static_cast<size_t>(y * desc.pitch + x * bytes);
        if (bytes == 2) {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    void Set(int x, int y, uint32_t v) {
        uint8_t* p = mem.data() + static_cast<size_t>(y * desc.pitch + x * bytes);
        if (bytes == 2) {
            const uint16_t s = static_cast<uint16_t>(v);
            std::memcpy(p, &s, 2);
        } else {
            std::memcpy(p, &v, 4);
        }
    }
    void FillAll(uint32_t v) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, v);
    }
    bool PaddingIntact() const {
        for (int y = 0; y < h; ++y)
            for (int i = w * bytes; i < desc.pitch; ++i)
                if (mem[static_cast<size_t>(y * desc.pitch + i)] != kPadByte) return false;
        return true;
    }
    // Rows as text, for readable failures.
    std::string Dump() const {
        std::string out;
        char buf[16];
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                std::snprintf(buf, sizeof buf, bytes == 2 ? "%04X " : "%08X ", Get(x, y));
                out += buf;
            }
            out += '\n';
        }
        return out;
    }
};

// Every pixel equals expected(x, y).
template <typename F> void ExpectPixels(const Surface& s, F expected) {
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            ASSERT_EQ(s.Get(x, y), expected(x, y)) << "at " << x << "," << y << "\n" << s.Dump();
    EXPECT_TRUE(s.PaddingIntact());
}

std::unique_ptr<MemoryImage> Source(int w, int h, std::vector<uint32_t> px) {
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

// Restores the 8-8-8 loops after a test that switched them off.
struct FastPaths {
    bool old;
    explicit FastPaths(bool on) : old(DisplayFormat::UseFastPaths(on)) {}
    ~FastPaths() { DisplayFormat::UseFastPaths(old); }
};

// Runs the vector loops at one register width, and back at the widest after.
struct Width {
    explicit Width(PixelKernels::Isa isa) { PixelKernels::UseIsa(isa); }
    ~Width() { PixelKernels::UseIsa(PixelKernels::Isa::Avx512); }
};

struct FormatCase {
    const char* name;
    PixelFormat format;
    uint32_t white;   // opaque white fill
    uint32_t grey128; // opaque (128, 128, 128) fill
};

const FormatCase kFormats[] = {
    {"565", PixelFormat::RGB565(), 0xFFFF, 0x7BEF},
    {"555", PixelFormat::RGB555(), 0x7FFF, 0x3DEF},
    {"888", PixelFormat::RGB888(), 0xFFFFFF, 0x808080},
};

// ---- FillRect ----

TEST(DisplayFormatFill, OpaqueFillConvertsEachChannelAndClipsToTheSurface) {
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.name);
        Surface s(fc.format, 5, 4);
        DisplayFormat::FillRect(s.desc, s.display, Rect(-2, -1, 4, 3), Color::White,
                                DRAWMODE_NORMAL);
        DisplayFormat::FillRect(s.desc, s.display, Rect(3, 2, 10, 10), Color(128, 128, 128),
                                DRAWMODE_NORMAL);
        ExpectPixels(s, [&](int x, int y) -> uint32_t {
            if (x < 2 && y < 2) return fc.white;
            if (x >= 3 && y >= 2) return fc.grey128;
            return 0;
        });
    }
}

TEST(DisplayFormatFill, EmptyOrOutsideRectanglesAndEmptySurfacesDrawNothing) {
    Surface s(PixelFormat::RGB565(), 3, 3);
    DisplayFormat::FillRect(s.desc, s.display, Rect(3, 0, 5, 5), Color::White, DRAWMODE_NORMAL);
    DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 0, 3), Color::White, DRAWMODE_NORMAL);
    DisplayFormat::FillRect(s.desc, s.display, Rect(1, 1, -5, 2), Color::White, DRAWMODE_NORMAL);
    // Far-off rectangles whose right edge does not fit an int.
    DisplayFormat::FillRect(s.desc, s.display, Rect(2, 0, 0x7FFFFFFF, 1), Color::White,
                            DRAWMODE_NORMAL);
    ExpectPixels(s, [](int x, int y) -> uint32_t { return x == 2 && y == 0 ? 0xFFFF : 0; });
    SurfaceDesc none;
    DisplayFormat::FillRect(none, s.display, Rect(0, 0, 3, 3), Color::White, DRAWMODE_NORMAL);
    NativeDisplay noFormat;
    DisplayFormat::FillRect(s.desc, noFormat, Rect(0, 0, 3, 3), Color::Black, DRAWMODE_NORMAL);
    // Rows shorter than the width say, or not starting on a pixel boundary:
    // refused rather than overlapped or misread.
    SurfaceDesc narrow = s.desc;
    narrow.pitch = 4;
    DisplayFormat::FillRect(narrow, s.display, Rect(0, 0, 3, 3), Color::White, DRAWMODE_NORMAL);
    SurfaceDesc odd = s.desc;
    odd.pitch += 1;
    DisplayFormat::FillRect(odd, s.display, Rect(0, 0, 3, 3), Color::White, DRAWMODE_NORMAL);
    EXPECT_EQ(s.Get(0, 0), 0u);
}

TEST(DisplayFormatFill, TranslucentFillIsPremultipliedColourPlusScaledDestination) {
    // Red at alpha 128 over full blue. Red: ((128 * 255 + 128) >> 8) = 128 premultiplied,
    // then mask * 129 >> 8; blue: (mask + mask * 128) >> 8.
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t blue, expected;
    } cases[] = {
        {"565", PixelFormat::RGB565(), 0x001F, 0x7800 | 0x000F},
        {"555", PixelFormat::RGB555(), 0x001F, 0x3C00 | 0x000F},
        {"888", PixelFormat::RGB888(), 0x0000FF, 0x800000 | 0x000080},
    };
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (fast ? " fast" : " generic"));
            // Nine wide: one vector step and a tail.
            Surface s(c.format, 10, 2);
            s.FillAll(c.blue);
            DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 9, 2), Color(255, 0, 0, 128),
                                    DRAWMODE_NORMAL);
            ExpectPixels(s, [&](int x, int) { return x < 9 ? c.expected : c.blue; });
        }
    }
}

TEST(DisplayFormatFill, TranslucentFillHoldsEachChannelAtItsMaskInsteadOfCarrying) {
    // (128, 128, 128) at alpha 1 over white: the colour term is 255 * 2 >> 8 = 1
    // and the destination term (255 + 255 * 255) >> 8 = 255; their sum 256
    // would carry into the next channel.
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 5, 1);
        s.FillAll(0xFFFFFF);
        DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 5, 1), Color(128, 128, 128, 1),
                                DRAWMODE_NORMAL);
        ExpectPixels(s, [](int, int) { return 0xFFFFFFu; });
    }
}

TEST(DisplayFormatFill, AdditiveWhiteSaturatesEveryChannelToItsMask) {
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        for (const FormatCase& fc : kFormats) {
            SCOPED_TRACE(std::string(fc.name) + (fast ? " fast" : " generic"));
            Surface s(fc.format, 9, 2);
            const uint32_t start = fc.format.bitsPerPixel == 16 ? 0x8841u : 0x12345678u;
            s.FillAll(start);
            DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 9, 1), Color::White,
                                    DRAWMODE_ADDITIVE);
            // The bits outside the colour channels (the 8-8-8 top byte, the 5-5-5
            // top bit) are kept.
            const uint32_t other = start & ~fc.format.ColorMask();
            ExpectPixels(s, [&](int, int y) { return y == 0 ? (other | fc.white) : start; });
        }
    }
}

TEST(DisplayFormatFill, AdditiveAddsTheColourTimesAlphaReducedToTheChannel) {
    // (100, 50, 10) at alpha 128 adds 50, 25, 5 before reduction.
    {
        Surface s(PixelFormat::RGB565(), 2, 1);
        s.Set(0, 0, (20u << 11) | (40u << 5) | 3u);
        s.Set(1, 0, (30u << 11) | (60u << 5) | 31u);
        DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 2, 1), Color(100, 50, 10, 128),
                                DRAWMODE_ADDITIVE);
        // 565 adds 50 >> 3 = 6, 25 >> 2 = 6, 5 >> 3 = 0.
        EXPECT_EQ(s.Get(0, 0), (26u << 11) | (46u << 5) | 3u);
        EXPECT_EQ(s.Get(1, 0), (31u << 11) | (63u << 5) | 31u);
    }
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 5, 1);
        s.FillAll(0xFF10F0FE);
        DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 5, 1), Color(100, 50, 10, 128),
                                DRAWMODE_ADDITIVE);
        ExpectPixels(s, [](int, int) { return 0xFF42FFFFu; });
    }
}

// ---- DrawLine ----

TEST(DisplayFormatLine, HorizontalAndVerticalLinesAreInclusiveFillsInFillColours) {
    Surface s(PixelFormat::RGB565(), 6, 5);
    // Pure blue converts to 31 as a fill (31 * 256 >> 8), 30 as a line ((15 + 31 * 255) >> 8).
    DisplayFormat::DrawLine(s.desc, s.display, 4, 1, 1, 1, Color(0, 0, 255), DRAWMODE_NORMAL);
    DisplayFormat::DrawLine(s.desc, s.display, 5, 4, 5, 2, Color(0, 0, 255), DRAWMODE_NORMAL);
    ExpectPixels(s, [](int x, int y) -> uint32_t {
        return (y == 1 && x >= 1 && x <= 4) || (x == 5 && y >= 2) ? 0x1F : 0;
    });
}

TEST(DisplayFormatLine, SlopedLinesWalkTheMajorAxisInEitherOrder) {
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    } cases[] = {
        {"shallow", 0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"shallow reversed", 4, 2, 0, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {"rising", 0, 3, 3, 1, {{0, 3}, {1, 3}, {2, 2}, {3, 1}}},
        {"steep", 1, 0, 2, 4, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}}},
        {"diagonal tie walks y", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        // Start half a pixel down: the error term begins at 0.5.
        {"fractional start", 0, 0.5, 4, 1.5, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // Clipped at the left and top edges: the part of (-3,-1)-(6,2) on the surface.
        {"clipped", -3, -1, 6, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(PixelFormat::RGB888(), 6, 5);
        DisplayFormat::DrawLine(s.desc, s.display, c.x1, c.y1, c.x2, c.y2, Color(255, 255, 255),
                                DRAWMODE_NORMAL);
        // White as a line colour: (127 + 255 * 255) >> 8 = 254 per channel.
        ExpectPixels(s, [&](int x, int y) -> uint32_t {
            for (auto [px, py] : c.pixels)
                if (px == x && py == y) return 0xFEFEFE;
            return 0;
        });
    }
}

TEST(DisplayFormatLine, ClippedAtTheRightAndBottomEdges) {
    Surface s(PixelFormat::RGB565(), 4, 3);
    // (1,0)-(7,6) is a diagonal: only (1,0), (2,1), (3,2) lie on the surface.
    DisplayFormat::DrawLine(s.desc, s.display, 7, 6, 1, 0, Color(255, 0, 0), DRAWMODE_NORMAL);
    ExpectPixels(s, [](int x, int y) -> uint32_t {
        // Red as a line colour: (0x7C00 + 0xF800 * 255) >> 8 & 0xF800 = 30 << 11.
        return x == y + 1 ? 0xF000 : 0;
    });
}

TEST(DisplayFormatLine, TranslucentAndAdditiveLines) {
    {
        // (200, 0, 0) at alpha 100 over blue: red (0x7F8000 + 0xFF0000 * 78) >> 8 -> 78,
        // blue (127 + 156 * 255) >> 8 = 155.
        Surface s(PixelFormat::RGB888(), 3, 3);
        s.FillAll(0x0000FF);
        DisplayFormat::DrawLine(s.desc, s.display, 0, 0, 2, 2, Color(200, 0, 0, 100),
                                DRAWMODE_NORMAL);
        ExpectPixels(s, [](int x, int y) { return x == y ? 0x4E009Bu : 0x0000FFu; });
    }
    {
        Surface s(PixelFormat::RGB565(), 3, 2);
        s.FillAll((20u << 11) | (40u << 5) | 3u);
        DisplayFormat::DrawLine(s.desc, s.display, 0, 0, 2, 1, Color(100, 50, 10, 128),
                                DRAWMODE_ADDITIVE);
        const uint32_t before = (20u << 11) | (40u << 5) | 3u,
                       after = (26u << 11) | (46u << 5) | 3u;
        ExpectPixels(s, [&](int x, int y) {
            return (y == 0 && x <= 1) || (y == 1 && x == 2) ? after : before;
        });
    }
}

TEST(DisplayFormatLine, NonNumbersDrawNothingAndHugeEndsStayOnTheSurface) {
    Surface s(PixelFormat::RGB888(), 4, 3);
    DisplayFormat::DrawLine(s.desc, s.display, std::nan(""), 0, 3, 2, Color::White,
                            DRAWMODE_NORMAL);
    ExpectPixels(s, [](int, int) { return 0u; });
    DisplayFormat::DrawLine(s.desc, s.display, -1e300, 1, 1e300, 1.5, Color::White,
                            DRAWMODE_NORMAL);
    DisplayFormat::DrawLine(s.desc, s.display, 1e9, -1e9, -1e9, 1e9, Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(s.PaddingIntact());
    EXPECT_EQ(s.Get(0, 1), 0xFEFEFEu);
}

// ---- Blt ----

void BltAt(Surface& s, MemoryImage* src, int x, int y, const Rect& srcRect,
           const Color& c = Color::White, int mode = DRAWMODE_NORMAL, bool ownPixels = false) {
    DisplayFormat::Blt(s.desc, s.display, src, x, y, srcRect, c, mode, ownPixels);
}

TEST(DisplayFormatBlt, ExactPathBlendsEachChannelFromTheArgbSource) {
    // Kept bits, a destination with pixels of its own and White take the exact
    // path: ((d & mask) * (256 - a) + mask * c * a / 256 + half) >> 8 & mask.
    auto src =
        Source(3, 1, {Argb(255, 255, 0, 255), Argb(128, 0, 200, 100), Argb(0, 255, 255, 255)});
    src->SetKeepBits(true);
    {
        // 8-8-8 over 64 everywhere: red and green keep the fraction of mask * c * a / 256
        // below the channel, blue loses it.
        // (255; 255, 0, 255): red (64 + 64770.99 + 127.5) / 256 -> 253, green 191.5 / 256 -> 0,
        //   blue (64 + 64770 + 127) >> 8 = 253.
        // (128; 0, 200, 100): red 8319.5 / 256 -> 32, green (8192 + 25500 + 127.5) / 256 -> 132,
        //   blue (8192 + 12750 + 127) >> 8 = 82.
        Surface s(PixelFormat::RGB888(), 4, 1);
        s.FillAll(0x7F404040);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_NORMAL, true);
        const uint32_t expected[4] = {0x7FFD00FD, 0x7F208452, 0x7F404040, 0x7F404040};
        ExpectPixels(s, [&](int x, int) { return expected[x]; });
    }
    {
        // 5-6-5 over (8, 16, 8): red (16384 + 16126200 + 31744) >> 8 & 0xF800 = 30 << 11,
        // green (512 + 1008) >> 8 & 0x7E0 = 0, blue (8 + 7874 + 15) >> 8 = 30.
        Surface s(PixelFormat::RGB565(), 3, 1);
        s.FillAll((8u << 11) | (16u << 5) | 8u);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL, true);
        EXPECT_EQ(s.Get(0, 0), (30u << 11) | 30u);
        EXPECT_EQ(s.Get(1, 0), (8u << 11) | (16u << 5) | 8u);
    }
    {
        // Without pixels of its own the destination takes the alpha path instead:
        // the premultiplied 255 * 256 >> 8 = 255 is copied.
        Surface s(PixelFormat::RGB888(), 1, 1);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 1, 1));
        EXPECT_EQ(s.Get(0, 0), 0xFFFF00FFu);
    }
}

// Row 0: opaque, opaque, transparent, transparent, translucent;
// row 1: translucent, translucent, opaque, transparent, opaque.
std::unique_ptr<MemoryImage> RunsSource() {
    const uint32_t O = Argb(255, 255, 0, 255), T = Argb(0, 9, 9, 9), H = Argb(128, 0, 200, 100);
    return Source(5, 2, {O, O, T, T, H, H, H, O, T, O});
}

TEST(DisplayFormatBlt, AlphaPathCopiesOpaqueRunsSkipsTransparentOnesAndBlendsTheRest) {
    // Translucent (128; 0, 200, 100) premultiplies to (0, 100, 50) with 128 on top;
    // the destination keeps 64 * 128 >> 8 = 32 of each channel.
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 6, 3);
        s.FillAll(0x404040);
        auto src = RunsSource();
        BltAt(s, src.get(), 1, 1, Rect(0, 0, 5, 2));
        const uint32_t O = 0xFFFF00FF, T = 0x404040, H = 0x80208452;
        const uint32_t rows[2][5] = {{O, O, T, T, H}, {H, H, O, T, O}};
        ExpectPixels(
            s, [&](int x, int y) { return x >= 1 && y >= 1 ? rows[y - 1][x - 1] : 0x404040u; });
    }
    {
        // 5-6-5 over (8, 16, 8): translucent gives (0 + 4, 25 + 8, 6 + 4); the opaque
        // pixel is the low 16 bits of its native form.
        Surface s(PixelFormat::RGB565(), 5, 2);
        const uint32_t d = (8u << 11) | (16u << 5) | 8u;
        s.FillAll(d);
        auto src = RunsSource();
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 5, 2));
        const uint32_t O = 0xF81F, H = (4u << 11) | (33u << 5) | 10u;
        const uint32_t rows[2][5] = {{O, O, d, d, H}, {H, H, O, d, O}};
        ExpectPixels(s, [&](int x, int y) { return rows[y][x]; });
    }
}

TEST(DisplayFormatBlt, AFullyTransparentSourceLeavesTheSurfaceUntouched) {
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.name);
        Surface s(fc.format, 4, 2);
        s.FillAll(0x1234);
        auto src = Source(4, 2, std::vector<uint32_t>(8, Argb(0, 255, 255, 255)));
        for (const Color& c : {Color::White, Color(10, 20, 30, 200)})
            for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE})
                BltAt(s, src.get(), 0, 0, Rect(0, 0, 4, 2), c, mode);
        ExpectPixels(s, [](int, int) { return 0x1234u; });
    }
}

TEST(DisplayFormatBlt, ColourisedAlphaPathScalesTheSourceByTheColour) {
    // Opaque white tinted (128, 255, 255) at alpha 128: u = 128, channels 128, 255, 255,
    // premultiplied by 129 >> 8 to 64, 128, 128; the destination keeps 32 of 64.
    auto src =
        Source(3, 1, {Argb(255, 255, 255, 255), Argb(0, 255, 255, 255), Argb(255, 255, 255, 255)});
    Surface s(PixelFormat::RGB888(), 3, 1);
    s.FillAll(0x404040);
    BltAt(s, src.get(), 0, 0, Rect(0, 0, 2, 1), Color(128, 255, 255, 128));
    BltAt(s, src.get(), 2, 0, Rect(2, 0, 1, 1), Color(128, 255, 255, 0));
    const uint32_t expected[3] = {0x8060A0A0, 0x404040, 0x404040};
    ExpectPixels(s, [&](int x, int) { return expected[x]; });
}

TEST(DisplayFormatBlt, PlainCopyWritesNativePixelsAndSkipsOnlyAlphaZero) {
    const uint32_t A = Argb(255, 0x12, 0x34, 0x56), T = Argb(0, 0x12, 0x34, 0x56);
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t a; // A in the native format
    } cases[] = {
        {"565", PixelFormat::RGB565(), (2u << 11) | (13u << 5) | 10u},
        {"555", PixelFormat::RGB555(), (2u << 10) | (6u << 5) | 10u},
        {"888", PixelFormat::RGB888(), 0xFF123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(c.format, 4, 2);
        s.FillAll(0x0101);
        auto opaque = Source(2, 1, {A, A});
        auto holes = Source(4, 1, {A, T, T, A});
        ASSERT_FALSE(holes->hasAlpha);
        ASSERT_TRUE(holes->hasTrans);
        BltAt(s, opaque.get(), 0, 0, Rect(0, 0, 2, 1));
        BltAt(s, holes.get(), 0, 1, Rect(0, 0, 4, 1));
        ExpectPixels(s, [&](int x, int y) -> uint32_t {
            if (y == 0) return x < 2 ? c.a : 0x0101;
            return x == 0 || x == 3 ? c.a : 0x0101;
        });
    }
}

TEST(DisplayFormatBlt, ASourceForcedOpaqueCopiesItsPremultipliedPixels) {
    // Flags set by hand say opaque: the plain path copies the native table,
    // (128; 200, 100, 0) premultiplied by 129 >> 8 to (100, 50, 0).
    auto src = Source(1, 1, {Argb(128, 200, 100, 0)});
    src->SetImageMode(false, false);
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 1, 1);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 1, 1));
        EXPECT_EQ(s.Get(0, 0), 0x80643200u);
    }
}

TEST(DisplayFormatBlt, PalettizedSourcesDrawAsTheirPixels) {
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        for (const FormatCase& fc : kFormats) {
            for (const Color& c : {Color::White, Color(200, 100, 50, 160)}) {
                for (int mode : {DRAWMODE_NORMAL, DRAWMODE_ADDITIVE}) {
                    SCOPED_TRACE(fc.name);
                    Surface a(fc.format, 6, 3), b(fc.format, 6, 3);
                    a.FillAll(0x3456);
                    b.FillAll(0x3456);
                    auto plain = RunsSource();
                    auto indexed = RunsSource();
                    ASSERT_TRUE(indexed->Palettize());
                    BltAt(a, plain.get(), 1, 1, Rect(0, 0, 5, 2), c, mode);
                    BltAt(b, indexed.get(), 1, 1, Rect(0, 0, 5, 2), c, mode);
                    EXPECT_EQ(a.mem, b.mem) << a.Dump() << b.Dump();
                    ASSERT_NE(indexed->palette, nullptr); // drawing kept the 8-bit form
                }
            }
        }
    }
}

TEST(DisplayFormatBlt, ClipsAtEveryEdgeAndToTheSourceImage) {
    // A 4x3 source of distinct opaque pixels; each case places a source rectangle
    // (possibly reaching outside the source) somewhere around a 5x4 surface.
    std::vector<uint32_t> px;
    for (int i = 0; i < 12; ++i)
        px.push_back(Argb(255, 10 * i, 0, 0));
    auto src = Source(4, 3, px);
    struct Case {
        const char* name;
        int x, y;
        Rect srcRect;
    } cases[] = {
        {"left and top", -2, -1, Rect(0, 0, 4, 3)},
        {"right and bottom", 3, 2, Rect(0, 0, 4, 3)},
        {"source rect partly outside", 1, 0, Rect(-1, 1, 4, 4)},
        {"wholly outside", 5, 0, Rect(0, 0, 4, 3)},
        {"beyond int range", 0x7FFFFFF0, 0, Rect(0, 0, 0x7FFFFFFF, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(PixelFormat::RGB888(), 5, 4);
        BltAt(s, src.get(), c.x, c.y, c.srcRect);
        ExpectPixels(s, [&](int x, int y) -> uint32_t {
            const int64_t sx = int64_t{x} - c.x + c.srcRect.x, sy = int64_t{y} - c.y + c.srcRect.y;
            const bool inRect = sx >= c.srcRect.x && sx < int64_t{c.srcRect.x} + c.srcRect.width &&
                                sy >= c.srcRect.y && sy < int64_t{c.srcRect.y} + c.srcRect.height;
            if (!inRect || sx < 0 || sx >= 4 || sy < 0 || sy >= 3) return 0;
            return 0xFF000000u | static_cast<uint32_t>(10 * (sy * 4 + sx)) << 16;
        });
    }
}

TEST(DisplayFormatBlt, AdditiveAddsThePremultipliedSourceAndKeepsOtherBits) {
    auto src = Source(4, 1,
                      {Argb(255, 200, 200, 200), Argb(128, 200, 100, 0), Argb(255, 0, 0, 0),
                       Argb(255, 200, 100, 0)});
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 5, 1);
        s.FillAll(0x7F646464);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, DRAWMODE_ADDITIVE);
        // Tinted white at alpha 128 scales each channel by 128 / 255: 200 -> 100, 100 -> 50.
        BltAt(s, src.get(), 3, 0, Rect(3, 0, 1, 1), Color(255, 255, 255, 128), DRAWMODE_ADDITIVE);
        // (200, 200, 200) saturates; 128-alpha (200, 100, 0) premultiplies to (100, 50, 0).
        const uint32_t expected[5] = {0x7FFFFFFF, 0x7FC89664, 0x7F646464, 0x7FC89664, 0x7F646464};
        ExpectPixels(s, [&](int x, int) { return expected[x]; });
    }
    {
        // 5-6-5: 200 >> 3 = 25 plus 12 saturates at 31, 200 >> 2 = 50 plus 25 at 63.
        Surface s(PixelFormat::RGB565(), 2, 1);
        s.FillAll((12u << 11) | (25u << 5) | 12u);
        BltAt(s, src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_ADDITIVE);
        EXPECT_EQ(s.Get(0, 0), 0xFFFFu);
        EXPECT_EQ(s.Get(1, 0), (12u << 11) | (25u << 5) | 12u);
    }
}

TEST(DisplayFormatBlt, OtherDrawModesAndMissingSourcesDrawNothing) {
    Surface s(PixelFormat::RGB565(), 2, 1);
    auto src = Source(2, 1, {Argb(255, 255, 255, 255), Argb(255, 255, 255, 255)});
    BltAt(s, src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 7);
    BltAt(s, nullptr, 0, 0, Rect(0, 0, 2, 1));
    ExpectPixels(s, [](int, int) { return 0u; });
}

// The 8-8-8 loops against the per-channel ones on random pixels, every path
// that has a loop of its own, at every register width the processor has.
class DisplayFormatWidths : public ::testing::TestWithParam<PixelKernels::Isa> {
  protected:
    Width width{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(Loops, DisplayFormatWidths,
                         ::testing::ValuesIn(PixelKernels::AvailableIsas()),
                         [](const ::testing::TestParamInfo<PixelKernels::Isa>& info) {
                             return PixelKernels::IsaName(info.param);
                         });

TEST_P(DisplayFormatWidths, FastLoopsMatchThePerChannelLoopsBitForBit) {
    std::mt19937 rng(20261212);
    auto randomPixel = [&]() {
        const uint32_t v = static_cast<uint32_t>(rng());
        switch (rng() % 4) {
        case 0:
            return v & 0x00FFFFFFu; // transparent
        case 1:
            return v | 0xFF000000u; // opaque
        default:
            return v; // anything
        }
    };
    for (int round = 0; round < 20; ++round) {
        const int w = 5 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 9);
        std::vector<uint32_t> px(static_cast<size_t>(w) * h);
        // Runs of one kind, so that long translucent and opaque runs occur.
        for (size_t i = 0; i < px.size();) {
            const uint32_t kind = rng() % 3;
            for (size_t n = 1 + rng() % 24; n > 0 && i < px.size(); --n, ++i) {
                const uint32_t v = randomPixel() & 0x00FFFFFFu;
                px[i] = kind == 0   ? v
                        : kind == 1 ? (v | 0xFF000000u)
                                    : (v | (1 + rng() % 254) << 24);
            }
        }
        auto src = Source(w, h, px);
        // The same with every translucent pixel made opaque: the plain copy.
        for (auto& p : px)
            if ((p >> 24) != 0) p |= 0xFF000000u;
        auto holes = Source(w, h, px);
        Surface a(PixelFormat::RGB888(), 50, 12), b(PixelFormat::RGB888(), 50, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 50; ++x) {
                const uint32_t v = randomPixel();
                a.Set(x, y, v);
                b.Set(x, y, v);
            }
        const int x = static_cast<int>(rng() % 20) - 5, y = static_cast<int>(rng() % 6) - 2;
        const Color fill(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                         static_cast<int>(rng() % 256), 1 + static_cast<int>(rng() % 254));
        const Rect fillRect(static_cast<int>(rng() % 20), 0, 3 + static_cast<int>(rng() % 30), 12);
        const float angle = static_cast<float>(rng() % 628) / 100.0f;
        const Color tint(static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                         static_cast<int>(rng() % 256), 1 + static_cast<int>(rng() % 255));
        auto draw = [&](Surface& s) {
            DisplayFormat::BltRotated(s.desc, s.display, src.get(), static_cast<float>(x) + 0.37f,
                                      static_cast<float>(y), Rect(0, 0, w, h), Rect(0, 0, 50, 12),
                                      Color::White, DRAWMODE_NORMAL, angle, w / 2.0f, h / 2.0f);
            // The first normal draw of new pixels goes straight from the bits,
            // the second through the tables it then builds.
            BltAt(s, src.get(), x, y, Rect(0, 0, w, h));
            BltAt(s, src.get(), x + 11, y + 2, Rect(0, 0, w, h));
            BltAt(s, holes.get(), x + 7, y - 1, Rect(1, 0, w, h));
            BltAt(s, src.get(), x + 3, y + 1, Rect(0, 0, w, h), Color::White, DRAWMODE_ADDITIVE);
            BltAt(s, src.get(), x - 2, y + 3, Rect(0, 0, w, h), tint);
            DisplayFormat::FillRect(s.desc, s.display, fillRect, fill, DRAWMODE_NORMAL);
            DisplayFormat::FillRect(s.desc, s.display, fillRect, fill, DRAWMODE_ADDITIVE);
        };
        {
            FastPaths paths(true);
            draw(a);
        }
        {
            FastPaths paths(false);
            draw(b);
        }
        ASSERT_EQ(a.mem, b.mem) << "round " << round << "\n" << a.Dump() << b.Dump();
    }
}

// An opaque image as wide as a surface without row padding is copied as one
// block: only its rows, and the same words as row by row.
TEST(DisplayFormatBlt, FullWidthOpaqueImageCopiesItsRowsOnly) {
    std::mt19937 rng(7);
    std::vector<uint32_t> px(20 * 6);
    for (auto& p : px)
        p = static_cast<uint32_t>(rng()) | 0xFF000000u;
    auto src = Source(20, 6, px);
    for (bool fast : {true, false}) {
        FastPaths paths(fast);
        Surface s(PixelFormat::RGB888(), 20, 9, 0);
        s.FillAll(0x123456);
        BltAt(s, src.get(), 0, 2, Rect(0, 1, 20, 4));
        ExpectPixels(s, [&](int x, int y) {
            return y >= 2 && y < 6 ? px[static_cast<size_t>((y - 1) * 20 + x)] : 0x123456u;
        });
    }
}

TEST_P(DisplayFormatWidths, VectorFillsMatchThePerChannelFillsBitForBit) {
    std::mt19937 rng(1212);
    for (const FormatCase& fc : kFormats) {
        SCOPED_TRACE(fc.name);
        for (int round = 0; round < 30; ++round) {
            Surface a(fc.format, 37, 5), b(fc.format, 37, 5);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 37; ++x) {
                    const uint32_t v = static_cast<uint32_t>(rng());
                    a.Set(x, y, v);
                    b.Set(x, y, v);
                }
            // Extremes as often as anything else: that is where sums overflow.
            auto channel = [&]() {
                const int pick = static_cast<int>(rng() % 4);
                return pick == 0 ? 0 : pick == 1 ? 255 : static_cast<int>(rng() % 256);
            };
            const Color c(channel(), channel(), channel(), 1 + static_cast<int>(rng() % 254));
            const Rect r(static_cast<int>(rng() % 10), 0, 1 + static_cast<int>(rng() % 36), 5);
            const int mode = static_cast<int>(rng() % 2);
            {
                FastPaths paths(true);
                DisplayFormat::FillRect(a.desc, a.display, r, c, mode);
            }
            {
                FastPaths paths(false);
                DisplayFormat::FillRect(b.desc, b.display, r, c, mode);
            }
            ASSERT_EQ(a.mem, b.mem) << "round " << round << "\n" << a.Dump() << b.Dump();
        }
    }
}

// ---- BltRotated ----

// 3x3: (255; 200, 100, 50), (128; 255, 0, 0), opaque filler / transparent,
// (255; 0, 0, 255), opaque filler below and right.
std::unique_ptr<MemoryImage> RotationSource() {
    const uint32_t F = Argb(255, 7, 7, 7);
    return Source(3, 3,
                  {Argb(255, 200, 100, 50), Argb(128, 255, 0, 0), F, //
                   Argb(0, 255, 255, 255), Argb(255, 0, 0, 255), F,  //
                   F, F, F});
}

TEST(DisplayFormatRotate, AngleZeroAtAWholePositionWeighsOnlyTheTopLeftSample) {
    // At u = v = 0 mod 65536, fx = fy = 1: a00 = ((0xFFFF * 0xFFFF) >> 16) * A >> 16
    // = 65534 * A >> 16 (254 for 255, 127 for 128), the other weights 0. The last
    // source row and column only serve as neighbours.
    auto src = RotationSource();
    {
        Surface s(PixelFormat::RGB888(), 5, 5);
        s.FillAll(0x7F404040);
        DisplayFormat::BltRotated(s.desc, s.display, src.get(), 1, 1, Rect(0, 0, 3, 3),
                                  Rect(0, 0, 5, 5), Color::White, DRAWMODE_NORMAL, 0, 0, 0);
        // (200, 100, 50) * 254 >> 8 = (198, 99, 49), destination 64 * 2 >> 8 = 0;
        // red 255 * 127 >> 8 = 126 plus 64 * 129 >> 8 = 32; blue 255 * 254 >> 8 = 253.
        ExpectPixels(s, [](int x, int y) -> uint32_t {
            if (x == 1 && y == 1) return 0x7FC66331;
            if (x == 2 && y == 1) return 0x7F9E2020;
            if (x == 2 && y == 2) return 0x7F0000FD;
            return 0x7F404040;
        });
    }
    {
        // 5-6-5 over (8, 16, 8): 50800 >> 11 = 24, 25400 >> 10 = 24, 12700 >> 11 = 6.
        Surface s(PixelFormat::RGB565(), 3, 3);
        s.FillAll((8u << 11) | (16u << 5) | 8u);
        DisplayFormat::BltRotated(s.desc, s.display, src.get(), 0, 0, Rect(0, 0, 3, 3),
                                  Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL, 0, 0, 0);
        ExpectPixels(s, [](int x, int y) -> uint32_t {
            return x == 0 && y == 0 ? (24u << 11) | (24u << 5) | 6u : (8u << 11) | (16u << 5) | 8u;
        });
    }
}

TEST(DisplayFormatRotate, QuarterTurnMapsSourceColumnsToRows) {
    // Turned by pi/2 about its corner, source (u, v) lands on (x + v, y - u).
    const uint32_t F = Argb(255, 7, 7, 7);
    std::vector<uint32_t> px(12, F);
    px[2] = Argb(255, 100, 0, 0);     // (2, 0)
    px[4 + 2] = Argb(255, 0, 100, 0); // (2, 1)
    px[1] = Argb(255, 0, 0, 100);     // (1, 0)
    px[4 + 1] = Argb(255, 100, 100, 100);
    auto src = Source(4, 3, px);
    Surface s(PixelFormat::RGB888(), 5, 6);
    DisplayFormat::BltRotated(s.desc, s.display, src.get(), 1, 5, Rect(0, 0, 4, 3),
                              Rect(0, 0, 5, 6), Color::White, DRAWMODE_NORMAL, 1.5707963267948966,
                              0, 0);
    // 100 * 254 >> 8 = 99.
    ExpectPixels(s, [](int x, int y) -> uint32_t {
        if (x == 1 && y == 3) return 0x630000;
        if (x == 2 && y == 3) return 0x006300;
        if (x == 1 && y == 4) return 0x000063;
        if (x == 2 && y == 4) return 0x636363;
        return 0;
    });
}

TEST(DisplayFormatRotate, AdditiveAndTintedRotations) {
    auto src = RotationSource();
    {
        // (198, 99, 49) added to 100 each, through the saturation tables.
        Surface s(PixelFormat::RGB888(), 2, 2);
        s.FillAll(0x7F646464);
        DisplayFormat::BltRotated(s.desc, s.display, src.get(), 0, 0, Rect(0, 0, 3, 3),
                                  Rect(0, 0, 1, 1), Color::White, DRAWMODE_ADDITIVE, 0, 0, 0);
        EXPECT_EQ(s.Get(0, 0), 0x7FFFC795u);
        EXPECT_EQ(s.Get(1, 0), 0x7F646464u);
    }
    {
        // Tinted (255, 0, 255) at alpha 128: a00 = 65534 * 255 * 128 >> 24 = 127; sums
        // 25400, 12700, 6350 times 256, 1, 256 >> 8 give 99, 0, 24; the destination
        // keeps 64 * 129 >> 8 = 32.
        Surface s(PixelFormat::RGB888(), 2, 2);
        s.FillAll(0x404040);
        DisplayFormat::BltRotated(s.desc, s.display, src.get(), 0, 0, Rect(0, 0, 3, 3),
                                  Rect(0, 0, 1, 1), Color(255, 0, 255, 128), DRAWMODE_NORMAL, 0, 0,
                                  0);
        EXPECT_EQ(s.Get(0, 0), 0x832038u);
        EXPECT_EQ(s.Get(1, 1), 0x404040u);
    }
    {
        // Nothing for positions that are not numbers.
        Surface s(PixelFormat::RGB565(), 2, 2);
        DisplayFormat::BltRotated(s.desc, s.display, src.get(), std::nanf(""), 0, Rect(0, 0, 3, 3),
                                  Rect(0, 0, 2, 2), Color::White, DRAWMODE_NORMAL, 0, 0, 0);
        ExpectPixels(s, [](int, int) { return 0u; });
    }
}

// ---- StretchBlt ----

TEST(DisplayFormatStretch, StretchesTheClippedRegionThroughATemporaryImage) {
    // Two opaque pixels A, B, stretched nearest to four columns: A A B B. The
    // samples are copied into the temporary image unchanged, which is then
    // opaque and copied in its turn.
    auto src = Source(2, 1, {Argb(255, 200, 0, 0), Argb(255, 0, 0, 200)});
    const uint32_t A = 0xFFC80000, B = 0xFF0000C8;
    struct Case {
        const char* name;
        Rect clip;
        bool mirror;
        std::vector<uint32_t> row;
    } cases[] = {
        {"whole", Rect(0, 0, 5, 1), false, {A, A, B, B, 0}},
        {"mirrored", Rect(0, 0, 5, 1), true, {B, B, A, A, 0}},
        {"clipped right", Rect(0, 0, 3, 1), false, {A, A, B, 0, 0}},
        {"clipped right, mirrored", Rect(0, 0, 3, 1), true, {B, B, A, 0, 0}},
        {"clipped left, mirrored", Rect(1, 0, 9, 1), true, {0, B, A, A, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Surface s(PixelFormat::RGB888(), 5, 1);
        DisplayFormat::StretchBlt(s.desc, s.display, src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1),
                                  c.clip, Color::White, DRAWMODE_NORMAL, true, c.mirror);
        ExpectPixels(s, [&](int x, int) { return c.row[static_cast<size_t>(x)]; });
    }
    // Tinted, the copied samples go through the colourised path: u = 128,
    // 200 * 129 >> 8 = 100 over black.
    Surface s(PixelFormat::RGB888(), 5, 1);
    DisplayFormat::StretchBlt(s.desc, s.display, src.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1),
                              Rect(0, 0, 5, 1), Color(255, 255, 255, 128), DRAWMODE_NORMAL, true,
                              false);
    const uint32_t tinted[5] = {0x80640000, 0x80640000, 0x80000064, 0x80000064, 0};
    ExpectPixels(s, [&](int x, int) { return tinted[x]; });
}

TEST(DisplayFormatStretch, FilteredStretchThenTintedBlt) {
    // A single opaque pixel enlarged: every output interpolates it with full
    // weight, 200 * 257 * 256 >> 16 = 200, blended into the transparent temporary
    // image as 199. Tinted white at alpha 128 then premultiplies 199 * 129 >> 8 = 100
    // over a black surface.
    auto src = Source(1, 1, {Argb(255, 200, 0, 0)});
    Surface s(PixelFormat::RGB888(), 4, 3);
    DisplayFormat::StretchBlt(s.desc, s.display, src.get(), Rect(1, 0, 3, 2), Rect(0, 0, 1, 1),
                              Rect(0, 0, 4, 3), Color(255, 255, 255, 128), DRAWMODE_NORMAL, false,
                              false);
    ExpectPixels(s, [](int x, int y) -> uint32_t { return x >= 1 && y < 2 ? 0x80640000 : 0; });
    // Destination wholly outside the clip: nothing.
    DisplayFormat::StretchBlt(s.desc, s.display, src.get(), Rect(0, 2, 4, 1), Rect(0, 0, 1, 1),
                              Rect(0, 0, 4, 2), Color::White, DRAWMODE_NORMAL, false, false);
    EXPECT_EQ(s.Get(0, 2), 0u);
}

} // namespace
} // namespace Vell

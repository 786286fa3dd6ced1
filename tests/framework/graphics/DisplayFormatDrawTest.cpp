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

namespace Vell {
namespace {

constexpr uint8_t kPadByte = 0xA5;

[[maybe_unused]] uint32_t Argb(int a, int r, int g, int b) {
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

    Surface(const PixelFormat& f, int width, int height, int padBytes = 6) : w(width), h(height) {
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

[[maybe_unused]] std::unique_ptr<MemoryImage> Source(int w, int h, std::vector<uint32_t> px) {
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
            Surface s(c.format, 6, 2);
            s.FillAll(c.blue);
            DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 5, 2), Color(255, 0, 0, 128),
                                    DRAWMODE_NORMAL);
            ExpectPixels(s, [&](int x, int) { return x < 5 ? c.expected : c.blue; });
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
            Surface s(fc.format, 5, 2);
            const uint32_t start = fc.format.bitsPerPixel == 16 ? 0x0841u : 0x12345678u;
            s.FillAll(start);
            DisplayFormat::FillRect(s.desc, s.display, Rect(0, 0, 5, 1), Color::White,
                                    DRAWMODE_ADDITIVE);
            // The bits outside the colour channels (the 8-8-8 top byte) are kept.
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
        const uint32_t before = (20u << 11) | (40u << 5) | 3u, after = (26u << 11) | (46u << 5) | 3u;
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
    DisplayFormat::DrawLine(s.desc, s.display, 1e9, -1e9, -1e9, 1e9, Color::White,
                            DRAWMODE_NORMAL);
    EXPECT_TRUE(s.PaddingIntact());
    EXPECT_EQ(s.Get(0, 1), 0xFEFEFEu);
}

} // namespace
} // namespace Vell

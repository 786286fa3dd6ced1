/*
 * Checks that SysFont maps classic face names to DejaVu files and that its metrics follow point
 * size and screen dpi. It also checks measuring and drawing onto real MemoryImage canvases. Canvas
 * makes an opaque background, and Inked finds the bounding box of whatever changed, so position
 * checks allow for small differences in glyph shapes. The screen dpi is a static setting shared by
 * every SysFont. DpiGuard puts it back to 96 so later tests start from the default.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/RecordingImage.h"
#include "framework/font/SysFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Vell;

// Fontconfig leaks a block while parsing its own configuration files; that is
// the library's, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

bool EndsWith(const std::string& s, const std::string& tail) {
    // The size check comes first so that s.size() - tail.size() cannot wrap around.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::unique_ptr<MemoryImage> Canvas(int w, int h, uint32_t fill) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(w, h);
    uint32_t* bits = img->GetBits();
    for (int i = 0; i < w * h; ++i) bits[i] = fill;
    img->BitsChanged();
    img->CommitBits(); // an opaque canvas
    return img;
}

// Bounding box of the pixels that differ from fill.
Rect Inked(MemoryImage& img, uint32_t fill) {
    // The extremes start inverted. If no pixel differs, x1 stays -1 and an empty Rect is returned.
    int x0 = img.GetWidth(), y0 = img.GetHeight(), x1 = -1, y1 = -1;
    const uint32_t* bits = img.GetBits();
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            if (bits[y * img.GetWidth() + x] != fill) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? Rect() : Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Restores 96 dpi on scope exit, even when an ASSERT leaves the test early.
struct DpiGuard {
    ~DpiGuard() { SysFont::SetScreenDpi(96); }
};

} // namespace

TEST(SysFont, ClassicFaceNamesMapToDejaVu) {
    struct Case {
        const char* name;
        bool bold;
        const char* file;
    };
    for (const Case& c : {Case{"SansSerif", false, "DejaVuSans.ttf"}, Case{"Arial", false, "DejaVuSans.ttf"},
                          Case{"Tahoma", true, "DejaVuSans-Bold.ttf"},
                          Case{"Courier New", false, "DejaVuSansMono.ttf"}}) {
        SysFont font(c.name, 12, 0, c.bold);
        ASSERT_TRUE(font.IsValid()) << c.name;
        EXPECT_TRUE(EndsWith(font.GetFilePath(), c.file)) << c.name << ": " << font.GetFilePath();
    }
}

TEST(SysFont, HeightFollowsPointSizeAndDpi) {
    DpiGuard restore;
    SysFont::SetScreenDpi(96);
    SysFont twelve("Arial", 12);
    SysFont twentyFour("Arial", 24);
    ASSERT_GT(twelve.GetAscent(), 0);
    EXPECT_GT(twelve.GetHeight(), twelve.GetAscent());
    // 12 points at 96 dpi is a 16 pixel em; the DejaVu line is about 1.16 em.
    EXPECT_GE(twelve.GetHeight(), 18);
    EXPECT_LE(twelve.GetHeight(), 20);
    EXPECT_NEAR(twentyFour.GetHeight(), 2 * twelve.GetHeight(), 2);

    // The same 16 pixel em from 16 points at 72 dpi.
    SysFont::SetScreenDpi(72);
    SysFont sixteenAt72("Arial", 16);
    EXPECT_EQ(sixteenAt72.GetAscent(), twelve.GetAscent());
    EXPECT_EQ(sixteenAt72.GetHeight(), twelve.GetHeight());
    // A dpi of 0 falls back to 96.
    SysFont::SetScreenDpi(0); // unknown
    EXPECT_EQ(SysFont::GetScreenDpi(), 96);
}

TEST(SysFont, MeasuresStrings) {
    SysFont mono("Courier New", 12);
    EXPECT_EQ(mono.StringWidth(""), 0);
    EXPECT_GT(mono.CharWidth('M'), 0);
    EXPECT_EQ(mono.StringWidth("iiii"), mono.StringWidth("MMMM"));
    EXPECT_EQ(mono.StringWidth("MMMM"), 4 * mono.CharWidth('M'));
    SysFont sans("Arial", 12);
    EXPECT_LT(sans.StringWidth("iiii"), sans.StringWidth("MMMM"));
    // For SysFont, the width with a neighbour equals the plain width: no kerning is applied.
    EXPECT_EQ(sans.CharWidthKern('V', 'A'), sans.CharWidth('V'));
}

TEST(SysFont, DrawsOnTheBaselineInTheColour) {
    SysFont font("Arial", 12);
    auto canvas = Canvas(60, 40, 0xFF000000u);
    Graphics g(canvas.get());
    // The translation moves the drawing point (10, 20) to (13, 24) on the canvas.
    g.Translate(3, 4);
    font.DrawString(&g, 10, 20, "H", Color(255, 0, 0, 0), g.clipRect); // alpha is ignored
    const Rect ink = Inked(*canvas, 0xFF000000u);
    ASSERT_FALSE(ink.IsEmpty());
    // The H stands on the baseline: its lowest row is row y, after translation.
    EXPECT_EQ(ink.y + ink.height - 1, 24);
    EXPECT_GE(ink.x, 13);
    EXPECT_LE(ink.x, 15);
    // Its cap height is most of the ascent.
    EXPECT_GT(ink.height, font.GetAscent() / 2);
    EXPECT_LE(ink.height, font.GetAscent());
    // A fully covered stem pixel is the colour itself.
    bool solidRed = false;
    const uint32_t* bits = canvas->GetBits();
    for (int i = 0; i < 60 * 40; ++i) {
        if (bits[i] == 0xFFFF0000u) solidRed = true;
        // Blue and green stay 0 on every pixel, so only the red channel is written over the black
        // background, even at partial coverage.
        EXPECT_EQ(bits[i] & 0x0000FFFFu, 0u) << i; // only red was added
    }
    EXPECT_TRUE(solidRed);
}

TEST(SysFont, ClipsAndTolerantOfOtherTargets) {
    SysFont font("Arial", 20);
    auto canvas = Canvas(80, 40, 0xFF000000u);
    Graphics g(canvas.get());
    // The clip keeps x 0 to 11, so the ink must end by x 12 even though "WWWW" is much wider.
    g.ClipRect(0, 0, 12, 40);
    font.DrawString(&g, 2, 30, "WWWW", Color::White, g.clipRect);
    const Rect ink = Inked(*canvas, 0xFF000000u);
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_LE(ink.x + ink.width, 12);

    // Off the image entirely, and on a target that is not a memory image.
    font.DrawString(&g, -500, -500, "WWWW", Color::White, g.clipRect);
    Vell::Test::RecordingImage recording(50, 50);
    Graphics rg(&recording);
    font.DrawString(&rg, 0, 20, "W", Color::White, rg.clipRect);
    // On a target that is not a MemoryImage, nothing is recorded at all.
    EXPECT_TRUE(recording.calls.empty());
}

TEST(SysFont, DuplicateKeepsTheDescription) {
    // The three trailing flags set bold, italic and underline, as the checks on the duplicate
    // show.
    SysFont font("Courier New", 14, 0, true, true, true);
    std::unique_ptr<Font> copy(font.Duplicate());
    auto* dup = dynamic_cast<SysFont*>(copy.get());
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->faceName, "Courier New");
    EXPECT_TRUE(dup->bold && dup->italic && dup->underline);
    EXPECT_EQ(dup->GetAscent(), font.GetAscent());
    EXPECT_EQ(dup->GetHeight(), font.GetHeight());
    EXPECT_EQ(dup->StringWidth("Hello"), font.StringWidth("Hello"));
    EXPECT_EQ(dup->GetFilePath(), font.GetFilePath());
}

TEST(SysFont, UnderlineDrawsBelowTheBaseline) {
    SysFont plain("Arial", 12);
    SysFont underlined("Arial", 12, 0, false, false, true);
    auto a = Canvas(60, 40, 0xFF000000u);
    auto b = Canvas(60, 40, 0xFF000000u);
    Graphics ga(a.get()), gb(b.get());
    plain.DrawString(&ga, 5, 20, "o", Color::White, ga.clipRect);
    underlined.DrawString(&gb, 5, 20, "o", Color::White, gb.clipRect);
    const Rect ia = Inked(*a, 0xFF000000u), ib = Inked(*b, 0xFF000000u);
    // The underline reaches below the plain glyph's lowest row and below the baseline row 20.
    EXPECT_GT(ib.y + ib.height, ia.y + ia.height);
    EXPECT_GT(ib.y + ib.height - 1, 20);
}

/*
 * Checks ImageFont layout, metrics and drawing without rendering any pixels. Each test draws onto
 * a RecordingImage and inspects the Blt calls it logged: their positions, source rectangles,
 * colours and draw modes. LoadData builds a FontData from descriptor text with a loader that hands
 * back a 64 x 16 SizedImage for any path, so only geometry matters. Most tests start from
 * kShadowed and append more descriptor commands to change one thing at a time. Expected numbers
 * are derived by hand from the descriptor's widths, ascents, offsets and scale factors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "support/RecordingImage.h"
#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"

using namespace Vell;
using Vell::Test::ImageCall;
using Vell::Test::RecordingImage;

namespace {

// Sets only a width and a height. That is all these tests read from a glyph source: layout uses
// the sizes, and drawn calls are checked by pointer and rectangle.
class SizedImage : public Image {
public:
    SizedImage(int w, int h) {
        width = w;
        height = h;
    }
};

// Ignores the result of LoadDescriptorText, so a failed descriptor still yields a FontData whose
// failure the tests then observe. The sourcePath reappears in error texts, as
// AbsurdSizesStayBounded checks.
std::shared_ptr<FontData> LoadData(const std::string& text) {
    auto data = std::make_shared<FontData>();
    data->sourcePath = "fonts/test.txt";
    data->errorDisplay = nullptr;
    data->imageLoader = [](const std::string&) { return std::make_unique<SizedImage>(64, 16); };
    data->LoadDescriptorText(text);
    return data;
}

// A face and a shadow under it: A, B and V of widths 6, 7, 6 with the pair AV
// kerned by -2; the shadow sits 2 pixels down and right at half alpha.
const char* const kShadowed =
    "SetDefaultPointSize 16;"
    "CreateLayer Shadow;"
    "LayerSetImage Shadow 'g.png';"
    "LayerSetImageMap Shadow ('A' 'B' 'V') ((0 0 5 10) (5 0 6 10) (11 0 5 10));"
    "LayerSetCharWidths Shadow ('A' 'B' 'V') (6 7 6);"
    "LayerSetAscent Shadow 8;"
    "LayerSetKerningPairs Shadow ('AV') (-2);"
    "CreateLayerFrom Face Shadow;"
    "LayerSetOffset Shadow (2 2);"
    "LayerSetBaseOrder Shadow -1;"
    "LayerSetColorMult Shadow (0 0 0 0.5);";

// The 40000-pixel-wide destination keeps long strings from being clipped: 5000 glyphs of width 2
// need 10000 pixels. Only Blt calls are returned; width and rects are passed through to
// DrawStringEx.
std::vector<ImageCall> Draw(ImageFont& font, const std::string& text, const Color& color = Color::White,
                            int x = 10, int y = 20, int* width = nullptr, std::vector<Rect>* rects = nullptr) {
    RecordingImage dest(40000, 100);
    Graphics g(&dest);
    font.DrawStringEx(&g, x, y, text, color, g.clipRect, rects, width);
    return dest.CallsOf("Blt");
}

} // namespace

// The unknown command "Broken" fails the whole descriptor. The font then reports zero for every
// metric, even though the earlier commands set an ascent and a width.
TEST(ImageFont, FailedDescriptorIsEmpty) {
    ImageFont font(LoadData("CreateLayer L; LayerSetAscent L 5; LayerSetCharWidths L ('A') (4); Broken;"));
    EXPECT_EQ(font.GetAscent(), 0);
    EXPECT_EQ(font.GetHeight(), 0);
    EXPECT_EQ(font.GetLineSpacing(), 0);
    EXPECT_EQ(font.StringWidth("AAA"), 0);
    EXPECT_EQ(font.CharWidth('A'), 0);
    int width = 99;
    std::vector<Rect> rects{Rect(1, 1, 1, 1)};
    // A failed font draws nothing, sets width to 0 and empties the caller's rects vector; both
    // were filled with other values beforehand.
    EXPECT_TRUE(Draw(font, "AAA", Color::White, 0, 0, &width, &rects).empty());
    EXPECT_EQ(width, 0);
    EXPECT_TRUE(rects.empty());

    // A descriptor file that cannot be read behaves the same way.
    ImageFont missing(static_cast<VellAppBase*>(nullptr), "/nonexistent/font.txt");
    EXPECT_EQ(missing.StringWidth("A"), 0);
    EXPECT_TRUE(Draw(missing, "A").empty());
}

// Worked numbers: the face's baseline at 20 with ascent 8 puts its top at y 12, and the shadow is
// 2 further right and down. V starts at 10 + 6 - 2 = 14. The shadow colour is Color::White * (0 0
// 0 0.5), which gives alpha 127 with the fraction truncated.
TEST(ImageFont, ShadowLayerIsDrawnUnderTheWholeString) {
    ImageFont font(LoadData(kShadowed));
    ASSERT_TRUE(font.fontData->initialized) << font.fontData->GetErrorText();
    int width = 0;
    auto calls = Draw(font, "AV", Color::White, 10, 20, &width);
    ASSERT_EQ(calls.size(), 4u);
    // Face was created from Shadow, so both layers share one glyph image. Every call must come
    // from layers[0]'s image.
    Image* glyphs = font.fontData->layers[0]->image;
    // Both shadow glyphs first, then both face glyphs; V follows A's advance
    // minus the kerning.
    const struct {
        int x, y;
        Rect src;
        Color color;
    } expected[] = {{12, 14, Rect(0, 0, 5, 10), Color(0, 0, 0, 127)},
                    {16, 14, Rect(11, 0, 5, 10), Color(0, 0, 0, 127)},
                    {10, 12, Rect(0, 0, 5, 10), Color(255, 255, 255, 255)},
                    {14, 12, Rect(11, 0, 5, 10), Color(255, 255, 255, 255)}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].src, glyphs) << i;
        EXPECT_EQ(calls[i].x, expected[i].x) << i;
        EXPECT_EQ(calls[i].y, expected[i].y) << i;
        EXPECT_EQ(calls[i].srcRect, expected[i].src) << i;
        EXPECT_EQ(calls[i].color, expected[i].color) << i;
        EXPECT_EQ(calls[i].drawMode, DRAWMODE_NORMAL) << i;
    }
    // Width is 6 + 6 - 2, the advances with kerning, regardless of the shadow's offset.
    EXPECT_EQ(width, 10);
    EXPECT_EQ(font.StringWidth("AV"), 10);
    EXPECT_EQ(font.GetAscent(), 8);
    EXPECT_EQ(font.GetHeight(), 10);
    // The height is the glyph rectangles' 10 rows, so the descent is 10 - 8.
    EXPECT_EQ(font.GetDescent(), 2);
}

// Draw mode 1 on the face shows up as DRAWMODE_ADDITIVE in the recorded call. The Graphics colour,
// draw mode and colorize flag must all be back to the caller's values afterwards.
TEST(ImageFont, DrawingRestoresTheGraphicsState) {
    ImageFont font(LoadData(std::string(kShadowed) + "LayerSetDrawMode Face 1;"));
    RecordingImage dest(100, 100);
    Graphics g(&dest);
    g.SetColor(Color(1, 2, 3, 4));
    g.SetDrawMode(DRAWMODE_NORMAL);
    g.SetColorizeImages(false);
    font.DrawString(&g, 0, 10, "A", Color::White, g.clipRect);
    auto calls = dest.CallsOf("Blt");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].drawMode, DRAWMODE_NORMAL); // the shadow keeps the caller's mode
    EXPECT_EQ(calls[1].drawMode, DRAWMODE_ADDITIVE);
    EXPECT_EQ(g.GetColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(g.GetDrawMode(), DRAWMODE_NORMAL);
    EXPECT_FALSE(g.GetColorizeImages());
}

// Multiply factors scale the caller's channels and add factors add factor * 255; results are
// truncated and clamped to 255. For example, 0.04 * 255 = 10.2 gives +10, so 250 clamps to 255
// while 100 becomes 110. A 0.5 factor becomes 127, so red is 127 * 200 / 255 = 99 and alpha is
// 127.
TEST(ImageFont, ColourMultiplyAndAdd) {
    struct Case {
        const char* layer;
        Color caller;
        Color expected;
    };
    const Case cases[] = {
        {"LayerSetColorMult L (1 0 0 1);", Color::White, Color(255, 0, 0, 255)},
        {"LayerSetColorAdd L (0.04 0.04 0.04 0);", Color(250, 100, 0, 255), Color(255, 110, 10, 255)},
        {"LayerSetColorMult L (0.5 1 1 0.5);", Color(200, 100, 50, 255), Color(127 * 200 / 255, 100, 50, 127)},
        {"LayerSetColorMult L (1 1 1 1); LayerSetColorAdd L (0 0 0 0.02);", Color(0, 0, 0, 250),
         Color(0, 0, 0, 255)},
    };
    for (const Case& c : cases) {
        ImageFont font(LoadData(std::string("CreateLayer L; LayerSetImage L 'g.png';"
                                            "LayerSetImageMap L ('A') ((0 0 4 4)); LayerSetCharWidths L ('A') (5);") +
                                c.layer));
        auto calls = Draw(font, "A", c.caller);
        ASSERT_EQ(calls.size(), 1u) << c.layer;
        EXPECT_EQ(calls[0].color, c.expected) << c.layer;
    }
}

// Face needs tag 'bold', Thin needs 'Thin', and Shadow is dropped by 'noshadow'. Thin's tag is
// never added, so Thin never draws.
TEST(ImageFont, TagsSwitchLayers) {
    ImageFont font(LoadData(std::string(kShadowed) +
                            "LayerRequireTags Face ('bold'); CreateLayerFrom Thin Face;"
                            "LayerRequireTags Thin ('Thin'); LayerExcludeTags Shadow ('noshadow');"));
    EXPECT_EQ(Draw(font, "A").size(), 1u); // only the shadow
    EXPECT_TRUE(font.AddTag("bold"));
    // Tags match without regard to case and are stored upper-cased. A second AddTag of the same
    // tag in other letters returns false.
    EXPECT_TRUE(font.HasTag("Bold"));
    EXPECT_FALSE(font.AddTag("BOLD"));
    EXPECT_EQ(font.tags, std::vector<std::string>{"BOLD"});
    EXPECT_EQ(Draw(font, "A").size(), 2u);
    EXPECT_TRUE(font.AddTag("noShadow"));
    auto calls = Draw(font, "A");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, Color::White);
    EXPECT_TRUE(font.RemoveTag("BOLD"));
    EXPECT_FALSE(font.RemoveTag("bold"));
    EXPECT_FALSE(font.HasTag("bold"));
    // With no layer active, nothing draws and the width is 0: widths come only from active layers.
    EXPECT_TRUE(Draw(font, "A").empty());
    EXPECT_EQ(font.StringWidth("A"), 0);
}

// Shadow is active for sizes 10 to 16. Face's range ends in -1, and it still draws at 20, so that
// end sets no upper limit here. Changing the size is only reflected the next time the font draws
// or measures.
TEST(ImageFont, PointRangesDropLayersAtTheNextMeasurement) {
    ImageFont font(LoadData(std::string(kShadowed) + "LayerPointRange Shadow 10 16; LayerPointRange Face 14 -1;"));
    EXPECT_EQ(Draw(font, "A").size(), 2u);
    font.SetPointSize(20); // above the shadow's range
    EXPECT_EQ(font.GetPointSize(), 20);
    EXPECT_EQ(font.GetDefaultPointSize(), 16);
    EXPECT_EQ(Draw(font, "A").size(), 1u);
    font.SetPointSize(12); // below the face's range
    auto calls = Draw(font, "A");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].color, Color(0, 0, 0, 127));
    // Below both ranges, every metric falls to zero.
    font.SetPointSize(9);
    EXPECT_EQ(font.StringWidth("A"), 0);
    EXPECT_EQ(font.GetHeight(), 0);
}

// Spacing goes between characters, not after the last one. The pair 'AV' is kerned and 'VA' is
// not.
TEST(ImageFont, KerningPairsAndSpacing) {
    ImageFont font(LoadData(std::string(kShadowed) + "LayerSetSpacing Face 1; LayerSetSpacing Shadow 1;"));
    // width(A) + width(V) - 2, plus the spacing between the two characters.
    EXPECT_EQ(font.StringWidth("AV"), 6 + 6 - 2 + 1);
    EXPECT_EQ(font.StringWidth("VA"), 6 + 6 + 1);
    EXPECT_EQ(font.CharWidth('V'), 6);
    // Here V is measured with A as its neighbour, and the result includes the AV kerning: 6 - 2 +
    // 1 = 5.
    EXPECT_EQ(font.CharWidthKern('V', 'A'), 6 - 2 + 1);
    int width = 0;
    auto calls = Draw(font, "AVA", Color::White, 10, 20, &width);
    ASSERT_EQ(calls.size(), 6u);
    // Calls 0 to 2 are the shadow glyphs, so the face's A, V, A are calls 3 to 5, at 10, 15 and
    // 22.
    EXPECT_EQ(calls[3].x, 10);
    EXPECT_EQ(calls[4].x, 10 + 6 - 2 + 1);
    EXPECT_EQ(calls[5].x, 10 + 6 - 2 + 1 + 6 + 1);
    EXPECT_EQ(width, font.StringWidth("AVA"));
}

// The char map sends 'a' to 'A' and 'v' to 'V' before lookup, so both width and glyphs match "AV",
// kerning included.
TEST(ImageFont, CharMapRedirectsCharacters) {
    ImageFont font(LoadData(std::string(kShadowed) + "SetCharMap ('a' 'v') ('A' 'V');"));
    EXPECT_EQ(font.StringWidth("av"), font.StringWidth("AV"));
    auto calls = Draw(font, "av");
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].srcRect, Rect(0, 0, 5, 10));
    EXPECT_EQ(calls[3].srcRect, Rect(11, 0, 5, 10));
    EXPECT_EQ(calls[3].x, 14);
}

// Both layers are given point size 16, so SetPointSize(12) scales everything by 0.75 and each
// scaled value is truncated.
TEST(ImageFont, ScalingByThreeQuarters) {
    ImageFont font(LoadData(std::string(kShadowed) + "LayerSetPointSize Face 16; LayerSetPointSize Shadow 16;"));
    font.SetPointSize(12);
    EXPECT_EQ(font.GetAscent(), 6);  // trunc(0.75 * 8)
    EXPECT_EQ(font.GetHeight(), 7);  // trunc(0.75 * 10)
    // The advance trunc(0.75 * 6) = 4.
    EXPECT_EQ(font.CharWidth('A'), 4);
    EXPECT_EQ(font.StringWidth("AV"), 4 + 4 - 1); // trunc(0.75 * -2) = -1
    int width = 0;
    std::vector<Rect> rects;
    auto calls = Draw(font, "AV", Color::White, 10, 20, &width, &rects);
    ASSERT_EQ(calls.size(), 4u);
    ASSERT_EQ(font.activeLayers.size(), 2u);
    // The scaled image is built and owned by the active layer, separate from the loaded image.
    ASSERT_TRUE(font.activeLayers[0].ownsImage);
    Image* scaled = font.activeLayers[0].image;
    ASSERT_NE(scaled, nullptr);
    EXPECT_NE(scaled, font.fontData->layers[0]->image);
    // Scaled cells laid out left to right by character code: A, B, V.
    EXPECT_EQ(scaled->GetWidth(), 3 + 4 + 3);
    EXPECT_EQ(scaled->GetHeight(), 7);
    EXPECT_EQ(calls[0].src, scaled);
    EXPECT_EQ(calls[0].srcRect, Rect(0, 0, 3, 7));
    EXPECT_EQ(calls[1].srcRect, Rect(7, 0, 3, 7));
    EXPECT_EQ(calls[0].x, 11); // 10 + trunc(0.75 * 2)
    EXPECT_EQ(calls[0].y, 16); // 20 - trunc(0.75 * (8 - 2))
    // V is at 10 + 4 - 1 = 13, plus the scaled shadow offset of 1.
    EXPECT_EQ(calls[1].x, 13 + 1);
    EXPECT_EQ(calls[2].x, 10);
    EXPECT_EQ(calls[2].y, 14); // 20 - trunc(0.75 * 8)
    EXPECT_EQ(calls[3].x, 13);
    EXPECT_EQ(width, 7);
    // Rects come in string order, then layer order: the shadow A first, then the face A.
    ASSERT_EQ(rects.size(), 4u); // string order, then layer order
    EXPECT_EQ(rects[0], Rect(11, 16, 3, 7));
    EXPECT_EQ(rects[1], Rect(10, 14, 3, 7));

    // The same factor from SetScale on layers without a point size.
    ImageFont scaledFont(LoadData(kShadowed));
    // These layers have no point size of their own, so SetScale supplies the factor directly.
    // Going back to 1.0 restores the unscaled widths.
    scaledFont.SetScale(0.75);
    EXPECT_EQ(scaledFont.StringWidth("AV"), 7);
    EXPECT_EQ(scaledFont.GetAscent(), 6);
    scaledFont.SetScale(1.0);
    EXPECT_EQ(scaledFont.StringWidth("AV"), 10);
}

// Orders are B -5, V 300 and x -1000, with A left at the default. Glyphs draw in order buckets
// from lowest to highest across the whole string, keeping string order within a bucket: x, B, A,
// A, V.
TEST(ImageFont, OrderBucketsAcrossTheString) {
    ImageFont font(LoadData("CreateLayer L; LayerSetImage L 'g.png';"
                            "LayerSetImageMap L ('A' 'B' 'V' 'x') ((0 0 1 1) (1 0 1 1) (2 0 1 1) (3 0 1 1));"
                            "LayerSetCharOrders L ('B' 'V' 'x') (-5 300 -1000);"));
    auto calls = Draw(font, "AVBxA");
    ASSERT_EQ(calls.size(), 5u);
    std::string order;
    // Each glyph cell is 1 pixel wide at x 0 to 3, so srcRect.x indexes "ABVx" directly.
    for (const auto& c : calls) order += "ABVx"[c.srcRect.x];
    EXPECT_EQ(order, "xBAAV");
}

// At most 4096 glyphs are drawn in one call, but the returned width still counts all 5000 advances
// of 2.
TEST(ImageFont, GlyphQueueHoldsAtMost4096) {
    ImageFont font(LoadData("CreateLayer L; LayerSetImage L 'g.png';"
                            "LayerSetImageMap L ('A') ((0 0 1 1)); LayerSetCharWidths L ('A') (2);"));
    int width = 0;
    auto calls = Draw(font, std::string(5000, 'A'), Color::White, 0, 0, &width);
    EXPECT_EQ(calls.size(), 4096u);
    EXPECT_EQ(width, 10000);
    // The next call starts with an empty queue.
    EXPECT_EQ(Draw(font, "AA").size(), 2u);
}

// The duplicate must share fontData but own its own scaled images. That way it keeps drawing
// identically after the original, and with it the original's images, is destroyed.
TEST(ImageFont, DuplicateSharesDataAndCopiesLayers) {
    auto original = std::make_unique<ImageFont>(
        LoadData(std::string(kShadowed) + "LayerSetPointSize Face 16; Define Colour (1 2);"));
    original->SetPointSize(12);
    original->AddTag("x");
    original->EnsureActiveLayers();
    std::unique_ptr<Font> copy(original->Duplicate());
    auto* dup = dynamic_cast<ImageFont*>(copy.get());
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(dup->fontData, original->fontData);
    EXPECT_EQ(dup->GetPointSize(), 12);
    EXPECT_TRUE(dup->HasTag("X"));
    EXPECT_TRUE(dup->activeLayersValid);
    ASSERT_EQ(dup->activeLayers.size(), 2u);
    EXPECT_TRUE(dup->activeLayers[1].ownsImage);
    EXPECT_NE(dup->activeLayers[1].image, original->activeLayers[1].image);
    const int width = original->StringWidth("AV");
    auto before = Draw(*original, "AV");
    original.reset();
    EXPECT_EQ(dup->StringWidth("AV"), width);
    auto after = Draw(*dup, "AV");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].srcRect, before[i].srcRect);
    }
    // Define names are looked up without regard to case; an unknown name returns an empty string.
    EXPECT_EQ(dup->FindDefineValue("colour"), "(1 2)");
    EXPECT_EQ(dup->FindDefineValue("nothing"), "");
}

TEST(ImageFont, LargeScaledLayersAreLaidOutInRows) {
    // 62 glyphs of 60 x 16 at ten times their size: in one strip they would take 37200 x
    // 160 pixels (5.9 million); in rows of at most 4096 they take 3600 x 1760.
    std::string chars, rects;
    for (const char* range : {"AZ", "az", "09"})
        for (char c = range[0]; c <= range[1]; ++c) {
            chars += std::string("'") + c + "' ";
            rects += "(0 0 60 16) ";
        }
    ImageFont font(LoadData("CreateLayer Big; LayerSetImage Big 'g.png'; LayerSetPointSize Big 1;"
                            "LayerSetImageMap Big (" +
                            chars + ") (" + rects + "); SetDefaultPointSize 10;"));
    ASSERT_TRUE(font.fontData->initialized);
    font.EnsureActiveLayers();
    EXPECT_TRUE(font.fontData->errors.empty());
    ASSERT_EQ(font.activeLayers.size(), 1u);
    const ActiveFontLayer& layer = font.activeLayers[0];
    ASSERT_NE(layer.image, nullptr);
    EXPECT_EQ(layer.image->GetWidth(), 3600);
    EXPECT_EQ(layer.image->GetHeight(), 1760);
    // Ordered by character code, digits come before capitals and capitals before lower case. '6'
    // is the seventh cell, the start of row 1, and 'z' is the 62nd, in row 10, column 1.
    EXPECT_EQ(layer.glyphRects['0'], Rect(0, 0, 600, 160)); // digits come first by code
    EXPECT_EQ(layer.glyphRects['6'], Rect(0, 160, 600, 160));
    EXPECT_EQ(layer.glyphRects['z'], Rect(600, 1600, 600, 160));
    auto calls = Draw(font, "AZaz09");
    ASSERT_EQ(calls.size(), 6u);
    for (const auto& call : calls)
        EXPECT_EQ(call.src, layer.image);
}

// Only Face has a point size, so the huge size scales Face alone. Its scaled image cannot be
// built, and an error is recorded instead.
TEST(ImageFont, AbsurdSizesStayBounded) {
    ImageFont font(LoadData(std::string(kShadowed) + "LayerSetPointSize Face 1;"));
    font.SetPointSize(2000000000);
    EXPECT_GE(font.StringWidth("AV"), 0);
    auto calls = Draw(font, "AV");
    EXPECT_LE(calls.size(), 2u); // the shadow draws; the giant face has no image
    // ... and says so, as a descriptor error.
    ASSERT_FALSE(font.fontData->errors.empty());
    // rfind with position 0 returns 0 only if the message starts with this text, so this is a
    // prefix check.
    EXPECT_EQ(font.fontData->errors.back().rfind("Font Descriptor Error in fonts/test.txt\r\n"
                                                 "Scaled Layer Too Large: FACE at point size "
                                                 "2000000000",
                                                 0),
              0u)
        << font.fontData->errors.back();
    // Negative sizes and scales must be handled without crashing; no result is asserted.
    font.SetPointSize(-5);
    font.SetScale(-3.0);
    Draw(font, "AVB");
    // A NaN scale must not produce a width; it yields 0.
    font.SetScale(std::nan(""));
    EXPECT_EQ(font.StringWidth("AV"), 0);
}

// Layer B has point size 20 against the default of 10, so it is halved. Ascent: max(10, 7).
// Height: A's 12-row glyph, since B has no glyphs. Padding: min(3, 2). Line spacing: height 12
// plus the largest offset of -2.
TEST(ImageFont, MetricsCombineAcrossLayers) {
    // Ascent and height take the largest layer value, the ascent padding the
    // smallest and the line spacing offset the largest, each scaled first.
    const std::string text =
        "CreateLayer A; LayerSetAscent A 10; LayerSetAscentPadding A 3; LayerSetLineSpacingOffset A -2;"
        "LayerSetImage A 'g.png'; LayerSetImageMap A ('x') ((0 0 1 12));"
        "CreateLayer B; LayerSetAscent B 14; LayerSetAscentPadding B 5; LayerSetLineSpacingOffset B -4;"
        "LayerSetPointSize B 20; SetDefaultPointSize 10;";
    ImageFont font(LoadData(text));
    ASSERT_TRUE(font.fontData->initialized) << font.fontData->GetErrorText();
    // Layer B is drawn at half size: ascent 7, padding 2, offset -2.
    EXPECT_EQ(font.GetAscent(), 10);
    EXPECT_EQ(font.GetHeight(), 12);
    EXPECT_EQ(font.GetAscentPadding(), 2);
    EXPECT_EQ(font.GetLineSpacingOffset(), -2);
    EXPECT_EQ(font.GetLineSpacing(), 10);
    EXPECT_EQ(font.GetDescent(), 2);

    // Only the first used layer: its own values, even when negative.
    ImageFont single(LoadData("CreateLayer A; LayerSetAscentPadding A -3; LayerSetLineSpacingOffset A -6;"));
    EXPECT_EQ(single.GetAscentPadding(), -3);
    EXPECT_EQ(single.GetLineSpacingOffset(), -6);
    EXPECT_EQ(single.GetAscent(), 0);
}

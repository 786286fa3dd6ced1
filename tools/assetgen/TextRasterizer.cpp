/*
 * Wraps a FreeType library and one face. The constructor starts the library, Open loads a face and
 * SetPixelSize sizes it. The metric, glyph and kerning calls read the face without checking it, so
 * Open must have succeeded first. RenderLine lays out a string with kerning, merges each glyph's
 * grey coverage into one Mask and reports the baseline row.
 */
#include "TextRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <vector>

namespace AssetGen {

struct TextRasterizer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

TextRasterizer::TextRasterizer() : impl(std::make_unique<Impl>()) {
    // If start-up fails the library stays null, so Open reports an error instead of calling into
    // FreeType.
    if (FT_Init_FreeType(&impl->library) != 0) impl->library = nullptr;
}

TextRasterizer::~TextRasterizer() {
    if (impl->face) FT_Done_Face(impl->face);
    if (impl->library) FT_Done_FreeType(impl->library);
}

bool TextRasterizer::Open(const std::string& fontFile) {
    if (!impl->library) {
        error = "FreeType did not start";
        return false;
    }
    if (FT_New_Face(impl->library, fontFile.c_str(), 0, &impl->face) != 0) {
        impl->face = nullptr;
        error = "cannot open the font " + fontFile;
        return false;
    }
    return true;
}

bool TextRasterizer::SetPixelSize(int pixels) {
    if (!impl->face || FT_Set_Pixel_Sizes(impl->face, 0, static_cast<FT_UInt>(pixels)) != 0) {
        error = "cannot set the font size";
        return false;
    }
    return true;
}

int TextRasterizer::Ascender() const {
    // Size metrics are 26.6 fixed point, and +63 >> 6 rounds up to whole pixels. For example, 1000
    // (15.625 px) becomes 16.
    return static_cast<int>((impl->face->size->metrics.ascender + 63) >> 6);
}

int TextRasterizer::Descender() const {
    // FreeType's descender is negative. Negating it gives a positive depth below the baseline,
    // rounded up the same way.
    return static_cast<int>((-impl->face->size->metrics.descender + 63) >> 6);
}

Glyph TextRasterizer::Render(unsigned char c) const {
    Glyph g;
    FT_Face face = impl->face;
    // Loads the glyph with an 8-bit anti-aliased bitmap and light hinting. On failure the glyph is
    // returned as default-constructed.
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return g;
    const FT_Bitmap& bm = face->glyph->bitmap;
    g.left = face->glyph->bitmap_left;
    g.top = face->glyph->bitmap_top;
    // The unhinted advance is 16.16 fixed point, so fractions survive and the pen does not drift.
    g.advance = static_cast<double>(face->glyph->linearHoriAdvance) / 65536.0;
    // Glyphs with no ink, such as a space, keep their advance but get no mask.
    if (bm.width == 0 || bm.rows == 0) return g;
    g.mask = Mask(static_cast<int>(bm.width), static_cast<int>(bm.rows));
    for (unsigned y = 0; y < bm.rows; ++y)
        for (unsigned x = 0; x < bm.width; ++x)
            g.mask.At(static_cast<int>(x), static_cast<int>(y)) =
                bm.buffer[static_cast<long>(y) * bm.pitch + x] / 255.f;
    return g;
}

double TextRasterizer::Kerning(unsigned char left, unsigned char right) const {
    FT_Face face = impl->face;
    if (!FT_HAS_KERNING(face)) return 0;
    FT_Vector k;
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_UNFITTED, &k) != 0)
        return 0;
    // Unfitted kerning is in 26.6 units. Dividing by 64 gives fractional pixels.
    return static_cast<double>(k.x) / 64.0;
}

Mask TextRasterizer::RenderLine(const std::string& text, int margin, int& baseline) const {
    struct Placed {
        Glyph g;
        int x;
    };
    std::vector<Placed> placed;
    double pen = 0;
    // The starting bounds keep the mask at least 1 px wide and tall. Empty text gives a (1 +
    // 2·margin) square.
    int minX = 0, maxX = 1, top = 1, bottom = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (i > 0) pen += Kerning(static_cast<unsigned char>(text[i - 1]), c);
        Glyph g = Render(c);
        // Only each glyph's position is rounded, while pen keeps its fraction, so rounding errors
        // do not add up along the line.
        const int x = static_cast<int>(std::lround(pen)) + g.left;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + g.mask.Width());
        top = std::max(top, g.top);
        // bottom is the deepest extent of any glyph below the baseline.
        bottom = std::max(bottom, g.mask.Height() - g.top);
        pen += g.advance;
        placed.push_back({std::move(g), x});
    }
    // The width also covers the full advance, so trailing spaces widen the mask.
    maxX = std::max(maxX, static_cast<int>(std::ceil(pen)));
    Mask m(maxX - minX + 2 * margin, top + bottom + 2 * margin);
    baseline = margin + top;
    for (const Placed& p : placed) {
        const int ox = p.x - minX + margin, oy = baseline - p.g.top;
        for (int y = 0; y < p.g.mask.Height(); ++y)
            for (int x = 0; x < p.g.mask.Width(); ++x) {
                float& d = m.At(ox + x, oy + y);
                // Where glyphs overlap, their coverage is added and capped at 1.
                d = std::min(1.f, d + p.g.mask.At(x, y));
            }
    }
    return m;
}

} // namespace AssetGen

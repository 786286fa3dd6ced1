/*
 * Finds a font file through fontconfig, opens it with one process-wide FreeType library, and
 * measures and draws 8-bit text with it. Both constructors run Open, which matches the face name,
 * weight and slant to a file, sizes the face to the point size at the screen's dots per inch, and
 * fills ascent and height. When any step fails, face stays empty, so StringWidth returns 0 and
 * DrawString draws nothing. Every FreeType call, including the one that destroys the face, runs
 * while FreeTypeLock is held. DrawString writes straight into a MemoryImage's pixel array and
 * reports the change once at the end.
 */
#include "framework/font/SysFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

#include "framework/font/SysFontCommon.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell {
namespace {

// One FreeType library for the process; FreeType objects are not thread-safe,
// so every use of them goes through this lock.
std::mutex& FreeTypeLock() {
    // A function-local static, so it is built once on first use, and that construction is
    // thread-safe.
    static std::mutex lock;
    return lock;
}

FT_Library Library() {
    // The lambda runs only once, so a failed init is never retried.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        // A null library makes Open give up, so every later font is invalid.
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

std::string MapFaceName(const std::string& name) {
    // Only the classic names are replaced. Any other name goes to fontconfig exactly as given,
    // with its case unchanged.
    switch (ClassicFaceOf(name)) {
    case ClassicFace::Sans:
        return "DejaVu Sans";
    case ClassicFace::Mono:
        return "DejaVu Sans Mono";
    default:
        return name;
    }
}

} // namespace

// Owns one opened FreeType face and caches each byte's advance. It is created and destroyed only
// under FreeTypeLock.
struct SysFont::Face {
    FT_Face ft = nullptr;
    std::string path;
    std::array<int, 256> advances; // pixels per character, -1 until measured

    Face() { advances.fill(-1); }
    ~Face() {
        if (ft) FT_Done_Face(ft);
    }

    // Loads a glyph only the first time it is asked for. advance.x is in 26.6 fixed point, so >> 6
    // gives whole pixels (640 gives 10). The caller must hold FreeTypeLock.
    int Advance(uint8_t c) {
        if (advances[c] < 0) {
            // Set to 0 before loading, so a character that fails to load is remembered as 0 and
            // not loaded again.
            advances[c] = 0;
            if (FT_Load_Char(ft, c, FT_LOAD_DEFAULT) == 0)
                advances[c] = static_cast<int>(ft->glyph->advance.x >> 6);
        }
        return advances[c];
    }
};

SysFont::SysFont(const std::string& name, int size, int set, bool isBold, bool isItalic,
                 bool isUnderline)
    : faceName(name), pointSize(size), charSet(set), bold(isBold), italic(isItalic),
      underline(isUnderline) {
    // Runs last, after every field Open reads has been set.
    Open();
}

SysFont::SysFont(const SysFont& other)
    : Font(other), faceName(other.faceName), pointSize(other.pointSize), charSet(other.charSet),
      bold(other.bold), italic(other.italic), underline(other.underline) {
    // The copy opens its own FreeType face rather than sharing the source's.
    Open();
    // Copied after Open, so the copy keeps the source's metrics even if the screen dpi changed
    // between the two opens.
    ascent = other.ascent;
    height = other.height;
}

SysFont::~SysFont() {
    // Held because destroying Face calls FT_Done_Face.
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    face.reset();
}

void SysFont::Open() {
    // Zeroed first, so every early return below leaves 0 metrics.
    ascent = height = 0;
    std::string file;
    int index = 0;
    {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return;
        std::string family = MapFaceName(faceName);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Config substitutions and then the defaults are applied before matching, so the pattern
        // FcFontMatch sees is complete.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // Returns the closest installed font, which may belong to another family.
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (!match) return;
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
            file = reinterpret_cast<const char*>(path);
        // FC_INDEX picks the face inside a collection file; if it is missing, index stays 0.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternDestroy(match);
    }
    if (file.empty()) return;

    // The height is given in character (em) pixels: point size at the screen's
    // dots per inch, rounded.
    long em = std::lround(static_cast<double>(pointSize) * GetScreenDpi() / 72.0);
    // For example, 12 pt at 96 dpi gives 12 * 96 / 72 = 16 pixels. A zero or negative size becomes
    // 1, and large sizes stop at 2048.
    em = std::clamp(em, 1L, 2048L);

    // Taken only now, so fontconfig lookups do not hold up other fonts.
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Library lib = Library();
    if (!lib) return;
    auto f = std::make_unique<Face>();
    if (FT_New_Face(lib, file.c_str(), index, &f->ft) != 0) {
        // Nulled so that Face's destructor does not pass a failed handle to FT_Done_Face.
        f->ft = nullptr;
        return;
    }
    // On failure f goes out of scope here, which releases the face while the lock is still held.
    if (FT_Set_Pixel_Sizes(f->ft, 0, static_cast<FT_UInt>(em)) != 0) return;
    f->path = file;
    const FT_Size_Metrics& m = f->ft->size->metrics;
    // Metrics are in 26.6 and rounded up: an ascender of 1000 (15.625 px) gives (1000 + 63) >> 6 =
    // 16. The descender is negative, so it is negated.
    ascent = static_cast<int>((m.ascender + 63) >> 6);
    int descent = static_cast<int>((-m.descender + 63) >> 6);
    height = ascent + descent;
    // The face is published only once it is fully set up.
    face = std::move(f);
}

const std::string& SysFont::GetFilePath() const {
    static const std::string none;
    // A static empty string, so the returned reference stays valid when there is no face.
    return face ? face->path : none;
}

// Sums the cached per-byte advances with no kerning. The sum is kept in long long and capped at
// INT_MAX.
int SysFont::StringWidth(const std::string& text) {
    if (!face) return 0;
    std::lock_guard<std::mutex> hold(FreeTypeLock());
    long long width = 0;
    for (char c : text)
        width += face->Advance(static_cast<uint8_t>(c));
    return static_cast<int>(std::min<long long>(width, 0x7FFFFFFF));
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip) {
    if (!face || !g) return;
    auto* dest = dynamic_cast<MemoryImage*>(g->destImage);
    // Only MemoryImage destinations are drawn; any other destination gets nothing.
    if (!dest) return;
    // Limiting the clip to the image bounds lets plot index bits without further checks.
    const Rect area = clip.Intersection(Rect(0, 0, dest->GetWidth(), dest->GetHeight()));
    if (area.IsEmpty()) return;

    // The text cell's top is at y - ascent + 1, so the baseline runs under row y.
    long long penX = static_cast<int>(g->transX + x);
    // For example, transY 10 and y 20 give a baseline of 31, so a glyph with bitmap_top 12 starts
    // at row 19.
    const long long baseline = static_cast<long long>(static_cast<int>(g->transY + y)) + 1;
    // Components are clamped to 0..255. The colour's alpha is not used.
    const int r = std::clamp(color.red, 0, 255), gr = std::clamp(color.green, 0, 255),
              b = std::clamp(color.blue, 0, 255);

    uint32_t* bits = dest->GetBits();
    const int stride = dest->GetWidth();
    auto plot = [&](long long px, long long py, int coverage) {
        // Pixels outside the area are dropped one by one, so glyphs partly off the clip still draw
        // their visible part.
        if (px < area.x || py < area.y || px >= area.x + area.width || py >= area.y + area.height)
            return;
        // bits is row-major with one row per image width.
        BlendTextCoverage(bits[py * stride + px], coverage, r, gr, b);
    };

    std::lock_guard<std::mutex> hold(FreeTypeLock());
    FT_Face ft = face->ft;
    const long long startX = penX;
    for (char ch : text) {
        const uint8_t c = static_cast<uint8_t>(ch);
        // A glyph that fails to load is skipped and does not move the pen.
        if (FT_Load_Char(ft, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = ft->glyph;
        const FT_Bitmap& bm = slot->bitmap;
        const long long left = penX + slot->bitmap_left;
        const long long top = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            // pitch is the signed byte step between rows, hence the long long multiply.
            const unsigned char* line = bm.buffer + static_cast<long long>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                int coverage;
                // Mono bitmaps pack eight pixels per byte, most significant bit first: col 10
                // reads byte 1 with mask 0x20. Gray levels are scaled so the top level is 255. Any
                // other pixel mode is skipped.
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                    coverage = (line[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                    coverage = bm.num_grays > 1 ? line[col] * 255 / (bm.num_grays - 1) : 0;
                else
                    continue;
                plot(left + col, top + row, coverage);
            }
        }
        // Whole pixels from the 26.6 advance.
        penX += slot->advance.x >> 6;
    }
    // The underline runs from the first pen position to the last, and only when the text moved the
    // pen right.
    if (underline && penX > startX) {
        // y_scale is 16.16, and FT_MulFix with it turns font units into 26.6 pixels.
        const FT_Fixed scaleY = ft->size->metrics.y_scale;
        // Font units to 26.6 pixels; the position is the line's centre below the baseline.
        const long long centre = -FT_MulFix(ft->underline_position, scaleY);
        const long long thick26 = FT_MulFix(ft->underline_thickness, scaleY);
        // The top row is centre minus half the thickness, floored, and never above the row below
        // the baseline. For example, centre 128 and thickness 64 give (128 - 32) >> 6 = 1.
        const long long top = baseline + std::max<long long>(0, (centre - thick26 / 2) >> 6);
        // Thickness is rounded to whole rows and is at least 1: (64 + 32) >> 6 = 1.
        const long long rows = std::max<long long>(1, (thick26 + 32) >> 6);
        for (long long row = 0; row < rows; ++row)
            for (long long px = startX; px < penX; ++px)
                plot(px, top + row, 255);
    }
    // Reported once for the whole string, after all plotting.
    dest->BitsChanged();
}

} // namespace Vell

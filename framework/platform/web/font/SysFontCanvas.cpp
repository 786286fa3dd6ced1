// SysFont for the browser build: the page's own font engine draws the text
// (a 2D canvas kept aside), and its coverage is blended into the image like
// the desktop's FreeType glyphs. The classic face names map to what every
// browser has ("SansSerif", "Tahoma" and "Arial" to its sans-serif face,
// "Courier New" to its monospace one).
// Leaves out: character sets (the text is Latin-1, as on the desktop).
// Limits: the faces, and so the exact pixels, are the browser's; an advance is
// the character's own width rounded to whole pixels (no kerning).
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "framework/font/SysFont.h"
#include "framework/font/SysFontCommon.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

namespace Vell {
namespace {

// clang-format off
EM_JS(void, JsFontMetrics, (const char* css, int* out), {
    if (!Module.vellTextCanvas) Module.vellTextCanvas = document.createElement('canvas');
    var ctx = Module.vellTextCanvas.getContext('2d');
    ctx.font = UTF8ToString(css);
    var m = ctx.measureText('Hg');
    var a = m.fontBoundingBoxAscent !== undefined ? m.fontBoundingBoxAscent : m.actualBoundingBoxAscent;
    var d = m.fontBoundingBoxDescent !== undefined ? m.fontBoundingBoxDescent : m.actualBoundingBoxDescent;
    HEAP32[out >> 2] = Math.ceil(a);
    HEAP32[(out >> 2) + 1] = Math.ceil(d);
});
EM_JS(int, JsCharAdvance, (const char* css, int code), {
    var ctx = Module.vellTextCanvas.getContext('2d');
    ctx.font = UTF8ToString(css);
    return Math.round(ctx.measureText(String.fromCharCode(code)).width);
});
// Draws the characters at the given pen positions (white on nothing) into a
// width x height cell with the baseline at row `baseline`, and copies the
// coverage (alpha) into out, one byte per pixel.
EM_JS(void, JsRenderText, (const char* css, const unsigned char* text, const int* pens, int count,
                           int width, int height, int baseline, unsigned char* out), {
    var c = Module.vellTextCanvas;
    if (c.width < width) c.width = width;
    if (c.height < height) c.height = height;
    var ctx = c.getContext('2d');
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.font = UTF8ToString(css);
    ctx.fillStyle = '#fff';
    ctx.textBaseline = 'alphabetic';
    for (var i = 0; i < count; i++)
        ctx.fillText(String.fromCharCode(HEAPU8[text + i]), HEAP32[(pens >> 2) + i], baseline);
    var data = ctx.getImageData(0, 0, width, height).data;
    for (var p = 0, n = width * height; p < n; p++) HEAPU8[out + p] = data[p * 4 + 3];
});
// clang-format on

std::string CssFamily(const std::string& name) {
    switch (ClassicFaceOf(name)) {
    case ClassicFace::Sans:
        return "sans-serif";
    case ClassicFace::Mono:
        return "monospace";
    default:
        break;
    }
    // A face the page may have, then the generic one.
    std::string quoted;
    for (char c : name)
        if (c != '"' && c != '\\' && c != ';') quoted += c;
    return "\"" + quoted + "\", sans-serif";
}

} // namespace

struct SysFont::Face {
    std::string css;
    std::array<int, 256> advances;
    Face() { advances.fill(-1); }
    int Advance(uint8_t c) {
        if (advances[c] < 0) advances[c] = std::max(0, JsCharAdvance(css.c_str(), c));
        return advances[c];
    }
};

SysFont::SysFont(const std::string& name, int size, int set, bool isBold, bool isItalic,
                 bool isUnderline)
    : faceName(name), pointSize(size), charSet(set), bold(isBold), italic(isItalic),
      underline(isUnderline) {
    Open();
}

SysFont::SysFont(const SysFont& other)
    : Font(other), faceName(other.faceName), pointSize(other.pointSize), charSet(other.charSet),
      bold(other.bold), italic(other.italic), underline(other.underline) {
    Open();
    ascent = other.ascent;
    height = other.height;
}

SysFont::~SysFont() = default;

void SysFont::Open() {
    ascent = height = 0;
    // Character (em) pixels: the point size at the screen's dots per inch, rounded.
    long em = std::lround(static_cast<double>(pointSize) * GetScreenDpi() / 72.0);
    em = std::clamp(em, 1L, 2048L);
    auto f = std::make_unique<Face>();
    f->css = std::string(italic ? "italic " : "") + (bold ? "bold " : "") + std::to_string(em) +
             "px " + CssFamily(faceName);
    int metrics[2] = {0, 0};
    JsFontMetrics(f->css.c_str(), metrics);
    if (metrics[0] <= 0) return;
    ascent = metrics[0];
    height = metrics[0] + std::max(0, metrics[1]);
    face = std::move(f);
}

const std::string& SysFont::GetFilePath() const {
    static const std::string none;
    return face ? face->css : none;
}

int SysFont::StringWidth(const std::string& text) {
    if (!face) return 0;
    long long width = 0;
    for (char c : text)
        width += face->Advance(static_cast<uint8_t>(c));
    return static_cast<int>(std::min<long long>(width, 0x7FFFFFFF));
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                         const Rect& clip) {
    if (!face || !g || text.empty()) return;
    auto* dest = dynamic_cast<MemoryImage*>(g->destImage);
    if (!dest) return;
    const Rect area = clip.Intersection(Rect(0, 0, dest->GetWidth(), dest->GetHeight()));
    if (area.IsEmpty()) return;

    // Pen positions in the cell; a margin on the left for glyphs that reach back.
    const int margin = height;
    std::vector<int> pens(text.size());
    long long pen = margin;
    for (size_t i = 0; i < text.size(); ++i) {
        pens[i] = static_cast<int>(std::min<long long>(pen, 1 << 20));
        pen += face->Advance(static_cast<uint8_t>(text[i]));
    }
    const int cellW = static_cast<int>(std::min<long long>(pen + margin, 8192));
    const int cellH = height + 2;
    std::vector<unsigned char> coverage(static_cast<size_t>(cellW) * cellH);
    JsRenderText(face->css.c_str(), reinterpret_cast<const unsigned char*>(text.data()),
                 pens.data(), static_cast<int>(text.size()), cellW, cellH, ascent, coverage.data());

    // The text cell's top is at y - ascent + 1, so the baseline runs under row y.
    const long long left = static_cast<long long>(static_cast<int>(g->transX + x)) - margin;
    const long long top = static_cast<long long>(static_cast<int>(g->transY + y)) + 1 - ascent;
    const int r = std::clamp(color.red, 0, 255), gr = std::clamp(color.green, 0, 255),
              b = std::clamp(color.blue, 0, 255);
    uint32_t* bits = dest->GetBits();
    const int stride = dest->GetWidth();
    for (int row = 0; row < cellH; ++row) {
        const long long py = top + row;
        if (py < area.y || py >= area.y + area.height) continue;
        for (int col = 0; col < cellW; ++col) {
            const long long px = left + col;
            if (px < area.x || px >= area.x + area.width) continue;
            BlendTextCoverage(bits[py * stride + px],
                              coverage[static_cast<size_t>(row) * cellW + col], r, gr, b);
        }
    }
    if (underline && pen > margin) {
        const long long py = top + ascent + 1;
        if (py >= area.y && py < area.y + area.height)
            for (long long px = std::max<long long>(left + margin, area.x);
                 px < std::min<long long>(left + pen, area.x + area.width); ++px)
                bits[py * stride + px] =
                    0xFF000000u | (uint32_t(r) << 16) | (uint32_t(gr) << 8) | uint32_t(b);
    }
    dest->BitsChanged();
}

} // namespace Vell

/*
 * Bakes one font size into a glyph atlas and a text descriptor. Each character from space to tilde
 * is rendered and padded, and optionally copied into a blurred shadow or halo cell. The visible
 * glyphs are shelf-packed into one white PNG, with the face cells on top and the under-layer cells
 * below them. The descriptor lists per-layer offsets and rectangles, the advances of every
 * character and the non-zero kerning pairs. The under layer is declared as a copy of the face
 * layer and then given its own image map and colour settings.
 */
#include "FontBaker.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

#include "Canvas.h"

namespace AssetGen {

namespace {

// This is the printable ASCII range of 95 characters; widths is indexed by ch - kFirst.
constexpr int kFirst = 32, kLast = 126;

// One character as a descriptor token: quoted so that the reader keeps it
// whole; a quote character is put in the other kind of quotes. Empty when the
// text holds both kinds (no such pair is written).
std::string Token(const std::string& text) {
    const bool hasSingle = text.find('\'') != std::string::npos;
    const bool hasDouble = text.find('"') != std::string::npos;
    if (hasSingle && hasDouble) return {};
    const char q = hasSingle ? '"' : '\'';
    std::string out(1, q);
    for (char c : text) {
        // Backslashes are doubled inside the quotes. A single quote is written as "'" and the
        // letter A as 'A'.
        if (c == '\\') out += '\\';
        out += c;
    }
    return out + q;
}

// A Cell holds a glyph's padded mask, its draw offset from the pen and its place in the atlas. A
// mask of width 0 marks a character with no pixels, and such cells are skipped in packing and in
// the tables.
struct Cell {
    int ch = 0;
    Mask mask;
    int offsetX = 0, offsetY = 0; // descriptor offsets
    int x = 0, y = 0;             // place in the picture
};

// Shelf packing in character order: deterministic and compact enough.
int Pack(std::vector<Cell>& cells, int maxWidth, int top) {
    // Cells go left to right with a one-pixel gap. When the next cell would pass maxWidth, a new
    // shelf starts one pixel below the tallest cell so far. For example, with maxWidth 512, cells
    // of width 300 and 250 land at x 0, and the second moves to a new shelf because 301 + 250 >
    // 512. The return value is the first free row, which the under layer uses as its top.
    int x = 0, y = top, shelf = 0;
    for (Cell& c : cells) {
        if (c.mask.Width() == 0) continue;
        if (x + c.mask.Width() > maxWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        c.x = x;
        c.y = y;
        x += c.mask.Width() + 1;
        shelf = std::max(shelf, c.mask.Height());
    }
    return y + shelf + 1;
}

std::string Num(double v) {
    std::ostringstream s;
    s.precision(3);
    s << std::fixed << v;
    std::string t = s.str();
    while (t.size() > 1 && t.back() == '0') t.pop_back();
    if (t.back() == '.') t.pop_back();
    return t;
}

// The three lists are built in one pass over the same cells, so the n-th character, offset and
// rectangle belong together. Empty cells are left out of all three.
void WriteLayerTables(std::ostream& out, const std::string& layer, const std::vector<Cell>& cells) {
    std::string chars, offsets, rects;
    for (const Cell& c : cells) {
        if (c.mask.Width() == 0) continue;
        chars += " " + Token(std::string(1, static_cast<char>(c.ch)));
        offsets += " (" + std::to_string(c.offsetX) + " " + std::to_string(c.offsetY) + ")";
        rects += " (" + std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.mask.Width()) + " " +
                 std::to_string(c.mask.Height()) + ")";
    }
    // Offsets first: the image map measures the layer height with them.
    out << "LayerSetCharOffsets " << layer << " (" << chars.substr(1) << ")\n    (" << offsets.substr(1) << ");\n";
    out << "LayerSetImageMap " << layer << " (" << chars.substr(1) << ")\n    (" << rects.substr(1) << ");\n";
}

} // namespace

bool FontBaker::Bake(const FontStyle& style, const std::string& dir, std::string& error) {
    TextRasterizer face;
    // Errors from opening the face and from setting its size both come back through the
    // rasterizer's message.
    if (!face.Open(style.fontFile) || !face.SetPixelSize(style.pixels)) {
        error = face.Error();
        return false;
    }
    const int ascent = face.Ascender();
    // Each face glyph gets a one-pixel empty border, and its offsets are shifted back by the same
    // pad so the ink lands at the same spot.
    const int pad = 1;

    std::vector<Cell> faceCells, underCells;
    std::vector<int> widths;
    const bool under = style.shadow || style.halo;
    // This is room for the blur to spread. A shadow blur of 1.5 gives ceil(3) + 1 = 4 pixels, and
    // a halo spread of 2 gives ceil(5) + 1 = 6.
    const int underPad = style.shadow ? static_cast<int>(std::ceil(style.shadowBlur * 2)) + 1
                                      : static_cast<int>(std::ceil(style.haloSpread * 2.5)) + 1;
    for (int ch = kFirst; ch <= kLast; ++ch) {
        const Glyph g = face.Render(static_cast<unsigned char>(ch));
        // Advances are recorded for every character, including those with no pixels, because the
        // width table lists them all.
        widths.push_back(static_cast<int>(std::lround(g.advance)));
        Cell c;
        c.ch = ch;
        if (g.mask.Width() > 0) {
            c.mask = Mask(g.mask.Width() + 2 * pad, g.mask.Height() + 2 * pad);
            c.mask.Union(g.mask, pad, pad);
            c.offsetX = g.left - pad;
            // offsetY counts from the layer top as ascent minus the glyph's top bearing, so a
            // glyph reaching the ascender gets 0 before the pad.
            c.offsetY = ascent - g.top - pad;
        }
        faceCells.push_back(c);
        if (under) {
            Cell u;
            u.ch = ch;
            if (g.mask.Width() > 0) {
                u.mask = Mask(g.mask.Width() + 2 * underPad, g.mask.Height() + 2 * underPad);
                u.mask.Union(g.mask, underPad, underPad);
                if (style.shadow) {
                    u.mask.Blur(style.shadowBlur);
                } else {
                    // Spread the glyph, then soften it: a halo round every stroke.
                    u.mask.Blur(style.haloSpread);
                    // Scaling by 3 and clamping pushes the blurred edge towards full coverage,
                    // which widens the shape before the second, narrower blur softens it.
                    u.mask.Scale(3.0f);
                    u.mask.Clamp();
                    u.mask.Blur(style.haloSpread * 0.6);
                }
                u.offsetX = g.left - underPad;
                u.offsetY = ascent - g.top - underPad;
            }
            underCells.push_back(u);
        }
    }

    // Atlases for sizes above 30 pixels are 1024 columns wide; smaller sizes get 512.
    const int maxWidth = style.pixels > 30 ? 1024 : 512;
    const int faceBottom = Pack(faceCells, maxWidth, 0);
    const int height = under ? Pack(underCells, maxWidth, faceBottom) : faceBottom;
    // max(1, ...) keeps the canvas height at least one row even if nothing was packed.
    Canvas picture(maxWidth, std::max(1, height));
    for (const Cell& c : faceCells) {
        if (c.mask.Width() == 0) continue;
        picture.PaintWith(c.mask, c.x, c.y, [&](int x, int y) {
            // around sums the mask over a 5x5 window in cell coordinates. The grey factor
            // therefore runs from 0.72 with nothing around the pixel to 1.0 when all 25 samples
            // are full.
            if (!style.inkedFace) return Rgba{1, 1, 1, 1};
            // Darker where the stroke is thin or near its edge.
            const Mask& m = c.mask;
            float around = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) around += m.Get(x - c.x + dx, y - c.y + dy);
            const float k = 0.72f + 0.28f * std::clamp(around / 25.f, 0.f, 1.f);
            return Rgba{k, k, k, 1};
        });
    }
    // Under-layer glyphs are painted plain white; the descriptor's colour multiply and add give
    // them their colour.
    for (const Cell& c : underCells)
        if (c.mask.Width() > 0) picture.Paint(c.mask, Rgba{1, 1, 1, 1}, c.x, c.y);
    const std::string pngName = style.name + ".png";
    auto image = picture.ToImage();
    if (!ImageLib::SavePNG(dir + "/" + pngName, *image)) {
        error = "cannot write " + dir + "/" + pngName;
        return false;
    }

    std::ostringstream out;
    out << "# " << style.faceName << " at " << style.pixels << " pixels, rendered through FreeType from\n"
        << "# DejaVu (fonts-dejavu-core). White glyphs, tinted by the colour they are drawn in.\n"
        << "SetDefaultPointSize " << style.pixels << ";\n\n";
    out << "CreateLayer Face;\n"
        << "LayerSetImage Face " << Token(pngName) << ";\n"
        << "LayerSetPointSize Face " << style.pixels << ";\n"
        << "LayerSetAscent Face " << ascent << ";\n";
    WriteLayerTables(out, "Face", faceCells);
    // The width table covers all 95 characters, not only those with pixels, so blank characters
    // still advance the pen.
    std::string allChars, allWidths;
    for (int ch = kFirst; ch <= kLast; ++ch) {
        allChars += " " + Token(std::string(1, static_cast<char>(ch)));
        allWidths += " " + std::to_string(widths[static_cast<size_t>(ch - kFirst)]);
    }
    out << "LayerSetCharWidths Face (" << allChars.substr(1) << ")\n    (" << allWidths.substr(1) << ");\n";
    std::string pairs, kerns;
    // All 95x95 ordered pairs are queried. Rounded kerning of zero is left out, other values are
    // held to -128..127, and a pair whose Token is empty because it holds both quote kinds is
    // dropped.
    for (int a = kFirst; a <= kLast; ++a)
        for (int b = kFirst; b <= kLast; ++b) {
            const int k = static_cast<int>(std::lround(face.Kerning(static_cast<unsigned char>(a),
                                                                    static_cast<unsigned char>(b))));
            if (k == 0) continue;
            const std::string t = Token(std::string{static_cast<char>(a), static_cast<char>(b)});
            if (t.empty()) continue;
            pairs += " " + t;
            kerns += " " + std::to_string(std::clamp(k, -128, 127));
        }
    if (!pairs.empty())
        out << "LayerSetKerningPairs Face (" << pairs.substr(1) << ")\n    (" << kerns.substr(1) << ");\n";

    if (under) {
        const std::string layer = style.shadow ? "Shadow" : "Halo";
        // A copy keeps the advances and kerning identical, so both layers
        // move the pen alike; then it gets its own glyphs, drawn first.
        out << "\nCreateLayerFrom " << layer << " Face;\n";
        WriteLayerTables(out, layer, underCells);
        out << "LayerSetBaseOrder " << layer << " -1;\n";
        if (style.shadow) {
            out << "LayerSetOffset " << layer << " (" << style.shadowX << " " << style.shadowY << ");\n";
            out << "LayerSetColorMult " << layer << " (0 0 0 " << Num(style.shadowAlpha) << ");\n";
        } else {
            out << "LayerSetColorMult " << layer << " (0 0 0 " << Num(style.haloAlpha) << ");\n";
            out << "LayerSetColorAdd " << layer << " (" << Num(style.haloColor[0]) << " " << Num(style.haloColor[1])
                << " " << Num(style.haloColor[2]) << " 0);\n";
        }
    }
    // The descriptor is written only after the atlas was saved, so a failed PNG leaves no .txt
    // behind.
    std::ofstream file(dir + "/" + style.name + ".txt", std::ios::binary);
    file << out.str();
    if (!file) {
        error = "cannot write " + dir + "/" + style.name + ".txt";
        return false;
    }
    return true;
}

} // namespace AssetGen

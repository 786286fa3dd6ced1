#pragma once
// Bitmap fonts for the framework's font descriptor language: the glyphs of a
// TrueType face rendered through FreeType into one picture, and a descriptor
// that maps every character to its rectangle, offset, advance and kerning.
// Optional layers under the face: a soft drop shadow, or a pale halo.
#include <string>

#include "TextRasterizer.h"

namespace AssetGen {

struct FontStyle {
    std::string name;     // file stem: <name>.txt and <name>.png
    std::string fontFile; // the TrueType face
    std::string faceName; // for the descriptor's comment
    int pixels = 16;
    // Drop shadow (black, alpha follows the caller's colour).
    bool shadow = false;
    int shadowX = 0, shadowY = 0;
    double shadowBlur = 0, shadowAlpha = 0;
    // Halo: a fixed pale colour spread round the glyphs.
    bool halo = false;
    double haloSpread = 0, haloAlpha = 0;
    float haloColor[3] = {1, 1, 1};
    // The face darkens a little towards its edges, like pooled ink.
    bool inkedFace = false;
};

class FontBaker {
public:
    // Writes <dir>/<name>.txt and <dir>/<name>.png; false with error set on failure.
    static bool Bake(const FontStyle& style, const std::string& dir, std::string& error);
};

} // namespace AssetGen

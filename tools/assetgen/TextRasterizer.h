#pragma once
// Glyphs of one TrueType face through FreeType, as coverage masks with their
// placement, advance and kerning in pixels.
#include <memory>
#include <string>

#include "Mask.h"

namespace AssetGen {

struct Glyph {
    Mask mask;        // coverage, empty for blank glyphs
    int left = 0;     // from the pen to the mask's left edge
    int top = 0;      // from the baseline up to the mask's top edge
    double advance = 0; // unhinted advance in pixels
};

class TextRasterizer {
public:
    TextRasterizer();
    ~TextRasterizer();
    TextRasterizer(const TextRasterizer&) = delete;
    TextRasterizer& operator=(const TextRasterizer&) = delete;

    // False (with Error() set) when the face cannot be opened.
    bool Open(const std::string& fontFile);
    bool SetPixelSize(int pixels);
    const std::string& Error() const { return error; }

    int Ascender() const;  // whole pixels above the baseline
    int Descender() const; // whole pixels below the baseline (positive)
    Glyph Render(unsigned char c) const;
    // Kerning of the pair in pixels (unhinted, not rounded).
    double Kerning(unsigned char left, unsigned char right) const;
    // A whole line of text: the mask holds it with margin pixels all round;
    // baseline is the row of the baseline and the pen starts at column margin.
    Mask RenderLine(const std::string& text, int margin, int& baseline) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string error;
};

} // namespace AssetGen

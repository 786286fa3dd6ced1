#pragma once
// The framework's text interface: metrics, widths and drawing at a baseline.
// ImageFont (bitmap layers) and SysFont (an operating-system face) implement it.
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class Graphics;

class Font {
  public:
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int lineSpacingOffset = 0;

    Font() = default;
    Font(const Font&) = default;
    Font& operator=(const Font&) = default;
    virtual ~Font() = default;

    virtual int GetAscent() { return ascent; }
    virtual int GetAscentPadding() { return ascentPadding; }
    virtual int GetDescent() { return height - ascent; }
    virtual int GetHeight() { return height; }
    virtual int GetLineSpacingOffset() { return lineSpacingOffset; }
    virtual int GetLineSpacing() { return height + lineSpacingOffset; }
    virtual int StringWidth(const std::string& /*text*/) { return 0; }
    virtual int CharWidth(char c) { return StringWidth(std::string(1, c)); }
    virtual int CharWidthKern(char c, char /*prevChar*/) { return CharWidth(c); }
    virtual void DrawString(Graphics* /*g*/, int /*x*/, int /*y*/, const std::string& /*text*/,
                            const Color& /*color*/, const Rect& /*clip*/) {}
    virtual Font* Duplicate() = 0;
};

} // namespace Vell

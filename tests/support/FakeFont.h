#pragma once
// A Font with fixed metrics for tests: every character has a set width
// (defaultWidth unless given its own), optional kerning pairs, and every
// DrawString call is recorded. Duplicates share the record, so a widget that
// keeps a duplicate of the font still shows its drawing in the original's log.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/font/Font.h"
#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell::Test {

struct TextDraw {
    std::string text;
    int x = 0, y = 0;             // as handed to the font (before translation)
    float transX = 0, transY = 0; // the Graphics translation at the time
    Color color;
    Rect clip;
    bool colorizeImages = false;
};

class FakeFont : public Font {
  public:
    // Ascent 8, padding 0, height 10, line spacing 10, 5 pixels per character.
    FakeFont(int charWidth = 5, int ascent = 8, int height = 10, int lineSpacingOffset = 0,
             int ascentPadding = 0);

    int defaultWidth;
    std::map<char, int> widths;                   // per-character width overrides
    std::map<std::pair<char, char>, int> kerning; // (prev, c) -> added to c's width

    std::shared_ptr<std::vector<TextDraw>> draws = std::make_shared<std::vector<TextDraw>>();
    std::shared_ptr<int> duplicates = std::make_shared<int>(0); // Duplicate() calls, shared too

    // The texts drawn, in order.
    std::vector<std::string> Texts() const;

    int StringWidth(const std::string& text) override;
    int CharWidth(char c) override;
    int CharWidthKern(char c, char prevChar) override;
    void DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                    const Rect& clip) override;
    Font* Duplicate() override;
};

} // namespace Vell::Test

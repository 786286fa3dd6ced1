/*
 * Implements the fake font's metrics from its width table and kerning map, and appends each draw
 * to the shared log. StringWidth sums CharWidthKern over the text, and CharWidthKern adds any
 * kerning for the (previous, current) pair to CharWidth.
 */
#include "support/FakeFont.h"

#include "framework/graphics/Graphics.h"

namespace Vell::Test {

FakeFont::FakeFont(int charWidth, int fontAscent, int fontHeight, int fontLineSpacingOffset,
                   int fontAscentPadding)
    : defaultWidth(charWidth) {
    // The inherited Font metrics are assigned in the body because a derived class cannot name base
    // members in its initializer list.
    ascent = fontAscent;
    height = fontHeight;
    lineSpacingOffset = fontLineSpacingOffset;
    ascentPadding = fontAscentPadding;
}

std::vector<std::string> FakeFont::Texts() const {
    std::vector<std::string> out;
    for (const TextDraw& d : *draws)
        out.push_back(d.text);
    return out;
}

int FakeFont::CharWidth(char c) {
    auto it = widths.find(c);
    return it == widths.end() ? defaultWidth : it->second;
}

int FakeFont::CharWidthKern(char c, char prevChar) {
    auto it = kerning.find({prevChar, c});
    return CharWidth(c) + (it == kerning.end() ? 0 : it->second);
}

int FakeFont::StringWidth(const std::string& text) {
    int w = 0;
    // prev starts at 0, so the first character is kerned only by a (0, c) pair; with width 5 and
    // kerning {'A','V'} of -2, "AV" measures 5 + 3 = 8.
    char prev = 0;
    for (char c : text) {
        w += CharWidthKern(c, prev);
        prev = c;
    }
    return w;
}

void FakeFont::DrawString(Graphics* g, int x, int y, const std::string& text, const Color& color,
                          const Rect& clip) {
    // A null Graphics records zero translation and false for colorizeImages instead of being read.
    draws->push_back({text, x, y, g ? g->transX : 0.0f, g ? g->transY : 0.0f, color, clip,
                      g ? g->colorizeImages : false});
}

Font* FakeFont::Duplicate() {
    ++*duplicates;
    // The copy keeps the same draws and duplicates pointers, since copying a shared_ptr shares
    // ownership; the caller owns the returned font.
    return new FakeFont(*this);
}

} // namespace Vell::Test

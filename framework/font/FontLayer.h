#pragma once
// One layer of a bitmap font as the descriptor builds it: per-character
// rectangles, advances, offsets, kerning and draw orders, plus the layer's
// colour, offset, point range and tag conditions.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class Image;

struct CharData {
    Rect imageRect; // in the layer image
    Point offset;
    std::array<int8_t, 256> kerningOffsets{}; // indexed by the following character
    int width = 0;                            // advance
    int order = 0;
};

struct FontLayer {
    std::vector<std::string> requiredTags; // upper-cased
    std::vector<std::string> excludedTags;
    std::array<CharData, 256> chars{};
    Color colorMult{255, 255, 255, 255};
    Color colorAdd{0, 0, 0, 0};
    Image* image = nullptr; // owned by the FontData's image cache, or by whoever gave it
    int drawMode = -1;      // -1: the caller's draw mode
    Point offset;
    int spacing = 0;
    int minPointSize = -1;
    int maxPointSize = -1;
    int pointSize = 0; // 0: drawn at its own size whatever the font's size
    int ascent = 0;
    int ascentPadding = 0;
    int height = 0;
    int lineSpacingOffset = 0;
    int baseOrder = 0;
};

} // namespace Vell

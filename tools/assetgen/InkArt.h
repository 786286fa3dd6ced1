#pragma once
// The ink pictures: blot cels, countdown numerals, the logo and the sparkle.
#include <memory>

#include "Canvas.h"
#include "TextRasterizer.h"

namespace AssetGen {

class InkArt {
public:
    // The near-black of every blot: its blue stays far below 240 so that the
    // board counts the whole body as ink.
    static Rgba InkDark() { return Rgba::Bytes(14, 10, 24); }
    static Rgba InkPurple() { return Rgba::Bytes(175, 57, 137); }

    // cols by rows cels of cel pixels, each its own blot.
    static std::unique_ptr<ImageLib::Image> DripList(int cols, int rows, int cel);
    // Three cels side by side showing "1", "2", "3".
    static std::unique_ptr<ImageLib::Image> CountList(const TextRasterizer& numerals, int cel);
    // The wordmark on transparency, drawn with the given face (about 92 pixels
    // at four times the final resolution).
    static Canvas Logo(const TextRasterizer& face, int width, int height);
    static Mask Sparkle(int size);
    // The program's icon: a blot on a parchment tile with round corners.
    static std::unique_ptr<ImageLib::Image> Icon(int size);

    // A shape made to look written with a wet pen: the outline wobbles,
    // corners round off and the edge roughens. Works at any resolution;
    // unit is the size of one final pixel in the mask's pixels.
    static Mask Inkify(const Mask& shape, uint64_t seed, double unit);
};

} // namespace AssetGen

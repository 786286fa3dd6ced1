/*
 * Builds the custom pointer image from a text picture, one 32-bit pixel per character: ink for
 * 'X', parchment for '.', and zero for anything else.
 */
#include "game/InkPointer.h"

#include <cstdint>
#include <vector>

namespace Vell {

namespace {

// 'X' ink outline, '.' parchment fill, ' ' clear.
// clang-format off
constexpr const char* kArrow[] = {
    "X           ",
    "XX          ",
    "X.X         ",
    "X..X        ",
    "X...X       ",
    "X....X      ",
    "X.....X     ",
    "X......X    ",
    "X.......X   ",
    "X........X  ",
    "X.........X ",
    "X......XXXXX",
    "X...X..X    ",
    "X..XX..X    ",
    "X.X  X..X   ",
    "XX   X..X   ",
    "X     X..X  ",
    "      X..X  ",
    "       XX   "};
// clang-format on
constexpr int kArrowWidth = 12;
// The height follows the number of rows, so adding a row grows the image. Every row must hold at
// least kArrowWidth characters, because the loop reads that many from each one.
constexpr int kArrowHeight = static_cast<int>(sizeof kArrow / sizeof kArrow[0]);

// The focus mark's ink and paper.
constexpr uint32_t kInk = 0xFF962874u;
constexpr uint32_t kPaper = 0xFFFFF6DEu;

} // namespace

std::unique_ptr<MemoryImage> MakeInkPointer() {
    std::vector<uint32_t> pixels(static_cast<size_t>(kArrowWidth) * kArrowHeight, 0);
    for (int y = 0; y < kArrowHeight; ++y)
        for (int x = 0; x < kArrowWidth; ++x) {
            char c = kArrow[y][x];
            // Row-major index: pixel (x, y) sits at y * 12 + x, so row 0, column 0 (the arrow's
            // tip) is pixel 0, the image's top-left corner.
            pixels[static_cast<size_t>(y) * kArrowWidth + x] = c == 'X'   ? kInk
                                                               : c == '.' ? kPaper
                                                                          : 0u;
        }
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), kArrowWidth, kArrowHeight);
    return image;
}

} // namespace Vell

#pragma once
// Images built in code for the playfield tests.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/MemoryImage.h"

namespace Vell::Test {

// A grid image of cols by rows cels of celW by celH, every pixel `pixel`.
inline std::unique_ptr<MemoryImage> SolidGrid(int cols, int rows, int celW, int celH,
                                              uint32_t pixel) {
    auto img = std::make_unique<MemoryImage>();
    img->Create(cols * celW, rows * celH);
    uint32_t* px = img->GetBits();
    for (int i = 0; i < cols * celW * rows * celH; ++i)
        px[i] = pixel;
    img->BitsChanged();
    img->CommitBits();
    img->numCols = cols;
    img->numRows = rows;
    return img;
}

// Writes a picture into an image of the same size: each character of `rows`
// picks a pixel from `legend` ("#" -> ..., "." -> ...).
inline void Paint(MemoryImage* img, const std::vector<std::string>& rows, char on, uint32_t onPixel,
                  uint32_t offPixel) {
    uint32_t* px = img->GetBits();
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            px[y * img->width + x] = rows[y][x] == on ? onPixel : offPixel;
    img->BitsChanged();
    img->CommitBits();
}

} // namespace Vell::Test

#pragma once
// Placeholder screen image until the software image class lands: pixel
// storage of the logical screen size that PresentScreen hands to the
// platform, with a plain source-over FillRect so that something shows.
// Every other drawing operation is the Image base's (nothing).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/graphics/Image.h"

namespace Vell {

class ScreenImage : public Image {
public:
    void Create(int w, int h) {
        width = w;
        height = h;
        bits.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0xFF000000u);
    }
    uint32_t* GetBits() { return bits.data(); }

    void FillRect(const Rect& rect, const Color& color, int) override {
        int x0 = std::max(rect.x, 0), y0 = std::max(rect.y, 0);
        int x1 = std::min(rect.x + rect.width, width), y1 = std::min(rect.y + rect.height, height);
        int a = color.alpha;
        for (int y = y0; y < y1; ++y) {
            uint32_t* row = bits.data() + static_cast<size_t>(y) * width;
            for (int x = x0; x < x1; ++x) {
                uint32_t d = row[x];
                int r = (color.red * a + static_cast<int>((d >> 16) & 0xFF) * (255 - a)) / 255;
                int g = (color.green * a + static_cast<int>((d >> 8) & 0xFF) * (255 - a)) / 255;
                int b = (color.blue * a + static_cast<int>(d & 0xFF) * (255 - a)) / 255;
                row[x] = 0xFF000000u | (static_cast<uint32_t>(r) << 16) |
                         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
            }
        }
    }

private:
    std::vector<uint32_t> bits;
};

} // namespace Vell

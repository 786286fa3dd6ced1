// Letterbox geometry, shared by every backend that scales the screen.
#include "framework/platform/Letterbox.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Vell {

Rect ComputeLetterbox(int windowWidth, int windowHeight, int logicalWidth, int logicalHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0)
        return Rect(0, 0, 0, 0);
    // Compare ww/lw with wh/lh without floating point: the tighter side decides the scale.
    int64_t byWidth = static_cast<int64_t>(windowWidth) * logicalHeight;
    int64_t byHeight = static_cast<int64_t>(windowHeight) * logicalWidth;
    int w, h;
    if (byWidth <= byHeight) {
        w = windowWidth;
        h = static_cast<int>(byWidth / logicalWidth);
    } else {
        h = windowHeight;
        w = static_cast<int>(byHeight / logicalHeight);
    }
    return Rect((windowWidth - w) / 2, (windowHeight - h) / 2, w, h);
}

Rect ComputeIntegerLetterbox(int windowWidth, int windowHeight, int logicalWidth,
                             int logicalHeight) {
    if (windowWidth <= 0 || windowHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0)
        return Rect(0, 0, 0, 0);
    int scale = std::min(windowWidth / logicalWidth, windowHeight / logicalHeight);
    if (scale < 1) return ComputeLetterbox(windowWidth, windowHeight, logicalWidth, logicalHeight);
    int w = logicalWidth * scale, h = logicalHeight * scale;
    return Rect((windowWidth - w) / 2, (windowHeight - h) / 2, w, h);
}

Point WindowToLogical(const Rect& letterbox, int logicalWidth, int logicalHeight, int x, int y) {
    if (letterbox.width <= 0 || letterbox.height <= 0) return Point(x, y);
    // Floor, not truncation: a pointer just left of the picture must not read as column 0.
    double lx = std::floor(static_cast<double>(x - letterbox.x) * logicalWidth / letterbox.width);
    double ly = std::floor(static_cast<double>(y - letterbox.y) * logicalHeight / letterbox.height);
    return Point(static_cast<int>(lx), static_cast<int>(ly));
}

} // namespace Vell

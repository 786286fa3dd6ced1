#pragma once
// The separable filter of the filtered stretch. Each axis maps the source
// window onto the output with integer weights: when shrinking, every source
// pixel spreads over the output interval it covers (split in two where it
// straddles an output border); when enlarging, every output pixel interpolates
// its two nearest source pixels. Horizontal weights sum to about 257, vertical
// ones to about 256, so a channel of 255 comes out as 255 in the top 16 bits
// of the product. Integer sums do not depend on their order, which lets the
// fast path filter vertically first.
#include <cstdint>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Vell {

struct StretchGeometry {
    Rect clipped; // destination part drawn (dest intersected with clip)
    double srcX0 = 0, srcY0 = 0, su = 0, sv = 0;
    int xa = 0, xb = 0; // source window columns [xa, xb), inside the source image
    int ya = 0, yb = 0; // source window rows [ya, yb)
};

// False when nothing is drawn (empty clip, empty source extent or window).
bool ComputeStretchGeometry(const Rect& dest, const Rect& srcRect, const Rect& clip, int srcWidth,
                            int srcHeight, StretchGeometry& out);

// Per output index: the source indices first..first+count-1 with their weights.
struct FilterTaps {
    std::vector<int> first, count, offset;
    std::vector<int> weight;
};

// One axis: output size outCount, source start/extent, window [a, b), weight scale.
FilterTaps BuildFilterTaps(double start, double extent, int outCount, int a, int b, int scale);

// Filters the source window into out (clipped.width * clipped.height straight
// ARGB pixels). rows[i] points at pixel xa of source row ya + i.
void RunStretchFilter(const StretchGeometry& g, const uint32_t* const* rows, uint32_t* out);

} // namespace Vell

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

// One axis: output size outCount, source start/extent, window [a, b), weight
// scale. Fills t, reusing its storage.
void BuildFilterTaps(double start, double extent, int outCount, int a, int b, int scale,
                     FilterTaps& t);

// For each pixel of a source image, where the pixels with alpha above 0 nearest
// to it in its row lie: next the column of the first at or after it (the
// width when none), prevEnd one past the column of the last at or before it
// (0 when none). Lets a stretch find a window row's span without reading it.
struct AlphaEdges {
    const uint16_t* next = nullptr;
    const uint16_t* prevEnd = nullptr;
    int stride = 0; // the image's width
};

// Where a filtered stretch goes: blended into the destination, and kept.
struct StretchTarget {
    uint32_t* dst = nullptr; // the clipped region's top-left pixel in the destination
    size_t dstStride = 0;    // destination pixels per row
    // The filtered pixels to keep: 64-byte aligned, rows keepStride (a
    // multiple of 16) apart; only each row's span means anything.
    uint32_t* keep = nullptr;
    size_t keepStride = 0;
    // Per row, four ints: the span [start, end) that holds every kept pixel
    // whose alpha is not 0, then two more set to start.
    int* spans = nullptr;
};

// Filters the source window into clipped.width by clipped.height straight
// ARGB pixels, blending each row into the destination (as BlendStretch does)
// while it is still in the processor's cache. rows[i]
// points at pixel xa of source row ya + i and must be readable one pixel past
// the window (that pixel only ever gets weight 0). Only the part of each row
// that pixels with alpha above 0 can reach is filtered: a pixel with alpha 0
// never shows once blended, whatever its colour.
// edges, when given, are the source image's (rows are then its rows).
void RunStretchFilter(const StretchGeometry& g, const uint32_t* const* rows,
                      const AlphaEdges* edges, const StretchTarget& target);

} // namespace Vell

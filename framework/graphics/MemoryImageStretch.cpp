// Stretched drawing of MemoryImage: the filtered (default) and nearest stretch.
#include <algorithm>
#include <vector>

#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/PixelKernels.h"
#include "framework/graphics/StretchCache.h"
#include "framework/graphics/StretchFilter.h"

namespace Vell {

namespace {

// Results larger than this are filtered afresh each time instead of being kept.
constexpr int64_t kMaxCachedPixels = 256 * 1024;

// Runs shorter than this are blended like their neighbours.
constexpr int kMinCopiedRun = 8;

void FindSpans(StretchResult& r) {
    const size_t h = static_cast<size_t>(r.height);
    r.spanStart.assign(h, 0);
    r.spanEnd.assign(h, 0);
    for (int k = 0; k < r.height; ++k) {
        const uint32_t* row =
            r.pixels.get() + static_cast<size_t>(k) * static_cast<size_t>(r.width);
        int s = 0, e = r.width;
        // Four at a time: the top byte of the OR is 0 only if all four are transparent.
        while (s + 4 <= e && ((row[s] | row[s + 1] | row[s + 2] | row[s + 3]) >> 24) == 0)
            s += 4;
        while (s < e && (row[s] >> 24) == 0)
            ++s;
        while (e - 4 >= s && ((row[e - 1] | row[e - 2] | row[e - 3] | row[e - 4]) >> 24) == 0)
            e -= 4;
        while (e > s && (row[e - 1] >> 24) == 0)
            --e;
        r.spanStart[static_cast<size_t>(k)] = s;
        r.spanEnd[static_cast<size_t>(k)] = e;
    }
    r.opaqueStart = r.spanStart;
    r.opaqueEnd = r.spanStart;
}

// Done once a result is drawn a second time: the longest opaque run of each
// row is turned into final pixels, to be copied from then on.
void FindOpaqueRuns(StretchResult& r) {
    r.opaqueRunsFound = true;
    for (int k = 0; k < r.height; ++k) {
        uint32_t* row = r.pixels.get() + static_cast<size_t>(k) * static_cast<size_t>(r.width);
        const int s = r.spanStart[static_cast<size_t>(k)], e = r.spanEnd[static_cast<size_t>(k)];
        int bestStart = s, bestEnd = s;
        for (int x = s; x < e;) {
            if ((row[x] >> 24) != 255) {
                ++x;
                continue;
            }
            int end = x;
            while (end < e && (row[end] >> 24) == 255)
                ++end;
            if (end - x > bestEnd - bestStart) bestStart = x, bestEnd = end;
            x = end;
        }
        if (bestEnd - bestStart < kMinCopiedRun) continue;
        for (int x = bestStart; x < bestEnd; ++x) {
            const uint32_t p = row[x];
            row[x] =
                PixelKernels::Pack(255, PixelKernels::R(p) * 255 >> 8,
                                   PixelKernels::G(p) * 255 >> 8, PixelKernels::B(p) * 255 >> 8);
        }
        r.opaqueStart[static_cast<size_t>(k)] = bestStart;
        r.opaqueEnd[static_cast<size_t>(k)] = bestEnd;
    }
}

} // namespace

void MemoryImage::StretchBlt(Image* srcImage, const Rect& destRect, const Rect& srcRect,
                             const Rect& clip, const Color& color, int, bool fastStretch) {
    auto* src = dynamic_cast<MemoryImage*>(srcImage);
    if (!src) return;
    if (fastStretch) {
        // Only untinted: a tinted fast stretch draws nothing.
        const bool white =
            color.red >= 255 && color.green >= 255 && color.blue >= 255 && color.alpha >= 255;
        if (white) NearestStretch(src, destRect, srcRect, clip);
        return;
    }
    // The colour and draw mode play no part: the result is always blended as
    // a normal, untinted draw.
    FilteredStretch(src, destRect, srcRect, clip);
}

void MemoryImage::FilteredStretch(MemoryImage* src, const Rect& dest, const Rect& srcRect,
                                  const Rect& clip) {
    StretchGeometry g;
    if (!ComputeStretchGeometry(dest, srcRect, clip.Intersection(Rect(0, 0, width, height)),
                                src->width, src->height, g))
        return;
    uint32_t* dst = GetBits();
    if (!dst || !src->EnsurePixels()) return;
    const Rect& cd = g.clipped;
    const StretchKey key{srcRect, dest.width, dest.height,
                         Rect(cd.x - dest.x, cd.y - dest.y, cd.width, cd.height)};

    StretchResult* result = src->stretchCache ? src->stretchCache->Find(key) : nullptr;
    if (result && !result->opaqueRunsFound) FindOpaqueRuns(*result);
    std::unique_ptr<StretchResult> fresh;
    if (!result) {
        fresh = std::make_unique<StretchResult>();
        fresh->width = cd.width;
        fresh->height = cd.height;
        fresh->pixels.reset(
            new uint32_t[static_cast<size_t>(cd.width) * static_cast<size_t>(cd.height)]);
        const int nx = g.xb - g.xa, ny = g.yb - g.ya;
        thread_local std::vector<const uint32_t*> rows;
        thread_local std::vector<uint32_t> expanded;
        rows.resize(static_cast<size_t>(ny));
        if (src->bits) {
            for (int i = 0; i < ny; ++i)
                rows[static_cast<size_t>(i)] =
                    src->bits.get() +
                    static_cast<size_t>(g.ya + i) * static_cast<size_t>(src->width) + g.xa;
        } else {
            expanded.resize(static_cast<size_t>(nx) * static_cast<size_t>(ny));
            for (int i = 0; i < ny; ++i) {
                uint32_t* row = expanded.data() + static_cast<size_t>(i) * static_cast<size_t>(nx);
                src->SourceRow(g.ya + i, row, g.xa, nx);
                rows[static_cast<size_t>(i)] = row;
            }
        }
        RunStretchFilter(g, rows.data(), fresh->pixels.get());
        FindSpans(*fresh);
        result = fresh.get();
        if (static_cast<int64_t>(cd.width) * cd.height <= kMaxCachedPixels) {
            if (!src->stretchCache) src->stretchCache = std::make_unique<StretchCache>();
            result = src->stretchCache->Insert(key, std::move(fresh));
        }
    }
    for (int k = 0; k < cd.height; ++k) {
        const size_t sk = static_cast<size_t>(k);
        const int s = result->spanStart[sk], e = result->spanEnd[sk];
        const int os = result->opaqueStart[sk], oe = result->opaqueEnd[sk];
        uint32_t* d = dst + static_cast<size_t>(cd.y + k) * static_cast<size_t>(width) + cd.x;
        const uint32_t* from = result->pixels.get() + sk * static_cast<size_t>(cd.width);
        if (os > s) PixelKernels::BlendStretch(d + s, from + s, os - s);
        if (oe > os) std::copy(from + os, from + oe, d + os);
        if (e > oe) PixelKernels::BlendStretch(d + oe, from + oe, e - oe);
    }
    BitsChanged();
}

void MemoryImage::NearestStretch(MemoryImage* src, const Rect& dest, const Rect& srcRect,
                                 const Rect& clip) {
    StretchGeometry g;
    if (!ComputeStretchGeometry(dest, srcRect, clip.Intersection(Rect(0, 0, width, height)),
                                src->width, src->height, g))
        return;
    uint32_t* dst = GetBits();
    if (!dst || !src->EnsurePixels()) return;
    const Rect& cd = g.clipped;
    // Samples stay inside both the source rectangle and the source image.
    const Rect within = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    if (within.width <= 0 || within.height <= 0) return;
    const double stepX = g.su / cd.width;
    for (int i = 0; i < cd.height; ++i) {
        const int sy = std::clamp(static_cast<int>(g.srcY0 + i * g.sv / cd.height), within.y,
                                  within.y + within.height - 1);
        uint32_t* d = dst + static_cast<size_t>(cd.y + i) * static_cast<size_t>(width) + cd.x;
        const size_t rowBase = static_cast<size_t>(sy) * static_cast<size_t>(src->width);
        double sx = g.srcX0;
        for (int j = 0; j < cd.width; ++j, sx += stepX) {
            const int ix = std::clamp(static_cast<int>(sx), within.x, within.x + within.width - 1);
            const size_t at = rowBase + static_cast<size_t>(ix);
            const uint32_t s = src->bits ? src->bits[at] : src->palette[src->colorIndices[at]];
            d[j] = PixelKernels::BlendWhitePixel(d[j], s);
        }
    }
    BitsChanged();
}

} // namespace Vell

// Stretched drawing of MemoryImage: the filtered (default) and nearest stretch.
#include <algorithm>
#include <cstdint>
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

// Done once a result is drawn a second time: the longest opaque run of each
// row is turned into final pixels, to be copied from then on.
void FindOpaqueRuns(StretchResult& r) {
    r.opaqueRunsFound = true;
    for (int k = 0; k < r.height; ++k) {
        uint32_t* row = r.Row(k);
        int* spans = r.RowSpans(k);
        const int s = spans[0], e = spans[1];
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
        spans[2] = bestStart;
        spans[3] = bestEnd;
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

    uint32_t* corner = dst + static_cast<size_t>(cd.y) * static_cast<size_t>(width) + cd.x;
    if (StretchResult* kept = src->stretchCache ? src->stretchCache->Find(key) : nullptr) {
        if (!kept->opaqueRunsFound) FindOpaqueRuns(*kept);
        for (int k = 0; k < cd.height; ++k) {
            const int* spans = kept->RowSpans(k);
            const int s = spans[0], e = spans[1], os = spans[2], oe = spans[3];
            uint32_t* d = corner + static_cast<size_t>(k) * static_cast<size_t>(width);
            const uint32_t* from = kept->Row(k);
            if (os > s) PixelKernels::BlendStretch(d + s, from + s, os - s);
            if (oe > os) std::copy(from + os, from + oe, d + os);
            if (e > oe) PixelKernels::BlendStretch(d + oe, from + oe, e - oe);
        }
        BitsChanged();
        return;
    }

    auto fresh = std::make_unique<StretchResult>();
    if (!fresh->Allocate(cd.width, cd.height)) return;
    const int nx = g.xb - g.xa, ny = g.yb - g.ya;
    thread_local std::vector<const uint32_t*> rows;
    thread_local std::vector<uint32_t> expanded;
    rows.resize(static_cast<size_t>(ny));
    if (src->bits) {
        // One pixel past the window is readable: the next pixel of the image,
        // or the guard word after the last.
        for (int i = 0; i < ny; ++i)
            rows[static_cast<size_t>(i)] =
                src->bits.get() + static_cast<size_t>(g.ya + i) * static_cast<size_t>(src->width) +
                g.xa;
    } else {
        const size_t stride = static_cast<size_t>(nx) + 1;
        expanded.assign(stride * static_cast<size_t>(ny), 0);
        for (int i = 0; i < ny; ++i) {
            uint32_t* row = expanded.data() + static_cast<size_t>(i) * stride;
            src->SourceRow(g.ya + i, row, g.xa, nx);
            rows[static_cast<size_t>(i)] = row;
        }
    }
    // Where the source's visible pixels lie is kept once the image is
    // stretched a second time since it changed; until then each row is read.
    AlphaEdges edges;
    if (src->bits && src->stretchedAt == src->bitsChangedCount && src->MakeAlphaEdges())
        edges = AlphaEdges{src->alphaNext.get(), src->alphaPrevEnd.get(), src->width};
    src->stretchedAt = src->bitsChangedCount;
    StretchTarget target;
    target.dst = corner;
    target.dstStride = static_cast<size_t>(width);
    target.keep = fresh->pixels.get();
    target.keepStride = fresh->stride;
    target.spans = fresh->spans.get();
    RunStretchFilter(g, rows.data(), edges.next ? &edges : nullptr, target);
    if (static_cast<int64_t>(cd.width) * cd.height <= kMaxCachedPixels) {
        if (!src->stretchCache) src->stretchCache = std::make_unique<StretchCache>();
        src->stretchCache->Insert(key, std::move(fresh));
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

// Stretched blits into a locked display surface: the clipped region is
// stretched into a temporary MemoryImage (by the memory image's filtered
// stretch, or by nearest sampling when asked), mirrored if asked, and then
// blitted like any image.
#include <algorithm>

#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/DisplayFormatPixels.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/StretchFilter.h"

namespace Vell::DisplayFormat {

namespace {

// Nearest samples, placed as the memory image's nearest stretch places them,
// are copied into the temporary image as they are: it has nothing under them
// to blend with, and a same-size mirrored copy stays exact.
void NearestInto(MemoryImage& temp, MemoryImage* src, const Rect& dest, const Rect& srcRect) {
    StretchGeometry g;
    if (!ComputeStretchGeometry(dest, srcRect, Rect(0, 0, temp.width, temp.height), src->width,
                                src->height, g))
        return;
    const Rect within = Detail::ClipTo(srcRect, src->width, src->height);
    if (within.IsEmpty()) return;
    uint32_t* out = temp.GetBits();
    if (!out || !src->EnsurePixels()) return;
    const Rect& cd = g.clipped;
    const double stepX = g.su / cd.width;
    for (int i = 0; i < cd.height; ++i) {
        const int sy = std::clamp(static_cast<int>(g.srcY0 + i * g.sv / cd.height), within.y,
                                  within.y + within.height - 1);
        uint32_t* row =
            out + static_cast<size_t>(cd.y + i) * static_cast<size_t>(temp.width) + cd.x;
        const size_t rowBase = static_cast<size_t>(sy) * static_cast<size_t>(src->width);
        double sx = g.srcX0;
        for (int j = 0; j < cd.width; ++j, sx += stepX) {
            const int ix = std::clamp(static_cast<int>(sx), within.x, within.x + within.width - 1);
            const size_t at = rowBase + static_cast<size_t>(ix);
            row[j] = src->bits ? src->bits[at] : src->palette[src->colorIndices[at]];
        }
    }
    temp.BitsChanged();
}

} // namespace

void StretchBlt(const SurfaceDesc& s, const NativeDisplay& d, MemoryImage* src,
                const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                int drawMode, bool fastStretch, bool mirror) {
    if (!src || !Detail::Usable(s, d)) return;
    if (drawMode != DRAWMODE_NORMAL && drawMode != DRAWMODE_ADDITIVE) return;
    StretchGeometry g;
    if (!ComputeStretchGeometry(destRect, srcRect, Detail::ClipTo(clip, s.width, s.height),
                                src->width, src->height, g))
        return;
    const Rect cd = g.clipped;
    // Mirrored, the region shows the unmirrored stretch of its reflection in
    // the destination rectangle, flipped.
    int partX = cd.x;
    if (mirror) {
        const int64_t reflected =
            2 * static_cast<int64_t>(destRect.x) + destRect.width - cd.x - cd.width;
        partX = static_cast<int>(reflected);
    }
    MemoryImage temp;
    temp.Create(cd.width, cd.height);
    const Rect tempDest(destRect.x - partX, destRect.y - cd.y, destRect.width, destRect.height);
    if (fastStretch)
        NearestInto(temp, src, tempDest, srcRect);
    else
        temp.StretchBlt(src, tempDest, srcRect, Rect(0, 0, cd.width, cd.height), Color::White,
                        DRAWMODE_NORMAL, false);
    if (mirror) {
        uint32_t* px = temp.GetBits();
        if (!px) return;
        for (int y = 0; y < cd.height; ++y) {
            uint32_t* row = px + static_cast<size_t>(y) * static_cast<size_t>(cd.width);
            std::reverse(row, row + cd.width);
        }
        temp.BitsChanged();
    }
    Blt(s, d, &temp, cd.x, cd.y, Rect(0, 0, cd.width, cd.height), color, drawMode, false);
}

} // namespace Vell::DisplayFormat

// Stretched blits into a locked display surface: the clipped region is
// stretched into a temporary MemoryImage by the memory stretch (filtered, or
// nearest when asked), mirrored if asked, and then blitted like any image.
#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/DisplayFormatPixels.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/StretchFilter.h"

namespace Vell::DisplayFormat {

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
    temp.StretchBlt(src, tempDest, srcRect, Rect(0, 0, cd.width, cd.height), Color::White,
                    DRAWMODE_NORMAL, fastStretch);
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

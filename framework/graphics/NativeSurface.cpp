/*
 * Allocates a surface's zeroed pixel buffer, hands it out through counted locks, copies rectangles
 * between surfaces of the same format (optionally skipping colour-keyed pixels) and keeps a short
 * list of changed rectangles. Blt records its own clipped destination through MarkChanged, which
 * merges overlapping or adjacent rectangles. TakeChanges hands that list over and empties it. A
 * surface whose allocation was refused, or that is marked lost, fails every Lock and Blt.
 */
#include "framework/graphics/NativeSurface.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Vell {

NativeSurface::NativeSurface(int w, int h, const PixelFormat& f, bool inVideoMemory)
    : format(f), videoMemory(inVideoMemory) {
    // A refused size or format returns here, before width, height and pitch are set, so they stay
    // 0 and Valid() is false.
    if (w <= 0 || h <= 0 || (f.bitsPerPixel != 16 && f.bitsPerPixel != 32)) return;
    int bytes = f.bitsPerPixel / 8;
    // Rows start on 4-byte boundaries, as display surfaces do.
    int64_t rowBytes = (static_cast<int64_t>(w) * bytes + 3) & ~int64_t{3};
    // For w = 3 at 16 bits, rowBytes = (6 + 3) & ~3 = 8. Buffers above 2^31 bytes are refused.
    int64_t total = rowBytes * h;
    if (total > (int64_t{1} << 31)) return;
    // The trailing () value-initialises the array, so every pixel starts at zero. nothrow gives
    // null on failure rather than throwing.
    pixels.reset(new (std::nothrow) uint8_t[static_cast<size_t>(total)]());
    if (!pixels) return;
    width = w;
    height = h;
    pitch = static_cast<int>(rowBytes);
}

bool NativeSurface::Lock(SurfaceDesc* out) {
    if (!pixels || lost) return false;
    // Locks nest: each successful Lock adds one, and each Unlock takes one off but never goes
    // below zero.
    ++lockCount;
    if (out) {
        out->pixels = pixels.get();
        out->pitch = pitch;
        out->width = width;
        out->height = height;
    }
    return true;
}

void NativeSurface::Unlock() {
    if (lockCount > 0) --lockCount;
}

bool NativeSurface::Blt(int x, int y, NativeSurface& src, const Rect& srcRect, bool useColorKey) {
    if (!pixels || !src.pixels || lost || src.lost || !(format == src.format)) return false;
    Rect from = srcRect.Intersection(Rect(0, 0, src.width, src.height));
    // Keep the destination position of each source pixel while clipping.
    int dx = x + (from.x - srcRect.x), dy = y + (from.y - srcRect.y);
    // Example: srcRect at x = -2 with x = 5 clips from.x to 0, so dx = 7. Column 0 of the source
    // still lands where it would have unclipped.
    int x0 = std::max(dx, 0), y0 = std::max(dy, 0);
    int x1 = std::min(dx + from.width, width), y1 = std::min(dy + from.height, height);
    if (x1 <= x0 || y1 <= y0) return true;
    MarkChanged(Rect(x0, y0, x1 - x0, y1 - y0));
    int bytes = format.bitsPerPixel / 8;
    for (int row = y0; row < y1; ++row) {
        // The source column and row are offset by as much as the destination was clipped, so
        // clipping either side keeps pixels aligned.
        const uint8_t* s = src.Row(from.y + (row - dy)) + (from.x + (x0 - dx)) * bytes;
        uint8_t* d = Row(row) + x0 * bytes;
        if (!useColorKey || !src.hasColorKey) {
            // memmove copes with a row overlapping itself when src is this surface.
            std::memmove(d, s, static_cast<size_t>(x1 - x0) * bytes);
            continue;
        }
        for (int i = 0; i < x1 - x0; ++i) {
            uint32_t p = 0;
            // Only the low bytes bytes of p are filled and the rest stay 0, so a 16-bit pixel is
            // compared with colorKey as a 16-bit value.
            std::memcpy(&p, s + i * bytes, bytes);
            if (p != src.colorKey) std::memcpy(d + i * bytes, &p, bytes);
        }
    }
    return true;
}

namespace {

int64_t Area(const Rect& r) {
    return static_cast<int64_t>(r.width) * r.height;
}

Rect Bounds(const Rect& a, const Rect& b) {
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.width, b.x + b.width);
    const int y1 = std::max(a.y + a.height, b.y + b.height);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool Inside(const Rect& inner, const Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

} // namespace

void NativeSurface::MarkChanged(const Rect& area) {
    Rect r = area.Intersection(Rect(0, 0, width, height));
    if (r.IsEmpty()) return;
    // Rectangles that cost no more sent as one (the same widget drawn in
    // layers, neighbouring rows of text) are joined, so that the list stays
    // short without sending pixels that did not change.
    for (size_t i = 0; i < changes.size();) {
        const Rect& c = changes[i];
        if (Inside(r, c)) return;
        const Rect joined = Bounds(r, c);
        // Example: (0,0,10,10) and (10,0,10,10) bound a 200-pixel box, no more than 100 + 100, so
        // they are joined. (0,0,10,10) and (20,20,10,10) bound 900 pixels and stay apart.
        if (Inside(c, r) || Area(joined) <= Area(r) + Area(c)) {
            r = joined;
            changes.erase(changes.begin() + static_cast<ptrdiff_t>(i));
            i = 0; // the grown rectangle may now join one already passed
            continue;
        }
        ++i;
    }
    changes.push_back(r);
    // Past kMaxChanges, the whole list collapses into one bounding box, which may include pixels
    // that did not change.
    if (changes.size() > static_cast<size_t>(kMaxChanges)) {
        Rect all = changes.front();
        for (const Rect& c : changes)
            all = Bounds(all, c);
        changes.assign(1, all);
    }
}

std::vector<Rect> NativeSurface::TakeChanges() {
    std::vector<Rect> out;
    // The swap leaves changes empty, so the next frame starts with no recorded changes.
    out.swap(changes);
    return out;
}

} // namespace Vell

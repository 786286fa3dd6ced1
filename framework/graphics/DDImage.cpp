/*
 * Keeps an image's pixels in memory, in a display-format surface, or both, and sends each drawing
 * call down one of three routes: to the 3D renderer when the image is the 3D screen, straight into
 * the surface when its pixels need nothing the surface format lacks, or into the memory pixels
 * otherwise. Two counters keep the copies in step: bitsChangedCount counts pixel changes and
 * surfaceSyncCount records the change the surface last received, so SyncSurface uploads only when
 * they differ. Drawing into the surface goes through BeginDirect and EndDirect, which lock it,
 * mark the touched area and then make the surface the only copy. A surface that is the only copy
 * is read back into memory before it is dropped or rebuilt, so its pixels survive a change of
 * display format.
 */
#include "framework/graphics/DDImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/RotationGeometry.h"

namespace Vell {

namespace {

// The top bits of each channel, as the software blitters convert opaque
// pixels; reading back shifts them up again, so a surface written from its
// own read-back is unchanged (re-initialising the display loses nothing).
uint32_t Pack(uint32_t argb, const PixelFormat& f) {
    // Keeps the channel's top bits: a red of 0xC7 in a five-bit field becomes 0x18 at redShift; a
    // field of no bits gives nothing, and alpha is never packed.
    auto channel = [](uint32_t c, int bits, int shift, uint32_t mask) {
        return bits <= 0 ? 0u : ((c >> (8 - bits)) << shift) & mask;
    };
    return channel((argb >> 16) & 0xFF, f.redBits, f.redShift, f.redMask) |
           channel((argb >> 8) & 0xFF, f.greenBits, f.greenShift, f.greenMask) |
           channel(argb & 0xFF, f.blueBits, f.blueShift, f.blueMask);
}

uint32_t Unpack(uint32_t p, const PixelFormat& f) {
    auto channel = [p](int bits, int shift, uint32_t mask) {
        // Puts the field's bits back at the top of the byte with zeros below, so 0x18 in five bits
        // reads as 0xC0; packing 0xC0 again gives 0x18, which keeps a read-back surface stable
        // after the first loss.
        return bits <= 0 ? 0u : ((p & mask) >> shift) << (8 - bits);
    };
    return 0xFF000000u | channel(f.redBits, f.redShift, f.redMask) << 16 |
           channel(f.greenBits, f.greenShift, f.greenMask) << 8 |
           channel(f.blueBits, f.blueShift, f.blueMask);
}

// Magenta marks the transparent pixels of a surface; an opaque pixel that
// would read as the key is moved one green step away.
uint32_t ColorKeyOf(const PixelFormat& f) {
    // Full red and full blue with no green; because green is zero here, flipping its lowest bit in
    // Upload can never produce the key again.
    return f.redMask | f.blueMask;
}

// Any depth other than 32 is read as 16 bits; memcpy reads rows whose pitch may leave pixels
// unaligned.
uint32_t ReadNative(const uint8_t* row, int x, int bpp) {
    if (bpp == 32) {
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    }
    uint16_t p;
    std::memcpy(&p, row + x * 2, 2);
    return p;
}

// The 16-bit case keeps only the low half of the packed value, which is where a 16-bit format's
// masks lie.
void WriteNative(uint8_t* row, int x, int bpp, uint32_t p) {
    if (bpp == 32) {
        std::memcpy(row + x * 4, &p, 4);
        return;
    }
    uint16_t v = static_cast<uint16_t>(p);
    std::memcpy(row + x * 2, &v, 2);
}

enum class Route { D3D, Surface, Memory };

} // namespace

DDImage::DDImage(DDInterface* d) : display(d) {
    // Registration lets the display find its images, for instance to rebuild their surfaces when
    // it is initialised again.
    if (display) display->AddDDImage(this);
}

DDImage::~DDImage() {
    // The display may be going away on another thread; it clears display under this lock.
    std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
    // The surface is dropped after unregistering and still under the lock, so the display cannot
    // reach a half-destroyed image.
    if (display) display->RemoveDDImage(this);
    DropSurface();
}

bool DDImage::IsScreen3D() const {
    // Only this image, while the display is in 3D mode with a renderer, has its pixels held by the
    // renderer instead of a surface or memory.
    return display && display->is3D && display->d3d && display->screenImage.get() == this;
}

bool DDImage::IsCursorArea() const {
    return display &&
           (display->oldCursorAreaImage.get() == this || display->newCursorAreaImage.get() == this);
}

bool DDImage::DrawsToSurface() const {
    // A surface holds opaque pixels plus one key colour, so images drawn with per-pixel alpha or
    // transparency, or ones that must be drawn in memory, stay in memory.
    if (!display || drawToBits || hasAlpha || hasTrans) return false;
    // In 3D mode only the cursor areas are drawn through surfaces; every other image is drawn by
    // the renderer from its memory pixels.
    if (display->is3D && !IsCursorArea()) return false;
    if (surface) return true;
    // Without a surface yet, one can only be made at 16 or 32 bits and for a non-empty image;
    // GenerateSurface checks the same.
    return (display->bitsPerPixel == 16 || display->bitsPerPixel == 32) && width > 0 && height > 0;
}

void DDImage::DropSurface() {
    // Writes nothing when there is nothing to drop: images being filled on the
    // loading thread are looked at by a display Init on the main thread.
    if (!surface && !ownedSurface) return;
    // An image dropped while locked releases the surface lock first, so nested locks do not leave
    // it held.
    if (surface && lockCount > 0) surface->Unlock();
    lockCount = 0;
    surface = nullptr;
    ownedSurface.reset();
    // Minus one marks whatever surface comes next as never uploaded.
    surfaceSyncCount = -1;
}

// Adopts a surface owned elsewhere: ownedSurface stays empty, so SetVideoMemory leaves it alone
// and only DropSurface forgets it.
void DDImage::SetSurface(NativeSurface* s) {
    if (s == surface) return;
    DropSurface();
    bits.reset();
    palette.reset();
    colorIndices.reset();
    // The memory pixels are discarded because the adopted surface now holds the image; its size
    // becomes the image size.
    MemoryImage::PurgeBits();
    surface = s;
    if (s) {
        width = s->width;
        height = s->height;
    }
    bitsChanged = false;
    // Counting the surface as in step stops SyncSurface from overwriting the adopted pixels with
    // the memory ones.
    surfaceSyncCount = bitsChangedCount;
}

void DDImage::Upload() {
    // Which pixels get the colour key depends on the pixels as they are now.
    CommitBits();
    SurfaceDesc desc;
    if (!surface || !HasPixels() || !surface->Lock(&desc)) return;
    const PixelFormat& f = surface->format;
    const bool keyed = hasTrans;
    const uint32_t key = ColorKeyOf(f);
    // Only the overlap of image and surface is written, so a surface smaller than the image is
    // never overrun.
    const int w = std::min(width, desc.width), h = std::min(height, desc.height);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = desc.pixels + static_cast<ptrdiff_t>(y) * desc.pitch;
        const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < w; ++x) {
            // Images held as a palette are expanded through their indices when there is no plain
            // pixel array.
            uint32_t argb = bits ? bits[base + x] : palette[colorIndices[base + x]];
            uint32_t p;
            // Only fully transparent pixels become the key; any other alpha is packed as if
            // opaque, which is why DrawsToSurface keeps alpha images away from surfaces.
            if (keyed && (argb >> 24) == 0) {
                p = key;
            } else {
                p = Pack(argb, f);
                if (keyed && p == key) p ^= 1u << f.greenShift;
            }
            WriteNative(row, x, f.bitsPerPixel, p);
        }
    }
    surface->hasColorKey = keyed;
    surface->colorKey = key;
    surface->MarkChanged(Rect(0, 0, w, h));
    surface->Unlock();
    surfaceSyncCount = bitsChangedCount;
}

void DDImage::SyncSurface() {
    if (surface && HasPixels() && surfaceSyncCount != bitsChangedCount) Upload();
}

void DDImage::ReadBack() {
    SurfaceDesc desc;
    if (!surface || width <= 0 || height <= 0 || !surface->Lock(&desc)) return;
    const int64_t n = PixelCount();
    // One extra word holds kGuardWord after the pixels; on a failed allocation the old memory
    // pixels are kept unchanged.
    std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[static_cast<size_t>(n) + 1]);
    if (!fresh) {
        surface->Unlock();
        return;
    }
    // Zeroing leaves transparent black wherever the surface is smaller than the image.
    std::memset(fresh.get(), 0, static_cast<size_t>(n) * 4);
    fresh[static_cast<size_t>(n)] = kGuardWord;
    const PixelFormat& f = surface->format;
    bool sawKey = false;
    const int w = std::min(width, desc.width), h = std::min(height, desc.height);
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = desc.pixels + static_cast<ptrdiff_t>(y) * desc.pitch;
        uint32_t* out = fresh.get() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < w; ++x) {
            uint32_t p = ReadNative(row, x, f.bitsPerPixel);
            if (surface->hasColorKey && p == surface->colorKey) {
                out[x] = 0;
                sawKey = true;
            } else {
                out[x] = Unpack(p, f);
            }
        }
    }
    surface->Unlock();
    bits = std::move(fresh);
    // A key pixel means the image has transparency; a forced mode keeps hasTrans as it was set.
    if (!forcedMode) hasTrans = hasTrans || sawKey;
    // Reading back changes no pixel: the surface stays in step with the copy.
    surfaceSyncCount = bitsChangedCount;
}

bool DDImage::GenerateSurface() {
    if (!display || (display->bitsPerPixel != 16 && display->bitsPerPixel != 32) || width <= 0 ||
        height <= 0)
        return false;
    PixelFormat format = display->GetPixelFormat();
    // A surface already in the display's format is reused and merely brought up to date.
    if (surface && surface->format == format) {
        SyncSurface();
        return true;
    }
    // With no memory pixels and a surface that is not the master copy there is nothing to fill a
    // new surface from.
    if (!HasPixels() && !SurfaceIsMaster()) return false;
    // When the old surface is the only copy, DeleteSurface reads it back first, so a failed
    // creation below still leaves the pixels in memory.
    DeleteSurface();
    auto made = std::make_unique<NativeSurface>(width, height, format, videoMemory);
    if (!made->Valid()) return false;
    ownedSurface = std::move(made);
    surface = ownedSurface.get();
    // Forces the Upload below to fill the new surface even if the counters happened to match.
    surfaceSyncCount = -1;
    Upload();
    return true;
}

void DDImage::DeleteSurface() {
    if (!surface) return;
    if (SurfaceIsMaster()) ReadBack();
    DropSurface();
}

bool DDImage::LockSurface() {
    // Callers that mark their own area use LockUnmarked; this one marks the whole surface changed.
    if (!LockUnmarked()) return false;
    surface->MarkAllChanged();
    return true;
}

bool DDImage::LockUnmarked() {
    // The 3D screen is never locked; its pixels are reached only through the renderer.
    if (IsScreen3D()) return false;
    // Nested locks only count up; the surface is locked once and lockedDesc stays valid until the
    // count returns to zero.
    if (lockCount > 0) {
        ++lockCount;
        return true;
    }
    if (!surface) return false;
    // Syncing before locking gives the locked pixels the latest memory drawing.
    SyncSurface();
    if (!surface->Lock(&lockedDesc)) return false;
    lockCount = 1;
    return true;
}

void DDImage::UnlockSurface() {
    // Unlocks beyond the lock count are ignored, so an unmatched unlock cannot drive lockCount
    // below zero.
    if (IsScreen3D() || lockCount == 0) return;
    if (--lockCount == 0 && surface) surface->Unlock();
}

void DDImage::SetVideoMemory(bool inVideoMemory) {
    if (inVideoMemory == videoMemory) return;
    videoMemory = inVideoMemory;
    // Only an owned surface is rebuilt in the new memory kind; an adopted one, or an image with no
    // surface yet, just keeps the setting for later.
    if (ownedSurface) {
        DeleteSurface();
        GenerateSurface();
    }
}

bool DDImage::Palettize() {
    wantPalettize = true;
    return MemoryImage::Palettize();
}

uint32_t* DDImage::GetBits() {
    // Each call replaces bits with the renderer's frame, alpha forced opaque; when reading fails
    // or the size does not match, the existing pixels are used.
    if (IsScreen3D()) {
        // The frame lives in the renderer: read it afresh every time.
        std::vector<uint32_t> frame;
        if (display->d3d->ReadBack(&frame) && frame.size() == static_cast<size_t>(PixelCount())) {
            std::unique_ptr<uint32_t[]> fresh(new (std::nothrow) uint32_t[frame.size() + 1]);
            if (fresh) {
                for (size_t i = 0; i < frame.size(); ++i)
                    fresh[i] = frame[i] | 0xFF000000u;
                fresh[frame.size()] = kGuardWord;
                bits = std::move(fresh);
                surfaceSyncCount = bitsChangedCount;
                return bits.get();
            }
        }
    }
    if (bits) return bits.get();
    // A surface that is the only copy is read back on demand, so memory pixels exist again until
    // the next direct drawing.
    if (SurfaceIsMaster()) {
        ReadBack();
        if (bits) return bits.get();
    }
    return MemoryImage::GetBits();
}

void DDImage::BitsChanged() {
    MemoryImage::BitsChanged();
}
void DDImage::PurgeBits() {
    MemoryImage::PurgeBits();
}
void DDImage::DeleteExtraBuffers() {
    MemoryImage::DeleteExtraBuffers();
}

void DDImage::ReleaseAll() {
    MemoryImage::ReleaseAll();
    // The screen and the cursor areas are surfaces only; they keep them.
    if (!noBits) DeleteSurface();
}

void DDImage::CommitBits() {
    // Drawn straight into the surface: no memory pixels to classify.
    if (SurfaceIsMaster()) {
        bitsChanged = false;
        return;
    }
    MemoryImage::CommitBits();
}

void DDImage::Create(int w, int h) {
    DropSurface();
    MemoryImage::Create(w, h);
}

void DDImage::SetBits(const uint32_t* pixels, int w, int h) {
    if (w != width || h != height) DropSurface();
    MemoryImage::SetBits(pixels, w, h);
    AfterMemoryDraw();
}

void DDImage::Clear() {
    MemoryImage::Clear();
    AfterMemoryDraw();
}

void DDImage::AfterMemoryDraw() {
    // Only images kept without memory pixels push the drawing into their surface and discard the
    // memory copy again; the sync must come before the reset.
    if (!noBits || !surface) return;
    SyncSurface();
    bits.reset();
    palette.reset();
    colorIndices.reset();
    MemoryImage::PurgeBits();
    bitsChanged = false;
}

bool DDImage::BeginDirect(const Rect& area) {
    // A surface is made on first use, and only the area about to be drawn is marked changed.
    if (!surface && !GenerateSurface()) return false;
    if (!LockUnmarked()) return false;
    surface->MarkChanged(area);
    return true;
}

void DDImage::EndDirect() {
    UnlockSurface();
    // The unlock comes first so MakeSurfaceMaster runs with the drawing finished in the surface.
    MakeSurfaceMaster();
}

void DDImage::MakeSurfaceMaster() {
    bits.reset();
    palette.reset();
    colorIndices.reset();
    MemoryImage::PurgeBits();
    // In 3D mode the extra buffers built from memory pixels are dropped too, since they no longer
    // match.
    if (display && display->is3D) MemoryImage::DeleteExtraBuffers();
    // Raising the count and matching the surface to it at once records a change of pixels without
    // scheduling an Upload that would overwrite the direct drawing.
    ++bitsChangedCount;
    surfaceSyncCount = bitsChangedCount;
    bitsChanged = false;
}

namespace {

Route RouteOf(DDImage* image) {
    // Committing first brings hasAlpha and hasTrans up to date with the pixels before
    // DrawsToSurface checks them.
    image->CommitBits();
    if (image->IsScreen3D()) return Route::D3D;
    // When the surface cannot be made the call falls back to memory drawing.
    if (image->DrawsToSurface() && (image->surface || image->GenerateSurface()))
        return Route::Surface;
    return Route::Memory;
}

// Drawing an image onto its own surface reads from a copy of its pixels.
MemoryImage* SourceOf(Image* src, DDImage* dest, std::unique_ptr<MemoryImage>& copy) {
    // A source that is not a MemoryImage comes out null and DrawDirectFrom then draws nothing.
    auto* mem = dynamic_cast<MemoryImage*>(src);
    // Drawing into its own surface would lock it and drop the pixels being read, so the image
    // draws from a snapshot of itself.
    if (mem != dest) return mem;
    const uint32_t* p = dest->GetBits();
    if (!p) return nullptr;
    copy = std::make_unique<MemoryImage>();
    copy->SetBits(p, dest->width, dest->height);
    return copy.get();
}

// The pixels a line may touch: its end points' box grown by one pixel (ends
// that are not numbers, or far away, leave the whole image to the drawer).
Rect LineBounds(double x0, double y0, double x1, double y1, int width, int height) {
    const Rect all(0, 0, width, height);
    for (double v : {x0, y0, x1, y1})
        if (!std::isfinite(v) || std::fabs(v) > 1e8) return all;
    // For a line from (2.5, 3) to (10, 3) this gives left 1, top 2, right 12, bottom 5: Rect(1, 2,
    // 11, 3), then cut to the image.
    const int left = static_cast<int>(std::floor(std::min(x0, x1))) - 1;
    const int top = static_cast<int>(std::floor(std::min(y0, y1))) - 1;
    const int right = static_cast<int>(std::ceil(std::max(x0, x1))) + 2;
    const int bottom = static_cast<int>(std::ceil(std::max(y0, y1))) + 2;
    return Rect(left, top, right - left, bottom - top).Intersection(all);
}

// Where a rotated blit lands: the box its drawer visits.
Rect RotatedBounds(Image* src, float x, float y, const Rect& srcRect, const Rect& clip, int width,
                   int height, double angle, float cx, float cy) {
    if (!src) return Rect();
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    RotationGeometry geo;
    // A source area or geometry that yields nothing gives an empty box, so nothing is marked
    // changed.
    if (sr.IsEmpty() || !geo.SetUp(sr, x, y, clip, width, height, angle, cx, cy)) return Rect();
    return Rect(geo.x0, geo.y0, geo.x1 - geo.x0, geo.y1 - geo.y0);
}

} // namespace

template <class Draw> void DDImage::DrawDirectFrom(Image* src, const Rect& area, Draw draw) {
    // The snapshot, when one is needed, lives until the drawing and EndDirect are done.
    std::unique_ptr<MemoryImage> copy;
    MemoryImage* from = SourceOf(src, this, copy);
    if (from && BeginDirect(area)) {
        draw(from);
        EndDirect();
    }
}

bool DDImage::PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                       int drawMode, int offsetX, int offsetY) {
    // Polygons have no surface path: away from the 3D screen they are always filled in memory.
    if (RouteOf(this) == Route::D3D)
        return display->d3d->PolyFill(points, count, clip, color, drawMode, offsetX, offsetY);
    bool done = MemoryImage::PolyFill(points, count, clip, color, drawMode, offsetX, offsetY);
    AfterMemoryDraw();
    return done;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->FillRect(rect, color, drawMode);
        return;
    case Route::Surface:
        if (BeginDirect(rect)) {
            DisplayFormat::FillRect(lockedDesc, *display, rect, color, drawMode);
            EndDirect();
        }
        return;
    case Route::Memory:
        MemoryImage::FillRect(rect, color, drawMode);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::ClearRect(const Rect& rect) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->FillRect(rect, Color::Black, DRAWMODE_NORMAL);
        return;
    case Route::Surface:
        if (BeginDirect(rect)) {
            DisplayFormat::FillRect(lockedDesc, *display, rect, Color::Black, DRAWMODE_NORMAL);
            EndDirect();
        }
        return;
    case Route::Memory:
        MemoryImage::ClearRect(rect);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::DrawLine(double startX, double startY, double endX, double endY, const Color& color,
                       int drawMode) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->DrawLine(startX, startY, endX, endY, color, drawMode);
        return;
    case Route::Surface:
        if (BeginDirect(LineBounds(startX, startY, endX, endY, width, height))) {
            DisplayFormat::DrawLine(lockedDesc, *display, startX, startY, endX, endY, color,
                                    drawMode);
            EndDirect();
        }
        return;
    case Route::Memory:
        // Lines exist only in the display format.
        return;
    }
}

void DDImage::FillScanLines(const Span* spans, int count, const Color& color, int drawMode) {
    // The 3D and memory routes fill through Image's own span loop.
    if (RouteOf(this) != Route::Surface) {
        Image::FillScanLines(spans, count, color, drawMode);
        return;
    }
    // One lock for all the spans.
    if (!LockUnmarked()) return;
    // Each span marks its own row, so the surface records only the touched strips instead of the
    // whole image.
    for (int i = 0; i < count; ++i)
        surface->MarkChanged(Rect(spans[i].x, spans[i].y, spans[i].width, 1));
    Image::FillScanLines(spans, count, color, drawMode);
    UnlockSurface();
}

bool DDImage::SurfaceBlt(DDImage* src, int x, int y, const Rect& srcRect) {
    // Both images need surfaces and must differ; a surface cannot blit onto itself here.
    if (!surface || !src->surface || src == this) return false;
    // Both surfaces are brought up to date so the blit copies the current pixels into current
    // pixels.
    src->SyncSurface();
    SyncSurface();
    // A surface blit needs the destination unlocked.
    const bool held = lockCount > 0;
    if (held) surface->Unlock();
    bool done = surface->Blt(x, y, *src->surface, srcRect, src->hasTrans);
    // Relocking refreshes lockedDesc, whose pixel pointer may not survive the unlock.
    if (held) surface->Lock(&lockedDesc);
    if (!done) return false;
    MakeSurfaceMaster();
    return true;
}

void DDImage::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    auto* srcMem = dynamic_cast<MemoryImage*>(src);
    // Committing the source first makes its hasAlpha current for the plain test below.
    if (srcMem) srcMem->CommitBits();
    auto* srcDD = dynamic_cast<DDImage*>(src);
    // A plain copy changes no colour, so a surface-to-surface blit gives the same result as
    // drawing pixel by pixel.
    const bool plain = drawMode == DRAWMODE_NORMAL && color == Color::White && srcDD &&
                       srcDD != this && srcDD->surface && !srcDD->hasAlpha;
    switch (RouteOf(this)) {
    case Route::D3D:
        // When the surface blit fails the renderer draws the source instead.
        if (plain && SurfaceBlt(srcDD, x, y, srcRect)) return;
        display->d3d->Blt(src, x, y, srcRect, color, drawMode);
        return;
    case Route::Surface: {
        // A copy from video memory into system memory is left to the software blitter.
        if (plain && !(srcDD->surface->videoMemory && !surface->videoMemory) &&
            SurfaceBlt(srcDD, x, y, srcRect))
            return;
        DrawDirectFrom(src, Rect(x, y, srcRect.width, srcRect.height), [&](MemoryImage* from) {
            DisplayFormat::Blt(lockedDesc, *display, from, x, y, srcRect, color, drawMode, !noBits);
        });
        return;
    }
    case Route::Memory:
        MemoryImage::Blt(src, x, y, srcRect, color, drawMode);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->BltF(src, x, y, srcRect, clip, color, drawMode);
        return;
    case Route::Surface: {
        // A fractional blit is drawn as a rotation by zero so it shares the rotated blitter and
        // its bounds.
        DrawDirectFrom(src, RotatedBounds(src, x, y, srcRect, clip, width, height, 0.0, 0.0f, 0.0f),
                       [&](MemoryImage* from) {
                           DisplayFormat::BltRotated(lockedDesc, *display, from, x, y, srcRect,
                                                     clip, color, drawMode, 0.0, 0.0f, 0.0f);
                       });
        return;
    }
    case Route::Memory:
        MemoryImage::BltF(src, x, y, srcRect, clip, color, drawMode);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, double angle, float centerX,
                         float centerY) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->BltRotated(src, x, y, srcRect, clip, color, drawMode, angle, centerX,
                                 centerY);
        return;
    case Route::Surface: {
        DrawDirectFrom(
            src, RotatedBounds(src, x, y, srcRect, clip, width, height, angle, centerX, centerY),
            [&](MemoryImage* from) {
                DisplayFormat::BltRotated(lockedDesc, *display, from, x, y, srcRect, clip, color,
                                          drawMode, angle, centerX, centerY);
            });
        return;
    }
    case Route::Memory:
        MemoryImage::BltRotated(src, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, bool fastStretch) {
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->StretchBlt(src, destRect, srcRect, clip, color, drawMode, fastStretch, false);
        return;
    case Route::Surface: {
        // Only the part of the destination inside the clip is marked changed.
        DrawDirectFrom(src, destRect.Intersection(clip), [&](MemoryImage* from) {
            DisplayFormat::StretchBlt(lockedDesc, *display, from, destRect, srcRect, clip, color,
                                      drawMode, fastStretch, false);
        });
        return;
    }
    case Route::Memory:
        MemoryImage::StretchBlt(src, destRect, srcRect, clip, color, drawMode, fastStretch);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::BltMirror(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                        int drawMode) {
    const Rect destRect(x, y, srcRect.width, srcRect.height);
    // A mirrored blit is clipped to the whole image and always stretched the fast way.
    const Rect clip(0, 0, width, height);
    switch (RouteOf(this)) {
    case Route::D3D:
        display->d3d->StretchBlt(src, destRect, srcRect, clip, color, drawMode, true, true);
        return;
    case Route::Surface: {
        // A mirrored copy is a stretch to the same size, flipped.
        DrawDirectFrom(src, destRect.Intersection(clip), [&](MemoryImage* from) {
            DisplayFormat::StretchBlt(lockedDesc, *display, from, destRect, srcRect, clip, color,
                                      drawMode, true, true);
        });
        return;
    }
    case Route::Memory:
        MemoryImage::BltMirror(src, x, y, srcRect, color, drawMode);
        AfterMemoryDraw();
        return;
    }
}

void DDImage::StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect,
                               const Rect& clip, const Color& color, int drawMode,
                               bool fastStretch) {
    switch (RouteOf(this)) {
    case Route::D3D:
        // The last argument asks the renderer for the mirrored copy; the same call serves
        // BltMirror and StretchBlt.
        display->d3d->StretchBlt(src, destRect, srcRect, clip, color, drawMode, fastStretch, true);
        return;
    case Route::Surface: {
        DrawDirectFrom(src, destRect.Intersection(clip), [&](MemoryImage* from) {
            DisplayFormat::StretchBlt(lockedDesc, *display, from, destRect, srcRect, clip, color,
                                      drawMode, fastStretch, true);
        });
        return;
    }
    case Route::Memory:
        MemoryImage::StretchBltMirror(src, destRect, srcRect, clip, color, drawMode, fastStretch);
        AfterMemoryDraw();
        return;
    }
}

} // namespace Vell

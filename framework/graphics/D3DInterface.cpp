// 3D mode: the screen is a render target on the accelerated renderer, kept
// from frame to frame (widgets repaint only what changed), and every drawing
// operation on it becomes triangles. Fills and lines are untextured; image
// draws are textured quads with the image's pixels in a texture made on first
// use and remade when the image's pixels change. Images may die on the loading
// thread: their textures are then handed to the drawing thread to release.
#include "framework/graphics/D3DInterface.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/platform/GpuRenderer.h"
#include "framework/platform/Platform.h"

namespace Vell {

// One texture per MemoryImage, keyed by pointer and tagged with the change count it was filled at.
// Both containers are used only under the registry's display lock.
struct D3DInterface::Textures {
    struct Entry {
        std::unique_ptr<GpuTexture> texture;
        int changeCount = 0; // the image's bitsChangedCount the texture was made from
    };
    std::unordered_map<MemoryImage*, Entry> byImage;
    std::vector<std::unique_ptr<GpuTexture>> dead; // dropped off the drawing thread
};

namespace {

// The interface whose hook the registry holds (under the display lock): a
// newer interface may have taken the hook over before an older one cleans up.
D3DInterface* hookOwner = nullptr;

// Clamps each component and packs ARGB: Color(300, -5, 10, 128) gives 0x80FF000A.
uint32_t PackColor(const Color& c) {
    auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
    return (clamp(c.alpha) << 24) | (clamp(c.red) << 16) | (clamp(c.green) << 8) | clamp(c.blue);
}

// Only normal and additive modes are supported. Any other mode returns false, and callers then
// draw nothing.
bool BlendFor(int drawMode, GpuBlend* blend) {
    if (drawMode == DRAWMODE_NORMAL)
        *blend = GpuBlend::Normal;
    else if (drawMode == DRAWMODE_ADDITIVE)
        *blend = GpuBlend::Additive;
    else
        return false;
    return true;
}

// Two triangles (tl, tr, br and tl, br, bl) with zero texture coordinates, for untextured fills.
void AddRect(std::vector<GpuVertex>& v, float x0, float y0, float x1, float y1, uint32_t color) {
    const GpuVertex tl{x0, y0, color, 0, 0}, tr{x1, y0, color, 0, 0};
    const GpuVertex br{x1, y1, color, 0, 0}, bl{x0, y1, color, 0, 0};
    v.insert(v.end(), {tl, tr, br, tl, br, bl});
}

// Rejects NaN, infinities and magnitudes of 1e7 or more before they are turned into int or float
// positions.
bool Finite(double v) {
    return std::isfinite(v) && std::fabs(v) < 1e7;
}

} // namespace

D3DInterface::D3DInterface() : textures(std::make_unique<Textures>()) {}

D3DInterface::~D3DInterface() {
    Cleanup();
}

bool D3DInterface::Init(DDInterface* d) {
    // Cleanup first, so a second Init drops the earlier renderer, textures and hook.
    Cleanup();
    display = d;
    errorText.clear();
    if (!display) {
        errorText = "no display";
        return false;
    }
    std::string error;
    renderer = display->platform.OpenGpuRenderer(&error);
    // Each failure sets errorText and resets what was made, so later drawing calls find no
    // renderer and return.
    if (!renderer) {
        errorText = error.empty() ? "no accelerated renderer" : error;
        return false;
    }
    if (display->width <= 0 || display->height <= 0) {
        errorText = "no drawing area";
        renderer.reset();
        return false;
    }
    scene = renderer->CreateTarget(display->width, display->height, &error);
    // The scene is kept between frames, so it starts cleared to opaque black.
    if (!scene || !renderer->SetTarget(scene.get()) || !renderer->Clear(0xFF000000u)) {
        errorText = error.empty() ? "the screen cannot be drawn into" : error;
        scene.reset();
        renderer.reset();
        return false;
    }
    // RemoveImage compares the calling thread with this to decide whether a texture may be
    // released at once.
    owner = std::this_thread::get_id();
    {
        std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
        // The registry calls the hook when an image goes away. Installing it and setting hookOwner
        // under the display lock lets Cleanup check ownership safely.
        ImageRegistry::Instance().SetTextureHook(
            [this](MemoryImage* image) { RemoveImage(image); });
        hookOwner = this;
        hookInstalled = true;
    }
    return true;
}

void D3DInterface::Cleanup() {
    {
        std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
        // Unhooks only if this interface still owns the hook, so cleaning up an older interface
        // leaves a newer one's hook in place.
        if (hookInstalled && hookOwner == this) {
            ImageRegistry::Instance().SetTextureHook(nullptr);
            hookOwner = nullptr;
        }
        hookInstalled = false;
        // Textures are released on the calling thread, before the renderer that made them.
        textures->byImage.clear();
        textures->dead.clear();
    }
    scene.reset();
    renderer.reset();
}

bool D3DInterface::DeviceLost() const {
    return renderer && renderer->DeviceLost();
}

void D3DInterface::EndScene() {
    // Releases textures that other threads dropped during the frame.
    DropDeadTextures();
}

bool D3DInterface::PresentScene() {
    // False without a renderer or scene, or when the device is lost.
    if (!renderer || !scene || renderer->DeviceLost()) return false;
    return renderer->PresentTarget(scene.get());
}

bool D3DInterface::ReadBack(std::vector<uint32_t>* pixels) {
    // Begin makes the scene the target with no clip before reading it back.
    if (!Begin(nullptr)) return false;
    return renderer->ReadTarget(pixels);
}

int D3DInterface::TextureCount() {
    std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
    return static_cast<int>(textures->byImage.size());
}

void D3DInterface::DropDeadTextures() {
    std::vector<std::unique_ptr<GpuTexture>> dead;
    {
        std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
        // Swapped out under the lock; the local vector then destroys the textures after the lock
        // is released, on this thread.
        dead.swap(textures->dead);
    }
}

// Every drawing call starts here. It frees queued textures, makes the scene the target and sets
// the clip (null for none). A failure is recorded in threeDTrouble.
bool D3DInterface::Begin(const Rect* clip) {
    if (!renderer || !scene) return false;
    DropDeadTextures();
    const bool begun = renderer->SetTarget(scene.get()) && renderer->SetClip(clip);
    threeDTrouble.store(!begun);
    return begun;
}

void D3DInterface::RemoveImage(MemoryImage* image) {
    std::unique_ptr<GpuTexture> texture;
    {
        std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
        auto it = textures->byImage.find(image);
        if (it == textures->byImage.end()) return;
        // On the owning thread the texture is destroyed when this local leaves scope, after the
        // lock is released.
        texture = std::move(it->second.texture);
        textures->byImage.erase(it);
        if (std::this_thread::get_id() != owner) {
            // The renderer belongs to the drawing thread.
            textures->dead.push_back(std::move(texture));
            return;
        }
    }
}

// Returns the cached texture while the image's change count matches; otherwise it refills or makes
// one. Returns null for non-memory images, empty images and images beyond the renderer's size
// limit, and callers then skip the draw.
GpuTexture* D3DInterface::TextureFor(Image* src) {
    auto* image = dynamic_cast<MemoryImage*>(src);
    if (!image || image->width <= 0 || image->height <= 0 || !renderer) return nullptr;
    const int limit = renderer->MaxTextureSize();
    if (limit > 0 && (image->width > limit || image->height > limit)) return nullptr;

    // Held for the rest of the method, texture creation included.
    std::lock_guard<std::recursive_mutex> guard(ImageRegistry::Instance().DisplayLock());
    auto found = textures->byImage.find(image);
    if (found != textures->byImage.end() && found->second.texture &&
        found->second.changeCount == image->bitsChangedCount)
        return found->second.texture.get();

    // A palettized image is expanded here rather than through GetBits, which
    // would give up its compact form for good.
    std::vector<uint32_t> expanded;
    const uint32_t* pixels = image->bits.get();
    if (!pixels && image->palette && image->colorIndices) {
        expanded.resize(static_cast<size_t>(image->PixelCount()));
        for (size_t i = 0; i < expanded.size(); ++i)
            expanded[i] = image->palette[image->colorIndices[i]];
        pixels = expanded.data();
    }
    if (!pixels) pixels = image->GetBits();
    if (!pixels) return nullptr;
    // Captured after the pixels are in hand; that is the state being uploaded.
    const int changeCount = image->bitsChangedCount;

    // An out-of-date texture of the same size takes the new pixels. Looked up
    // again: getting the pixels may have read a surface back, and the entry is
    // not trusted across that.
    found = textures->byImage.find(image);
    // If the update fails, a new texture is made below.
    if (found != textures->byImage.end() && found->second.texture &&
        renderer->UpdateTexture(found->second.texture.get(), pixels)) {
        found->second.changeCount = changeCount;
        return found->second.texture.get();
    }
    auto texture = renderer->CreateTexture(pixels, image->width, image->height, nullptr);
    if (!texture) return nullptr;
    // operator[] inserts a new entry or reuses the existing one; assigning the new texture
    // releases the old one.
    Textures::Entry& entry = textures->byImage[image];
    entry.texture = std::move(texture);
    entry.changeCount = changeCount;
    return entry.texture.get();
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
    GpuBlend blend;
    // Empty rects, fully transparent colours and unsupported modes draw nothing. The rect is not
    // clipped here.
    if (rect.width <= 0 || rect.height <= 0 || color.alpha <= 0 || !BlendFor(drawMode, &blend) ||
        !Begin(nullptr))
        return;
    std::vector<GpuVertex> v;
    AddRect(v, static_cast<float>(rect.x), static_cast<float>(rect.y),
            static_cast<float>(rect.x + rect.width), static_cast<float>(rect.y + rect.height),
            PackColor(color));
    renderer->DrawTriangles(v.data(), static_cast<int>(v.size()), nullptr, blend,
                            GpuFilter::Nearest);
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                            int drawMode) {
    GpuBlend blend;
    if (!Finite(x1) || !Finite(y1) || !Finite(x2) || !Finite(y2) || !BlendFor(drawMode, &blend) ||
        !Begin(nullptr))
        return;
    // One pixel per step along the longer axis, both end points included, as
    // the software line drawers cover it.
    const double dx = x2 - x1, dy = y2 - y1;
    // For example, (0,0) to (3,1) gives 3 steps at t = 0, 1/3, 2/3 and 1, which truncate to pixels
    // (0,0), (1,0), (2,0) and (3,1).
    const int steps = static_cast<int>(std::max(std::fabs(dx), std::fabs(dy)));
    // Lines longer than 65536 steps are not drawn at all.
    if (steps > 1 << 16) return;
    const uint32_t c = PackColor(color);
    std::vector<GpuVertex> v;
    v.reserve(static_cast<size_t>(steps + 1) * 6);
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        const auto px = static_cast<float>(static_cast<int>(x1 + dx * t));
        const auto py = static_cast<float>(static_cast<int>(y1 + dy * t));
        AddRect(v, px, py, px + 1, py + 1, c);
    }
    renderer->DrawTriangles(v.data(), static_cast<int>(v.size()), nullptr, blend,
                            GpuFilter::Nearest);
}

bool D3DInterface::PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                            int drawMode, int offsetX, int offsetY) {
    GpuBlend blend;
    // Returns false only for bad input or when Begin fails; an empty clip or a transparent colour
    // still returns true.
    if (!points || count < 3 || !BlendFor(drawMode, &blend)) return false;
    const Rect area =
        clip.Intersection(Rect(0, 0, display ? display->width : 0, display ? display->height : 0));
    if (!Begin(nullptr)) return false;
    if (area.IsEmpty() || color.alpha <= 0) return true;
    int minY = points[0].y, maxY = points[0].y;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Rows run from y0 to y1 - 1, in screen space after the offset.
    const int y0 = std::max(minY + offsetY, area.y);
    const int y1 = std::min(maxY + offsetY, area.y + area.height);
    const uint32_t c = PackColor(color);
    std::vector<GpuVertex> v;
    std::vector<double> crossings;
    // Even-odd spans through the pixel centres of each row.
    for (int y = y0; y < y1; ++y) {
        // Each row is sampled at its pixel centre, in the polygon's own coordinates.
        const double sy = y + 0.5 - offsetY;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[(i + 1) % count];
            // The half-open test counts a vertex only once between its two edges and skips
            // horizontal edges, which keeps b.y - a.y nonzero.
            if ((a.y <= sy && sy < b.y) || (b.y <= sy && sy < a.y))
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y) + offsetX);
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2) {
            // A span covers the pixels whose centres lie in [crossing k, crossing k+1): crossings
            // 2.3 and 5.5 give xa = 2 and xb = 5, which is pixels 2 to 4.
            const int xa = std::max(static_cast<int>(std::ceil(crossings[k] - 0.5)), area.x);
            const int xb =
                std::min(static_cast<int>(std::ceil(crossings[k + 1] - 0.5)), area.x + area.width);
            if (xb > xa)
                AddRect(v, static_cast<float>(xa), static_cast<float>(y), static_cast<float>(xb),
                        static_cast<float>(y + 1), c);
        }
    }
    // The whole polygon goes out as one draw call.
    if (!v.empty())
        renderer->DrawTriangles(v.data(), static_cast<int>(v.size()), nullptr, blend,
                                GpuFilter::Nearest);
    return true;
}

// Corners are in the order top-left, top-right, bottom-right, bottom-left. The colour goes on
// every vertex as a tint.
void D3DInterface::DrawImageQuad(Image* src, const float (&x)[4], const float (&y)[4],
                                 const Rect& srcRect, const Color& color, int drawMode, bool smooth,
                                 bool mirror) {
    GpuBlend blend;
    if (!src || srcRect.width <= 0 || srcRect.height <= 0 || !BlendFor(drawMode, &blend)) return;
    GpuTexture* texture = TextureFor(src);
    if (!texture) return;
    const float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
    // Texture coordinates are fractions of the texture: x 16 and width 16 in a 64-wide texture
    // give u from 0.25 to 0.5.
    float u0 = static_cast<float>(srcRect.x) / tw;
    float u1 = static_cast<float>(srcRect.x + srcRect.width) / tw;
    const float v0 = static_cast<float>(srcRect.y) / th;
    const float v1 = static_cast<float>(srcRect.y + srcRect.height) / th;
    // Swapping u flips the image horizontally.
    if (mirror) std::swap(u0, u1);
    const uint32_t c = PackColor(color);
    const GpuVertex tl{x[0], y[0], c, u0, v0}, tr{x[1], y[1], c, u1, v0};
    const GpuVertex br{x[2], y[2], c, u1, v1}, bl{x[3], y[3], c, u0, v1};
    const GpuVertex quad[6] = {tl, tr, br, tl, br, bl};
    renderer->DrawTriangles(quad, 6, texture, blend,
                            smooth ? GpuFilter::Linear : GpuFilter::Nearest);
}

void D3DInterface::Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                       int drawMode) {
    // Drawn with no clip.
    if (!src || !Begin(nullptr)) return;
    // Only the part of srcRect inside the image is drawn, where it would land.
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    if (sr.IsEmpty()) return;
    // The destination shifts by however much the source was cut: srcRect x -4 becomes x 0, so left
    // is x + 4.
    const float left = static_cast<float>(x + sr.x - srcRect.x);
    const float top = static_cast<float>(y + sr.y - srcRect.y);
    const float right = left + static_cast<float>(sr.width);
    const float bottom = top + static_cast<float>(sr.height);
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    DrawImageQuad(src, xs, ys, sr, color, drawMode, false, false);
}

void D3DInterface::BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                        const Color& color, int drawMode) {
    // An unturned rotation about the origin.
    BltRotated(src, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void D3DInterface::BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                              const Color& color, int drawMode, double angle, float centerX,
                              float centerY) {
    if (!src || !Finite(x) || !Finite(y) || !Finite(angle) || !Finite(centerX) ||
        !Finite(centerY) || !Begin(&clip))
        return;
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    if (sr.IsEmpty()) return;
    // A tinted rotation is drawn tinted here (the software one leaves it out).
    // The same turn as the software rotation: source point p lands at
    // position + centre + R(p - centre), y pointing down.
    const float co = std::cos(static_cast<float>(angle));
    const float si = std::sin(static_cast<float>(angle));
    const float w = static_cast<float>(sr.width), h = static_cast<float>(sr.height);
    const float px[4] = {0, w, w, 0}, py[4] = {0, 0, h, h};
    float xs[4], ys[4];
    for (int i = 0; i < 4; ++i) {
        // With angle 0 this gives x + px, y + py.
        xs[i] = x + centerX + co * (px[i] - centerX) + si * (py[i] - centerY);
        ys[i] = y + centerY + co * (py[i] - centerY) - si * (px[i] - centerX);
    }
    // Whole-pixel positions without a turn copy pixels exactly.
    const bool exact = angle == 0.0 && x == std::floor(x) && y == std::floor(y);
    DrawImageQuad(src, xs, ys, sr, color, drawMode, !exact, false);
}

void D3DInterface::StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect,
                              const Rect& clip, const Color& color, int drawMode, bool fastStretch,
                              bool mirror) {
    // Drawn within clip.
    if (!src || destRect.IsEmpty() || !Begin(&clip)) return;
    // A source reaching past the image is cut to it and still fills destRect.
    const Rect sr = srcRect.Intersection(Rect(0, 0, src->width, src->height));
    if (sr.IsEmpty()) return;
    const float left = static_cast<float>(destRect.x), top = static_cast<float>(destRect.y);
    const float right = left + static_cast<float>(destRect.width);
    const float bottom = top + static_cast<float>(destRect.height);
    const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
    const bool sameSize = destRect.width == sr.width && destRect.height == sr.height;
    // Filtered smoothly unless fastStretch is set or the sizes match exactly.
    DrawImageQuad(src, xs, ys, sr, color, drawMode, !fastStretch && !sameSize, mirror);
}

} // namespace Vell

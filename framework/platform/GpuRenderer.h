#pragma once
// The accelerated renderer 3D mode draws through: textured triangles with
// normal and additive blending into a target that can be read back. Only
// backends with a real GPU return one (Platform::OpenGpuRenderer).
//
// A renderer is used from one thread (the one that opened it). Textures are
// owned by the caller and must die before the renderer that made them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/Rect.h"

namespace Vell {

// How a triangle's colour meets the target:
//   None      dst = src
//   Normal    dst = src * srcA + dst * (1 - srcA)      (alpha blending)
//   Additive  dst = src * srcA + dst, saturating       (alpha 255 gives a plain add)
// srcA is the texel alpha times the vertex alpha, src the texel times the vertex
// colour (alpha modulation), both scaled to 0..1.
enum class GpuBlend { None, Normal, Additive };

// Texture layouts a device may hold; pixels are always handed over as 0xAARRGGBB.
enum class GpuTextureFormat { ARGB8888, ARGB4444 };

// Linear filtering for smooth scaling and rotation, nearest for fast stretches.
enum class GpuFilter { Nearest, Linear };

struct GpuVertex {
    float x = 0, y = 0;          // target pixels, (0, 0) the top-left corner of the top-left pixel
    uint32_t color = 0xFFFFFFFF; // 0xAARRGGBB, modulates the texel
    float u = 0, v = 0;          // texture coordinates 0..1 (ignored without a texture)
};

class GpuTexture {
  public:
    virtual ~GpuTexture() = default;
    int width = 0, height = 0;
};

class GpuRenderer {
  public:
    virtual ~GpuRenderer() = default;

    // --- The device
    // The device's own description ("NVIDIA GeForce ...", "llvmpipe ...").
    virtual std::string DeviceDescription() = 0;
    // Video memory still available, in bytes; 0 when the device does not say.
    // False (error says why) when asking failed.
    virtual bool AvailableVideoMemory(int64_t* bytes, std::string* error) = 0;
    virtual bool SupportsTextureFormat(GpuTextureFormat format) = 0;
    virtual bool SupportsBlend(GpuBlend blend) = 0;
    // Largest texture side; 0 when unlimited or unknown.
    virtual int MaxTextureSize() = 0;
    // The device or its render targets were reset since it was opened: every
    // texture's contents are gone and the renderer should be reopened.
    virtual bool DeviceLost() = 0;

    // --- Textures and targets
    // A texture holding width x height 0xAARRGGBB pixels (rows top first, no gaps).
    virtual std::unique_ptr<GpuTexture> CreateTexture(const uint32_t* argb, int width, int height,
                                                      std::string* error) = 0;
    // Replaces all of a texture's pixels (same size).
    virtual bool UpdateTexture(GpuTexture* texture, const uint32_t* argb) = 0;
    // A texture that can be drawn into and read back; starts transparent black.
    // The current target stays, with its clip lifted.
    virtual std::unique_ptr<GpuTexture> CreateTarget(int width, int height, std::string* error) = 0;
    // Where the following calls draw: a target, or the window (null).
    // Changing the target lifts the clip; setting the same one keeps it.
    virtual bool SetTarget(GpuTexture* target) = 0;

    // --- Drawing into the current target
    // Limits drawing to the rectangle (target pixels); null lifts the limit.
    virtual bool SetClip(const Rect* clip) = 0;
    // Fills the whole target (the clip does not apply) with 0xAARRGGBB.
    virtual bool Clear(uint32_t argb) = 0;
    // count vertices, three per triangle; texture may be null (vertex colour only).
    virtual bool DrawTriangles(const GpuVertex* vertices, int count, GpuTexture* texture,
                               GpuBlend blend, GpuFilter filter) = 0;
    // The current target's pixels as 0xAARRGGBB rows.
    virtual bool ReadTarget(std::vector<uint32_t>* argb) = 0;

    // --- The window
    // Shows the target scaled into the window with its aspect kept, black bars
    // around; the window is the current target afterwards.
    virtual bool PresentTarget(GpuTexture* target) = 0;
};

} // namespace Vell

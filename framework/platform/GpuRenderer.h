#pragma once
// The accelerated renderer 3D mode draws through: textured triangles with
// normal and additive blending into a target that can be read back. Only
// backends with a real GPU return one (Platform::OpenGpuRenderer).
#include <string>

namespace Vell {

class GpuRenderer {
  public:
    virtual ~GpuRenderer() = default;
    // The device's own description ("NVIDIA GeForce ...", "llvmpipe ...").
    virtual std::string DeviceDescription() = 0;
};

} // namespace Vell

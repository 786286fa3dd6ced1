// Placeholder bodies: 3D mode is being written; it never initialises.
#include "framework/graphics/D3DInterface.h"

#include "framework/platform/GpuRenderer.h"

namespace Vell {

D3DInterface::D3DInterface() = default;
D3DInterface::~D3DInterface() = default;
bool D3DInterface::Init(DDInterface* d) {
    display = d;
    errorText = "no accelerated renderer";
    return false;
}
void D3DInterface::Cleanup() { renderer.reset(); }
bool D3DInterface::DeviceLost() const { return false; }
void D3DInterface::EndScene() {}
bool D3DInterface::PresentScene() { return false; }
void D3DInterface::FillRect(const Rect&, const Color&, int) {}
void D3DInterface::DrawLine(double, double, double, double, const Color&, int) {}
bool D3DInterface::PolyFill(const Point*, int, const Rect&, const Color&, int, int, int) {
    return false;
}
void D3DInterface::Blt(Image*, int, int, const Rect&, const Color&, int) {}
void D3DInterface::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void D3DInterface::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int,
                              double, float, float) {}
void D3DInterface::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int,
                              bool, bool) {}
void D3DInterface::RemoveImage(MemoryImage*) {}

D3DTester::D3DTester() = default;
D3DTester::~D3DTester() = default;
void D3DTester::TestD3D(DDInterface*, int, int) {
    ran = true;
    failureReason = "Unsupported video card: none";
}

} // namespace Vell

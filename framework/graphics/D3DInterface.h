#pragma once
// 3D mode: the screen drawn as textured triangles through the platform's
// accelerated renderer (GpuRenderer), with normal and additive blending. Each
// MemoryImage drawn gets a texture, dropped when the image changes or dies.
#include <memory>
#include <string>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class DDInterface;
class GpuRenderer;
class Image;
class MemoryImage;

class D3DInterface {
  public:
    D3DInterface();
    ~D3DInterface();

    // False (errorText says why) when the renderer cannot be set up.
    bool Init(DDInterface* display);
    void Cleanup();
    std::string errorText;
    // The device was lost since the last scene; Redraw then leaves 3D mode.
    bool DeviceLost() const;
    // Ends the scene: the frame is ready for presenting.
    void EndScene();
    // Shows the finished scene in the window; false when the renderer failed.
    bool PresentScene();

    void FillRect(const Rect& rect, const Color& color, int drawMode);
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    bool PolyFill(const Point* points, int count, const Rect& clip, const Color& color,
                  int drawMode, int offsetX, int offsetY);
    void Blt(Image* src, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
              const Color& color, int drawMode);
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, double angle, float centerX,
                    float centerY);
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, bool fastStretch, bool mirror);
    void RemoveImage(MemoryImage* image);

  private:
    DDInterface* display = nullptr;
    std::unique_ptr<GpuRenderer> renderer;
};

// Whether 3D mode may be used: a device check and five rendering tests; the
// findings are kept under the registry key "Test3D".
class D3DTester {
  public:
    D3DTester();
    ~D3DTester();
    // Runs the test (once per tester); minVidMemory and recVidMemory in megabytes.
    void TestD3D(DDInterface* display, int minVidMemory, int recVidMemory);
    bool Ran() const { return ran; }
    bool Failed() const { return !failureReason.empty(); }
    bool HadWarning() const { return !warning.empty(); }
    std::string failureReason, warning;

  private:
    bool ran = false;
};

} // namespace Vell

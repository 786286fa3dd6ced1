#pragma once
// 3D mode: the screen drawn as textured triangles through the platform's
// accelerated renderer (GpuRenderer), with normal and additive blending. Each
// MemoryImage drawn gets a texture, remade when its pixels change and dropped
// when it dies. An image larger than the device's largest texture is not drawn.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class DDInterface;
class GpuRenderer;
class GpuTexture;
class Image;
class MemoryImage;

class D3DInterface {
  public:
    D3DInterface();
    ~D3DInterface();

    // Process-wide: raised when a scene cannot be begun (the screen cannot be
    // bound for drawing), lowered when one can. The application asks at exit
    // whether to keep 3D when it was raised.
    inline static std::atomic<bool> threeDTrouble{false};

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
                    const Color& color, int drawMode, double angle, float centerX, float centerY);
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, bool fastStretch, bool mirror);
    void RemoveImage(MemoryImage* image);

    // The scene drawn so far as 0xAARRGGBB rows of the display's size (screen
    // shots, reading the 3D screen back); false when there is none.
    bool ReadBack(std::vector<uint32_t>* pixels);
    // Images that have a texture now.
    int TextureCount();

  private:
    struct Textures;
    // Binds the scene as the target with the clip (none: the whole scene);
    // false when there is nothing to draw into.
    bool Begin(const Rect* clip);
    GpuTexture* TextureFor(Image* src);
    void DropDeadTextures();
    void DrawImageQuad(Image* src, const float (&x)[4], const float (&y)[4], const Rect& srcRect,
                       const Color& color, int drawMode, bool smooth, bool mirror);

    DDInterface* display = nullptr;
    std::unique_ptr<GpuRenderer> renderer;
    std::unique_ptr<GpuTexture> scene;
    std::unique_ptr<Textures> textures;
    std::thread::id owner; // the thread that draws; textures die only there
    bool hookInstalled = false;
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

    // The names of a card list file ("vhw.dat", "vhwb.dat"): one a line,
    // blanks around it dropped, lowered; empty lines skipped.
    static std::vector<std::string> ParseCardList(const std::string& text);
    // Some name of the list occurs in the device description, case ignored.
    static bool CardListed(const std::vector<std::string>& names, const std::string& device);

  private:
    bool CardAccepted(DDInterface& display, const std::string& device);
    // Takes the stored findings when they belong to this device, tester and limits.
    bool StoredResult(DDInterface& display, const std::string& device, int minVidMemory,
                      int recVidMemory);
    void Store(DDInterface& display, const std::string& device, int minVidMemory, int recVidMemory);
    void RunTests(GpuRenderer& renderer, int minVidMemory, int recVidMemory);

    bool ran = false;
};

} // namespace Vell

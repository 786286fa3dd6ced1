#pragma once
// SDL2 backend of the platform contract.
// Implements: one main window (windowed, its client area where it was asked
// to go also under a window manager, or desktop full screen covering the
// screen also without one; resizable, the screen image letterboxed through a
// streaming texture in the frame's own layout: ARGB8888, RGB888, RGB565 or
// RGB555; at a whole-number scale with sharp pixels wherever the screen fits
// at least once), read-back of what the renderer shows, the event pump as
// window messages with virtual-key codes, system cursors, SDL message boxes
// (that end with the program), clipboard, URL opening, display mode queries
// (only a real display: SDL's offscreen and dummy drivers only when asked for
// by name), the accelerated renderer for 3D mode (SdlGpuRenderer over the
// window's renderer), and the single-instance lock (POSIX, see InstanceLock.h).
// Leaves out: the hidden window (no use without Windows broadcasts), thread
// priorities, mixer and joystick access (other parts of the layer). The hand
// cursor is the system's pointing hand; the drag cursor an open hand of our own.
// Limits: one window; presents block for the refresh only where the driver
// supports vsync (the loop's fast-run detector copes when they do not); WM_TIMER is generated while
// polling, so it only arrives as often as the loop polls; mouse coordinates are logical client
// pixels, also for WM_MOUSEWHEEL (Windows used screen coordinates there).
#include <atomic>
#include <deque>
#include <vector>

#include "framework/platform/Letterbox.h"
#include "framework/platform/Platform.h"
#include "framework/platform/sdl/InstanceLock.h"
#include "framework/platform/sdl/SdlJoysticks.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;
union SDL_Event;

namespace Vell {

class SdlPlatform final : public Platform {
  public:
    SdlPlatform() = default;
    ~SdlPlatform() override;

    Clock& GetClock() override { return clock; }
    uint32_t GetTickCount() override;
    bool InitVideo(std::string* error) override;
    bool CreateMainWindow(const std::string& title, int width, int height, bool windowed, int x,
                          int y) override;
    void DestroyMainWindow() override;
    bool HasMainWindow() const override { return window != nullptr; }
    void SetWindowScale(int scale) override;
    int GetWindowScale() override;
    void ShowMainWindow(bool show) override;
    void RaiseMainWindow() override;
    void SetWindowTitle(const std::string& title) override;
    void SetWindowIcon(const uint32_t* argb, int width, int height) override;
    DisplayInfo GetDisplayInfo() override;
    bool Present(const uint32_t* pixels, int width, int height) override;
    bool PresentFrame(const void* pixels, int pitch, int width, int height,
                      FrameFormat format) override;
    bool PresentFrameRects(const void* pixels, int pitch, int width, int height, FrameFormat format,
                           const Rect* changed, int count) override;
    bool ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) override;
    bool GetWindowPosition(int* x, int* y) override;
    std::unique_ptr<GpuRenderer> OpenGpuRenderer(std::string* error) override;
    void SetTimer(int periodMs) override;
    bool PollMessage(WindowMessage* out) override;
    MouseState GetMouseState() override;
    void SetMouseCapture(bool capture) override;
    void SetCursor(CursorKind kind) override;
    int ShowMessageBox(const std::string& title, const std::string& text, int flags) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() override;
    bool OpenUrl(const std::string& url) override;
    void AllowScreenSaver(bool allow) override;
    std::string GetProgramFolder() override;
    bool SetCurrentFolder(const std::string& folder) override;
    bool AcquireInstanceLock(const std::string& productName) override;
    void NotifyFirstInstance(const std::string& productName) override;
    Joysticks* GetJoysticks() override { return &joysticks; }

  private:
    // Uploads rows of the given SDL pixel format into the frame texture and shows
    // it: only the count changed rectangles when the texture already holds the
    // frame before (count -1: everything).
    bool ShowFrame(const void* pixels, int pitch, int width, int height, uint32_t sdlFormat,
                   const Rect* changed = nullptr, int count = -1);
    // Draws the frame texture letterboxed into the renderer's back buffer.
    bool RenderFrame();
    // Draws only the changed parts of the texture, where the window still
    // holds the rest (SDL's software renderer, same box, whole-number scale).
    bool RenderChanged(const Rect* changed, int count);
    // Where no GPU draws, SDL's software renderer instead of OpenGL.
    void UseSoftwareRendererWithoutGpu();
    // Once shown: the client area where it was asked to go, or the whole screen.
    void PlaceShownWindow();
    // Full screen really covers the screen, also without a window manager.
    void CoverScreen();
    void Translate(const SDL_Event& e);
    void Queue(uint32_t message, uint32_t wParam, uint32_t lParam);
    Point ToLogical(int windowX, int windowY);
    uint32_t MouseKeyMask();

    SystemClock clock;
    bool videoReady = false;
    SDL_Window* window = nullptr;
    std::vector<uint32_t> icon; // 0xAARRGGBB, iconWidth wide
    int iconWidth = 0, iconHeight = 0;
    void ApplyIcon();
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    uint32_t textureFormat = 0;
    bool drawsIntoWindow = false;  // SDL's software renderer: the window keeps what it drew
    bool windowHoldsFrame = false; // the window shows the texture as last presented
    Rect frameBox;                 // where the frame was last drawn in the window
    int logicalWidth = 640, logicalHeight = 480;
    int wantX = -1, wantY = -1; // where the client area was asked to go
    bool fullScreen = false;
    bool newWindow = false; // made and not shown yet: placed when first shown
    int windowScale = 1;
    SDL_Cursor* cursors[6] = {};
    int currentCursor = -1;
    int timerPeriod = 0;
    uint32_t nextTimer = 0;
    std::deque<WindowMessage> pending; // one SDL event may become several messages
    std::atomic<int> mouseX{0}, mouseY{0};
    std::atomic<bool> mouseOver{false};
    InstanceLock instanceLock;
    SdlJoysticks joysticks;
};

} // namespace Vell

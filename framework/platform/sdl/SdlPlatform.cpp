// SDL2 backend: see SdlPlatform.h for what it covers and its limits.
#include "framework/platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <signal.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <pthread.h>

#include "framework/platform/GpuRenderer.h"
#include "framework/platform/sdl/SdlGpuRenderer.h"
#include "framework/platform/sdl/X11Desktop.h"

namespace Vell {

namespace {

constexpr uint32_t kMainWindow = 1;
constexpr uint32_t kTimerId = 100;

// Key message lParam: repeat count 1, scan code, Alt context, previous state, transition.
uint32_t KeyLParam(const SDL_KeyboardEvent& k, bool alt) {
    uint32_t lp = 1u | ((static_cast<uint32_t>(k.keysym.scancode) & 0xFFu) << 16);
    if (alt) lp |= 1u << 29;
    if (k.type == SDL_KEYUP)
        lp |= (1u << 30) | (1u << 31);
    else if (k.repeat)
        lp |= 1u << 30;
    return lp;
}

// The drag cursor: an open hand, drawn at half size ('X' outline, '.' fill)
// and doubled to 32 by 32 with its hot spot at 15, 10.
// clang-format off
constexpr const char* kOpenHand[16] = {
    "       XX       ",
    "   XX X..XXX    ",
    "  X..XX..X..X   ",
    "  X..XX..X..X X ",
    "   X..X..X..XX.X",
    "   X..X..X..X..X",
    " XX X.......X..X",
    "X..XX..........X",
    "X...X.........X ",
    " X............X ",
    "  X...........X ",
    "  X..........X  ",
    "   X.........X  ",
    "    X.......X   ",
    "     X......X   ",
    "     X......X   "};
// clang-format on

SDL_Cursor* MakeOpenHandCursor() {
    Uint8 data[32 * 4] = {}, mask[32 * 4] = {};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            char c = kOpenHand[y / 2][x / 2];
            if (c == ' ') continue;
            Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));
            mask[y * 4 + x / 8] |= bit;
            if (c == 'X') data[y * 4 + x / 8] |= bit;
        }
    }
    return SDL_CreateCursor(data, mask, 32, 32, 15, 10);
}

// Drivers that open no window anyone can see: a program uses them only when
// it names them (tests, headless tools), never by falling back to them.
bool IsHeadlessDriver(const char* driver) {
    return driver && (SDL_strcasecmp(driver, "offscreen") == 0 ||
                      SDL_strcasecmp(driver, "dummy") == 0 || SDL_strcasecmp(driver, "evdev") == 0);
}

// The driver is named in SDL_VIDEODRIVER (a list separated by commas).
bool DriverAskedFor(const char* driver) {
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!wanted) wanted = std::getenv("SDL_VIDEODRIVER");
    if (!wanted || !driver) return false;
    std::string list = wanted;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        if (SDL_strcasecmp(list.substr(start, end - start).c_str(), driver) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Why no window can be opened, in words a player can act on.
std::string NoDisplayReason() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland))
        return "no display to open a window on: DISPLAY is not set (start the program from a "
               "desktop session)";
    std::string reason = "no display to open a window on:";
    if (x && *x) reason += " the X display \"" + std::string(x) + "\" named by DISPLAY";
    if (wayland && *wayland)
        reason += std::string(x && *x ? " and" : "") + " the Wayland display \"" +
                  std::string(wayland) + "\" named by WAYLAND_DISPLAY";
    return reason + " cannot be reached";
}

// A message box on X is shown by a child process of its own (the toolkit
// forks one). While a box is up that child must not outlive the program: it
// gets killed when the thread that showed the box ends (the program is killed
// or ends), instead of standing on the desktop with nobody behind it.
std::atomic<bool> boxShowing{false};
std::atomic<pid_t> boxOwner{0};

void BoxChildDiesWithOwner() {
    if (!boxShowing.load()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The owner may have ended between the fork and the line above.
    if (getppid() != boxOwner.load()) _exit(1);
}

// Around a box: the process can be ended (the handlers that turn SIGTERM and
// SIGINT into a quit message wait for a main loop that is blocked on the box).
class BoxShowing {
  public:
    BoxShowing() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, BoxChildDiesWithOwner); });
        boxOwner = getpid();
        boxShowing = true;
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        sigemptyset(&plain.sa_mask);
        for (int i = 0; i < 3; ++i)
            sigaction(kSignals[i], &plain, &saved[i]);
    }
    ~BoxShowing() {
        for (int i = 0; i < 3; ++i)
            sigaction(kSignals[i], &saved[i], nullptr);
        boxShowing = false;
    }
    BoxShowing(const BoxShowing&) = delete;
    BoxShowing& operator=(const BoxShowing&) = delete;

  private:
    static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction saved[3];
};

} // namespace

std::unique_ptr<Platform> CreateSdlPlatform() {
    return std::make_unique<SdlPlatform>();
}

std::unique_ptr<Platform> CreateDefaultPlatform() {
    return CreateSdlPlatform();
}

SdlPlatform::~SdlPlatform() {
    DestroyMainWindow();
    for (SDL_Cursor*& c : cursors) {
        if (c) SDL_FreeCursor(c);
        c = nullptr;
    }
    if (videoReady) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlPlatform::InitVideo(std::string* error) {
    if (videoReady) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = NoDisplayReason();
        return false;
    }
    // Without a display SDL falls back to a driver that draws nowhere; a
    // program started that way would run on, unseen, holding its lock.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (IsHeadlessDriver(driver) && !DriverAskedFor(driver)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error) *error = NoDisplayReason();
        return false;
    }
    videoReady = true;
    X11CatchProtocolErrors();
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // A click that focuses the window should also reach the game.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_StartTextInput();
    return true;
}

uint32_t SdlPlatform::GetTickCount() {
    // Since the machine started, suspended time included: a new value at
    // every start of a program, where the loop's clock starts at 0.
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

void SdlPlatform::SetWindowScale(int scale) {
    windowScale = scale < 1 ? 1 : scale;
}

int SdlPlatform::GetWindowScale() {
    if (!window || fullScreen || logicalWidth <= 0 || logicalHeight <= 0) return windowScale;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    int scale = std::min(w / logicalWidth, h / logicalHeight);
    return scale < 1 ? 1 : scale;
}

bool SdlPlatform::CreateMainWindow(const std::string& title, int logicalW, int logicalH,
                                   bool windowed, int x, int y) {
    if (!videoReady) return false;
    logicalWidth = logicalW;
    logicalHeight = logicalH;
    // The window itself: the screen at the player's whole-number scale.
    const int width = logicalW * windowScale, height = logicalH * windowScale;
    wantX = x;
    wantY = y;
    fullScreen = !windowed;
    if (window) {
        // Switching modes keeps the window and its renderer; only its state
        // (and caption: a program may show one window after another in it)
        // changes. A refused full screen leaves the window as it was.
        windowHoldsFrame = false;
        SDL_SetWindowTitle(window, title.c_str());
        if (SDL_SetWindowFullscreen(window, windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            return false;
        if (windowed) {
            SDL_SetWindowSize(window, width, height);
            if (!X11HasWindowManager(window)) {
                // Nobody gives the window its old size back.
                X11PlaceWindow(window, x < 0 ? 0 : x, y < 0 ? 0 : y, width, height);
            } else {
                SDL_SetWindowPosition(window, x < 0 ? SDL_WINDOWPOS_CENTERED : x,
                                      y < 0 ? SDL_WINDOWPOS_CENTERED : y);
            }
        } else {
            CoverScreen();
        }
        return true;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
    if (!windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(title.c_str(), x < 0 ? SDL_WINDOWPOS_CENTERED : x,
                              y < 0 ? SDL_WINDOWPOS_CENTERED : y, width, height, flags);
    if (!window) return false;
    newWindow = true;
    ApplyIcon();
    // Presents wait for the display refresh where the driver can: vsync-paced
    // steps in full screen count on the present to block.
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, 0);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        DestroyMainWindow();
        return false;
    }
    UseSoftwareRendererWithoutGpu();
    return true;
}

void SdlPlatform::UseSoftwareRendererWithoutGpu() {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0) return;
    // Without a GPU, OpenGL is drawn by the processor as well, at several
    // times the cost of SDL's software renderer writing into the window's own
    // image (an X shared-memory image), so that one is used; a renderer the
    // user chose (SDL_RENDER_DRIVER) is kept.
    if (std::strcmp(info.name, "software") != 0 && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) &&
        SdlRendererDrawsInSoftware(renderer)) {
        SDL_DestroyRenderer(renderer);
        // The window's own image, not an OpenGL texture standing in for it.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
        if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return;
    }
    drawsIntoWindow = std::strcmp(info.name, "software") == 0;
    windowHoldsFrame = false;
}

void SdlPlatform::PlaceShownWindow() {
    // Only a new window: one switched between modes has been framed before,
    // and SDL places it knowing its frame.
    if (!newWindow) return;
    newWindow = false;
    if (fullScreen) {
        CoverScreen();
        return;
    }
    if (wantX < 0 || wantY < 0) return;
    // A window manager puts a new window's frame, not its client area, where
    // the window asked to go, so the picture would stand lower by the title
    // bar (and the position kept in the settings, the client area's, would
    // creep down at every start). Once shown the window is framed: asked for
    // again higher and further left by the difference, its client area goes
    // where it belongs. The X server is asked where the window stands, since
    // SDL learns it only from events that may not have come yet.
    int x = 0, y = 0;
    if (X11ClientPosition(window, &x, &y)) {
        if (x != wantX || y != wantY) X11MoveWindow(window, 2 * wantX - x, 2 * wantY - y);
        return;
    }
    SDL_PumpEvents();
    SDL_GetWindowPosition(window, &x, &y);
    if (x != wantX || y != wantY) SDL_SetWindowPosition(window, wantX, wantY);
}

void SdlPlatform::CoverScreen() {
    // A window manager answers SDL's full-screen request by covering the
    // screen; without one nobody does, and the X window is put over the whole
    // display here.
    if (X11HasWindowManager(window)) return;
    int index = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) == 0)
        X11PlaceWindow(window, bounds.x, bounds.y, bounds.w, bounds.h);
}

void SdlPlatform::DestroyMainWindow() {
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) X11DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    textureWidth = textureHeight = 0;
    textureFormat = 0;
}

void SdlPlatform::ShowMainWindow(bool show) {
    if (!window) return;
    if (show) {
        SDL_ShowWindow(window);
        PlaceShownWindow();
        SDL_RaiseWindow(window);
    } else {
        SDL_HideWindow(window);
    }
}

void SdlPlatform::RaiseMainWindow() {
    if (!window) return;
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(window);
    SDL_RaiseWindow(window);
}

void SdlPlatform::SetWindowTitle(const std::string& title) {
    if (window) SDL_SetWindowTitle(window, title.c_str());
}

void SdlPlatform::SetWindowIcon(const uint32_t* argb, int width, int height) {
    // A desktop shows icons of a few hundred pixels at most; anything else is refused.
    if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024) return;
    icon.assign(argb, argb + static_cast<size_t>(width) * static_cast<size_t>(height));
    iconWidth = width;
    iconHeight = height;
    ApplyIcon();
}

void SdlPlatform::ApplyIcon() {
    if (!window || icon.empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        icon.data(), iconWidth, iconHeight, 32, iconWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface); // SDL copies the pixels
    SDL_FreeSurface(surface);
}

DisplayInfo SdlPlatform::GetDisplayInfo() {
    DisplayInfo info;
    if (!videoReady) return info;
    int index = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (index < 0) index = 0;
    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(index, &mode) == 0) {
        if (mode.refresh_rate > 0) info.refreshRate = mode.refresh_rate;
        // X servers describe 32-bit pixels as depth 24; what counts for the
        // display is the size of a pixel. 5-5-5 counts as 16, as it always did.
        if (SDL_BYTESPERPIXEL(mode.format) == 4)
            info.bitsPerPixel = 32;
        else if (SDL_BYTESPERPIXEL(mode.format) == 2)
            info.bitsPerPixel = 16;
        else if (SDL_BITSPERPIXEL(mode.format) > 0)
            info.bitsPerPixel = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        info.desktopWidth = mode.w;
        info.desktopHeight = mode.h;
    }
    SDL_Rect work;
    if (SDL_GetDisplayUsableBounds(index, &work) == 0) {
        info.workX = work.x;
        info.workY = work.y;
        info.workWidth = work.w;
        info.workHeight = work.h;
    } else {
        info.workWidth = info.desktopWidth;
        info.workHeight = info.desktopHeight;
    }
    return info;
}

bool SdlPlatform::Present(const uint32_t* pixels, int width, int height) {
    return ShowFrame(pixels, width * 4, width, height, SDL_PIXELFORMAT_ARGB8888);
}

namespace {

uint32_t SdlFormatOf(FrameFormat format) {
    if (format == FrameFormat::RGB565) return SDL_PIXELFORMAT_RGB565;
    if (format == FrameFormat::RGB555) return SDL_PIXELFORMAT_RGB555;
    return SDL_PIXELFORMAT_RGB888;
}

} // namespace

bool SdlPlatform::PresentFrame(const void* pixels, int pitch, int width, int height,
                               FrameFormat format) {
    return PresentFrameRects(pixels, pitch, width, height, format, nullptr, -1);
}

bool SdlPlatform::PresentFrameRects(const void* pixels, int pitch, int width, int height,
                                    FrameFormat format, const Rect* changed, int count) {
    int minPitch = width * (format == FrameFormat::XRGB8888 ? 4 : 2);
    if (pitch < minPitch) return false;
    return ShowFrame(pixels, pitch, width, height, SdlFormatOf(format), changed, count);
}

bool SdlPlatform::ShowFrame(const void* pixels, int pitch, int width, int height,
                            uint32_t sdlFormat, const Rect* changed, int count) {
    if (!renderer || !pixels || width <= 0 || height <= 0) return false;
    if (!texture || textureWidth != width || textureHeight != height ||
        textureFormat != sdlFormat) {
        count = -1; // a new texture holds nothing yet
        if (texture) SDL_DestroyTexture(texture);
        texture =
            SDL_CreateTexture(renderer, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture) {
            textureWidth = textureHeight = 0;
            textureFormat = 0;
            return false;
        }
        // The screen is opaque whatever its alpha bytes say.
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        textureWidth = width;
        textureHeight = height;
        textureFormat = sdlFormat;
    }
    // Nothing changed (no rectangles) is not the same as everything (count -1).
    const bool all = count < 0 || (count > 0 && !changed);
    if (all) {
        if (SDL_UpdateTexture(texture, nullptr, pixels, pitch) != 0) return false;
    } else {
        const int bytes = SDL_BYTESPERPIXEL(sdlFormat);
        for (int i = 0; i < count; ++i) {
            const Rect r = changed[i].Intersection(Rect(0, 0, width, height));
            if (r.IsEmpty()) continue;
            const SDL_Rect area{r.x, r.y, r.width, r.height};
            const auto* from = static_cast<const uint8_t*>(pixels) +
                               static_cast<ptrdiff_t>(r.y) * pitch + r.x * bytes;
            if (SDL_UpdateTexture(texture, &area, from, pitch) != 0) return false;
        }
    }
    // SDL's software renderer draws into the window's own image, which keeps
    // the last frame: only the changed parts need drawing again.
    const bool parts = drawsIntoWindow && windowHoldsFrame && !all;
    if (!(parts ? RenderChanged(changed, count) : RenderFrame())) {
        windowHoldsFrame = false;
        return false;
    }
    SDL_RenderPresent(renderer);
    windowHoldsFrame = drawsIntoWindow;
    return true;
}

bool SdlPlatform::RenderChanged(const Rect* changed, int count) {
    int outW = 0, outH = 0;
    if (!texture || SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return false;
    const Rect box = ComputeIntegerLetterbox(outW, outH, textureWidth, textureHeight);
    // A smoothed scale mixes neighbours across the parts' edges: all of it then.
    if (!(box == frameBox) || box.width % textureWidth != 0 || box.height % textureHeight != 0)
        return RenderFrame();
    const int sx = box.width / textureWidth, sy = box.height / textureHeight;
    for (int i = 0; i < count; ++i) {
        const Rect r = changed[i].Intersection(Rect(0, 0, textureWidth, textureHeight));
        if (r.IsEmpty()) continue;
        const SDL_Rect from{r.x, r.y, r.width, r.height};
        const SDL_Rect to{box.x + r.x * sx, box.y + r.y * sy, r.width * sx, r.height * sy};
        if (SDL_RenderCopy(renderer, texture, &from, &to) != 0) return false;
    }
    return true;
}

bool SdlPlatform::RenderFrame() {
    int outW = 0, outH = 0;
    if (!texture || SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return false;
    Rect box = ComputeIntegerLetterbox(outW, outH, textureWidth, textureHeight);
    frameBox = box;
    // Whole-number scales keep every pixel a sharp block; only a screen too
    // big for the window is smoothed as it shrinks.
    bool whole = box.width % textureWidth == 0 && box.height % textureHeight == 0;
    SDL_SetTextureScaleMode(texture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_Rect dst{box.x, box.y, box.width, box.height};
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    return SDL_RenderCopy(renderer, texture, nullptr, &dst) == 0;
}

bool SdlPlatform::ReadBackFrame(std::vector<uint32_t>* pixels, int width, int height) {
    if (!renderer || !pixels || width != textureWidth || height != textureHeight) return false;
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return false;
    Rect box = ComputeIntegerLetterbox(outW, outH, width, height);
    if (box.width <= 0 || box.height <= 0) return false;
    // The frame is drawn once more, exactly as for the window (same texture,
    // scale and bars), into a target of the window's output size and read from
    // there: the window's own buffer is undefined after a present, and without
    // a window manager a full-screen X window keeps its old drawable size.
    SDL_Texture* target = nullptr;
    if (SDL_RenderTargetSupported(renderer)) {
        target = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   outW, outH);
        if (target && SDL_SetRenderTarget(renderer, target) != 0) {
            SDL_DestroyTexture(target);
            target = nullptr;
        }
    }
    std::vector<uint32_t> shown(static_cast<size_t>(box.width) * static_cast<size_t>(box.height));
    SDL_Rect area{box.x, box.y, box.width, box.height};
    bool ok = RenderFrame() && SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888,
                                                    shown.data(), box.width * 4) == 0;
    if (target) {
        SDL_SetRenderTarget(renderer, nullptr);
        SDL_DestroyTexture(target);
    }
    if (!ok) return false;
    // Back to frame size: the centre of each frame pixel's block.
    pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        int sy = static_cast<int>((2 * static_cast<int64_t>(y) + 1) * box.height / (2 * height));
        for (int x = 0; x < width; ++x) {
            int sx = static_cast<int>((2 * static_cast<int64_t>(x) + 1) * box.width / (2 * width));
            (*pixels)[static_cast<size_t>(y) * width + x] =
                0xFF000000u | shown[static_cast<size_t>(sy) * box.width + sx];
        }
    }
    return true;
}

bool SdlPlatform::GetWindowPosition(int* x, int* y) {
    if (!window) return false;
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
    return true;
}

std::unique_ptr<GpuRenderer> SdlPlatform::OpenGpuRenderer(std::string* error) {
    // 3D draws through the window's own renderer, so that its scenes land in
    // the window; SDL's software renderer is no accelerator and is refused.
    return CreateSdlGpuRenderer(renderer, false, error);
}

void SdlPlatform::SetTimer(int periodMs) {
    timerPeriod = periodMs > 0 ? periodMs : 0;
    nextTimer = clock.NowMs() + static_cast<uint32_t>(timerPeriod);
}

void SdlPlatform::Queue(uint32_t message, uint32_t wParam, uint32_t lParam) {
    pending.push_back(WindowMessage{kMainWindow, message, wParam, lParam});
}

Point SdlPlatform::ToLogical(int windowX, int windowY) {
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    // The picture's box is decided in output pixels (a high-density screen
    // has more of them than window units, and whole-number scales differ), so
    // the pointer goes there first.
    int outW = 0, outH = 0;
    if (renderer && w > 0 && h > 0 && SDL_GetRendererOutputSize(renderer, &outW, &outH) == 0 &&
        (outW != w || outH != h)) {
        Rect box = ComputeIntegerLetterbox(outW, outH, logicalWidth, logicalHeight);
        int px = static_cast<int>(static_cast<int64_t>(windowX) * outW / w);
        int py = static_cast<int>(static_cast<int64_t>(windowY) * outH / h);
        return WindowToLogical(box, logicalWidth, logicalHeight, px, py);
    }
    Rect box = ComputeIntegerLetterbox(w, h, logicalWidth, logicalHeight);
    return WindowToLogical(box, logicalWidth, logicalHeight, windowX, windowY);
}

uint32_t SdlPlatform::MouseKeyMask() {
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mod = SDL_GetModState();
    uint32_t mask = 0;
    if (buttons & SDL_BUTTON_LMASK) mask |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) mask |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) mask |= MK_MBUTTON;
    if (mod & KMOD_SHIFT) mask |= MK_SHIFT;
    if (mod & KMOD_CTRL) mask |= MK_CONTROL;
    return mask;
}

bool SdlPlatform::PollMessage(WindowMessage* out) {
    if (pending.empty() && timerPeriod > 0) {
        uint32_t now = clock.NowMs();
        if (static_cast<int32_t>(now - nextTimer) >= 0) {
            // After a long stall one tick is owed, not a burst of them.
            nextTimer += static_cast<uint32_t>(timerPeriod);
            if (static_cast<int32_t>(now - nextTimer) >= 0)
                nextTimer = now + static_cast<uint32_t>(timerPeriod);
            Queue(WM_TIMER, kTimerId, 0);
        }
    }
    if (pending.empty() && instanceLock.PollNotify()) Queue(WM_APP_NOTIFY, 0, 0);
    // Destroyed by another program: nothing shows any more, so the program
    // is told as when the window is closed, and ends the way it does then.
    if (window && X11WindowLost(window)) {
        std::fprintf(stderr, "The window \"%s\" was destroyed by another program; closing it.\n",
                     SDL_GetWindowTitle(window));
        Queue(WM_CLOSE, 0, 0);
    }
    SDL_Event e;
    while (pending.empty() && videoReady && SDL_PollEvent(&e))
        Translate(e);
    if (pending.empty()) return false;
    *out = pending.front();
    pending.pop_front();
    return true;
}

void SdlPlatform::Translate(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        Queue(WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (!window || e.window.windowID != SDL_GetWindowID(window)) break;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Queue(WM_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Queue(WM_ACTIVATEAPP, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Queue(WM_ACTIVATEAPP, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Queue(WM_SIZE, SIZE_MINIMIZED, 0);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            Queue(WM_SIZE, SIZE_MAXIMIZED, MakeLParam(logicalWidth, logicalHeight));
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Queue(WM_SIZE, SIZE_RESTORED, MakeLParam(logicalWidth, logicalHeight));
            break;
        case SDL_WINDOWEVENT_MOVED:
            Queue(WM_MOVE, 0, MakeLParam(e.window.data1, e.window.data2));
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            windowHoldsFrame = false; // the next present draws all of it
            Queue(WM_PAINT, 0, 0);
            break;
        case SDL_WINDOWEVENT_ENTER:
            mouseOver = true;
            break;
        case SDL_WINDOWEVENT_LEAVE:
            mouseOver = false;
            break;
        default:
            break;
        }
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        int vk = VirtualKeyFromUsbUsage(e.key.keysym.scancode);
        if (vk == 0) break;
        bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        bool ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        bool down = e.type == SDL_KEYDOWN;
        // Windows reports keys under Alt (but not Ctrl+Alt, which is AltGr), the
        // Alt key itself and F10 as system keys.
        bool sys = (alt && !ctrl) || (vk == VK_MENU && !ctrl) || vk == VK_F10;
        Queue(down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP),
              static_cast<uint32_t>(vk), KeyLParam(e.key, alt));
        // These keys make characters on Windows but no SDL text input.
        if (down && !sys && !ctrl &&
            (vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE))
            Queue(WM_CHAR, static_cast<uint32_t>(vk), KeyLParam(e.key, false));
        break;
    }
    case SDL_TEXTINPUT: {
        SDL_Keymod mod = SDL_GetModState();
        bool sys = (mod & KMOD_ALT) && !(mod & KMOD_CTRL);
        // UTF-8 to code points; the character path is 8 bits wide, so only
        // Latin-1 gets through.
        const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
        while (*s) {
            uint32_t cp;
            int len;
            if (*s < 0x80) {
                cp = *s;
                len = 1;
            } else if ((*s & 0xE0) == 0xC0) {
                cp = *s & 0x1F;
                len = 2;
            } else if ((*s & 0xF0) == 0xE0) {
                cp = *s & 0x0F;
                len = 3;
            } else {
                cp = *s & 0x07;
                len = 4;
            }
            int i = 1;
            for (; i < len && (s[i] & 0xC0) == 0x80; ++i)
                cp = (cp << 6) | (s[i] & 0x3F);
            if (i < len) {
                cp = 0xFFFD;
                len = i;
            }
            s += len;
            if (cp >= 1 && cp <= 255) Queue(sys ? WM_SYSCHAR : WM_CHAR, cp, 1);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        Point p = ToLogical(e.motion.x, e.motion.y);
        mouseX = p.x;
        mouseY = p.y;
        Queue(WM_MOUSEMOVE, MouseKeyMask(), MakeLParam(p.x, p.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        Point p = ToLogical(e.button.x, e.button.y);
        mouseX = p.x;
        mouseY = p.y;
        bool down = e.type == SDL_MOUSEBUTTONDOWN;
        bool dbl = down && e.button.clicks >= 2 && e.button.clicks % 2 == 0;
        uint32_t msg;
        switch (e.button.button) {
        case SDL_BUTTON_LEFT:
            msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
            break;
        default:
            return;
        }
        Queue(msg, MouseKeyMask(), MakeLParam(p.x, p.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
        if (notches == 0) break;
        uint32_t delta = static_cast<uint16_t>(static_cast<int16_t>(notches * WHEEL_DELTA));
        Queue(WM_MOUSEWHEEL, (delta << 16) | MouseKeyMask(), MakeLParam(mouseX, mouseY));
        break;
    }
    default:
        break;
    }
}

MouseState SdlPlatform::GetMouseState() {
    MouseState m;
    m.x = mouseX;
    m.y = mouseY;
    m.overWindow = mouseOver && m.x >= 0 && m.y >= 0 && m.x < logicalWidth && m.y < logicalHeight;
    return m;
}

void SdlPlatform::SetMouseCapture(bool capture) {
    if (videoReady) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

void SdlPlatform::SetCursor(CursorKind kind) {
    if (!videoReady) return;
    int index = static_cast<int>(kind);
    if (index == currentCursor) return;
    currentCursor = index;
    if (kind == CursorKind::None) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    static constexpr SDL_SystemCursor kSystem[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_HAND,
                                                   SDL_SYSTEM_CURSOR_SIZEALL,
                                                   SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_NO};
    if (index < 0 || index >= 5) return;
    if (!cursors[index] && kind == CursorKind::Drag) cursors[index] = MakeOpenHandCursor();
    if (!cursors[index]) cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
    if (cursors[index]) SDL_SetCursor(cursors[index]);
    SDL_ShowCursor(SDL_ENABLE);
}

int SdlPlatform::ShowMessageBox(const std::string& title, const std::string& text, int flags) {
    SDL_MessageBoxButtonData buttons[2];
    int count;
    if ((flags & 0xF) == MB_YESNO) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
        count = 2;
    } else if ((flags & 0xF) == MB_OKCANCEL) {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
        buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
        count = 2;
    } else {
        buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT |
                          SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
                      IDOK, "OK"};
        count = 1;
    }
    Uint32 boxFlags = SDL_MESSAGEBOX_INFORMATION;
    int icon = flags & 0xF0;
    if (icon == MB_ICONERROR)
        boxFlags = SDL_MESSAGEBOX_ERROR;
    else if (icon == MB_ICONWARNING)
        boxFlags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{boxFlags, window, title.c_str(), text.c_str(), count, buttons, nullptr};
    int answer = 0;
    BoxShowing showing;
    if (SDL_ShowMessageBox(&data, &answer) == 0 && answer > 0) return answer;
    // No display, or the box could not be shown: the caller says it elsewhere.
    return 0;
}

bool SdlPlatform::SetClipboardText(const std::string& text) {
    return videoReady && SDL_SetClipboardText(text.c_str()) == 0;
}

std::string SdlPlatform::GetClipboardText() {
    if (!videoReady) return {};
    char* text = SDL_GetClipboardText();
    std::string result = text ? text : "";
    SDL_free(text);
    return result;
}

bool SdlPlatform::OpenUrl(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

void SdlPlatform::AllowScreenSaver(bool allow) {
    // SDL holds the screensaver off from the moment video starts; on X it
    // suspends it through the screensaver extension and keeps resetting it.
    if (!videoReady) return;
    if (!allow) {
        SDL_DisableScreenSaver();
        return;
    }
    SDL_EnableScreenSaver();
    X11ReleaseScreenSaver(window);
}

std::string SdlPlatform::GetProgramFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<size_t>(n));
    size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

bool SdlPlatform::SetCurrentFolder(const std::string& folder) {
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

bool SdlPlatform::AcquireInstanceLock(const std::string& productName) {
    return instanceLock.Acquire(productName);
}

void SdlPlatform::NotifyFirstInstance(const std::string& productName) {
    InstanceLock::Notify(productName);
}

} // namespace Vell

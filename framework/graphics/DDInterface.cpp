// The display back end on a framebuffer platform: the "primary" is whatever
// the platform shows after PresentFrame, the draw surface and back buffer are
// memory in the native format, and page flipping is a present of the back
// buffer. Tear avoidance is left to the platform (its present does not tear).
#include "framework/graphics/DDInterface.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/platform/Platform.h"

namespace Vell {

namespace {

std::string Failure(const char* operation, const std::string& detail) {
    return std::string(operation) + ": " + detail;
}

FrameFormat FrameFormatOf(const NativeDisplay& d) {
    if (d.bitsPerPixel == 32) return FrameFormat::XRGB8888;
    return d.greenBits == 5 ? FrameFormat::RGB555 : FrameFormat::RGB565;
}

} // namespace

DDInterface::DDInterface(Platform& p, DisplayHost& h) : platform(p), host(h) {}

DDInterface::~DDInterface() {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    ReleaseDisplayObjects();
    // Images often outlive the display (the resource manager goes last): they
    // keep their pixels in memory and forget the display.
    for (DDImage* image : images) {
        image->DeleteSurface();
        image->display = nullptr;
    }
    images.clear();
    tester.reset();
}

void DDInterface::ReleaseDisplayObjects() {
    if (d3d) {
        d3d->Cleanup();
        d3d.reset();
    }
    oldCursorAreaImage.reset();
    newCursorAreaImage.reset();
    screenImage.reset();
    cursorUnderOld.reset();
    cursorUnderNew.reset();
    backBuffer.reset();
    drawSurface.reset();
    cursorOnBackBuffer = false;
    backBufferInStep = false;
    shownSurface = nullptr;
}

int DDInterface::Init(bool windowedMode) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    initialized = false;
    testerRanThisInit = false;
    windowed = windowedMode;
    errorText.clear();

    // The display's own images go first, so that only the application's remain.
    ReleaseDisplayObjects();
    std::vector<DDImage*> lostSurfaces;
    for (DDImage* image : images) {
        if (!image->surface) continue;
        image->DeleteSurface();
        lostSurfaces.push_back(image);
    }

    if (!platform.HasMainWindow()) {
        errorText = Failure("CreateDisplay", "there is no main window");
        return RESULT_DD_CREATE_FAIL;
    }
    width = host.DisplayWidth();
    height = host.DisplayHeight();

    DisplayInfo info = platform.GetDisplayInfo();
    int depth = host.DisplayColorDepth();
    if (depth != 16 && depth != 32) depth = info.bitsPerPixel;
    if (depth != 16 && depth != 32) {
        errorText = Failure("GetPixelFormat", "the screen has " + std::to_string(depth) +
                                                  " bits per pixel, not 16 or 32");
        return RESULT_INVALID_COLORDEPTH;
    }
    // The format is known before the capability test, which asks for the depth.
    SetPixelFormat(depth == 32 ? PixelFormat::RGB888() : PixelFormat::RGB565());

    if (!tester && (host.WantsTest3D() || is3D)) {
        tester = std::make_unique<D3DTester>();
        tester->TestD3D(this, host.Test3DMinVidMemory(), host.Test3DRecVidMemory());
        testerRanThisInit = true;
        if (tester->Failed()) is3D = false;
    }

    PixelFormat format = GetPixelFormat();
    drawSurface = std::make_unique<NativeSurface>(width, height, format, true);
    if (!drawSurface->Valid()) {
        errorText = Failure("CreateSurface", "no memory for the " + std::to_string(width) + "x" +
                                                 std::to_string(height) + " draw surface");
        drawSurface.reset();
        return RESULT_SURFACE_FAIL;
    }
    if (!windowed) {
        backBuffer = std::make_unique<NativeSurface>(width, height, format, true);
        if (!backBuffer->Valid()) {
            errorText = Failure("GetAttachedSurface", "no memory for the back buffer");
            ReleaseDisplayObjects();
            return RESULT_SURFACE_FAIL;
        }
    }

    // The display's own rate, so that pacing by it keeps 100 ticks a second
    // at 120 or 240 Hz as at 60; 0 for a display that reports none (or one
    // beyond what a demo's screen-mode record can hold), which paces by the clock.
    refreshRate = info.refreshRate > 0 && info.refreshRate <= 255 ? info.refreshRate : 0;
    millisPerFrame = 1000 / (refreshRate > 0 ? refreshRate : 60);

    cursorUnderOld =
        std::make_unique<NativeSurface>(kCursorAreaSize, kCursorAreaSize, format, false);
    cursorUnderNew =
        std::make_unique<NativeSurface>(kCursorAreaSize, kCursorAreaSize, format, false);
    if (!cursorUnderOld->Valid() || !cursorUnderNew->Valid()) {
        errorText = Failure("CreateSurface", "no memory for the cursor areas");
        ReleaseDisplayObjects();
        return RESULT_SURFACE_FAIL;
    }
    oldCursorAreaImage = std::make_unique<DDImage>(this);
    newCursorAreaImage = std::make_unique<DDImage>(this);
    for (DDImage* area : {oldCursorAreaImage.get(), newCursorAreaImage.get()}) {
        area->SetSurface(area == oldCursorAreaImage.get() ? cursorUnderOld.get()
                                                          : cursorUnderNew.get());
        area->noBits = true;
        area->SetImageMode(false, false);
        // The cursor is blended in memory, exactly, whatever the screen format.
        area->drawToBits = true;
    }

    SetVideoOnlyDraw(videoOnlyDraw);

    for (DDImage* image : lostSurfaces) {
        if (images.count(image) == 0) continue;
        if (is3D) {
            if (image->wantPalettize) image->Palettize();
        } else {
            image->GenerateSurface();
        }
    }

    if (is3D) {
        d3d = std::make_unique<D3DInterface>();
        if (!d3d->Init(this)) {
            errorText = "3D init error: " + d3d->errorText;
            d3d.reset();
            return RESULT_3D_FAIL;
        }
    }

    initialized = true;
    ++initCount;
    initThread = std::this_thread::get_id();
    return RESULT_OK;
}

bool DDInterface::PresentSurface(NativeSurface& s, const char* operation) {
    const std::vector<Rect> changed = s.TakeChanges();
    const bool whole = &s != shownSurface || shownInit != initCount;
    shownSurface = nullptr;
    SurfaceDesc desc;
    if (!s.Lock(&desc)) {
        errorText = Failure(operation, "the surface is lost");
        return false;
    }
    const FrameFormat format = FrameFormatOf(*this);
    bool ok =
        whole ? platform.PresentFrame(desc.pixels, desc.pitch, desc.width, desc.height, format)
              : platform.PresentFrameRects(desc.pixels, desc.pitch, desc.width, desc.height, format,
                                           changed.data(), static_cast<int>(changed.size()));
    s.Unlock();
    if (!ok) {
        errorText = Failure(operation, "the platform could not present the frame");
        return false;
    }
    shownSurface = &s;
    shownInit = initCount;
    return true;
}

Rect DDInterface::CursorArea(const NativeSurface& target) const {
    return Rect(cursorX, cursorY, kCursorAreaSize, kCursorAreaSize)
        .Intersection(Rect(0, 0, target.width, target.height));
}

bool DDInterface::DrawCursor(NativeSurface& target) {
    Image* cursor = host.SoftwareCursorImage();
    if (!cursor || !cursorUnderOld || !newCursorAreaImage) return false;
    Rect area = CursorArea(target);
    if (area.IsEmpty()) return false;
    // The old area keeps the screen to restore; the new area gets the cursor
    // drawn over the same pixels and goes onto the target.
    cursorUnderOld->Blt(0, 0, target, area, false);
    cursorUnderNew->Blt(0, 0, target, area, false);
    newCursorAreaImage->Blt(cursor, 0, 0,
                            Rect(area.x - cursorX, area.y - cursorY, area.width, area.height),
                            Color::White, DRAWMODE_NORMAL);
    newCursorAreaImage->SyncSurface();
    target.Blt(area.x, area.y, *cursorUnderNew, Rect(0, 0, area.width, area.height), false);
    cursorArea = area;
    return true;
}

void DDInterface::EraseCursor(NativeSurface& target) {
    target.Blt(cursorArea.x, cursorArea.y, *cursorUnderOld,
               Rect(0, 0, cursorArea.width, cursorArea.height), false);
}

bool DDInterface::Redraw(const Rect*) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    if (!initialized || inRedraw) return false;
    struct Presenting {
        bool& flag;
        explicit Presenting(bool& f) : flag(f) { flag = true; }
        ~Presenting() { flag = false; }
    } presenting(inRedraw);

    if (is3D && d3d) {
        if (d3d->DeviceLost()) {
            is3D = false;
            errorText = Failure("Redraw 3D", "the device was lost");
            return false;
        }
        d3d->EndScene();
        return d3d->PresentScene();
    }
    if (screenImage) screenImage->SyncSurface();

    // Each surface keeps what changed on it since it was last presented, and
    // only that goes up again.
    if (!windowed && backBuffer && (host.FullScreenPageFlip() || videoOnlyDraw)) {
        if (!videoOnlyDraw) {
            if (backBufferInStep) {
                // Taking the cursor off gives back the last frame; then the
                // draw surface's changes since make it this frame.
                if (cursorOnBackBuffer) EraseCursor(*backBuffer);
                for (const Rect& r : drawSurface->TakeChanges())
                    backBuffer->Blt(r.x, r.y, *drawSurface, r, false);
            } else {
                drawSurface->TakeChanges();
                backBuffer->Blt(0, 0, *drawSurface, Rect(0, 0, width, height), false);
                backBufferInStep = true;
            }
            // The back buffer is a copy: the cursor stays there so that cursor
            // moves can redraw it until the next frame.
            cursorOnBackBuffer = DrawCursor(*backBuffer);
            return PresentSurface(*backBuffer, "Redraw FullScreen Flip");
        }
        cursorOnBackBuffer = false;
        backBufferInStep = false; // drawn into directly: no copy of the draw surface
        bool drawn = DrawCursor(*backBuffer);
        bool ok = PresentSurface(*backBuffer, "Redraw FullScreen Flip");
        if (drawn) EraseCursor(*backBuffer);
        return ok;
    }
    // This present takes the draw surface's changes: a later flip copies it whole.
    backBufferInStep = false;
    cursorOnBackBuffer = false;
    bool drawn = DrawCursor(*drawSurface);
    bool ok = PresentSurface(*drawSurface, windowed ? "Redraw Windowed" : "Redraw FullScreen Blt");
    if (drawn) EraseCursor(*drawSurface);
    return ok;
}

DDImage* DDInterface::GetScreenImage() {
    return screenImage.get();
}

void DDInterface::SetVideoOnlyDraw(bool videoOnly) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    if (videoOnly && !backBuffer) videoOnly = false;
    videoOnlyDraw = videoOnly;
    if (!drawSurface) return;
    screenImage.reset();
    screenImage = std::make_unique<DDImage>(this);
    NativeSurface* target = videoOnly ? backBuffer.get() : drawSurface.get();
    screenImage->SetSurface(target);
    screenImage->noBits = true;
    screenImage->videoMemory = target->videoMemory;
    screenImage->SetImageMode(false, false);
}

void DDInterface::SetCursorPos(int x, int y) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    cursorX = x;
    cursorY = y;
    // Between frames only the flipped back buffer holds a finished frame that
    // can be shown again with the cursor elsewhere; elsewhere the next frame
    // draws the cursor at its new place. Platform renderers present only on
    // the thread that set the display up: the cursor thread just moves it.
    if (inRedraw || !initialized || is3D || !cursorOnBackBuffer || !backBuffer ||
        std::this_thread::get_id() != initThread)
        return;
    EraseCursor(*backBuffer);
    cursorOnBackBuffer = DrawCursor(*backBuffer);
    inRedraw = true;
    PresentSurface(*backBuffer, "SetCursorPos");
    inRedraw = false;
}

std::string DDInterface::ResultName(int code) const {
    static const char* const names[] = {"RESULT_OK",
                                        "RESULT_FAIL",
                                        "RESULT_DD_CREATE_FAIL",
                                        "RESULT_SURFACE_FAIL",
                                        "RESULT_EXCLUSIVE_FAIL",
                                        "RESULT_DISPCHANGE_FAIL",
                                        "RESULT_INVALID_COLORDEPTH"};
    if (code >= 0 && code <= 6) return names[code];
    return "RESULT_UNKNOWN";
}

int64_t DDInterface::GetTotalVideoMemory() {
    return 0;
}

int64_t DDInterface::GetUsedVideoMemory() {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    auto bytes = [](const NativeSurface* s) {
        return s && s->videoMemory ? static_cast<int64_t>(s->pitch) * s->height : int64_t{0};
    };
    int64_t used = bytes(drawSurface.get()) + bytes(backBuffer.get());
    for (DDImage* image : images)
        used += bytes(image->ownedSurface.get());
    return used;
}

void DDInterface::AddDDImage(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    images.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image) {
    std::lock_guard<std::recursive_mutex> guard(DisplayLock());
    images.erase(image);
}

std::recursive_mutex& DDInterface::DisplayLock() {
    return ImageRegistry::Instance().DisplayLock();
}
std::string DDInterface::TesterFailure() const {
    return tester ? tester->failureReason : "";
}
std::string DDInterface::TesterWarning() const {
    return tester ? tester->warning : "";
}

} // namespace Vell

#pragma once
// The display back end: owns the drawing surfaces of the window, presents each
// finished frame through the platform, keeps the set of display images and
// describes the screen's pixel format to the software blitters. In 3D mode it
// draws the screen through D3DInterface. The operations are virtual so that an
// application can be tested against a scripted display.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/NativeSurface.h"
#include "framework/graphics/Rect.h"

namespace Vell {

class D3DInterface;
class D3DTester;
class DDImage;
class Image;
class MemoryImage;
class Platform;

// What the display needs of the application that owns it.
class DisplayHost {
  public:
    virtual ~DisplayHost() = default;
    virtual int DisplayWidth() = 0;
    virtual int DisplayHeight() = 0;
    // 16 or 32: the depth asked for (full screen, and windows where the platform
    // lets the application choose); 0 takes the desktop's.
    virtual int DisplayColorDepth() = 0;
    // The application asks for the 3D capability test, and its limits (6, 14).
    virtual bool WantsTest3D() = 0;
    virtual int Test3DMinVidMemory() = 0;
    virtual int Test3DRecVidMemory() = 0;
    // Present full screen by page flipping, and the windowed tear avoidance.
    virtual bool FullScreenPageFlip() = 0;
    virtual bool WaitForVSync() = 0;
    // Registry values, for the capability test's findings (key "Test3D\\...").
    virtual bool RegistryReadString(const std::string& name, std::string& value) = 0;
    virtual bool RegistryReadInteger(const std::string& name, int& value) = 0;
    virtual bool RegistryWriteString(const std::string& name, const std::string& value) = 0;
    virtual bool RegistryWriteInteger(const std::string& name, int value) = 0;
    // The cursor image to draw over the screen, or none (a system cursor is shown).
    virtual Image* SoftwareCursorImage() = 0;
    // Files (vhw.dat, vhwb.dat) are looked up relative to this folder.
    virtual std::string DataFolder() = 0;
};

enum DisplayResult : int {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7
};

class DDInterface : public NativeDisplay {
  public:
    static constexpr int kCursorAreaSize = 64;

    DDInterface(Platform& platform, DisplayHost& host);
    ~DDInterface() override;

    // (Re)initialises for the main window in the given mode; a DisplayResult.
    virtual int Init(bool windowed);
    // Presents the frame (all of it when area is null); false before a
    // successful Init or when the platform reported an error.
    virtual bool Redraw(const Rect* area);
    virtual DDImage* GetScreenImage();
    virtual void SetVideoOnlyDraw(bool videoOnly);
    virtual void SetCursorPos(int x, int y);
    virtual std::string ResultName(int code) const;
    // Video memory in bytes, total and in use; 0 when unknown.
    virtual int64_t GetTotalVideoMemory();
    virtual int64_t GetUsedVideoMemory();

    // The set of live display images (under the display lock).
    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    // The display lock: Init, Redraw, cursor moves, image registration.
    std::recursive_mutex& DisplayLock();

    // The capability tester's findings (empty when it has not run or passed).
    bool TesterRan() const { return testerRanThisInit; }
    bool HasTester() const { return tester != nullptr; }
    std::string TesterFailure() const;
    std::string TesterWarning() const;

    PixelFormat Format() const { return GetPixelFormat(); }

    Platform& platform;
    DisplayHost& host;
    int width = 0, height = 0;
    bool windowed = true;
    bool is3D = false;
    bool initialized = false;
    int initCount = 0;
    int refreshRate = 60, millisPerFrame = 16;
    bool videoOnlyDraw = false;
    bool inRedraw = false;
    int cursorX = 0, cursorY = 0;
    bool hasCursor = false;
    std::string errorText; // "%s: %s" of the last failure

    std::unique_ptr<NativeSurface> drawSurface; // the off-screen surface frames are drawn into
    std::unique_ptr<NativeSurface> backBuffer;  // full screen with page flipping
    std::unique_ptr<DDImage> screenImage;
    std::unique_ptr<NativeSurface> cursorUnderOld, cursorUnderNew;
    std::unique_ptr<DDImage> oldCursorAreaImage, newCursorAreaImage;
    std::set<DDImage*> images;
    std::unique_ptr<D3DInterface> d3d;
    std::unique_ptr<D3DTester> tester;

  protected:
    bool testerRanThisInit = false;

  private:
    // Releases the surfaces, the screen and cursor images and the 3D renderer.
    void ReleaseDisplayObjects();
    bool PresentSurface(NativeSurface& s, const char* operation);
    Rect CursorArea(const NativeSurface& target) const;
    // Saves what lies under the cursor and draws the host's cursor image over
    // it; false when there is no cursor image or it lies outside the target.
    bool DrawCursor(NativeSurface& target);
    void EraseCursor(NativeSurface& target);

    bool cursorOnBackBuffer = false; // the last flipped frame carries the cursor
    // The back buffer holds the draw surface as of the last flip (apart from
    // the cursor), so a flip copies only what changed since.
    bool backBufferInStep = false;
    // The surface (and initialisation) the platform shows now: presenting it
    // again sends only its changes since; anything else goes up whole.
    NativeSurface* shownSurface = nullptr;
    int shownInit = -1;
    std::thread::id initThread; // the thread that presents
    Rect cursorArea;            // where the cursor was drawn last
};

} // namespace Vell

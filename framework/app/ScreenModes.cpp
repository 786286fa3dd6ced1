// The application's side of the display: making the main window for a mode,
// reacting to the display's initialisation result, switching between window
// and full screen and between 2D and 3D at run time, recovering a lost
// display, and the player's 3D choice with the questions asked at exit.
//
// The rules that keep this from oscillating: forceFullScreen (a window proved
// impossible) and fullScreenFailed (full screen proved impossible) only ever
// become true, so once one mode has failed every later switch keeps to the
// other, and a failure of both ends the program.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <tuple>

#include "framework/app/VellAppBase.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/sound/DSoundManager.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

// What the display asks of the application. The capability test's findings
// describe this machine, not the player's input, so they go straight to the
// settings store and never into a demo; a demo being played leaves the
// machine's settings untouched altogether.
class AppDisplayHost final : public DisplayHost {
  public:
    explicit AppDisplayHost(VellAppBase& a) : app(a) {}

    int DisplayWidth() override { return app.width; }
    int DisplayHeight() override { return app.height; }
    // The depth chosen; else the desktop's in a window. Full screen sets its
    // own mode, so there a desktop depth the display cannot use gives way to 32.
    int DisplayColorDepth() override {
        if (app.colorDepth == 16 || app.colorDepth == 32) return app.colorDepth;
        if (app.physWindowed) return 0;
        int desktop = app.GetPlatform().GetDisplayInfo().bitsPerPixel;
        return desktop == 16 || desktop == 32 ? 0 : 32;
    }
    // Auto-enabling needs the test's verdict as much as an explicit request does.
    bool WantsTest3D() override { return app.test3D || app.autoEnable3D; }
    int Test3DMinVidMemory() override { return app.test3DMinVidMemory; }
    int Test3DRecVidMemory() override { return app.test3DRecVidMemory; }
    bool FullScreenPageFlip() override { return app.fullScreenPageFlip; }
    bool WaitForVSync() override { return app.waitForVSync; }
    bool RegistryReadString(const std::string& name, std::string& value) override {
        return app.MachineRegistryReadString(name, value);
    }
    bool RegistryReadInteger(const std::string& name, int& value) override {
        return app.MachineRegistryReadInteger(name, value);
    }
    bool RegistryWriteString(const std::string& name, const std::string& value) override {
        return app.MachineRegistryWriteString(name, value);
    }
    bool RegistryWriteInteger(const std::string& name, int value) override {
        return app.MachineRegistryWriteInteger(name, value);
    }
    Image* SoftwareCursorImage() override { return app.softwareCursorImage; }
    // The card lists sit beside the game's data, in the current folder.
    std::string DataFolder() override { return "."; }

  private:
    VellAppBase& app;
};

namespace {

const char* const kKeepAccelerationQuestion =
    "Hardware Acceleration was switched on during this session.\r\n"
    "If this resulted in slower performance, it should be switched off.\r\n"
    "Would you like to keep Hardware Acceleration switched on?";
const char* const kTroubleQuestion =
    "Hardware Acceleration may not have been working correctly during this session.\r\n"
    "If you noticed graphics problems, you may want to turn off Hardware Acceleration.\r\n"
    "Would you like to keep Hardware Acceleration switched on?";

// "1234567" -> "1,234,567".
std::string CommaSeparated(int64_t value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    int count = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
        ++count;
    }
    return value < 0 ? "-" + out : out;
}

} // namespace

DisplayHost& VellAppBase::GetDisplayHost() {
    if (!displayHost) displayHost = std::make_unique<AppDisplayHost>(*this);
    return *displayHost;
}

std::unique_ptr<DDInterface> VellAppBase::CreateDisplayInterface() {
    return std::make_unique<DDInterface>(*platform, GetDisplayHost());
}

DDImage* VellAppBase::GetScreenImage() {
    return ddInterface ? ddInterface->GetScreenImage() : nullptr;
}

// ---------------------------------------------------------------------------
// Main window and display initialisation

void VellAppBase::RequireDisplay() {
    std::string error;
    if (platform->InitVideo(&error)) return;
    ShowFatalError("Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL " + error);
    ExitApp(1);
}

void VellAppBase::RequireSettingsFolder() {
    // Settings are written all through a run (and at its end): a folder that
    // cannot take them would lose the player's choices without a word.
    if (registryKey.empty() || screensaverMode || playingDemo) return;
    std::string folder = platform->GetSettingsFolder(GetString("RegistryKey", registryKey));
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (std::filesystem::is_directory(folder) && platform->CanWriteFolder(folder)) return;
    std::string why = ec ? " (" + ec.message() + ")" : std::string();
    ShowFatalError("The settings folder " + folder + " cannot be written" + why +
                   ". Make it writable, or set XDG_CONFIG_HOME to a folder that is, and start "
                   "again.");
    ExitApp(1);
}

int VellAppBase::FittingScale(int scale) {
    DisplayInfo info = platform->GetDisplayInfo();
    if (info.workWidth <= 0 || info.workHeight <= 0) return std::max(scale, 1);
    while (scale > 1 && (width * scale > info.workWidth || height * scale > info.workHeight))
        --scale;
    return std::max(scale, 1);
}

void VellAppBase::LoadWindowScale() {
    int scale = 0;
    if (MachineRegistryReadInteger("WindowScale", scale)) windowScale = std::clamp(scale, 1, 16);
}

void VellAppBase::SaveWindowScale() {
    // What the player made of the window: a window made bigger keeps the
    // whole number of screens it holds.
    if (physWindowed && mainWindow != 0 && !minimized) windowScale = platform->GetWindowScale();
    MachineRegistryWriteInteger("WindowScale", windowScale);
}

void VellAppBase::SetWindowScale(int scale) {
    windowScale = FittingScale(std::clamp(scale, 1, 16));
    if (!physWindowed || mainWindow == 0) return;
    int x = 0, y = 0;
    if (platform->GetWindowPosition(&x, &y)) {
        preferredX = x;
        preferredY = y;
    }
    CreateMainWindow();
}

void VellAppBase::PlaceWindow(int* x, int* y) {
    DisplayInfo info = platform->GetDisplayInfo();
    *x = -1;
    *y = -1;
    if (info.workWidth <= 0 || info.workHeight <= 0) return;
    // The client area, as the window's position is kept: the window manager's
    // frame goes around it.
    int outerW = width * windowScale, outerH = height * windowScale;
    int right = info.workX + info.workWidth, bottom = info.workY + info.workHeight;
    // A place off the work area altogether (kept from a bigger screen, or
    // another screen that is gone) is no place: the window starts afresh.
    bool offScreen = preferredX != -1 &&
                     (preferredX >= right || preferredY >= bottom ||
                      preferredX + outerW <= info.workX || preferredY + outerH <= info.workY);
    if (preferredX == -1 || offScreen) {
        *x = info.workX + (info.workWidth - outerW) / 2;
        *y = info.workY + static_cast<int>((info.workHeight - outerH) * 0.382);
        return;
    }
    *x = std::max(preferredX, info.workX + 4);
    *y = std::max(preferredY, info.workY + 4);
    if (*x + outerW >= right - 4) *x = right - outerW - 4;
    if (*y + outerH >= bottom - 4) *y = bottom - outerH - 4;
}

int VellAppBase::InitDisplay() {
    // Whether the capability test really tested (rather than take its stored
    // findings) shows in the findings it writes.
    auto findings = [this] {
        std::string device;
        int version = 0, minMem = 0, recMem = 0;
        MachineRegistryReadString("Test3D\\DisplayGUID", device);
        MachineRegistryReadInteger("Test3D\\Version", version);
        MachineRegistryReadInteger("Test3D\\MinVidMemory", minMem);
        MachineRegistryReadInteger("Test3D\\RecVidMemory", recMem);
        return std::make_tuple(device, version, minMem, recMem);
    };
    auto before = playingDemo ? decltype(findings()){} : findings();
    PreDisplayInitHook();
    int result = ddInterface->Init(physWindowed);
    // No choice stored: 3D goes on by itself when the test recommends it. That
    // is not the player's change, so nothing is asked about it at exit.
    if (result == RESULT_OK && autoEnable3D && !ddInterface->is3D && ddInterface->TesterRan() &&
        Is3DRecommended()) {
        ddInterface->is3D = true;
        PreDisplayInitHook();
        result = ddInterface->Init(physWindowed);
    }
    // During playback the rate the ticks are grouped by is the recorded one
    // (the demo's screen-mode records set it): the live display's own rate,
    // found again after Alt+Enter, F8 or a lost display, would regroup them.
    if (!playingDemo) refreshRate = ddInterface->refreshRate;
    if (recordingDemo) RecordScreenMode();
    // A test that ran anew (new card or driver) makes the old choice void. A
    // test answered from its stored findings leaves the player's choice alone,
    // and a demo being played never touches the machine's settings.
    if (ddInterface->TesterRan() && !playingDemo && findings() != before)
        RegistryEraseValue("Is3D");
    return result;
}

void VellAppBase::DisplayInitFatal(int result) {
    std::string name = ddInterface ? ddInterface->ResultName(result) : "RESULT_FAIL";
    std::string detail = ddInterface ? ddInterface->errorText : "";
    ShowFatalError("Failed to initialize DirectDraw: " + name + " " + detail);
    ExitApp(1);
}

void VellAppBase::BindScreenImage() {
    // The display resets its own video-only setting where it has no back
    // buffer; the application's wish comes back with full screen.
    if (ddInterface && ddInterface->GetScreenImage() && videoOnlyDraw != ddInterface->videoOnlyDraw)
        ddInterface->SetVideoOnlyDraw(videoOnlyDraw);
    if (!widgetManager) return;
    widgetManager->screenImage = GetScreenImage();
    widgetManager->MarkAllDirty();
}

void VellAppBase::CreateMainWindow() {
    // The platform keeps one window and switches it between modes; the old
    // one is given up here in the sense that nothing draws into it.
    if (mainWindow != 0) {
        mainWindow = 0;
        if (widgetManager) widgetManager->screenImage = nullptr;
    }
    std::string error;
    if (!platform->InitVideo(&error)) {
        ShowFatalError("Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL " + error);
        ExitApp(1);
    }

    bool wantWindow = (windowed || playingDemo) && !desktopModeFullScreen;
    int x = -1, y = -1;
    windowScale = FittingScale(windowScale);
    platform->SetWindowScale(windowScale);
    if (wantWindow) PlaceWindow(&x, &y);
    bool created = platform->CreateMainWindow(windowTitle, width, height, wantWindow, x, y);
    if (!created && wantWindow) {
        ShowFatalError("Failed to initialize DirectDraw: RESULT_FAIL could not create the window");
        ExitApp(1);
    }
    physWindowed = wantWindow;
    mainWindow = kMainWindowHandle;
    // The platform keeps the icon for every window it makes after.
    if (!windowIconPath.empty() && !windowIconSet) {
        windowIconSet = true;
        if (auto icon = ImageLib::DecodeImageFile(windowIconPath, false))
            platform->SetWindowIcon(icon->GetBits(), icon->width, icon->height);
    }

    if (!ddInterface) {
        ddInterface = CreateDisplayInterface();
        bool is3D = false;
        if (RegistryReadBoolean("Is3D", is3D)) {
            // The player has chosen: that choice rules, the test only informs.
            if (autoEnable3D) {
                autoEnable3D = false;
                test3D = true;
            }
            if (is3D) test3D = true;
            ddInterface->is3D = is3D;
        }
    }

    // A platform that refuses full screen has refused exclusive mode.
    int result = RESULT_EXCLUSIVE_FAIL;
    if (created)
        result = InitDisplay();
    else
        ddInterface->errorText = "SetCooperativeLevel: the platform refused full screen";

    if (physWindowed && result == RESULT_INVALID_COLORDEPTH) {
        if (fullScreenFailed) {
            ShowFatalError("Please set your desktop color depth to 16 bit.");
            ExitApp(1);
        }
        forceFullScreen = true;
        SwitchScreenMode(false);
        return;
    }
    if (!physWindowed && (result == RESULT_EXCLUSIVE_FAIL || result == RESULT_DISPCHANGE_FAIL)) {
        // With a window already ruled out there is nowhere left to go.
        if (forceFullScreen) DisplayInitFatal(result);
        fullScreenFailed = true;
        SwitchScreenMode(true);
    } else if (result != RESULT_OK) {
        if (result != RESULT_3D_FAIL && !ddInterface->is3D) DisplayInitFatal(result);
        // Retried in 2D, which rebinds the screen. The window may be new, and
        // its timer drives the mouse-in-window and URL watches, so it gets one.
        Set3DAcceleration(false, true);
        platform->SetTimer(frameTimeMs);
        return;
    }

    if (minimized) {
        if (muteOnFocusLoss) Unmute(true);
        minimized = false;
        UpdateFocusState();
    }
    BindScreenImage();
    platform->SetTimer(frameTimeMs);
}

// ---------------------------------------------------------------------------
// Switching

void VellAppBase::SwitchScreenMode(bool wantWindowed, bool want3D) {
    // A switch asked for settles the mode the start left waiting.
    fullScreenAtFirstInput = false;
    if (forceFullScreen) wantWindowed = false;
    if (wantWindowed == windowed) {
        Set3DAcceleration(want3D, true);
        return;
    }
    Set3DAcceleration(want3D, false);
    // Where the window stands now is where it comes back to after full screen.
    int x = 0, y = 0;
    if (physWindowed && mainWindow != 0 && !minimized && platform->GetWindowPosition(&x, &y)) {
        preferredX = x;
        preferredY = y;
    }
    windowed = wantWindowed;
    CreateMainWindow();
    platform->ShowMainWindow(true);
    // A browser being opened keeps the focus it was given.
    if (!urlOpenPending) platform->RaiseMainWindow();
    if (soundManager)
        soundManager->SetCooperativeWindow(
            reinterpret_cast<void*>(static_cast<uintptr_t>(mainWindow)), physWindowed);
    RestoreImageSurfaces();
}

void VellAppBase::SwitchScreenMode(bool wantWindowed) {
    SwitchScreenMode(wantWindowed, Is3DAccelerated());
}

void VellAppBase::Set3DAcceleration(bool want3D, bool reinitialise) {
    if (!ddInterface || want3D == ddInterface->is3D) return;
    threeDChangedThisSession = true;
    ddInterface->is3D = want3D;
    if (!reinitialise) return;

    if (widgetManager) widgetManager->screenImage = nullptr;
    ReleaseImageSurfaces();
    int result = InitDisplay();
    if (result != RESULT_OK && want3D) {
        // Back to 2D; the capability test may already have turned 3D off.
        ddInterface->is3D = false;
        result = InitDisplay();
    }
    if (result != RESULT_OK) DisplayInitFatal(result);
    RestoreImageSurfaces();
    BindScreenImage();
}

bool VellAppBase::Is3DAccelerated() {
    return ddInterface && ddInterface->is3D;
}

bool VellAppBase::Is3DSupported() {
    return ddInterface && ddInterface->HasTester() && ddInterface->TesterFailure().empty();
}

bool VellAppBase::Is3DRecommended() {
    return Is3DSupported() && ddInterface->TesterWarning().empty();
}

void VellAppBase::SetVideoOnlyDraw(bool videoOnly) {
    if (videoOnly == videoOnlyDraw) return;
    videoOnlyDraw = videoOnly;
    if (ddInterface) ddInterface->SetVideoOnlyDraw(videoOnly);
    if (!widgetManager) return;
    widgetManager->screenImage = GetScreenImage();
    widgetManager->MarkAllDirty();
}

void VellAppBase::RestoreImageSurfaces() {
    if (!ddInterface) return;
    std::lock_guard<std::recursive_mutex> guard(ddInterface->DisplayLock());
    for (DDImage* image : ddInterface->images) {
        // The display's own images (screen, cursor areas) are surfaces only.
        if (image->noBits) continue;
        if (ddInterface->is3D) {
            if (image->wantPalettize) image->Palettize();
        } else {
            image->GenerateSurface();
        }
    }
}

void VellAppBase::ReleaseImageSurfaces() {
    if (!ddInterface) return;
    std::lock_guard<std::recursive_mutex> guard(ddInterface->DisplayLock());
    for (DDImage* image : ddInterface->images)
        if (!image->noBits) image->DeleteSurface();
}

// ---------------------------------------------------------------------------
// Presenting and recovering a lost display

void VellAppBase::PresentScreen(const Rect* rect) {
    // (The screensaver suspension has no counterpart here.)
    if (inDraw || shuttingDown || !ddInterface) return;
    if (ddInterface->Redraw(rect)) {
        if (displayLost) {
            displayLost = false;
            lastRestoreAttempt = 0;
        }
        ++presentCount;
        return;
    }
    D3DInterface::threeDTrouble = false;
    displayLost = true;
    uint32_t now = Now();
    // Inactive, a window retries once a second; full screen waits to be active.
    bool due =
        active || (physWindowed && (lastRestoreAttempt == 0 || now - lastRestoreAttempt >= 1000));
    if (!due || minimized) return;

    if (widgetManager) widgetManager->screenImage = nullptr;
    lastRestoreAttempt = now;
    int result = InitDisplay();
    if (physWindowed && result == RESULT_INVALID_COLORDEPTH) {
        if (active) {
            SwitchScreenMode(false);
            forceFullScreen = true;
        }
        return;
    }
    if (result == RESULT_3D_FAIL) {
        Set3DAcceleration(false, true);
        return;
    }
    if (result != RESULT_OK) return; // tried again later
    RestoreImageSurfaces();
    BindScreenImage();
}

// ---------------------------------------------------------------------------
// Desktop-mode full screen

void VellAppBase::PrepareDesktopModeFullScreen() {
    if (!desktopModeFullScreen) return;
    // Full screen here is the desktop's own mode with the screen scaled into
    // it, so no display settings change; only the window's place is kept.
    desktopWindowSaved = mainWindow != 0 && physWindowed &&
                         platform->GetWindowPosition(&desktopWindowX, &desktopWindowY);
}

void VellAppBase::RestoreDesktopMode() {
    if (!desktopModeFullScreen) return;
    desktopModeFullScreen = false;
    if (!desktopWindowSaved) return;
    desktopWindowSaved = false;
    preferredX = desktopWindowX;
    preferredY = desktopWindowY;
}

// ---------------------------------------------------------------------------
// At exit: the player's 3D choice

void VellAppBase::AskHardwareAccelerationQuestions() {
    if (!ddInterface) return;
    const std::string title = titlePrefix + " Hardware Acceleration Confirmation";
    const int flags = MB_YESNO | MB_ICONQUESTION;
    bool answeredYes = false;
    if (threeDChangedThisSession) {
        bool stored = false;
        bool hasChoice = RegistryReadBoolean("Is3D", stored);
        if (!hasChoice && !Is3DRecommended()) {
            if (Is3DAccelerated()) {
                bool keep = ShowMessageBox(kKeepAccelerationQuestion, title, flags) == IDYES;
                ddInterface->is3D = keep;
                if (!keep) return;
                RegistryWriteBoolean("Is3D", true);
                answeredYes = true;
            }
        } else {
            RegistryWriteBoolean("Is3D", Is3DAccelerated());
        }
    }
    if (answeredYes || !D3DInterface::threeDTrouble || screensaverMode) return;
    if (ShowMessageBox(kTroubleQuestion, title, flags) == IDNO) RegistryWriteBoolean("Is3D", false);
}

// ---------------------------------------------------------------------------
// F9: memory usage

std::string VellAppBase::GetMemoryUsageText() {
    char line[256];
    std::string text;
    bool on = Is3DAccelerated();
    const char* support = Is3DRecommended() ? "Recommended"
                          : Is3DSupported() ? "Supported"
                                            : "Unsupported";
    std::snprintf(line, sizeof line, "3D-Mode %s (3D is %s on this system)\r\n\r\n",
                  on ? "On" : "Off", support);
    text += line;
    int64_t total = ddInterface ? ddInterface->GetTotalVideoMemory() : 0;
    int64_t used = ddInterface ? ddInterface->GetUsedVideoMemory() : 0;
    std::snprintf(line, sizeof line, "Video Memory: %s/%s KB\r\n\r\n",
                  CommaSeparated(used / 1024).c_str(), CommaSeparated(total / 1024).c_str());
    text += line;

    // Textures exist only in 3D mode: one per image drawn, in the format its
    // pixels ask for (palettized, 4-4-4-4 by its flags, 8-8-8-8 with alpha or
    // by its flags, else 5-6-5).
    enum { kA8R8G8B8, kA4R4G4B4, kR5G6B5, kPalette8, kFormats };
    int counts[kFormats] = {};
    int64_t bytes[kFormats] = {};
    if (on) {
        ImageRegistry::Instance().ForEach([&](MemoryImage* image) {
            auto* dd = dynamic_cast<DDImage*>(image);
            if ((dd && dd->noBits) || image->width <= 0 || image->height <= 0 ||
                !image->HasPixels())
                return;
            int64_t pixels = image->PixelCount();
            int format;
            int64_t size;
            if (image->palette && image->colorIndices) {
                format = kPalette8;
                size = pixels + 256 * 4;
            } else if (image->imageFlags & IMAGE_FLAG_A4R4G4B4) {
                format = kA4R4G4B4;
                size = pixels * 2;
            } else if ((image->imageFlags & IMAGE_FLAG_A8R8G8B8) || image->hasAlpha ||
                       image->hasTrans) {
                format = kA8R8G8B8;
                size = pixels * 4;
            } else {
                format = kR5G6B5;
                size = pixels * 2;
            }
            ++counts[format];
            bytes[format] += size;
        });
    }
    int64_t all = bytes[kA8R8G8B8] + bytes[kA4R4G4B4] + bytes[kR5G6B5] + bytes[kPalette8];
    std::snprintf(line, sizeof line, "Texture Memory: %s KB\r\n",
                  CommaSeparated(all / 1024).c_str());
    text += line;
    const char* const names[kFormats] = {"A8R8G8B8: %d - %s KB\r\n", "A4R4G4B4: %d - %s KB\r\n",
                                         "R5G6B5: %d - %s KB\r\n", "Palette8: %d - %s KB\r\n"};
    for (int f = 0; f < kFormats; ++f) {
        std::snprintf(line, sizeof line, names[f], counts[f],
                      CommaSeparated(bytes[f] / 1024).c_str());
        text += line;
    }
    return text;
}

} // namespace Vell

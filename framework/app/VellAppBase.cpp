// Lifecycle, main loop and timing of the application object. The window
// procedure and input routing live in WindowProc.cpp.
#include "framework/app/VellAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/graphics/MemoryImage.h"
#include "framework/util/Rand.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

VellAppBase::VellAppBase(std::unique_ptr<Platform> platformIn) : platform(std::move(platformIn)) {
    if (!platform) platform = CreateSdlPlatform();
    startTickCount = Now();
    // Seam: the product version comes from the program's version data (system
    // services work); an empty text until then.
    productVersion = ReadProductVersion(platform->GetProgramFolder());
    strings["DIALOG_BUTTON_OK"] = "OK";
    strings["DIALOG_BUTTON_CANCEL"] = "CANCEL";
    strings["UPDATE_CHECK_TITLE"] = "Update Check";
    strings["UPDATE_CHECK_BODY"] = "Checking if there are any updates available for this product ...";
    strings["UP_TO_DATE_TITLE"] = "Up to Date";
    strings["UP_TO_DATE_BODY"] = "There are no updates available for this product at this time.";
    strings["NEW_VERSION_TITLE"] = "New Version";
    strings["NEW_VERSION_BODY"] = "There is an update available for this product.  Would you like "
                                  "to visit the web site to download it?";
    // Seam: the resource manager is created here once it exists (resource work).
    gVellApp = this;
}

VellAppBase::~VellAppBase() {
    Shutdown();
    // Seam: the hardware-acceleration questions at exit (display modes work).
    // Seam: dialogs are removed and deleted here (dialog work).
    FlushDeferredDeletes();
    if (widgetManager) widgetManager->screenImage = nullptr;
    widgetManager.reset();
    // Seam: the display, the music interface, the sound manager and the resource
    // manager are released here, in that order, once they exist.
    screenImage.reset();
    platform->SetTimer(0);
    platform->DestroyMainWindow();
    mainWindow = 0;
    WaitForLoadingThread();
    if (gVellApp == this) gVellApp = nullptr;
    if (recordingDemo) WriteDemoFile();
    // The instance lock goes with the platform, which is destroyed last.
}

// ---------------------------------------------------------------------------
// Start-up

void VellAppBase::Init() {
    primaryThreadId = std::this_thread::get_id();
    if (shuttingDown) return;
    // (The check for the display and sound libraries has no counterpart here:
    // nothing is loaded by name; a missing display shows up in CreateMainWindow.)
    if (!commandLineRead) ReadCommandLine();

    if (screensaverMode) singleInstance = false;
    if (singleInstance) {
        notifyMessage = WM_APP_NOTIFY;
        if (!platform->AcquireInstanceLock(productName)) {
            platform->NotifyFirstInstance(productName);
            ExitApp(0);
        }
    }

    std::string folder = platform->GetProgramFolder();
    if (!folder.empty() && !ChangeDirHook(folder)) platform->SetCurrentFolder(folder);

    randSeed = Now();
    SeedRand(randSeed);
    if (playingDemo) {
        std::string error;
        if (!LoadDemoFile(error)) {
            playingDemo = false;
            ShowFatalError(error);
            ExitApp(0);
        }
    }
    PreSettingsHook();
    std::srand(Now());
    LoadSettings();

    // There are no window classes; the hidden window is a handle number only,
    // messages addressed to it come from the platform's doorbell.
    invisibleWindow = kHiddenWindowHandle;

    widgetManager = std::make_unique<WidgetManager>(this);
    PreWindowHook();
    widgetManager->Resize(width, height);

    if (windowed && !desktopModeFullScreen) {
        DisplayInfo info = platform->GetDisplayInfo();
        if ((info.desktopWidth > 0 && width >= info.desktopWidth) ||
            (info.desktopHeight > 0 && height >= info.desktopHeight))
            windowed = false;
    }
    // Seam: desktop-mode full screen is prepared here (display modes work).
    CreateMainWindow();
    if (playingDemo) ReadDemoScreenMode();
    // Seam: the sound manager and the music player are created here (sound and
    // music work); volumes are re-applied once they exist.
    CreateMusicPlayer();
    SetSfxVolume(sfxVolume);
    SetMusicVolume(musicVolume);

    if (screensaverMode) SetCursorType(CURSOR_NONE);
    initialized = true;
}

void VellAppBase::CreateMainWindow() {
    if (widgetManager) widgetManager->screenImage = nullptr;
    std::string error;
    if (!platform->InitVideo(&error)) {
        ShowFatalError("Failed to initialize DirectDraw: RESULT_DD_CREATE_FAIL " + error);
        ExitApp(1);
    }
    bool wantWindow = windowed || playingDemo;
    int x = -1, y = -1;
    if (wantWindow) {
        DisplayInfo info = platform->GetDisplayInfo();
        if (info.workWidth > 0 && info.workHeight > 0) {
            int right = info.workX + info.workWidth, bottom = info.workY + info.workHeight;
            if (preferredX == -1) {
                x = info.workX + (info.workWidth - width) / 2;
                y = info.workY + static_cast<int>((info.workHeight - height) * 0.382);
            } else {
                x = std::max(preferredX, info.workX + 4);
                y = std::max(preferredY, info.workY + 4);
                if (x + width >= right - 4) x = right - width - 4;
                if (y + height >= bottom - 4) y = bottom - height - 4;
            }
        }
    }
    if (!platform->CreateMainWindow(windowTitle, width, height, wantWindow, x, y)) {
        ShowFatalError("Failed to initialize DirectDraw: RESULT_FAIL could not create the window");
        ExitApp(1);
    }
    physWindowed = wantWindow;
    mainWindow = kMainWindowHandle;
    PreDisplayInitHook();
    refreshRate = platform->GetDisplayInfo().refreshRate;
    if (recordingDemo) RecordScreenMode();
    if (!screenImage) {
        screenImage = std::make_unique<MemoryImage>();
        screenImage->Create(width, height);
        screenImage->GetBits(); // the pixels exist before the first paint
    }
    if (minimized) {
        if (muteOnFocusLoss) Unmute(true);
        minimized = false;
        UpdateFocusState();
    }
    if (widgetManager) {
        widgetManager->screenImage = screenImage.get();
        widgetManager->MarkAllDirty();
    }
    platform->SetTimer(frameTimeMs);
}

void VellAppBase::Start() {
    if (shuttingDown) return;
    if (!cursorThreadStarted) {
        cursorThreadStarted = true;
        cursorThread = std::thread([this] { CursorThreadProc(); });
    }
    if (autoStartLoadingThread) StartLoadingThread();
    platform->ShowMainWindow(true);

    startTime = Now();
    running = true;
    RunMessageLoop(-1);
    FlushDeferredDeletes();
    running = false;
    WaitForLoadingThread();

    double seconds = static_cast<double>(Now() - startTime) / 1000.0;
    std::fprintf(stderr, "Seconds       = %g\n", seconds);
    std::fprintf(stderr, "Sleep Count   = %d\n", sleepCount);
    std::fprintf(stderr, "Update Count  = %d\n", updateCount);
    std::fprintf(stderr, "Draw Count    = %d\n", drawCount);
    std::fprintf(stderr, "Draw Time     = %d\n", drawTimeMs);
    std::fprintf(stderr, "Screen Blt    = %d\n", screenBltMs);
    if (drawTimeMs + screenBltMs > 0)
        std::fprintf(stderr, "Avg FPS       = %d\n", drawCount * 1000 / (drawTimeMs + screenBltMs));

    OnMainLoopExit();
    SaveSettings();
}

// ---------------------------------------------------------------------------
// Main loop

void VellAppBase::RunMessageLoop(int modalDialogId) {
    if (modalDialogId != -1 && !GetDialog(modalDialogId)) return;
    while (!shuttingDown) {
        WindowMessage m;
        while (!shuttingDown && platform->PollMessage(&m)) WindowProc(m);
        PlayDueDemoEvents();
        ProcessQueuedMessages();
        // A killed dialog leaves the map, so a vanished dialog ends the wait.
        // Seam: the dialog's own result is checked here as well (dialog work).
        if (modalDialogId != -1 && !GetDialog(modalDialogId)) break;
        if (shuttingDown) break;
        RunFrameStep(true);
    }
}

bool VellAppBase::RunFrameStep(bool allowSleep) {
    double T, F;
    if (vsyncPacing) {
        T = static_cast<float>((1000.0f / static_cast<float>(refreshRate)) / static_cast<float>(updateSpeed));
        F = 1000.0f / static_cast<float>(frameTimeMs * refreshRate);
    } else {
        T = frameTimeMs / updateSpeed;
        F = 1.0;
    }
    bool V = !playingDemo && vsyncPacing && !lastDrawSkipped && !vsyncPacingBroken &&
             (!physWindowed || (waitForVSync && !sleepForVSyncInWindow));

    if (quitRequested) Shutdown();
    if (playingDemo && RunDemoFastForward(F)) return true;
    if (paused || updateSpeed <= 0) {
        FlushDeferredDeletes();
        return true;
    }

    uint32_t now = Now();
    if (!V) AccumulateElapsedTime();
    ++ticksWithoutDraw;

    bool draw;
    if (ticksWithoutDraw >= static_cast<int>(std::ceil(updateSpeed * 10)) && loadingComplete) {
        draw = true;
    } else if (V && drawPending) {
        draw = static_cast<int>(T * 0.75) > timeAccumulator;
    } else if (V) {
        draw = false;
    } else {
        draw = T > timeAccumulator;
    }

    int slept = 0;
    if (!draw) {
        if (!playingDemo && updateSpeed == 1.0) {
            ++ticksSinceCheck;
            if (ticksSinceCheck >= (frameTimeMs + 999) / frameTimeMs) {
                if (now - fastRunCheckTime <= 750) {
                    if (++fastRunCount >= 3) vsyncPacingBroken = true;
                } else {
                    fastRunCount = 0;
                }
                fastRunCheckTime = now;
                ticksSinceCheck = 0;
            }
        }
        DoTickGroup(F);
        timeAccumulator -= T;
        if (V) timeAccumulator = std::max(0.0, timeAccumulator - 0.2);
        if (noCatchUpMs > 0) timeAccumulator = 0;
        drawPending = true;
    } else {
        ticksWithoutDraw = 0;
        if (drawPending) {
            DrawFrame();
        } else {
            int wait = static_cast<int>(T - timeAccumulator);
            if (wait > 0) {
                if (!allowSleep) return false;
                ++sleepCount;
                platform->GetClock().SleepMs(wait);
                slept = wait;
            }
        }
    }

    if (yieldToLoader) {
        int worked = static_cast<int>(Now() - static_cast<uint32_t>(slept) - now);
        int give = std::min(2 * worked - slept, 250);
        if (give >= 0) {
            if (!allowSleep) return false;
            platform->GetClock().SleepMs(give);
        }
    }
    FlushDeferredDeletes();
    return true;
}

void VellAppBase::DoTickGroup(double ticksPerStep) {
    if (!TryUpdate()) return;
    tickFraction += ticksPerStep - 1;
    FlushDeferredDeletes();
    while (tickFraction >= 1) {
        PlayDueDemoEvents();
        if (!TryUpdate()) break;
        FlushDeferredDeletes();
        tickFraction -= 1;
    }
    PerformSmoothUpdate(static_cast<float>(ticksPerStep));
    FlushDeferredDeletes();
}

bool VellAppBase::TryUpdate() {
    // Seam: the screensaver suspension stops ticks here (not used on this platform).
    // During playback the hand-over waits for the demo's own, and no tick
    // runs while a record is due, so events land on their recorded ticks.
    if (loadingThreadDone && !loadingComplete && (!playingDemo || demoLoadingComplete)) {
        // (Thread priorities are left as they are: raising one needs privileges here.)
        loadingComplete = true;
        yieldToLoader = false;
        OnLoadingComplete();
        if (recordingDemo) RecordDemoCommand(DEMO_LOADING_COMPLETE);
    }
    if (playingDemo && (loadingComplete != demoLoadingComplete || DemoEventDue())) return false;
    PerformUpdate();
    return true;
}

void VellAppBase::PerformUpdate() {
    ++updateCount;
    if (!minimized && widgetManager && widgetManager->UpdateFrame()) ++changedUpdateCount;
    // Seam: the music interface's per-tick update runs here (music work).
}

void VellAppBase::PerformSmoothUpdate(float fraction) {
    if (vsyncPacing && !minimized && widgetManager) widgetManager->UpdateFrameSmooth(fraction);
}

void VellAppBase::ResetUpdateTimer(bool suppressCatchUp) {
    timeAccumulator = 0;
    lastAccumulateTime = Now();
    if (suppressCatchUp) noCatchUpMs = 1000;
}

void VellAppBase::AccumulateElapsedTime() {
    uint32_t now = Now();
    if (lastAccumulateTime == 0) {
        lastAccumulateTime = now;
        return;
    }
    uint32_t elapsed = now - lastAccumulateTime;
    timeAccumulator = std::min(timeAccumulator + elapsed, 1000.0);
    lastAccumulateTime = now;
    if (noCatchUpMs > 0) noCatchUpMs = std::max(0, noCatchUpMs - static_cast<int>(std::min<uint32_t>(elapsed, 1000000)));
}

// ---------------------------------------------------------------------------
// Drawing

void VellAppBase::UpdateFpsFigure() {
    uint32_t now = Now();
    if (fpsWindowStart == 0) {
        fpsWindowStart = now;
        fpsFrames = 0;
        fpsValue = 0;
        return;
    }
    ++fpsFrames;
    uint32_t elapsed = now - fpsWindowStart;
    if (elapsed >= 1000) {
        fpsValue = static_cast<int>(std::lround(fpsFrames * 1000.0 / elapsed));
        fpsFrames = 0;
        fpsWindowStart = now;
    }
}

bool VellAppBase::DrawFrame() {
    if (displayLost) {
        PresentScreen(nullptr);
        drawPending = false;
        lastDrawSkipped = true;
        return false;
    }
    if (showFps) UpdateFpsFigure();
    if (showFps && playingDemo) UpdateDemoClock();
    // Seam: the screensaver idle check and suspension (not used on this platform).

    uint32_t drawStart = Now();
    inDraw = true;
    bool drawn = widgetManager && widgetManager->DrawScreen();
    inDraw = false;
    uint32_t drawEnd = Now();

    if ((!drawn && drawEnd - lastPresentTime < 1000 && !cursorDirty) ||
        static_cast<int32_t>(drawEnd - nextPresentAllowed) < 0) {
        drawPending = false;
        lastDrawSkipped = true;
        return false;
    }
    ++drawCount;
    drawnOnce = true;
    lastDrawSkipped = false;
    drawTimeMs += static_cast<int>(drawEnd - drawStart);

    // Seam: the frame-rate overlay ("FPS: %d", or the mouse position "%d,%d" in
    // mode 1) is blitted here once the system font exists (font work); fpsValue
    // already holds the figure.

    if (waitForVSync && physWindowed && sleepForVSyncInWindow && refreshRate > 0) {
        int period = 1000 / refreshRate;
        int since = static_cast<int>(Now() - lastPresentTime);
        if (since < period) platform->GetClock().SleepMs(period - since);
    }

    lastPresentTime = Now();
    PresentScreen(nullptr);
    AccumulateElapsedTime();
    uint32_t presentEnd = Now();
    screenBltMs = static_cast<int>(presentEnd - lastPresentTime);

    if (loadingThreadStarted && !loadingThreadDone) {
        int frame = static_cast<int>(presentEnd - drawStart);
        nextPresentAllowed += static_cast<uint32_t>(std::max(frame, 15) + 35);
        if (static_cast<int32_t>(nextPresentAllowed - presentEnd) <= 0) nextPresentAllowed = presentEnd;
    } else {
        nextPresentAllowed = presentEnd;
    }
    drawPending = false;
    cursorDirty = false;
    return true;
}

void VellAppBase::PresentScreen(const Rect*) {
    // Presents always send the whole image: the renderer redraws the window anyway.
    if (inDraw || shuttingDown || !screenImage) return;
    const uint32_t* bits = screenImage->GetBits();
    if (bits && platform->Present(bits, screenImage->width, screenImage->height)) {
        displayLost = false;
        ++presentCount;
        return;
    }
    // Seam: display recovery (display modes work). Until then a failed present
    // is simply retried by the next frame.
    displayLost = true;
}

// ---------------------------------------------------------------------------
// Threads

void VellAppBase::StartLoadingThread() {
    if (loadingThreadStarted) return;
    yieldToLoader = true;
    loadingThreadStarted = true;
    loadingThread = std::thread([this] {
        LoadContent();
        std::fprintf(stderr, "Resource Loading Time: %d\n",
                     static_cast<int>((Now() - startTickCount) / 1000));
        loadingThreadDone = true;
    });
}

void VellAppBase::WaitForLoadingThread() {
    if (loadingThread.joinable()) loadingThread.join();
}

void VellAppBase::CursorThreadProc() {
    // Wakes every 10 ms of real time (not the platform clock: a test clock must
    // not be advanced from here) until Shutdown.
    std::unique_lock<std::mutex> lock(cursorMutex);
    while (!shuttingDown) {
        cursorWake.wait_for(lock, std::chrono::milliseconds(10), [this] { return shuttingDown.load(); });
        if (shuttingDown) break;
        MouseState m = platform->GetMouseState();
        Point pos(m.x, m.y);
        if (pos == lastCursorPos || !drawnOnce) continue;
        lastCursorPos = pos;
        // Seam: the display draws the software cursor at the new position, at
        // once or with the next present (display work). The system cursor
        // moves by itself.
    }
}

void VellAppBase::FlushDeferredDeletes() {
    // Deleting may defer further deletes; keep going until the list is empty.
    while (!deferredDeletes.empty()) {
        std::vector<std::unique_ptr<Widget>> doomed;
        doomed.swap(deferredDeletes);
        doomed.clear();
    }
}

void VellAppBase::DeferDelete(Widget* widget) {
    if (!widget) return;
    // A widget handed over twice must still be deleted once.
    for (const auto& w : deferredDeletes)
        if (w.get() == widget) return;
    deferredDeletes.emplace_back(widget);
}

double VellAppBase::GetLoadingProgress() {
    if (loadingComplete) return 1.0;
    if (!loadingThreadStarted) return 0.0;
    int total = loadTotal, done = loadDone;
    if (total == 0) return 0.0;
    return std::min(1.0, static_cast<double>(done) / total);
}

// ---------------------------------------------------------------------------
// Stop

void VellAppBase::Shutdown() {
    if (shuttingDown) return;
    {
        std::lock_guard<std::mutex> guard(cursorMutex);
        shuttingDown = true;
    }
    cursorWake.notify_all();
    if (playingDemo) RestorePlaybackVolumes();
    if (cursorThread.joinable()) cursorThread.join();
    // Seam: the music stops here (music work).
    // Seam: full screen gives the display back here (display modes work).
    platform->ShowMainWindow(false);
    RestoreDesktopMode();
    if (settingsLoaded) SaveSettings();
}

void VellAppBase::HideAndSilence() {
    hidden = true;
    platform->ShowMainWindow(false);
    Mute(true);
}

void VellAppBase::ExitApp(int code) {
    RestoreDesktopMode();
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight out: the loading thread may still run, so no static destructors.
    std::_Exit(code);
}

// ---------------------------------------------------------------------------
// Desktop services

void VellAppBase::EnterSystemPopup() {
    if (!physWindowed) inSystemPopup = true;
}

void VellAppBase::LeaveSystemPopup() {
    if (!physWindowed) inSystemPopup = false;
    ResetUpdateTimer(false);
    if (widgetManager) widgetManager->keyDown.fill(false);
}

int VellAppBase::ShowMessageBox(const std::string& text, const std::string& title, int flags) {
    if (screensaverMode) {
        LogScreenSaverError(text);
        return 1;
    }
    EnterSystemPopup();
    int result = platform->ShowMessageBox(title, text, flags);
    LeaveSystemPopup();
    return result;
}

void VellAppBase::ShowFatalError(const std::string& text) {
    if (screensaverMode) {
        LogScreenSaverError(text);
        return;
    }
    EnterSystemPopup();
    if (!shuttingDown) platform->ShowMessageBox("FATAL ERROR", text, MB_OK | MB_ICONERROR);
    LeaveSystemPopup();
}

void VellAppBase::LogScreenSaverError(const std::string& text) {
    // Screensaver mode does not exist on this platform; the text still must not vanish.
    std::fprintf(stderr, "%s\n", text.c_str());
}

std::string VellAppBase::ReadProductVersion(const std::string&) {
    // Seam: version data of the program file (system services work).
    return {};
}

bool VellAppBase::OpenUrl(const std::string& url, bool quitAfter) {
    if (urlOpenPending && url == lastUrl) return true;
    urlQuitAfter = quitAfter;
    urlOpenPending = true;
    lastUrl = url;
    urlOpenTime = Now();
    if (platform->OpenUrl(url)) return true;
    OnUrlOpenFailed(url);
    return false;
}

void VellAppBase::OnUrlOpenFailed(const std::string&) { urlOpenPending = false; }

void VellAppBase::OnUrlOpened(const std::string&) {
    urlOpenPending = false;
    if (urlQuitAfter) Shutdown();
}

std::string VellAppBase::GetString(const std::string& id, const std::string& fallback) const {
    auto it = strings.find(id);
    return it == strings.end() ? fallback : it->second;
}

void VellAppBase::ApplyVolumes() {
    // Seam: the sound manager and music interface take IsMuted() ? 0 : volume
    // here once they exist (sound and music work).
}

void VellAppBase::SetMasterVolume(double v) {
    sfxVolume = v;
    ApplyVolumes();
}

void VellAppBase::SetMusicVolume(double v) {
    musicVolume = v;
    ApplyVolumes();
}

void VellAppBase::SetSfxVolume(double v) {
    sfxVolume = v;
    ApplyVolumes();
}

void VellAppBase::Mute(bool automatic) {
    ++muteCount;
    if (automatic) ++autoMuteCount;
    ApplyVolumes();
}

void VellAppBase::Unmute(bool automatic) {
    if (muteCount > 0) {
        --muteCount;
        if (automatic && autoMuteCount > 0) --autoMuteCount;
    }
    ApplyVolumes();
}

void VellAppBase::SwitchScreenMode(bool wantWindowed, bool) {
    // Seam: 3D has no meaning yet (display work); only the window mode switches.
    if (forceFullScreen) wantWindowed = false;
    if (wantWindowed == windowed) return;
    windowed = wantWindowed;
    CreateMainWindow();
    platform->ShowMainWindow(true);
    RestoreImageSurfaces();
}

void VellAppBase::SwitchScreenMode(bool wantWindowed) { SwitchScreenMode(wantWindowed, false); }

// Seam: dialogs (dialog work). Nothing can make a Dialog yet, so there is none
// to find, add or kill.
Dialog* VellAppBase::MakeDialog(int, bool, const std::string&, const std::string&,
                                const std::string&, int) {
    return nullptr;
}
Dialog* VellAppBase::ShowDialog(int id, bool isModal, const std::string& header,
                                const std::string& lines, const std::string& footer,
                                int buttonMode) {
    KillDialog(id);
    Dialog* d = MakeDialog(id, isModal, header, lines, footer, buttonMode);
    if (d) AddDialog(id, d);
    return d;
}
Dialog* VellAppBase::GetDialog(int) { return nullptr; }
void VellAppBase::AddDialog(int, Dialog*) {}
bool VellAppBase::KillDialog(int) { return false; }
bool VellAppBase::KillDialog(Dialog*) { return false; }
int VellAppBase::GetDialogCount() { return 0; }

} // namespace Vell

// Lifecycle, main loop and timing of the application object. The window
// procedure and input routing live in WindowProc.cpp.
#include "framework/app/VellAppBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "framework/crash/CrashReporter.h"
#include "framework/font/SysFont.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/MusicInterface.h"
#include "framework/util/DataFolder.h"
#include "framework/util/DeveloperOutput.h"
#include "framework/util/Rand.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/Widget.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

VellAppBase::VellAppBase(std::unique_ptr<Platform> platformIn) : platform(std::move(platformIn)) {
    if (!platform) platform = CreateDefaultPlatform();
    startTickCount = Now();
    // Compared with the clock as signed distances, so it must start on it.
    nextPresentAllowed = startTickCount;
    // Seam: the product version comes from the program's version data (system
    // services work); an empty text until then.
    productVersion = ReadProductVersion(platform->GetProgramFolder());
    strings["DIALOG_BUTTON_OK"] = "OK";
    strings["DIALOG_BUTTON_CANCEL"] = "CANCEL";
    strings["UPDATE_CHECK_TITLE"] = "Update Check";
    strings["UPDATE_CHECK_BODY"] =
        "Checking if there are any updates available for this product ...";
    strings["UP_TO_DATE_TITLE"] = "Up to Date";
    strings["UP_TO_DATE_BODY"] = "There are no updates available for this product at this time.";
    strings["NEW_VERSION_TITLE"] = "New Version";
    strings["NEW_VERSION_BODY"] = "There is an update available for this product.  Would you like "
                                  "to visit the web site to download it?";
    resourceManager = std::make_unique<ResourceManager>(this);
    gVellApp = this;
}

VellAppBase::~VellAppBase() {
    Shutdown();
    AskHardwareAccelerationQuestions();
    RemoveAllDialogs();
    FlushDeferredDeletes();
    if (widgetManager) widgetManager->screenImage = nullptr;
    widgetManager.reset();
    // Images outlive the display (the resource manager goes later): they keep
    // their pixels in memory and forget it.
    ddInterface.reset();
    displayHost.reset();
    ReleaseSound();
    resourceManager.reset();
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
    // The command line first: --help and --version answer without a display.
    if (!commandLineRead) ReadCommandLine();
    // Where the design checked for its display and sound libraries: without a
    // display, or a folder for the settings, nothing else is taken (no lock,
    // no settings).
    RequireDisplay();
    RequireSettingsFolder();

    if (screensaverMode) singleInstance = false;
    if (singleInstance) {
        notifyMessage = WM_APP_NOTIFY;
        if (!platform->AcquireInstanceLock(productName)) {
            platform->NotifyFirstInstance(productName);
            ExitApp(0);
        }
    }

    const DataFolder data = FindDataFolder(platform->GetProgramFolder(), dataFolderName);
    if (!data.path.empty() && !ChangeDirHook(data.path)) platform->SetCurrentFolder(data.path);
    // Crash reports, screenshots and the screensaver's log are written beside
    // the program; a player cannot write into an installed program's folder,
    // and an installed one is never written even when it could be (it belongs
    // to the package), so then they go to the user's own folder.
    if (data.installed || !platform->CanWriteFolder(".")) {
        std::string own = platform->GetUserFilesFolder(registryKey);
        if (!own.empty()) {
            CrashReporter::Get().PlaceFilesIn(own);
            // Only names relative to the current folder move; a chosen path stays.
            for (std::string* path : {&screenshotFolder, &screenSaverLogFile})
                if (!path->empty() && (*path)[0] != '/') *path = own + "/" + *path;
        }
    }

    // The machine's tick count, not the loop's clock (which starts at 0 with
    // the program): every start deals a new game. A demo seeds from its file.
    randSeed = platform->GetTickCount();
    SeedRand(randSeed);
    if (playingDemo) {
        std::string error;
        if (!LoadDemoFile(error)) {
            playingDemo = false;
            ShowFatalError(error);
            // A demo that cannot be played is a failed start.
            ExitApp(1);
        }
    }
    PreSettingsHook();
    std::srand(platform->GetTickCount());
    LoadSettings();
    LoadWindowScale();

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
    if (!windowed && !playingDemo && !platform->CanEnterFullScreenNow()) {
        windowed = true;
        fullScreenAtFirstInput = true;
    }
    PrepareDesktopModeFullScreen();
    CreateMainWindow();
    if (playingDemo) ReadDemoScreenMode();
    if (!soundManager) CreateSoundManager();
    // Decoded sounds are cached beside their files, which an installation keeps as shipped.
    if (data.installed) soundManager->SetWriteCache(false);
    SetSfxVolume(sfxVolume);
    musicInterface.reset(CreateMusicPlayer());
    SetMusicVolume(musicVolume);

    if (screensaverMode) SetCursorType(CURSOR_NONE);
    initialized = true;
}

void VellAppBase::Start() {
    if (shuttingDown) return;
    cursorFromDemo = playingDemo;
    if (MouseState m = platform->GetMouseState(); screensaverMode && m.overWindow) {
        // Where the pointer rests as the screensaver begins: moves count from there.
        screenSaverOrigin = screenSaverLast = Point(m.x, m.y);
        screenSaverOriginKnown = true;
    }
    if (!cursorThreadStarted && platform->HasThreads()) {
        cursorThreadStarted = true;
        cursorThread = std::thread([this] { CursorThreadProc(); });
    }
    if (autoStartLoadingThread) StartLoadingThread();
    platform->ShowMainWindow(true);

    startTime = Now();
    running = true;
    if (platform->HostMainLoop([this] { return RunHostedFrame(); })) return;
    RunMessageLoop(-1);
    FinishRunning();
}

bool VellAppBase::RunHostedFrame() {
    if (loadingOnMainLoop && !loadingThreadDone && drawnOnce) RunLoadingWork();
    // One animation frame: messages and frame steps until the loop would wait
    // for time to pass or has drawn a picture; the rest of the frame is the host's.
    for (int step = 0; step < kMaxStepsPerHostedFrame && !shuttingDown; ++step) {
        DispatchMessages();
        if (shuttingDown) break;
        const int ticks = updateCount, draws = drawCount;
        if (!RunFrameStep(false) || drawCount != draws || updateCount == ticks) break;
    }
    if (!cursorThreadStarted) MoveSoftwareCursor();
    if (!shuttingDown) return true;
    FinishRunning();
    return false;
}

void VellAppBase::FinishRunning() {
    FlushDeferredDeletes();
    running = false;
    WaitForLoadingThread();

    // A developer's figures: only when asked for (-verbose, VELL_VERBOSE=1).
    double seconds = static_cast<double>(Now() - startTime) / 1000.0;
    DeveloperPrintf("Seconds       = %g\n", seconds);
    DeveloperPrintf("Sleep Count   = %d\n", sleepCount);
    DeveloperPrintf("Update Count  = %d\n", updateCount);
    DeveloperPrintf("Draw Count    = %d\n", drawCount);
    DeveloperPrintf("Draw Time     = %d\n", drawTimeMs);
    DeveloperPrintf("Screen Blt    = %d\n", screenBltMs);
    if (drawTimeMs + screenBltMs > 0)
        DeveloperPrintf("Avg FPS       = %d\n", drawCount * 1000 / (drawTimeMs + screenBltMs));

    OnMainLoopExit();
    SaveSettings();
    SaveWindowScale();
}

// ---------------------------------------------------------------------------
// Main loop

void VellAppBase::RunMessageLoop(int modalDialogId) {
    if (modalDialogId != -1 && !GetDialog(modalDialogId)) return;
    while (!shuttingDown) {
        DispatchMessages();
        // A killed dialog leaves the map (and may be gone), so it is looked up
        // afresh; a vanished dialog ends the wait as well.
        if (modalDialogId != -1) {
            Dialog* awaited = GetDialog(modalDialogId);
            if (!awaited || awaited->result != -1) break;
        }
        if (shuttingDown) break;
        RunFrameStep(true);
    }
}

void VellAppBase::DispatchMessages() {
    WindowMessage m;
    while (!shuttingDown && platform->PollMessage(&m))
        WindowProc(m);
    PlayDueDemoEvents();
    ProcessQueuedMessages();
}

void VellAppBase::RunHeadlessPass() {
    DispatchMessages();
    if (shuttingDown) return;
    const uint32_t now = Now();
    const int ticks = updateCount, draws = drawCount;
    const bool pending = drawPending, skipped = lastDrawSkipped;
    const double owed = timeAccumulator;
    RunFrameStep(true);
    if (Now() == now && updateCount == ticks && drawCount == draws && drawPending == pending &&
        lastDrawSkipped == skipped && timeAccumulator == owed)
        platform->GetClock().SleepMs(1);
}

bool VellAppBase::RunHeadlessUntil(const std::function<bool()>& done, long maxPasses) {
    for (long i = 0; i < maxPasses && !shuttingDown; ++i) {
        if (done()) return true;
        RunHeadlessPass();
    }
    return done();
}

bool VellAppBase::RunHeadlessTicks(int ticks, long maxPasses) {
    const int target = updateCount + ticks;
    return RunHeadlessUntil([&] { return updateCount >= target; }, maxPasses);
}

bool VellAppBase::RunFrameStep(bool allowSleep) {
    double T, F;
    // A display that reports no refresh rate paces like no vsync at all.
    if (vsyncPacing && refreshRate > 0) {
        T = static_cast<float>((1000.0f / static_cast<float>(refreshRate)) /
                               static_cast<float>(updateSpeed));
        F = 1000.0f / static_cast<float>(frameTimeMs * refreshRate);
    } else {
        T = frameTimeMs / updateSpeed;
        F = 1.0;
    }
    bool V = !playingDemo && vsyncPacing && refreshRate > 0 && !lastDrawSkipped &&
             !vsyncPacingBroken && (!physWindowed || (waitForVSync && !sleepForVSyncInWindow));

    if (quitRequested) Shutdown();
    FlushDemoRecording();
    if (playingDemo && RunDemoFastForward(F)) return true;
    if (paused || updateSpeed <= 0) {
        FlushDeferredDeletes();
        // Nothing is owed while paused: wait a tick's time for input instead
        // of spinning a core on an empty loop.
        if (!allowSleep) return false;
        ++sleepCount;
        platform->GetClock().SleepMs(frameTimeMs);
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
                // Steps that came three quarters faster than their refresh
                // period: the presents are not waiting for the display.
                if (now - fastRunCheckTime <= static_cast<uint32_t>(0.75 * ticksSinceCheck * T)) {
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
    if (ticksPerStep < 1) {
        // A display faster than the logic (120, 144, 240 Hz) owes less than
        // one tick per refresh: the fraction is carried, and a group is one
        // tick with one smooth update whenever a whole tick is owed. Groups
        // keep the same shape as at 100 Hz, so a replay groups alike.
        tickFraction += ticksPerStep;
        if (tickFraction < 1) return;
        if (!TryUpdate()) {
            tickFraction -= ticksPerStep; // the same step comes again
            return;
        }
        tickFraction -= 1;
        FlushDeferredDeletes();
        PerformSmoothUpdate(1.0f);
        FlushDeferredDeletes();
        return;
    }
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
    if (loadingThreadDone && !loadingComplete && (!playingDemo || demo.loadingComplete)) {
        // (Thread priorities are left as they are: raising one needs privileges here.)
        loadingComplete = true;
        yieldToLoader = false;
        OnLoadingComplete();
        if (recordingDemo) RecordDemoCommand(DEMO_LOADING_COMPLETE);
    }
    if (playingDemo && (loadingComplete != demo.loadingComplete || DemoEventDue())) return false;
    PerformUpdate();
    return true;
}

void VellAppBase::PerformUpdate() {
    ++updateCount;
    if (!minimized && widgetManager && widgetManager->UpdateFrame()) ++changedUpdateCount;
    if (musicInterface) musicInterface->Update();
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
    if (noCatchUpMs > 0)
        noCatchUpMs =
            std::max(0, noCatchUpMs - static_cast<int>(std::min<uint32_t>(elapsed, 1000000)));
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

void VellAppBase::DrawFpsOverlay() {
    DDImage* screen = GetScreenImage();
    if (!screen) return;
    if (!fpsFont) fpsFont = std::make_unique<SysFont>("Tahoma", 9);
    char text[32];
    if (fpsMode == 0) {
        std::snprintf(text, sizeof text, "FPS: %d", fpsValue);
    } else {
        int mx = widgetManager ? widgetManager->lastMouseX : 0;
        int my = widgetManager ? widgetManager->lastMouseY : 0;
        std::snprintf(text, sizeof text, "%d,%d", mx, my);
    }
    // The overlay is painted over the finished screen, where no widget repaints
    // it; a box of one fixed width for both modes always covers its previous
    // text. During playback the demo clock sits above it.
    int boxW = std::max({fpsFont->StringWidth("FPS: 9999"), fpsFont->StringWidth("-9999,-9999"),
                         fpsFont->StringWidth(text)}) +
               4;
    int boxH = fpsFont->GetHeight() + 2;
    int x = width - boxW - 10, y = height - boxH - 10;
    Graphics g(screen);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(x, y, boxW, boxH);
    g.SetFont(fpsFont.get());
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, x + 2, y + 1 + fpsFont->GetAscent());
    if (playingDemo && !demo.clockText.empty()) {
        int clockW =
            std::max(fpsFont->StringWidth("00:00:00"), fpsFont->StringWidth(demo.clockText)) + 4;
        int cx = width - clockW - 10, cy = height - boxH - boxH - 15;
        g.SetColor(Color(0, 0, 0));
        g.FillRect(cx, cy, clockW, boxH);
        g.SetColor(Color(255, 255, 255));
        g.DrawString(demo.clockText, cx + 2, cy + 1 + fpsFont->GetAscent());
    }
}

bool VellAppBase::DrawFrame() {
    if (displayLost) {
        PresentScreen(nullptr);
        drawPending = false;
        lastDrawSkipped = true;
        return false;
    }
    UpdateScreenSaverPermission();
    // Nobody sees a minimised window: no drawing, the loop sleeps between ticks.
    if (minimized) {
        drawPending = false;
        lastDrawSkipped = true;
        return false;
    }
    if (showFps) UpdateFpsFigure();
    if (showFps && playingDemo) UpdateDemoClock();
    // A software cursor moved on a still screen needs a present of its own.
    if (cursorMoved.exchange(false) && softwareCursorImage) cursorDirty = true;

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

    if (showFps) DrawFpsOverlay();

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
        if (static_cast<int32_t>(nextPresentAllowed - presentEnd) <= 0)
            nextPresentAllowed = presentEnd;
    } else {
        nextPresentAllowed = presentEnd;
    }
    drawPending = false;
    cursorDirty = false;
    return true;
}

// ---------------------------------------------------------------------------
// Threads

void VellAppBase::StartLoadingThread() {
    if (loadingThreadStarted) return;
    yieldToLoader = true;
    loadingThreadStarted = true;
    // Without threads the work runs on the main loop once the first picture
    // (the title screen) is up.
    if (!platform->HasThreads()) {
        loadingOnMainLoop = true;
        return;
    }
    loadingThread = std::thread([this] { RunLoadingWork(); });
}

void VellAppBase::RunLoadingWork() {
    LoadContent();
    DeveloperPrintf("Resource Loading Time: %d\n",
                    static_cast<int>((Now() - startTickCount) / 1000));
    loadingThreadDone = true;
}

void VellAppBase::WaitForLoadingThread() {
    if (loadingThread.joinable()) loadingThread.join();
}

void VellAppBase::CursorThreadProc() {
    // Wakes every 10 ms of real time (not the platform clock: a test clock must
    // not be advanced from here) until Shutdown.
    std::unique_lock<std::mutex> lock(cursorMutex);
    while (!shuttingDown) {
        cursorWake.wait_for(lock, std::chrono::milliseconds(10),
                            [this] { return shuttingDown.load(); });
        if (shuttingDown) break;
        MoveSoftwareCursor();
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
    if (musicInterface) musicInterface->StopAllMusic();
    platform->ShowMainWindow(false);
    RestoreDesktopMode();
    if (settingsLoaded) {
        SaveSettings();
        SaveWindowScale();
    }
}

void VellAppBase::HideAndSilence() {
    if (musicInterface) musicInterface->StopAllMusic();
    hidden = true;
    platform->ShowMainWindow(false);
}

void VellAppBase::ExitApp(int code) {
    RestoreDesktopMode();
    // Straight out: the loading thread may still run, so no static destructors.
    platform->ExitProcess(code);
    std::abort(); // a platform that came back has broken its contract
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
    if (result != 0) return result;
    // No box could be shown (no display): the text goes to standard error and
    // the box's default button answers.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    return (flags & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void VellAppBase::ShowFatalError(const std::string& text) {
    if (screensaverMode) {
        LogScreenSaverError(text);
        return;
    }
    // Always on standard error as well: whoever started the program from a
    // terminal or a script sees why it ended, box or no box.
    std::fprintf(stderr, "FATAL ERROR: %s\n", text.c_str());
    std::fflush(stderr);
    EnterSystemPopup();
    if (!shuttingDown) platform->ShowMessageBox("FATAL ERROR", text, MB_OK | MB_ICONERROR);
    LeaveSystemPopup();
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

void VellAppBase::OnUrlOpenFailed(const std::string&) {
    urlOpenPending = false;
}

void VellAppBase::OnUrlOpened(const std::string&) {
    urlOpenPending = false;
    if (urlQuitAfter) Shutdown();
}

std::string VellAppBase::GetString(const std::string& id, const std::string& fallback) const {
    auto it = strings.find(id);
    return it == strings.end() ? fallback : it->second;
}

void VellAppBase::ApplyVolumes() {
    if (soundManager) soundManager->SetVolume(IsMuted() ? 0.0 : sfxVolume);
    if (musicInterface) musicInterface->SetVolume(IsMuted() ? 0.0 : musicVolume);
}

void VellAppBase::SetMasterVolume(double v) {
    sfxVolume = v;
    if (soundManager) soundManager->SetMasterVolume(v);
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

} // namespace Vell

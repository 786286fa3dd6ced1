#pragma once
// The application object: owns the platform, the main window, the widget
// manager and the screen image, and drives the program with a fixed-step
// logic clock (100 ticks per second by default) decoupled from drawing,
// optionally paced by the display refresh, with a loading thread and a cursor
// thread beside the main thread.
//
// Services that other work adds later are reached through seams marked
// "Seam:" below (a hook that does nothing yet, or a pointer that stays null);
// nothing behind them pretends to work.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/demo/DemoSession.h"
#include "framework/graphics/Rect.h"
#include "framework/platform/Platform.h"
#include "framework/widget/ButtonListener.h"

namespace Vell {

class DDImage;
class DDInterface;
class DisplayHost;
class DSoundManager;
class Dialog;
class Font;
class Image;
class MemoryImage;
class MusicInterface;
class ResourceManager;
class Widget;
class WidgetManager;

// Cursor kinds asked of the application: 0 arrow, 1 hand, 2 drag, 3 I-beam,
// 4 not allowed, 5 none.
enum : int {
    CURSOR_POINTER = 0,
    CURSOR_HAND = 1,
    CURSOR_DRAGGING = 2,
    CURSOR_TEXT = 3,
    CURSOR_CIRCLE_SLASH = 4,
    CURSOR_NONE = 5,
    NUM_CURSORS = 6
};

constexpr uint32_t kMainWindowHandle = 1;
constexpr uint32_t kHiddenWindowHandle = 2;
constexpr uint32_t kWindowTimerId = 100;

// The application listens to buttons itself (all seven operations empty here).
class VellAppBase : public ButtonListener {
  public:
    // Without a platform the SDL one is made.
    explicit VellAppBase(std::unique_ptr<Platform> platform = nullptr);
    VellAppBase(const VellAppBase&) = delete;
    VellAppBase& operator=(const VellAppBase&) = delete;

    // --- virtual operations, in the framework's order --------------------
    virtual bool RunFrameStep(bool allowSleep);
    virtual void PerformUpdate();
    virtual bool TryUpdate();
    virtual void PerformSmoothUpdate(float fraction);
    virtual void CreateMainWindow();
    virtual void RefreshCursor();
    // Every registered display image rebuilds its surface / drops it (under the display lock).
    virtual void RestoreImageSurfaces();
    virtual void ReleaseImageSurfaces();
    virtual void OnLoadingComplete() {}
    ~VellAppBase() override;
    // A new player for Init to keep (silent, FMOD-style or BASS-style).
    virtual MusicInterface* CreateMusicPlayer();
    virtual void Init();
    virtual void OnMainLoopExit() {}
    virtual void LoadContent() {}
    virtual void SaveSettings();
    virtual void LoadSettings();
    // A save that failed: stderr, a message box where there is a display, exit status 1.
    void ReportSettingsNotSaved();
    virtual Dialog* MakeDialog(int id, bool isModal, const std::string& header,
                               const std::string& lines, const std::string& footer, int buttonMode);
    virtual void RunMessageLoop(int modalDialogId);
    // The message part of one pass of the main loop: the platform's waiting
    // messages, the demo records now due, the queued messages.
    void DispatchMessages();
    // Running the application without its message loop, one pass at a time
    // (tests, benchmarks, headless replays): DispatchMessages, then one frame
    // step. A clock that moves only when slept on (the null platform's) would
    // stand still on a step that waits less than a millisecond and so sleeps
    // 0 ms, where real time moves on: a step that neither ticked, drew, slept
    // nor changed the time owed sleeps that millisecond.
    void RunHeadlessPass();
    // Passes until done() holds; false when it did not within maxPasses (or
    // the application shut down first).
    bool RunHeadlessUntil(const std::function<bool()>& done, long maxPasses);
    // Passes until `ticks` more logic ticks have run; false as above.
    bool RunHeadlessTicks(int ticks, long maxPasses);
    virtual void EnterSystemPopup();
    virtual void LeaveSystemPopup();
    virtual int ShowMessageBox(const std::string& text, const std::string& title, int flags);
    virtual void ShowFatalError(const std::string& text);
    virtual void LogScreenSaverError(const std::string& text);
    virtual void DeferDelete(Widget* widget);
    virtual void OnUrlOpenFailed(const std::string& url);
    virtual void OnUrlOpened(const std::string& url);
    virtual bool OpenUrl(const std::string& url, bool quitAfter);
    virtual std::string ReadProductVersion(const std::string& path);
    virtual void HideAndSilence();
    virtual std::string GetCrashInfoText(); // AppCrash.cpp
    virtual void GetCrashReportFields(std::map<std::string, std::string>&) {}
    virtual void Shutdown();
    virtual void ReadCommandLine();
    virtual void ParseCommandLine(const std::string& text);
    virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
    // What --help prints: the program's parameters, one a line.
    virtual std::string CommandLineUsage();
    virtual void Start();
    virtual void PreWindowHook() {}
    virtual void PreDisplayInitHook() {}
    virtual bool ChangeDirHook(const std::string&) { return false; }
    virtual void PlaySample(int id, int pan);
    virtual void PlaySample(int id);
    virtual double GetMasterVolume();
    virtual double GetMusicVolume() { return musicVolume; }
    virtual double GetSfxVolume() { return sfxVolume; }
    virtual bool IsMuted() { return muteCount > 0; }
    virtual void SetMasterVolume(double v);
    virtual void SetMusicVolume(double v);
    virtual void SetSfxVolume(double v);
    virtual void Mute(bool automatic);
    virtual void Unmute(bool automatic);
    virtual double GetLoadingProgress();
    // A new image with the file's pixels (alpha companion looked for), or null.
    virtual DDImage* LoadImageFromFile(const std::string& path);
    virtual void SwitchScreenMode(bool wantWindowed, bool want3D);
    virtual void SwitchScreenMode(bool wantWindowed);
    virtual void SetVideoOnlyDraw(bool videoOnly);
    virtual Dialog* ShowDialog(int id, bool isModal, const std::string& header,
                               const std::string& lines, const std::string& footer, int buttonMode);
    virtual Dialog* GetDialog(int id);
    virtual void AddDialog(int id, Dialog* dialog);
    virtual bool KillDialog(int id);
    virtual bool KillDialog(Dialog* dialog);
    virtual int GetDialogCount();
    virtual void OnModalOpened() {}
    virtual void OnModalClosed() {}
    virtual void OnGotFocus() {}
    virtual void OnLostFocus() {}
    virtual bool IsSysCharConsumed(char c);
    virtual bool DebugKeyDown(int virtualKey);
    virtual std::string GetCrashAttachmentPath() { return {}; }
    virtual bool DrawFrame();
    virtual void PresentScreen(const Rect* rect);
    virtual void PreSettingsHook() {}

    // --- screen modes and 3D (ScreenModes.cpp) ------------------------------
    // The display made on the first CreateMainWindow; tests hand in a scripted one
    // (made on GetPlatform() and GetDisplayHost()).
    virtual std::unique_ptr<DDInterface> CreateDisplayInterface();
    // Turns 3D on or off; with reinitialise the display starts again at once.
    virtual void Set3DAcceleration(bool want3D, bool reinitialise);
    virtual bool Is3DAccelerated();
    // A capability test ran and found no failure (and, recommended, no warning).
    virtual bool Is3DSupported();
    virtual bool Is3DRecommended();

    // --- non-virtual operations -------------------------------------------
    // Window procedure: answers at once or queues; returns the message result.
    int64_t WindowProc(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
    int64_t WindowProc(const WindowMessage& m) {
        return WindowProc(m.window, m.message, m.wParam, m.lParam);
    }
    void ProcessQueuedMessages();
    void UpdateFocusState();
    // Inline so that widget code can ask for cursors without linking the application.
    void SetCursorType(int type) {
        cursorType = type;
        RefreshCursor();
    }
    void SetCustomCursors(bool on);
    void FlushDeferredDeletes();
    void ResetUpdateTimer(bool suppressCatchUp);
    void AccumulateElapsedTime();
    void StartLoadingThread();
    void WaitForLoadingThread();
    // Idle and screensaver (Idle.cpp). One move of the software cursor to the
    // pointer, the recorded one during playback (the cursor thread's work, or
    // the main loop's where there are no threads).
    void MoveSoftwareCursor();
    // The desktop's screensaver may start in a window once loaded; full screen
    // and screensaver mode hold it off.
    void UpdateScreenSaverPermission();
    // Restores the desktop and ends the process with the code, through the
    // platform (the null platform throws ProcessExit instead).
    [[noreturn]] void ExitApp(int code);
    // Puts back what desktop-mode full screen changed (the window's position).
    void RestoreDesktopMode();
    // The window's whole-number scale; a window takes it at once.
    void SetWindowScale(int scale);
    // The image the WidgetManager paints and the display shows; null while the
    // display is down.
    DDImage* GetScreenImage();
    DDInterface* GetDisplay() { return ddInterface.get(); }
    // What the display asks of the application (made on first use).
    DisplayHost& GetDisplayHost();
    // F9's "Memory Usage" text.
    std::string GetMemoryUsageText();
    // F10: the screen image as the next "imageN.png" in screenshotFolder; the
    // file name, or empty when nothing could be written.
    std::string TakeScreenshot();
    void SetString(const std::string& id, const std::string& text) { strings[id] = text; }
    std::string GetString(const std::string& id, const std::string& fallback) const;
    // The resource manager's error text as a fatal error; then ExitApp(1) when asked.
    void ShowResourceError(bool exitAfter);
    ResourceManager* GetResourceManager() { return resourceManager.get(); }
    // The settings store below registryKey (null without a key).
    SettingsStore* GetSettingsStore();

    // Registry (Registry.cpp): values below registryKey; a backslash in a value
    // name makes the part before the last one a sub-key. Every read and write
    // takes part in demos.
    bool RegistryWriteData(const std::string& valueName, uint32_t type, const uint8_t* bytes,
                           uint32_t length);
    bool RegistryWriteInteger(const std::string& valueName, int value);
    bool RegistryWriteBoolean(const std::string& valueName, bool value);
    bool RegistryWriteString(const std::string& valueName, const std::string& value);
    bool RegistryReadData(const std::string& valueName, uint32_t& type,
                          std::vector<uint8_t>& bytes);
    bool RegistryReadInteger(const std::string& valueName, int& value); // REG_DWORD of 4 bytes only
    bool RegistryReadBoolean(const std::string& valueName, bool& value);
    bool RegistryReadString(const std::string& valueName, std::string& value); // REG_SZ
    bool RegistryEraseValue(const std::string& valueName);
    // The same, straight to the store and never part of a demo: for findings
    // about this machine (the 3D capability test's).
    bool MachineRegistryReadString(const std::string& valueName, std::string& value);
    bool MachineRegistryReadInteger(const std::string& valueName, int& value);
    bool MachineRegistryWriteString(const std::string& valueName, const std::string& value);
    bool MachineRegistryWriteInteger(const std::string& valueName, int value);

    // Demo recording (DemoRecording.cpp) and playback (DemoPlayback.cpp).
    void WriteEventPrefix();
    bool ReadEventHeader();
    void PlayDemoEvents();
    bool LoadDemoFile(std::string& error);
    void WriteDemoFile();
    // While recording: the file is started on the first call and gets what
    // was recorded since at least every second, so a crash or a kill leaves a
    // demo that replays up to there (RunFrameStep calls it).
    void FlushDemoRecording();
    bool ReadBufferFromFile(const std::string& path, Buffer& buffer, bool bypassDemo = false);
    void DemoSyncBuffer(Buffer& buffer);
    void DemoSyncString(std::string& text);
    // Input a widget reads from its devices on every tick (game controllers):
    // recorded whenever it differs from the last state recorded; during
    // playback it becomes the recorded state at the tick it was recorded and
    // stays so between records. False while a demo plays: the caller then
    // leaves its devices alone.
    bool DemoSyncPolledInput(std::vector<uint8_t>& state);
    void RecordScreenMode();
    void RecordHttpResult(int transferId, int result, const std::string& content);
    // Playback: the next record must be an HTTP result; false when it is not.
    bool ReadDemoHttpResult(int& transferId, int& result, std::string& content);
    // A character typed during playback; true when it was a playback control.
    bool DemoControlChar(char c);
    // "1:30" counts back from the end of the demo.
    bool JumpToDemoTime(const std::string& text);
    // Markers still ahead, as the Marker List shows them, with their ticks.
    std::vector<std::pair<std::string, int>> GetMarkerListEntries() const;
    std::string GetDemoClockText() const; // time left, "%02d:%02d:%02d"
    // The playback dialogs (modal; return when closed).
    void ShowJumpToTimeDialog();
    void ShowMarkerListDialog();
    int GetDemoEventCount() const { return demo.eventCount; }

    Platform& GetPlatform() { return *platform; }
    uint32_t Now() { return platform->GetClock().NowMs(); }
    const std::deque<WindowMessage>& GetMessageQueue() const { return messageQueue; }
    bool IsPlayingDemo() const { return playingDemo; }
    bool IsRecordingDemo() const { return recordingDemo; }

    // --- state -------------------------------------------------------------
    // Identity.
    std::string titlePrefix;
    std::string productName = "Product";
    std::string windowTitle = "VellApp";
    // An image file for the window's icon (relative to the program's folder);
    // empty, or a file that does not load, leaves the desktop's own.
    std::string windowIconPath;
    std::string registryKey;
    // The data's folder under PREFIX/share/ when the program is installed in
    // PREFIX/bin: Init makes it current instead of the program's folder, and
    // nothing is ever written there. Empty: the data is beside the program.
    std::string dataFolderName;
    std::string productVersion;
    std::string demoFilePrefix = "vellapp";
    std::string demoFileName = "vellapp.dmo";

    // Screen and mode.
    int width = 640, height = 480;
    bool windowed = true, physWindowed = true, forceFullScreen = false, fullScreenFailed = false,
         desktopModeFullScreen = false;
    // Full screen is the setting but the platform could not enter it at the start (a page
    // waits for the player's first key or click): the program runs in its window until
    // that input, and the setting is kept.
    bool fullScreenAtFirstInput = false;
    int preferredX = -1, preferredY = -1;
    // The window is the screen times this whole number (the player's choice, kept in the
    // settings as "WindowScale"; held to what the work area allows).
    int windowScale = 1;
    int refreshRate = 100;
    uint32_t mainWindow = 0, invisibleWindow = 0;
    bool windowIconSet = false; // windowIconPath handed to the platform (once)
    uint32_t notifyMessage = 0;
    bool singleInstance = true;

    // Logic clock.
    int frameTimeMs = 10;
    double updateSpeed = 1.0;
    double timeAccumulator = 0.0;
    uint32_t lastAccumulateTime = 0;
    int noCatchUpMs = 0;
    double tickFraction = 0.0;
    bool vsyncPacing = false, vsyncPacingBroken = false, waitForVSync = false,
         sleepForVSyncInWindow = true;
    int ticksWithoutDraw = 0;
    bool drawPending = true, lastDrawSkipped = false;
    int fastRunCount = 0;
    uint32_t fastRunCheckTime = 0;
    int ticksSinceCheck = 0;
    bool paused = false;
    int fastForwardTarget = 0;
    bool fastForwardToMarker = false, stepOnce = false, fastForwardMuted = false;

    // Counters and statistics.
    int updateCount = 0, drawCount = 0, sleepCount = 0, changedUpdateCount = 0;
    int drawTimeMs = 0, screenBltMs = 0, presentCount = 0;

    // Drawing and presentation.
    uint32_t lastPresentTime = 0, nextPresentAllowed = 0;
    bool inDraw = false, cursorDirty = false, showFps = false;
    int fpsMode = 0;
    int fpsValue = 0; // the overlay's figure, 0 until a second has been measured
    bool displayLost = false;
    uint32_t lastRestoreAttempt = 0;

    // Display settings: the colour depth asked of the display (0 the desktop's,
    // 16 or 32; "-colordepth=" on the command line), full-screen presents by
    // page flipping, and drawing straight into the back buffer.
    int colorDepth = 0;
    bool fullScreenPageFlip = true;
    bool videoOnlyDraw = false;

    // 3D: the choice changed during this run; turn 3D on when the capability
    // test passes and the user has made no choice; run that test; its limits.
    bool threeDChangedThisSession = false, autoEnable3D = false, test3D = false;
    int test3DMinVidMemory = 6, test3DRecVidMemory = 14;

    // Focus and visibility.
    bool active = true, minimized = false, lastFocusState = true, hidden = false,
         muteOnFocusLoss = true, inSystemPopup = false, initialized = false, running = false;
    std::atomic<bool> shuttingDown{false};
    bool quitRequested = false, screensaverMode = false, allowMonitorPowerOff = true;
    uint32_t lastInputTime = 0, startTickCount = 0, lastTimerTick = 0, activityStart = 0;
    std::thread::id primaryThreadId;
    bool debugKeys = false, closeRequested = false, mouseInWindow = false;

    // URL opening.
    bool urlOpenPending = false, urlQuitAfter = false;
    std::string lastUrl;
    uint32_t urlOpenTime = 0;

    // Loading thread.
    bool autoStartLoadingThread = true;
    std::atomic<bool> loadingThreadStarted{false}, loadingThreadDone{false};
    bool loadingComplete = false, yieldToLoader = false;
    std::atomic<int> loadTotal{0}, loadDone{0};

    // Sound.
    double musicVolume = 0.85, sfxVolume = 0.85;
    int muteCount = 0, autoMuteCount = 0;
    double savedMusicVolume = 0.0, savedSfxVolume = 0.0;
    bool soundDisabled = false, preferFmod = false;

    // Cursor. The custom images are filled by a derived application; the
    // override, when set, replaces the system cursor chosen by type.
    int cursorType = CURSOR_POINTER;
    bool customCursors = false;
    Image* customCursorImages[NUM_CURSORS] = {};
    bool hasOverrideCursor = false;
    CursorKind overrideCursor = CursorKind::Arrow;
    Image* softwareCursorImage = nullptr; // what the display should draw as cursor, or none

    // Settings.
    bool previousRunUnfinished = false;
    bool settingsSaveReported = false;

    // What the process should end with: 1 once something the player relies
    // on failed (settings that could not be saved).
    int exitStatus = 0;

    // Demo state: the stream being recorded or played, and the seed of this
    // run (written into a recorded demo).
    DemoSession demo;
    uint32_t randSeed = 0;
    uint32_t lastDemoFlush = 0;
    bool demoFileFailed = false;
    std::vector<uint8_t> polledInput; // the last polled-input state recorded or replayed

    // Owned objects.
    std::unique_ptr<WidgetManager> widgetManager;
    std::unique_ptr<ResourceManager> resourceManager;
    std::unique_ptr<AudioDevice> audioDevice;       // null while sound is disabled
    std::unique_ptr<DSoundManager> soundManager;    // plays on audioDevice
    std::unique_ptr<MusicInterface> musicInterface; // feeds audioDevice's music input
    std::map<int, Dialog*> dialogMap;         // owned: deleted when killed or with the application
    std::list<Dialog*> dialogList;            // the same dialogs in order of addition
    std::unique_ptr<DisplayHost> displayHost; // what the display asks of the application
    std::unique_ptr<DDInterface> ddInterface; // made by the first CreateMainWindow
    std::map<std::string, std::string> strings;
    std::string screenshotFolder = "_screenshots";   // relative to the current folder
    std::string screenSaverLogFile = "ScrError.txt"; // likewise

  protected:
    // One group of logic ticks (vsync pacing may make it several).
    void DoTickGroup(double ticksPerStep);
    void PlayDueDemoEvents() { PlayDemoEvents(); }
    void RecordDemoMessage(const WindowMessage& m);
    void RecordDemoCommand(int code); // prefix, kind 0 and the code; the payload follows
    bool TakeSyncRecord(int code);    // playback: the next record if it has this code
    bool DemoEventDue();              // playback: a record waits for the current tick
    void ReadDemoScreenMode();        // playback: the screen-mode record after the window
    bool RunDemoFastForward(double ticksPerStep); // true: the frame step is over
    void UpdateDemoClock();
    void RestorePlaybackVolumes();
    // A value of the store itself, "Sub\\Name" naming a sub-key; no demo sees it.
    bool StoreRead(const std::string& valueName, uint32_t& type, std::vector<uint8_t>& bytes);
    bool StoreWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes,
                    uint32_t length);
    // -recnum and -playnum: the numbers of prefix + N + ".dmo" in the current folder.
    std::vector<int> FindNumberedDemoFiles() const;
    void UpdateFpsFigure();
    void RemoveAllDialogs();
    void CreateSoundManager();
    void ReleaseSound();
    void DrawFpsOverlay();
    void CursorThreadProc();
    // Screensaver mode sees every message first: true when it swallowed it.
    bool ScreenSaverFilter(uint32_t window, uint32_t message, uint32_t wParam, uint32_t lParam);
    std::atomic<bool> cursorMoved{false}, cursorFromDemo{false};
    std::atomic<uint32_t> demoCursor{0}; // the recorded pointer, MakeLParam(x, y)
    int screenSaverMoves = 0, screenSaverAllowed = -1;
    bool screenSaverClosing = false, screenSaverOriginKnown = false;
    Point screenSaverOrigin, screenSaverLast;

    // LoadContent, then the mark the main thread takes the completion from.
    void RunLoadingWork();
    // One animation frame of a loop the platform hosts; false once shut down.
    bool RunHostedFrame();
    // What Start does after its loop: flush, wait for loading, statistics, save.
    void FinishRunning();
    // A frame stops after this many steps even if each one still moves time
    // (a clock far ahead catches up over several frames).
    static constexpr int kMaxStepsPerHostedFrame = 400;
    bool loadingOnMainLoop = false; // loading waits for the main loop (no threads)
    // CreateMainWindow's steps: where the window goes, and the display's result.
    void PlaceWindow(int* x, int* y);
    // The largest scale up to `scale` at which the window fits the work area.
    int FittingScale(int scale);
    // "WindowScale": this machine's screen, so outside demos.
    void LoadWindowScale();
    void SaveWindowScale();
    // Init: a display to show the game on, and a settings folder to keep its
    // settings in; a fatal start without either.
    void RequireDisplay();
    void RequireSettingsFolder();
    // Init of the display with everything around it (hook, 3D auto-enable,
    // refresh rate, demo record, the "Is3D" erase); the display's result.
    int InitDisplay();
    [[noreturn]] void DisplayInitFatal(int result);
    // Hands the display's screen image to the WidgetManager and repaints all.
    void BindScreenImage();
    // Before the main window is made for desktop-mode full screen.
    void PrepareDesktopModeFullScreen();
    // Destructor: the hardware-acceleration questions.
    void AskHardwareAccelerationQuestions();
    // Desktop-mode full screen: the window's rectangle before it was taken over.
    bool desktopWindowSaved = false;
    int desktopWindowX = 0, desktopWindowY = 0;

    std::unique_ptr<Platform> platform;
    std::deque<WindowMessage> messageQueue;
    std::vector<std::unique_ptr<Widget>> deferredDeletes;
    bool playingDemo = false, recordingDemo = false;
    bool fastForwardStampTaken = false;
    uint32_t fastForwardStamp = 0;
    std::unique_ptr<SettingsStore> settingsStore;
    std::string settingsStoreKey;
    bool commandLineRead = false, settingsLoaded = false;
    bool cursorThreadStarted = false;
    uint32_t startTime = 0;
    uint32_t fpsWindowStart = 0;
    std::atomic<bool> drawnOnce{false}; // read by the cursor thread
    std::unique_ptr<Font> fpsFont;      // made when the overlay is first shown
    int fpsFrames = 0;

  private:
    void ApplyVolumes();

    std::thread loadingThread;
    std::thread cursorThread;
    std::mutex cursorMutex;
    std::condition_variable cursorWake;
    Point lastCursorPos{-1, -1};
};

// The current application: set at the end of construction, cleared in the
// destructor. Inline so that libraries below the application can read it.
inline VellAppBase* gVellApp = nullptr;

} // namespace Vell

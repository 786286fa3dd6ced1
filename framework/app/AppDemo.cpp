// The application's side of demos: what it records (queued messages, the
// screen mode, registry, file, HTTP and synchronised values), how it plays the
// recorded events back (at exactly the ticks at which they arrived), and the
// playback controls typed while a demo plays (speed, pause, single step,
// fast-forward, the playback dialogs). The stream itself is the DemoSession.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/app/VellAppBase.h"
#include "framework/demo/PlaybackDialogs.h"
#include "framework/net/HTTPTransfer.h"
#include "framework/sound/DSoundManager.h"
#include "framework/util/Path.h"
#include "framework/util/Rand.h"
#include "framework/widget/Dialog.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

namespace {

// Upper bound passed to ReadFileBytes for a real file read: 256 << 20 bytes, which is 256 MiB.
constexpr size_t kMaxReadFileBytes = 256u << 20;

// HTTP transfers consult the current application's demo.
class AppHttpDemoLink : public HTTPDemoLink {
  public:
    bool IsPlayingDemo() override { return gVellApp && gVellApp->IsPlayingDemo(); }
    bool IsRecordingDemo() override { return gVellApp && gVellApp->IsRecordingDemo(); }
    // Serves a transfer from the demo only while a demo plays and no close is requested. It hands
    // back the recorded result for that transfer id.
    bool TakeRecordedResult(int transferId, int& result, std::string& content) override {
        VellAppBase* app = gVellApp;
        if (!app || !app->IsPlayingDemo() || app->closeRequested) return false;
        return app->demo.TakeHttpResult(transferId, result, content);
    }
    void RecordResult(int transferId, int result, const std::string& content) override {
        if (gVellApp) gVellApp->RecordHttpResult(transferId, result, content);
    }
};

AppHttpDemoLink gHttpDemoLink;
// The comma expression registers the link during this file's static initialisation, before main
// runs. The bool exists only to hold that call.
const bool gHttpDemoLinkSet = (HTTPTransfer::SetDemoLink(&gHttpDemoLink), true);

// Exposes the application to the playback dialogs. One is built on the stack for each dialog call
// and holds only a reference to the application.
class AppPlaybackDialogHost : public PlaybackDialogHost {
  public:
    explicit AppPlaybackDialogHost(VellAppBase& app) : app(app) {}
    WidgetManager* GetWidgetManager() override { return app.widgetManager.get(); }
    Platform& GetPlatform() override { return app.GetPlatform(); }
    Dialog* MakeDialogModel(int id) override { return app.MakeDialog(id, true, "", "", "", 2); }
    Dialog* GetDialog(int id) override { return app.GetDialog(id); }
    void AddDialog(int id, Dialog* dialog) override { app.AddDialog(id, dialog); }
    bool KillDialog(int id) override { return app.KillDialog(id); }
    void DrawFrame() override { app.DrawFrame(); }
    void PassToWindowProc(const WindowMessage& m) override { app.WindowProc(m); }
    void ResetUpdateTimer() override { app.ResetUpdateTimer(false); }
    bool IsShuttingDown() override { return app.shuttingDown; }
    int FrameTimeMs() override { return app.frameTimeMs; }
    int ScreenWidth() override { return app.width; }
    int ScreenHeight() override { return app.height; }
    SettingsStore* GetSettingsStore() override { return app.GetSettingsStore(); }
    std::string& LastJumpText() override { return app.demo.jumpText; }

  private:
    VellAppBase& app;
};

} // namespace

// --- recording ---------------------------------------------------------------------

void VellAppBase::WriteEventPrefix() {
    // Each recording call stamps its record with updateCount. Playback compares the same counter,
    // so an event recorded on tick N is replayed on tick N.
    demo.WriteEventPrefix(updateCount);
}

void VellAppBase::RecordDemoCommand(int code) {
    demo.RecordCommand(code, updateCount);
}

void VellAppBase::RecordDemoMessage(const WindowMessage& m) {
    demo.RecordMessage(m, mainWindow, invisibleWindow, updateCount);
}

void VellAppBase::RecordScreenMode() {
    demo.RecordScreenMode(windowed, refreshRate, updateCount);
}

void VellAppBase::RecordHttpResult(int transferId, int result, const std::string& content) {
    if (!recordingDemo) return;
    demo.RecordHttpResult(transferId, result, content, updateCount);
}

// A streamed file that is open is finished with the end tick. If finishing fails, the error is
// printed and the whole recording is built from memory by FileBytes and written in one piece.
void VellAppBase::WriteDemoFile() {
    std::string error;
    if (demo.IsFileOpen()) {
        if (demo.FinishFile(updateCount, error)) return;
        // Then the whole file once more, in one piece.
        std::fprintf(stderr, "%s\n", error.c_str());
    }
    std::vector<uint8_t> bytes = demo.FileBytes(randSeed, productVersion, updateCount);
    // Written whole or not at all (an earlier recording of the same name stays
    // then); the program is ending, so a failure can only be told on stderr.
    if (!ReplaceFileBytes(demoFileName, bytes.data(), bytes.size()))
        std::fprintf(stderr, "The demo could not be written to %s: %s\n", demoFileName.c_str(),
                     std::strerror(errno));
}

void VellAppBase::FlushDemoRecording() {
    if (!recordingDemo || demoFileFailed) return;
    // At most twice a second: a kill loses less than a second of the run.
    const uint32_t now = Now();
    // The unsigned subtraction stays correct across wraparound. With lastDemoFlush 1000 and now
    // 1300 the gap is 300, so the call returns. When no file is open yet, the throttle is skipped
    // so the file is started at once.
    if (demo.IsFileOpen() && now - lastDemoFlush < 500) return;
    lastDemoFlush = now;
    std::string error;
    // The && makes the first flush happen only after StartFile has succeeded.
    bool ok = demo.IsFileOpen() ? demo.FlushFile(error)
                                : demo.StartFile(demoFileName, randSeed, productVersion, error) &&
                                      demo.FlushFile(error);
    if (!ok) {
        // Told once; the demo is still written whole at the end if it can be.
        demoFileFailed = true;
        std::fprintf(stderr, "%s\n", error.c_str());
    }
}

bool VellAppBase::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool bypassDemo) {
    // During playback the contents come from the demo instead of the disk, and path is not used.
    // The call fails if the next synchronous record is not a file read or the recorded read had
    // failed. Once a close is requested, or with bypassDemo, the real file is read.
    if (playingDemo && !bypassDemo && !closeRequested) {
        buffer.Clear();
        if (!demo.TakeSyncRecord(DEMO_FILE_READ)) return false;
        DemoEvent ev;
        if (!demo.TakeSyncPayload(DEMO_FILE_READ, ev) || !ev.flag) return false;
        buffer.SetData(ev.bytes);
        return true;
    }
    std::vector<unsigned char> bytes;
    bool ok = ReadFileBytes(path, bytes, kMaxReadFileBytes);
    // Both success and failure are recorded, so playback reproduces a read that failed.
    if (recordingDemo && !bypassDemo) demo.RecordFileRead(ok, bytes, updateCount);
    if (!ok) return false;
    buffer.SetData(bytes);
    return true;
}

// Recording stores the buffer. Playback replaces its contents with the recorded bytes and leaves
// it unchanged when no matching record comes next.
void VellAppBase::DemoSyncBuffer(Buffer& buffer) {
    if (recordingDemo) {
        demo.RecordSync(buffer, updateCount);
    } else if (playingDemo && !closeRequested) {
        if (!demo.TakeSyncRecord(DEMO_SYNC)) return;
        DemoEvent ev;
        if (!demo.TakeSyncPayload(DEMO_SYNC, ev)) return;
        buffer.SetData(ev.bytes);
    }
}

// The return value is true when the caller's live state may be used. During playback it is false:
// state is overwritten with the last recorded polled input, which changes only when a polled-input
// record is due at this tick. While recording, a record is written only when state differs from
// the stored copy.
bool VellAppBase::DemoSyncPolledInput(std::vector<uint8_t>& state) {
    if (playingDemo) {
        if (!closeRequested && demo.TakeDueRecord(DEMO_POLLED_INPUT, updateCount)) {
            DemoEvent ev;
            if (!demo.TakeSyncPayload(DEMO_POLLED_INPUT, ev)) return false;
            polledInput = std::move(ev.bytes);
        }
        state = polledInput;
        return false;
    }
    if (recordingDemo && state != polledInput) {
        demo.RecordPolledInput(state, updateCount);
        polledInput.assign(state.begin(),
                           state.begin() + std::min<long>(static_cast<long>(state.size()), 255));
    }
    return true;
}

void VellAppBase::DemoSyncString(std::string& text) {
    Buffer b;
    b.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    DemoSyncBuffer(b);
    // Only playback writes back, because only playback can change the buffer's bytes.
    if (playingDemo) text.assign(reinterpret_cast<const char*>(b.GetDataPtr()), b.GetDataLen());
}

// --- playback ------------------------------------------------------------------------

bool VellAppBase::LoadDemoFile(std::string& error) {
    if (!demo.Load(demoFileName, productVersion, error)) return false;
    if (!demo.warning.empty()) std::fprintf(stderr, "%s\n", demo.warning.c_str());
    // Restoring the recorded seed makes the random draws repeat those of the recording. A load
    // warning is printed but does not fail the load.
    randSeed = demo.seed;
    SeedRand(demo.seed);
    return true;
}

bool VellAppBase::ReadEventHeader() {
    return demo.ReadEventHeader(updateCount);
}

bool VellAppBase::DemoEventDue() {
    return demo.EventDue(updateCount);
}

bool VellAppBase::TakeSyncRecord(int code) {
    return demo.TakeSyncRecord(code);
}

bool VellAppBase::ReadDemoHttpResult(int& transferId, int& result, std::string& content) {
    if (!playingDemo || closeRequested || !demo.TakeSyncRecord(DEMO_HTTP_RESULT)) return false;
    DemoEvent ev;
    if (!demo.TakeSyncPayload(DEMO_HTTP_RESULT, ev)) return false;
    // The recorded transfer id is carried in the event's type field, the result in value and the
    // content in bytes.
    transferId = static_cast<int>(ev.type);
    result = ev.value;
    content.assign(ev.bytes.begin(), ev.bytes.end());
    return true;
}

void VellAppBase::ReadDemoScreenMode() {
    if (!demo.TakeSyncRecord(DEMO_SCREEN_MODE)) return;
    DemoEvent ev;
    if (!ReadDemoPayload(demo.buffer, false, DEMO_SCREEN_MODE, ev)) return;
    windowed = ev.flag;
    refreshRate = ev.value;
}

void VellAppBase::PlayDemoEvents() {
    if (!playingDemo || shuttingDown) return;
    DemoEvent ev;
    // Takes every event due at the current tick. It stops early if an event, such as DEMO_CLOSE,
    // starts shutdown.
    while (!shuttingDown && demo.TakeDueEvent(updateCount, ev)) {
        WidgetManager* wm = widgetManager.get();
        if (ev.mouse) {
            // Code 0 is a relative move, so the deltas are added to the running position: (100,
            // 50) plus (3, -2) gives (103, 48). Other codes are button presses, where flag chooses
            // down or up and value is the click code.
            if (ev.code == 0) {
                demo.mouseX += ev.x;
                demo.mouseY += ev.y;
                demoCursor = MakeLParam(demo.mouseX, demo.mouseY);
                if (wm) wm->MouseMove(demo.mouseX, demo.mouseY);
            } else if (wm) {
                if (ev.flag)
                    wm->MouseDown(demo.mouseX, demo.mouseY, ev.value);
                else
                    wm->MouseUp(demo.mouseX, demo.mouseY, ev.value);
            }
            continue;
        }
        switch (ev.code) {
        case DEMO_MOUSE_POS:
            // An absolute position resets the running position that later relative moves build on.
            demo.mouseX = ev.x;
            demo.mouseY = ev.y;
            demoCursor = MakeLParam(demo.mouseX, demo.mouseY);
            if (wm) wm->MouseMove(demo.mouseX, demo.mouseY);
            break;
        case DEMO_ACTIVATE:
            active = ev.flag;
            UpdateFocusState();
            // When the application becomes active while not physically windowed, the whole screen
            // is repainted.
            if (active && !physWindowed && wm) wm->MarkAllDirty();
            if (urlOpenPending && !active) OnUrlOpened(lastUrl);
            break;
        case DEMO_SIZE:
            // Acts only when the minimized state actually changes. Sound is muted while minimized,
            // and everything is repainted on restore.
            if (!shuttingDown && ev.flag != minimized) {
                minimized = ev.flag;
                if (minimized) {
                    Mute(true);
                } else {
                    Unmute(true);
                    if (wm) wm->MarkAllDirty();
                }
            }
            UpdateFocusState();
            break;
        case DEMO_KEY_DOWN:
            if (wm) wm->KeyDown(ev.value);
            break;
        case DEMO_KEY_UP:
            if (wm) wm->KeyUp(ev.value);
            break;
        case DEMO_KEY_CHAR:
            if (wm) wm->KeyChar(static_cast<char>(ev.value));
            break;
        case DEMO_CLOSE:
            Shutdown();
            break;
        case DEMO_MOUSE_ENTER:
            mouseInWindow = true;
            RefreshCursor();
            break;
        case DEMO_MOUSE_EXIT:
            if (wm) wm->MouseExit(demo.mouseX, demo.mouseY);
            mouseInWindow = false;
            RefreshCursor();
            break;
        case DEMO_LOADING_COMPLETE:
            demo.loadingComplete = true;
            break;
        case DEMO_MOUSE_WHEEL:
            if (wm) wm->MouseWheel(ev.value);
            break;
        case DEMO_SCREEN_MODE:
            windowed = ev.flag;
            refreshRate = ev.value;
            break;
        default:
            break; // fillers, and synchronous records nobody asked for
        }
    }
}
// Returns true after doing some fast-forward work, telling the caller to come back. It returns
// false when no fast-forward is wanted or the target has been reached, and in that case restores
// the sound muted at the start. A single step does not mute.
bool VellAppBase::RunDemoFastForward(double ticksPerStep) {
    auto wanted = [this] {
        return !shuttingDown && (updateCount < fastForwardTarget || fastForwardToMarker);
    };
    if (!wanted()) return false;
    if (!fastForwardMuted && !stepOnce) {
        Mute(true);
        fastForwardMuted = true;
    }
    if (!fastForwardStampTaken) {
        fastForwardStampTaken = true;
        fastForwardStamp = Now();
    }
    while (wanted()) {
        // Resetting the timer before each group keeps the skipped ticks from being counted as owed
        // real time.
        ResetUpdateTimer(false);
        int before = updateCount;
        DoTickGroup(ticksPerStep);
        // If the group advanced no tick, it returns instead of spinning.
        if (updateCount == before) return true;
        if (Now() - fastForwardStamp >= 1000 || stepOnce) {
            // Once a second the screen shows how far the run has come.
            stepOnce = false;
            fastForwardStamp = Now();
            DrawFrame();
            return true;
        }
    }
    if (fastForwardMuted) {
        fastForwardMuted = false;
        if (soundManager) soundManager->StopAllSounds();
        Unmute(true);
    }
    return false;
}

bool VellAppBase::DemoControlChar(char c) {
    static const int kSecondsBeforeEnd[] = {120, 90, 60, 30, 10, 5}; // keys 4 to 9
    switch (c) {
    case '+':
        updateSpeed *= 1.5;
        return true;
    case '-':
        updateSpeed /= 1.5;
        return true;
    case '=':
        updateSpeed = 1.0;
        return true;
    case '0':
        fastForwardTarget = demo.endTick;
        return true;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        // Keys 4 to 9 target a number of seconds before the end. With frameTimeMs 10, key 7 gives
        // 30*1000/10 = 3000 ticks, so an endTick of 50000 targets tick 47000.
        fastForwardTarget = demo.endTick - kSecondsBeforeEnd[c - '4'] * 1000 / frameTimeMs;
        return true;
    case 'J':
    case 'j':
        ShowJumpToTimeDialog();
        return true;
    case 'L':
    case 'l':
        ShowMarkerListDialog();
        return true;
    case 'M':
    case 'm':
        fastForwardToMarker = true;
        return true;
    case 'N':
    case 'n':
        // Sets a target one tick ahead. stepOnce makes the loop draw after that single group
        // without muting the sound.
        fastForwardTarget = updateCount + 1;
        stepOnce = true;
        return true;
    case 'P':
    case 'p':
        paused = !paused;
        // Zeroing the accumulator and restarting its clock keeps time spent before the toggle from
        // being turned into a burst of ticks.
        timeAccumulator = 0;
        lastAccumulateTime = Now();
        return true;
    case 'S':
    case 's':
        // Music and effects toggle separately. A nonzero volume is saved before it is silenced and
        // given back on the next press.
        if (musicVolume != 0) {
            savedMusicVolume = musicVolume;
            SetMusicVolume(0);
        } else {
            SetMusicVolume(savedMusicVolume);
        }
        if (sfxVolume != 0) {
            savedSfxVolume = sfxVolume;
            SetSfxVolume(0);
        } else {
            SetSfxVolume(savedSfxVolume);
        }
        return true;
    default:
        return false;
    }
}

void VellAppBase::RestorePlaybackVolumes() {
    // Only volumes silenced by the sound toggle come back; restoring never-saved
    // zeros would silence the program and be saved as the player's setting.
    if (musicVolume == 0 && savedMusicVolume != 0) SetMusicVolume(savedMusicVolume);
    if (sfxVolume == 0 && savedSfxVolume != 0) SetSfxVolume(savedSfxVolume);
}

bool VellAppBase::JumpToDemoTime(const std::string& text) {
    return demo.JumpTarget(text, frameTimeMs, fastForwardTarget);
}

std::vector<std::pair<std::string, int>> VellAppBase::GetMarkerListEntries() const {
    return demo.MarkerListEntries(updateCount, frameTimeMs);
}

std::string VellAppBase::GetDemoClockText() const {
    return demo.ClockText(updateCount, frameTimeMs);
}

void VellAppBase::UpdateDemoClock() {
    uint32_t now = Now();
    // At speed 1 the clock text is refreshed once per 1000 ms, and at speed 1.5 about every 667
    // ms. A speed that is not positive falls back to 1000 ms, and empty text is always refreshed.
    double period = updateSpeed > 0 ? 1000.0 / updateSpeed : 1000.0;
    if (!demo.clockText.empty() && now - demo.clockTime < period) return;
    demo.clockText = GetDemoClockText();
    demo.clockTime = now;
}

void VellAppBase::ShowJumpToTimeDialog() {
    AppPlaybackDialogHost host(*this);
    // The typed text goes to JumpToDemoTime, which sets fastForwardTarget through demo.JumpTarget.
    Vell::ShowJumpToTimeDialog(host,
                               [this](const std::string& text) { return JumpToDemoTime(text); });
}

void VellAppBase::ShowMarkerListDialog() {
    AppPlaybackDialogHost host(*this);
    const std::vector<std::pair<std::string, int>> entries = GetMarkerListEntries();
    Vell::ShowMarkerListDialog(host, entries, [this](int tick) {
        // Only later ticks are taken, because fast-forward cannot move playback backwards.
        if (tick > updateCount) fastForwardTarget = tick;
    });
}

} // namespace Vell

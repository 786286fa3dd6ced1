// Demo playback: the recorded events are replayed at exactly the ticks at
// which they arrived, and the values that entered from outside (registry,
// files, HTTP, synchronised buffers) are taken from the demo. Characters typed
// during playback steer it (speed, pause, single step, fast-forward).
#include <cstdio>
#include <cstdlib>

#include "framework/app/VellAppBase.h"
#include "framework/sound/DSoundManager.h"
#include "framework/util/Path.h"
#include "framework/util/Rand.h"
#include "framework/widget/WidgetManager.h"

namespace Vell {

// The file is opened only to tell a missing file apart from an invalid one. The inner scope closes
// it before ReadFileBytes reads it whole, up to kMaxDemoFileBytes.
bool VellAppBase::LoadDemoFile(std::string& error) {
    {
        std::unique_ptr<std::FILE, FileCloser> f(OpenFile(demoFileName, "rb"));
        if (!f) {
            error = "Demo file not found: " + demoFileName;
            return false;
        }
    }
    std::vector<unsigned char> bytes;
    DemoFileContents demo;
    bool parsed = ReadFileBytes(demoFileName, bytes, kMaxDemoFileBytes) &&
                  ParseDemoFile(bytes.data(), bytes.size(), demo);
    // The version is checked before the parse result, so a demo whose version was read reports the
    // product it belongs to even if the rest failed to parse.
    if (demo.versionRead && demo.productVersion != productVersion) {
        error = "This demo file appears to be for '" + demo.productVersion + "'";
        return false;
    }
    if (!parsed) {
        error = "Invalid demo file.";
        return false;
    }
    // Seeding with the recorded seed makes the random numbers follow the recorded run. The event
    // stream then starts at its front, at tick 0, with a record header still to be read.
    randSeed = demo.seed;
    SeedRand(demo.seed);
    demoMarkers = std::move(demo.markers);
    demoEndTick = demo.endTick;
    demoBuffer.SetData(demo.events);
    demoBuffer.SeekFront();
    nextEventTick = 0;
    needNextRecord = true;
    demoLoadingComplete = false;
    return true;
}

// A header is a 4-bit tick gap added to nextEventTick, a 1-bit mouse flag, and a code of 1 bit for
// mouse records or 5 bits otherwise. It is read once and kept until needNextRecord is set again,
// so repeated calls in one tick consume no bits. For example, gaps 3 then 0 place two records at
// tick 3.
bool VellAppBase::ReadEventHeader() {
    if (needNextRecord) {
        nextEventTick += static_cast<int>(demoBuffer.ReadNumBits(4, false));
        demoRecordIsMouse = demoBuffer.ReadNumBits(1, false) != 0;
        demoRecordCode = static_cast<int>(demoBuffer.ReadNumBits(demoRecordIsMouse ? 1 : 5, false));
        needNextRecord = false;
    }
    return nextEventTick == updateCount;
}

bool VellAppBase::DemoEventDue() {
    // The few bits after the last record are the stream's padding, not a record.
    if (needNextRecord && demoBuffer.BitsRemaining() < kMinDemoRecordBits) return false;
    return ReadEventHeader();
}

// Unlike TakeDueRecord, the tick is not compared here. A synchronous read takes the next record
// whenever it asks, as long as the record has the asked code.
bool VellAppBase::TakeSyncRecord(int code) {
    if (needNextRecord) {
        if (demoBuffer.BitsRemaining() < kMinDemoRecordBits) return false;
        ReadEventHeader();
    }
    // Another record waiting means the run has left the recorded path; it
    // stays for its own tick instead of being misread.
    if (demoRecordIsMouse || demoRecordCode != code) return false;
    needNextRecord = true;
    return true;
}

// For records that must arrive at their recorded tick, such as polled input. A matching record for
// a later tick waits until updateCount reaches it.
bool VellAppBase::TakeDueRecord(int code) {
    if (needNextRecord) {
        if (demoBuffer.BitsRemaining() < kMinDemoRecordBits) return false;
        ReadEventHeader();
    }
    // A record of another kind, or one for a later tick, stays where it is.
    if (demoRecordIsMouse || demoRecordCode != code || nextEventTick != updateCount) return false;
    needNextRecord = true;
    return true;
}

bool VellAppBase::ReadDemoHttpResult(int& transferId, int& result, std::string& content) {
    // The transfer id comes back in ev.type and the result in ev.value. A payload that fails to
    // parse moves the stream to its end, so no later read finds a record.
    if (!playingDemo || closeRequested || !TakeSyncRecord(DEMO_HTTP_RESULT)) return false;
    DemoEvent ev;
    if (!ReadDemoPayload(demoBuffer, false, DEMO_HTTP_RESULT, ev)) {
        demoBuffer.SeekEnd();
        return false;
    }
    transferId = static_cast<int>(ev.type);
    result = ev.value;
    content.assign(ev.bytes.begin(), ev.bytes.end());
    return true;
}

void VellAppBase::ReadDemoScreenMode() {
    // With no screen-mode record at the head of the stream, windowed and refreshRate keep their
    // values.
    if (!TakeSyncRecord(DEMO_SCREEN_MODE)) return;
    DemoEvent ev;
    if (!ReadDemoPayload(demoBuffer, false, DEMO_SCREEN_MODE, ev)) return;
    windowed = ev.flag;
    refreshRate = ev.value;
}

void VellAppBase::PlayDemoEvents() {
    if (!playingDemo || shuttingDown) return;
    // Every record due at this tick is handled, because a gap of 0 puts the next record on the
    // same tick. The loop stops when the stream runs out or the next record belongs to a later
    // tick.
    while (updateCount == nextEventTick && !shuttingDown) {
        if (!DemoEventDue()) break;
        DemoEvent ev;
        if (!ReadDemoPayload(demoBuffer, demoRecordIsMouse, demoRecordCode, ev)) {
            // A record cut off by the end of the file: nothing after it can be trusted.
            demoBuffer.SeekEnd();
            needNextRecord = true;
            break;
        }
        needNextRecord = true;
        WidgetManager* wm = widgetManager.get();
        // Mouse code 0 is a relative move, added to the tracked pointer position that the last
        // DEMO_MOUSE_POS set. Any other mouse code is a press or release of button ev.value at
        // that position.
        if (ev.mouse) {
            if (ev.code == 0) {
                demoMouseX += ev.x;
                demoMouseY += ev.y;
                if (wm) wm->MouseMove(demoMouseX, demoMouseY);
            } else if (wm) {
                if (ev.flag)
                    wm->MouseDown(demoMouseX, demoMouseY, ev.value);
                else
                    wm->MouseUp(demoMouseX, demoMouseY, ev.value);
            }
            // Mouse records skip the switch, whose codes are those of command records.
            continue;
        }
        switch (ev.code) {
        case DEMO_MOUSE_POS:
            demoMouseX = ev.x;
            demoMouseY = ev.y;
            if (wm) wm->MouseMove(demoMouseX, demoMouseY);
            break;
        case DEMO_ACTIVATE:
            active = ev.flag;
            UpdateFocusState();
            // On regaining activation while not physically windowed, every widget is marked dirty
            // so the whole screen is drawn again.
            if (active && !physWindowed && wm) wm->MarkAllDirty();
            // Losing activation while a URL open is pending is taken as the URL having opened.
            if (urlOpenPending && !active) OnUrlOpened(lastUrl);
            break;
        case DEMO_SIZE:
            // Only a change of the minimized state mutes or unmutes. A repeated record of the same
            // state only refreshes the focus state.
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
            if (wm) wm->MouseExit(demoMouseX, demoMouseY);
            mouseInWindow = false;
            RefreshCursor();
            break;
        case DEMO_LOADING_COMPLETE:
            demoLoadingComplete = true;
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

// Runs tick groups until updateCount reaches fastForwardTarget, or while fastForwardToMarker is
// set. It returns true when it hands control back mid-run, and false when there is nothing to do
// or the run has finished. Sound is muted for the run, except for a single step.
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
        ResetUpdateTimer(false);
        int before = updateCount;
        DoTickGroup(ticksPerStep);
        // No tick passed in this group, so control goes back to the caller rather than spinning
        // here.
        if (updateCount == before) return true;
        if (Now() - fastForwardStamp >= 1000 || stepOnce) {
            // Once a second the screen shows how far the run has come.
            stepOnce = false;
            fastForwardStamp = Now();
            DrawFrame();
            return true;
        }
    }
    // At the end, sounds started during the skipped ticks are stopped before unmuting, so they are
    // not heard all at once.
    if (fastForwardMuted) {
        fastForwardMuted = false;
        if (soundManager) soundManager->StopAllSounds();
        Unmute(true);
    }
    return false;
}

bool VellAppBase::DemoControlChar(char c) {
    // Indexed by c - '4'. For example, key '6' gives 60 seconds; with frameTimeMs 10 the target
    // becomes demoEndTick - 6000.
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
        fastForwardTarget = demoEndTick;
        return true;
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
        fastForwardTarget = demoEndTick - kSecondsBeforeEnd[c - '4'] * 1000 / frameTimeMs;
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
        // Single step: the target is one tick ahead. stepOnce keeps sound unmuted and makes
        // RunDemoFastForward draw after the step.
        fastForwardTarget = updateCount + 1;
        stepOnce = true;
        return true;
    case 'P':
    case 'p':
        paused = !paused;
        // Clearing the accumulator and restarting its clock on each toggle keeps the time spent
        // paused from being caught up afterwards.
        timeAccumulator = 0;
        lastAccumulateTime = Now();
        return true;
    case 'S':
    case 's':
        // A nonzero volume is saved and set to 0; a volume already at 0 gets its saved value back.
        // Music and effects are toggled each on its own.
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

// Reads "h:m:s" or fewer fields, each earlier field multiplied by 60; atoi turns a non-number into
// 0. The time is counted back from the demo's end, like the clock. For example, "1:30" gives 90,
// and with frameTimeMs 10 the target is demoEndTick - 91*1000/10 = demoEndTick - 9100.
bool VellAppBase::JumpToDemoTime(const std::string& text) {
    long long total = 0;
    size_t start = 0;
    // The condition lets an empty text or a trailing colon still read one last empty field as 0.
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        std::string part =
            text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        total = total * 60 + std::atoi(part.c_str());
        // Totals beyond 100,000,000 seconds either way are refused before they can overflow the
        // int target.
        if (total > 100000000LL || total < -100000000LL) return false;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    fastForwardTarget = static_cast<int>(demoEndTick - (total + 1) * 1000 / frameTimeMs);
    return true;
}

namespace {

// Negative times show as 00:00:00, and hours do not wrap. For example, 3,725,000 ms gives
// 01:02:05.
std::string FormatClock(long long ms) {
    if (ms < 0) ms = 0;
    long long seconds = ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace

// Only markers still ahead of the current tick are listed. Each label shows the time from its
// marker to the demo's end, matching the clock; the int is the marker's tick.
std::vector<std::pair<std::string, int>> VellAppBase::GetMarkerListEntries() const {
    std::vector<std::pair<std::string, int>> entries;
    for (const DemoMarker& m : demoMarkers) {
        if (m.tick <= updateCount) continue;
        long long ms = static_cast<long long>(demoEndTick - m.tick) * frameTimeMs;
        entries.emplace_back(m.name + " (" + FormatClock(ms) + ")", m.tick);
    }
    return entries;
}

std::string VellAppBase::GetDemoClockText() const {
    return FormatClock(static_cast<long long>(demoEndTick - updateCount) * frameTimeMs);
}

// The text refreshes at most once per 1000/updateSpeed ms: every second at speed 1, every 500 ms
// at speed 2. It always refreshes while empty.
void VellAppBase::UpdateDemoClock() {
    uint32_t now = Now();
    double period = updateSpeed > 0 ? 1000.0 / updateSpeed : 1000.0;
    if (!demoClockText.empty() && now - demoClockTime < period) return;
    demoClockText = GetDemoClockText();
    demoClockTime = now;
}

} // namespace Vell

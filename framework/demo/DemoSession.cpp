/*
 * Records a run into a bit-packed event stream and plays such a stream back. During recording,
 * each Record method writes a time prefix through WriteEventPrefix, which advances lastEventTick
 * and eventCount, and then a kind and payload into buffer. StartFile writes a header with an open
 * end tick, FlushFile appends the finished bytes of buffer, and FinishFile adds the end record and
 * patches the end tick in place. During playback, Load checks the file and resets the cursor. A
 * record header is cached in nextEventTick, recordIsMouse and recordCode, while needNextRecord
 * says whether the next header still has to be read. The Take methods consume a record only when
 * its kind, and where asked its tick, match.
 */
#include "framework/demo/DemoSession.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "framework/platform/WindowMessage.h"
#include "framework/util/Path.h"

namespace Vell {

// --- recording -------------------------------------------------------------------

void DemoSession::WriteEventPrefix(int tick) {
    // The gap is measured from the previous record. For example, last 100 and now 140 writes two
    // fillers and then a prefix of 10.
    WriteDemoTimePrefix(buffer, tick - lastEventTick);
    lastEventTick = tick;
    ++eventCount;
}

void DemoSession::RecordCommand(int code, int tick) {
    WriteEventPrefix(tick);
    // A command header is a zero mouse bit followed by the 5-bit code.
    buffer.WriteNumBits(0, 1);
    buffer.WriteNumBits(static_cast<uint32_t>(code), 5);
}

void DemoSession::RecordMessage(const WindowMessage& m, uint32_t mainWindow, uint32_t hiddenWindow,
                                int tick) {
    switch (m.message) {
    case WM_SIZE:
        RecordCommand(DEMO_SIZE, tick);
        buffer.WriteByte(m.wParam == SIZE_MINIMIZED ? 1 : 0);
        return;
    case WM_CLOSE:
        // Only a close of the main or hidden window is recorded.
        if (m.window == mainWindow || m.window == hiddenWindow) RecordCommand(DEMO_CLOSE, tick);
        return;
    case WM_ACTIVATEAPP:
        if (m.window != mainWindow) return;
        RecordCommand(DEMO_ACTIVATE, tick);
        buffer.WriteNumBits(m.wParam != 0 ? 1 : 0, 1);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        RecordCommand(DEMO_KEY_DOWN, tick);
        // Only the low byte of wParam is kept.
        buffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        RecordCommand(DEMO_KEY_UP, tick);
        buffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_CHAR:
        RecordCommand(DEMO_KEY_CHAR, tick);
        buffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_MOUSEWHEEL:
        RecordCommand(DEMO_MOUSE_WHEEL, tick);
        // Notches are divided by WHEEL_DELTA and stored in one byte, which ReadDemoPayload reads
        // back signed.
        buffer.WriteByte(static_cast<uint8_t>(HighWordSigned(m.wParam) / WHEEL_DELTA));
        return;
    default:
        break;
    }
    // Messages not handled above and not mouse messages are not recorded.
    if (!IsMouseMessage(m.message)) return;

    int x = LowWordSigned(m.lParam), y = HighWordSigned(m.lParam);
    // The 6-bit signed delta holds -32 to 31, so any move over 31 on either axis is recorded as an
    // absolute position instead. For example, x from 100 to 140 is 40, so 24 bits of position are
    // written.
    if (std::abs(x - lastRecordedMouseX) > 31 || std::abs(y - lastRecordedMouseY) > 31) {
        RecordCommand(DEMO_MOUSE_POS, tick);
        // Twelve bits per axis are written; the reader sign-extends them back to -2048 to 2047.
        buffer.WriteNumBits(static_cast<uint32_t>(x), 12);
        buffer.WriteNumBits(static_cast<uint32_t>(y), 12);
    } else {
        // Also when the pointer stayed put: every mouse message reaches the
        // widgets as a move first (a drag while a button is held), so replay
        // needs one move per message, not one per change of position.
        WriteEventPrefix(tick);
        // Mouse bit 1, code 0, then the two 6-bit deltas.
        buffer.WriteNumBits(1, 1);
        buffer.WriteNumBits(0, 1);
        buffer.WriteNumBits(static_cast<uint32_t>(x - lastRecordedMouseX), 6);
        buffer.WriteNumBits(static_cast<uint32_t>(y - lastRecordedMouseY), 6);
    }
    // These are updated after either branch, so the next delta is taken from this message's
    // position.
    lastRecordedMouseX = x;
    lastRecordedMouseY = y;

    int code = MouseClickCode(m.message);
    // A zero code means no button record follows the move.
    if (code == 0) return;
    bool press =
        !(m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP);
    // The button record shares this tick, so its time prefix is a gap of 0. It is followed by
    // mouse bit 1, code 1, the press bit and the 3-bit click code.
    WriteEventPrefix(tick);
    buffer.WriteNumBits(1, 1);
    buffer.WriteNumBits(1, 1);
    buffer.WriteNumBits(press ? 1 : 0, 1);
    buffer.WriteNumBits(static_cast<uint32_t>(code), 3);
}

void DemoSession::RecordScreenMode(bool windowed, int refreshRate, int tick) {
    RecordCommand(DEMO_SCREEN_MODE, tick);
    buffer.WriteByte(windowed ? 1 : 0);
    // The refresh rate is kept in one byte.
    buffer.WriteByte(static_cast<uint8_t>(refreshRate));
}

void DemoSession::RecordHttpResult(int transferId, int result, const std::string& content,
                                   int tick) {
    RecordCommand(DEMO_HTTP_RESULT, tick);
    buffer.WriteNumBits(static_cast<uint32_t>(transferId), 32);
    buffer.WriteByte(static_cast<uint8_t>(result));
    // The content carries a 16-bit length capped at 32767, which ReadDemoPayload reads with
    // ReadShort.
    buffer.WriteString(content);
}

void DemoSession::RecordFileRead(bool ok, const std::vector<uint8_t>& bytes, int tick) {
    RecordCommand(DEMO_FILE_READ, tick);
    buffer.WriteNumBits(ok ? 1 : 0, 1);
    if (!ok) return;
    // A success carries a 32-bit length and then the bytes.
    buffer.WriteNumBits(static_cast<uint32_t>(bytes.size()), 32);
    buffer.WriteBytes(bytes.data(), bytes.size());
}

void DemoSession::RecordSync(const Buffer& content, int tick) {
    RecordCommand(DEMO_SYNC, tick);
    // GetDataLen rounds up, so a partly filled last byte of the content goes in whole.
    buffer.WriteNumBits(static_cast<uint32_t>(content.GetDataLen()), 32);
    buffer.WriteBytes(content.GetDataPtr(), content.GetDataLen());
}

void DemoSession::RecordPolledInput(const std::vector<uint8_t>& state, int tick) {
    // The cap keeps the length within the single length byte.
    const size_t length = std::min<size_t>(state.size(), 255);
    RecordCommand(DEMO_POLLED_INPUT, tick);
    buffer.WriteByte(static_cast<uint8_t>(length));
    buffer.WriteBytes(state.data(), length);
}

void DemoSession::RecordRegistryRead(bool ok, uint32_t type, const std::vector<uint8_t>& bytes,
                                     int tick) {
    RecordCommand(DEMO_REGISTRY_READ, tick);
    buffer.WriteNumBits(ok ? 1 : 0, 1);
    if (!ok) return;
    // The type and the length are 32 bits each, matching the 64 bits ReadDemoPayload expects after
    // the flag.
    buffer.WriteNumBits(type, 32);
    buffer.WriteNumBits(static_cast<uint32_t>(bytes.size()), 32);
    buffer.WriteBytes(bytes.data(), bytes.size());
}

void DemoSession::RecordRegistryWrite(bool ok, int tick) {
    RecordCommand(DEMO_REGISTRY_WRITE, tick);
    buffer.WriteNumBits(ok ? 1 : 0, 1);
}

void DemoSession::RecordFiller(int tick) {
    RecordCommand(DEMO_FILLER, tick);
}

DemoSession::~DemoSession() {
    CloseFile();
}

void DemoSession::CloseFile() {
    // The handle is reset to null, so a second call does nothing.
    if (file) std::fclose(file);
    file = nullptr;
}

std::vector<uint8_t> DemoSession::FileBytes(uint32_t runSeed, const std::string& productVersion,
                                            int fileEndTick) const {
    DemoFileContents demo;
    demo.formatVersion = kDemoFormatVersion;
    demo.seed = runSeed;
    demo.productVersion = productVersion;
    demo.markers = markers;
    demo.endTick = fileEndTick;
    // The end record goes into a copy, so the live buffer can keep recording.
    Buffer finished = buffer;
    AppendDemoEndRecord(finished, lastEventTick, fileEndTick);
    demo.events.assign(finished.GetDataPtr(), finished.GetDataPtr() + finished.GetDataLen());
    return FormatDemoFile(demo);
}

namespace {

std::string FileError(const std::string& path) {
    return "The demo could not be written to " + path + ": " + std::strerror(errno);
}

} // namespace

bool DemoSession::StartFile(const std::string& path, uint32_t runSeed,
                            const std::string& productVersion, std::string& error) {
    CloseFile();
    DemoFileContents header;
    header.formatVersion = kDemoFormatVersion;
    header.seed = runSeed;
    header.productVersion = productVersion;
    header.markers = markers;
    header.endTick = kDemoEndTickOpen;
    std::vector<uint8_t> bytes = FormatDemoFile(header);
    // The header goes to disk before any stream bytes, and FlushFile appends the real stream
    // later.
    bytes.pop_back(); // the placeholder byte of an empty stream
    file = OpenFile(path, "wb");
    if (!file) {
        error = FileError(path);
        return false;
    }
    filePath = path;
    fileStreamBytes = 0;
    // With the placeholder gone, the end tick is the last four bytes of the header, and FinishFile
    // overwrites it there.
    endTickOffset = static_cast<long>(bytes.size()) - 4;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0) {
        error = FileError(path);
        CloseFile();
        return false;
    }
    return true;
}

bool DemoSession::FlushFile(std::string& error) {
    if (!file) return false;
    // The last byte may still get bits; it goes in with the next flush.
    const size_t whole = buffer.GetBitLength() / 8;
    if (whole > fileStreamBytes) {
        const size_t n = whole - fileStreamBytes;
        if (std::fwrite(buffer.GetDataPtr() + fileStreamBytes, 1, n, file) != n) {
            error = FileError(filePath);
            CloseFile();
            return false;
        }
        // fileStreamBytes counts the stream bytes already on disk, and both FlushFile and
        // FinishFile write only past it.
        fileStreamBytes = whole;
    }
    if (std::fflush(file) != 0) {
        error = FileError(filePath);
        CloseFile();
        return false;
    }
    return true;
}

bool DemoSession::FinishFile(int fileEndTick, std::string& error) {
    if (!file) return false;
    Buffer finished = buffer;
    // The copy keeps buffer unchanged; only the written file gets the end record.
    AppendDemoEndRecord(finished, lastEventTick, fileEndTick);
    const size_t total = finished.GetDataLen();
    // (A stream cleared since the last flush has nothing more to add.)
    const size_t n = total > fileStreamBytes ? total - fileStreamBytes : 0;
    uint8_t endTickBytes[4];
    for (int i = 0; i < 4; ++i)
        endTickBytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(fileEndTick) >> (8 * i));
    // The steps run in order and stop at the first failure: the rest of the stream, a flush, a
    // seek to the header's end tick, the four little-endian bytes, and a final flush.
    bool ok = (n == 0 || std::fwrite(finished.GetDataPtr() + fileStreamBytes, 1, n, file) == n) &&
              std::fflush(file) == 0 && std::fseek(file, endTickOffset, SEEK_SET) == 0 &&
              std::fwrite(endTickBytes, 1, 4, file) == 4 && std::fflush(file) == 0;
    if (!ok) error = FileError(filePath);
    // The file is closed and dropped whatever happened; a close failure becomes the error only if
    // nothing failed before it.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = FileError(filePath);
    }
    file = nullptr;
    return ok;
}

// --- playback ----------------------------------------------------------------------

bool DemoSession::Load(const std::string& fileName, const std::string& productVersion,
                       std::string& error) {
    {
        // The file is opened only to tell a missing file apart from a damaged one; the handle does
        // not outlive this block.
        std::unique_ptr<std::FILE, FileCloser> f(OpenFile(fileName, "rb"));
        if (!f) {
            error = "Demo file not found: " + fileName;
            return false;
        }
    }
    std::vector<unsigned char> bytes;
    DemoFileContents demo;
    // The parse runs only when the bytes were read.
    bool parsed = ReadFileBytes(fileName, bytes, kMaxDemoFileBytes) &&
                  ParseDemoFile(bytes.data(), bytes.size(), demo);
    // The version check comes before the parse result, so a damaged file of another product is
    // reported by its version.
    if (demo.versionRead && demo.productVersion != productVersion) {
        error = "This demo file appears to be for '" + demo.productVersion + "'";
        return false;
    }
    if (!parsed) {
        error = "Invalid demo file.";
        return false;
    }
    const DemoStreamCheck check = CheckDemoStream(demo);
    if (!check.valid) {
        error = "Invalid demo file. (" + check.problem + ")";
        return false;
    }
    // A recording ends within moments of its last record (the close, or the
    // crash's filler); an end tick far beyond would only tick on without
    // input (a billion ticks are 12 hours of replay), so it is no recording.
    if (demo.endTick > check.lastTick + kMaxDemoTicksAfterLastRecord) {
        error = "Invalid demo file. (end tick " + std::to_string(demo.endTick) +
                " long after the last record at tick " + std::to_string(check.lastTick) + ")";
        return false;
    }
    // A cut-off recording ends at its last whole record.
    truncated = check.truncated;
    // endTick is what playback, the clock and the marker list count down to.
    endTick = truncated ? check.lastTick : demo.endTick;
    warning.clear();
    if (truncated)
        warning = "The demo file " + fileName + " is cut off after tick " +
                  std::to_string(endTick) + "; it replays up to there.";
    seed = demo.seed;
    markers = std::move(demo.markers);
    // The stream restarts with no header cached, so the first EventDue reads one.
    buffer.SetData(demo.events);
    buffer.SeekFront();
    nextEventTick = 0;
    needNextRecord = true;
    loadingComplete = false;
    return true;
}

// The header is read only when none is cached, so calls for earlier ticks do not consume it. For
// example, with nextEventTick 10 and a gap of 3, calls for ticks 11 and 12 return false and the
// call for 13 returns true.
bool DemoSession::ReadEventHeader(int tick) {
    if (needNextRecord) {
        nextEventTick += static_cast<int>(buffer.ReadNumBits(4, false));
        recordIsMouse = buffer.ReadNumBits(1, false) != 0;
        recordCode = static_cast<int>(buffer.ReadNumBits(recordIsMouse ? 1 : 5, false));
        needNextRecord = false;
    }
    return nextEventTick == tick;
}

bool DemoSession::EventDue(int tick) {
    // The few bits after the last record are the stream's padding, not a record.
    if (needNextRecord && buffer.BitsRemaining() < kMinDemoRecordBits) return false;
    return ReadEventHeader(tick);
}

bool DemoSession::TakeSyncRecord(int code) {
    if (needNextRecord) {
        if (buffer.BitsRemaining() < kMinDemoRecordBits) return false;
        // This reads the header; the tick comparison it returns is ignored here.
        ReadEventHeader(nextEventTick);
    }
    // Another record waiting means the run has left the recorded path; it
    // stays for its own tick instead of being misread.
    if (recordIsMouse || recordCode != code) return false;
    // Only the header is consumed; the caller must read the payload next with TakeSyncPayload.
    needNextRecord = true;
    return true;
}

bool DemoSession::TakeDueRecord(int code, int tick) {
    if (needNextRecord) {
        if (buffer.BitsRemaining() < kMinDemoRecordBits) return false;
        ReadEventHeader(nextEventTick);
    }
    // A record of another kind, or one for a later tick, stays where it is.
    if (recordIsMouse || recordCode != code || nextEventTick != tick) return false;
    // The payload is still unread and the caller reads it next.
    needNextRecord = true;
    return true;
}

bool DemoSession::TakeDueEvent(int tick, DemoEvent& ev) {
    // A new header is read only while tick equals the last record's tick, so a caller keeps asking
    // for the same tick until this returns false before moving on; the first call must be for tick
    // 0.
    if (nextEventTick != tick || !EventDue(tick)) return false;
    if (!ReadDemoPayload(buffer, recordIsMouse, recordCode, ev)) {
        // A record cut off by the end of the file: nothing after it can be trusted.
        buffer.SeekEnd();
        needNextRecord = true;
        return false;
    }
    needNextRecord = true;
    return true;
}

bool DemoSession::TakeSyncPayload(int code, DemoEvent& ev) {
    // A payload that runs past the end moves the stream to its end, so no later read misparses it.
    if (ReadDemoPayload(buffer, false, code, ev)) return true;
    buffer.SeekEnd();
    return false;
}

bool DemoSession::TakeHttpResult(int transferId, int& result, std::string& content) {
    // The next record may be another transfer's: look, and put it back.
    const size_t readPos = buffer.GetReadPos();
    const bool needNext = needNextRecord;
    const int nextTick = nextEventTick;
    const bool isMouse = recordIsMouse;
    const int code = recordCode;
    // If the next record is not an HTTP result, its header stays cached for its own tick.
    if (!TakeSyncRecord(DEMO_HTTP_RESULT)) return false;
    DemoEvent ev;
    if (!TakeSyncPayload(DEMO_HTTP_RESULT, ev)) return false;
    if (static_cast<int>(ev.type) != transferId) {
        // The header state and read position are restored, so the same record is offered again for
        // its own transfer.
        buffer.SeekRead(readPos);
        needNextRecord = needNext;
        nextEventTick = nextTick;
        recordIsMouse = isMouse;
        recordCode = code;
        return false;
    }
    result = ev.value;
    content.assign(ev.bytes.begin(), ev.bytes.end());
    return true;
}

namespace {

// Negative times print as zero and hours do not wrap. For example, 3725000 ms prints 01:02:05.
std::string FormatClock(long long ms) {
    if (ms < 0) ms = 0;
    long long seconds = ms / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

} // namespace

std::vector<std::pair<std::string, int>> DemoSession::MarkerListEntries(int tick,
                                                                        int frameTimeMs) const {
    std::vector<std::pair<std::string, int>> entries;
    for (const DemoMarker& m : markers) {
        // Only markers still ahead are listed, each with the time from it to the end.
        if (m.tick <= tick) continue;
        long long ms = static_cast<long long>(endTick - m.tick) * frameTimeMs;
        entries.emplace_back(m.name + " (" + FormatClock(ms) + ")", m.tick);
    }
    return entries;
}

std::string DemoSession::ClockText(int tick, int frameTimeMs) const {
    // This is a countdown: the time from tick to endTick at frameTimeMs per tick.
    return FormatClock(static_cast<long long>(endTick - tick) * frameTimeMs);
}

// Reads colon-separated parts in base 60, and atoi makes a non-numeric part 0. For example, with
// endTick 6000 and frameTimeMs 10, "0:30" gives 30 seconds and a target of 6000 - 31 * 1000 / 10 =
// 2900. frameTimeMs must not be zero.
bool DemoSession::JumpTarget(const std::string& text, int frameTimeMs, int& target) const {
    long long total = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t colon = text.find(':', start);
        std::string part =
            text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        total = total * 60 + std::atoi(part.c_str());
        // The running total is bounded before each next multiplication by 60 so it cannot
        // overflow.
        if (total > 100000000LL || total < -100000000LL) return false;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    target = static_cast<int>(endTick - (total + 1) * 1000 / frameTimeMs);
    return true;
}

} // namespace Vell

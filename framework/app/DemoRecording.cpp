// Demo recording: everything that enters the program from outside is written
// into the event stream, stamped with the logic tick at which it arrived, and
// the stream goes into the demo file when the application ends.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/app/VellAppBase.h"
#include "framework/util/Path.h"

namespace Vell {

namespace {

// 256 MiB: the largest file ReadBufferFromFile reads.
constexpr size_t kMaxReadFileBytes = 256u << 20;

} // namespace

// The gap since the last record goes in 4 bits. Larger gaps are split into filler records of 15
// ticks each (mouse bit 0, code DEMO_FILLER), which playback passes over. For example, a gap of 40
// writes two fillers and then a gap of 10; a negative gap is written as 0.
void VellAppBase::WriteEventPrefix() {
    int gap = updateCount - lastEventTick;
    if (gap < 0) gap = 0;
    while (gap > 15) {
        demoBuffer.WriteNumBits(15, 4);
        demoBuffer.WriteNumBits(0, 1);
        demoBuffer.WriteNumBits(DEMO_FILLER, 5);
        gap -= 15;
    }
    demoBuffer.WriteNumBits(static_cast<uint32_t>(gap), 4);
    lastEventTick = updateCount;
    ++eventCount;
}

// The command header, mouse bit 0 and a 5-bit code, is what ReadEventHeader reads back after the
// gap.
void VellAppBase::RecordDemoCommand(int code) {
    WriteEventPrefix();
    demoBuffer.WriteNumBits(0, 1);
    demoBuffer.WriteNumBits(static_cast<uint32_t>(code), 5);
}

void VellAppBase::RecordDemoMessage(const WindowMessage& m) {
    switch (m.message) {
    case WM_SIZE:
        RecordDemoCommand(DEMO_SIZE);
        demoBuffer.WriteByte(m.wParam == SIZE_MINIMIZED ? 1 : 0);
        return;
    case WM_CLOSE:
        // Only closing the main or the invisible window is recorded.
        if (m.window == mainWindow || m.window == invisibleWindow) RecordDemoCommand(DEMO_CLOSE);
        return;
    case WM_ACTIVATEAPP:
        if (m.window != mainWindow) return;
        RecordDemoCommand(DEMO_ACTIVATE);
        demoBuffer.WriteNumBits(m.wParam != 0 ? 1 : 0, 1);
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        RecordDemoCommand(DEMO_KEY_DOWN);
        demoBuffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        RecordDemoCommand(DEMO_KEY_UP);
        demoBuffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_CHAR:
        RecordDemoCommand(DEMO_KEY_CHAR);
        demoBuffer.WriteByte(static_cast<uint8_t>(m.wParam));
        return;
    case WM_MOUSEWHEEL:
        RecordDemoCommand(DEMO_MOUSE_WHEEL);
        // The wheel distance is stored as a signed count of WHEEL_DELTA steps, cast into one byte.
        demoBuffer.WriteByte(static_cast<uint8_t>(HighWordSigned(m.wParam) / WHEEL_DELTA));
        return;
    default:
        break;
    }
    if (!IsMouseMessage(m.message)) return;

    int x = LowWordSigned(m.lParam), y = HighWordSigned(m.lParam);
    // A move of more than 31 pixels on either axis is stored as absolute 12-bit coordinates, and a
    // smaller one as two 6-bit deltas. For example, (100,100) to (120,90) writes deltas 20 and
    // -10, while (100,100) to (140,100) writes absolute coordinates.
    if (std::abs(x - lastRecordedMouseX) > 31 || std::abs(y - lastRecordedMouseY) > 31) {
        RecordDemoCommand(DEMO_MOUSE_POS);
        demoBuffer.WriteNumBits(static_cast<uint32_t>(x), 12);
        demoBuffer.WriteNumBits(static_cast<uint32_t>(y), 12);
    } else {
        // Also when the pointer stayed put: every mouse message reaches the
        // widgets as a move first (a drag while a button is held), so replay
        // needs one move per message, not one per change of position.
        WriteEventPrefix();
        demoBuffer.WriteNumBits(1, 1);
        demoBuffer.WriteNumBits(0, 1);
        demoBuffer.WriteNumBits(static_cast<uint32_t>(x - lastRecordedMouseX), 6);
        demoBuffer.WriteNumBits(static_cast<uint32_t>(y - lastRecordedMouseY), 6);
    }
    lastRecordedMouseX = x;
    lastRecordedMouseY = y;

    // A button change follows its move as a separate record: mouse bit 1, code bit 1, a press bit
    // and a 3-bit button code.
    int code = MouseClickCode(m.message);
    if (code == 0) return;
    bool press =
        !(m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP || m.message == WM_MBUTTONUP);
    WriteEventPrefix();
    demoBuffer.WriteNumBits(1, 1);
    demoBuffer.WriteNumBits(1, 1);
    demoBuffer.WriteNumBits(press ? 1 : 0, 1);
    demoBuffer.WriteNumBits(static_cast<uint32_t>(code), 3);
}

// The refresh rate is stored in one byte.
void VellAppBase::RecordScreenMode() {
    RecordDemoCommand(DEMO_SCREEN_MODE);
    demoBuffer.WriteByte(windowed ? 1 : 0);
    demoBuffer.WriteByte(static_cast<uint8_t>(refreshRate));
}

// Nothing is written unless recording. The transfer id takes 32 bits, the result one byte, and the
// content follows as a string.
void VellAppBase::RecordHttpResult(int transferId, int result, const std::string& content) {
    if (!recordingDemo) return;
    RecordDemoCommand(DEMO_HTTP_RESULT);
    demoBuffer.WriteNumBits(static_cast<uint32_t>(transferId), 32);
    demoBuffer.WriteByte(static_cast<uint8_t>(result));
    demoBuffer.WriteString(content);
}

// endTick is the tick at which recording stopped. Playback counts its clock, markers and
// end-relative jumps back from it.
void VellAppBase::WriteDemoFile() {
    DemoFileContents demo;
    demo.formatVersion = kDemoFormatVersion;
    demo.seed = randSeed;
    demo.productVersion = productVersion;
    demo.markers = demoMarkers;
    demo.endTick = updateCount;
    demo.events.assign(demoBuffer.GetDataPtr(), demoBuffer.GetDataPtr() + demoBuffer.GetDataLen());
    std::vector<uint8_t> bytes = FormatDemoFile(demo);
    // Written whole or not at all (an earlier recording of the same name stays
    // then); the program is ending, so a failure can only be told on stderr.
    if (!ReplaceFileBytes(demoFileName, bytes.data(), bytes.size()))
        std::fprintf(stderr, "The demo could not be written to %s: %s\n", demoFileName.c_str(),
                     std::strerror(errno));
}

// During playback the file is not touched: its content, or its failure, comes from the
// DEMO_FILE_READ record. bypassDemo skips both recording and playback, and the file is read
// directly.
bool VellAppBase::ReadBufferFromFile(const std::string& path, Buffer& buffer, bool bypassDemo) {
    if (playingDemo && !bypassDemo && !closeRequested) {
        buffer.Clear();
        if (!TakeSyncRecord(DEMO_FILE_READ)) return false;
        DemoEvent ev;
        if (!ReadDemoPayload(demoBuffer, false, DEMO_FILE_READ, ev)) {
            demoBuffer.SeekEnd();
            return false;
        }
        if (!ev.flag) return false;
        buffer.SetData(ev.bytes);
        return true;
    }
    std::vector<unsigned char> bytes;
    bool ok = ReadFileBytes(path, bytes, kMaxReadFileBytes);
    // A failed read is recorded too, as a 0 flag with no bytes, so playback fails at the same
    // point.
    if (recordingDemo && !bypassDemo) {
        RecordDemoCommand(DEMO_FILE_READ);
        demoBuffer.WriteNumBits(ok ? 1 : 0, 1);
        if (ok) {
            demoBuffer.WriteNumBits(static_cast<uint32_t>(bytes.size()), 32);
            demoBuffer.WriteBytes(bytes.data(), bytes.size());
        }
    }
    if (!ok) return false;
    buffer.SetData(bytes);
    return true;
}

// Recording stores the buffer's contents. Playback replaces them with the recorded ones, so the
// caller sees the value from the recorded run.
void VellAppBase::DemoSyncBuffer(Buffer& buffer) {
    if (recordingDemo) {
        RecordDemoCommand(DEMO_SYNC);
        demoBuffer.WriteNumBits(static_cast<uint32_t>(buffer.GetDataLen()), 32);
        demoBuffer.WriteBytes(buffer.GetDataPtr(), buffer.GetDataLen());
    } else if (playingDemo && !closeRequested) {
        if (!TakeSyncRecord(DEMO_SYNC)) return;
        DemoEvent ev;
        if (!ReadDemoPayload(demoBuffer, false, DEMO_SYNC, ev)) {
            demoBuffer.SeekEnd();
            return;
        }
        buffer.SetData(ev.bytes);
    }
}

// Returns true when the caller's live state stands and false during playback, where state is
// overwritten. A record is written only when the state changes. Playback therefore keeps the last
// recorded state between records and takes each new one at its recorded tick.
bool VellAppBase::DemoSyncPolledInput(std::vector<uint8_t>& state) {
    if (playingDemo) {
        if (!closeRequested && TakeDueRecord(DEMO_POLLED_INPUT)) {
            DemoEvent ev;
            if (!ReadDemoPayload(demoBuffer, false, DEMO_POLLED_INPUT, ev)) {
                demoBuffer.SeekEnd();
                return false;
            }
            polledInput = std::move(ev.bytes);
        }
        state = polledInput;
        return false;
    }
    if (recordingDemo && state != polledInput) {
        // The length goes in one byte: a state is a handful of bytes.
        size_t length = std::min<size_t>(state.size(), 255);
        RecordDemoCommand(DEMO_POLLED_INPUT);
        demoBuffer.WriteByte(static_cast<uint8_t>(length));
        demoBuffer.WriteBytes(state.data(), length);
        polledInput.assign(state.begin(), state.begin() + static_cast<long>(length));
    }
    return true;
}

// Recording leaves text unchanged; playback replaces it with the recorded bytes.
void VellAppBase::DemoSyncString(std::string& text) {
    Buffer b;
    b.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    DemoSyncBuffer(b);
    if (playingDemo) text.assign(reinterpret_cast<const char*>(b.GetDataPtr()), b.GetDataLen());
}

} // namespace Vell

#pragma once
// The event stream of one demo, being recorded or played: everything that
// enters the program from outside, stamped with the logic tick at which it
// arrived. The application decides what to record and acts on what is played
// back; this class keeps the stream, its position and the file around it.
//
// Recording writes a time prefix (with fillers for long gaps), a kind bit and
// the record's body. Playback reads the header of the next record once
// (ReadEventHeader), and the record is taken when its tick has come, or at
// once by the operation that needs its value (registry, file, HTTP, sync).
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/demo/Buffer.h"
#include "framework/demo/DemoFile.h"

namespace Vell {

struct WindowMessage;

class DemoSession {
  public:
    DemoSession() = default;
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;
    ~DemoSession();

    // --- recording ------------------------------------------------------------
    // The time prefix for a record at `tick` (fillers bridge gaps over 15).
    void WriteEventPrefix(int tick);
    // Prefix, kind 0 and the code; the payload follows in `buffer`.
    void RecordCommand(int code, int tick);
    // A queued window message of the main or hidden window, as its record.
    void RecordMessage(const WindowMessage& m, uint32_t mainWindow, uint32_t hiddenWindow,
                       int tick);
    void RecordScreenMode(bool windowed, int refreshRate, int tick);
    void RecordHttpResult(int transferId, int result, const std::string& content, int tick);
    void RecordFileRead(bool ok, const std::vector<uint8_t>& bytes, int tick);
    void RecordSync(const Buffer& content, int tick);
    void RecordRegistryRead(bool ok, uint32_t type, const std::vector<uint8_t>& bytes, int tick);
    void RecordRegistryWrite(bool ok, int tick);
    // The state of polled input (controllers) as a record of its own; the
    // length goes in one byte, a state being a handful of bytes.
    void RecordPolledInput(const std::vector<uint8_t>& state, int tick);
    // A filler record: marks a tick without an event (the crash reporter's).
    void RecordFiller(int tick);
    // The whole demo file for what has been recorded so far, finished at endTick.
    std::vector<uint8_t> FileBytes(uint32_t seed, const std::string& productVersion,
                                   int endTick) const;
    // Recording into the file as the run goes, so that a crash or a kill
    // leaves a demo that replays up to there: StartFile writes the header with
    // the end tick open, FlushFile adds the whole bytes recorded since, and
    // FinishFile adds the rest with the end record and sets the end tick. On
    // failure `error` says why and the file is left as it is.
    bool StartFile(const std::string& path, uint32_t seed, const std::string& productVersion,
                   std::string& error);
    bool FlushFile(std::string& error);
    bool FinishFile(int endTick, std::string& error);
    bool IsFileOpen() const { return file != nullptr; }

    // --- playback -------------------------------------------------------------
    // Reads and checks the file; on failure `error` holds the message to show.
    // A demo of another product version is refused with its version named.
    // A demo cut off (by a crash, a kill or a copy) loads with `truncated`
    // set and `warning` saying so; it replays up to its last whole record.
    bool Load(const std::string& fileName, const std::string& productVersion, std::string& error);
    // Reads the next record's header when none is pending; true when the
    // pending record is due at `tick`.
    bool ReadEventHeader(int tick);
    // A record is waiting for `tick` (the padding after the last one is none).
    bool EventDue(int tick);
    // The next record, whatever its tick, when it is a command with this code
    // (its payload is next in `buffer`); anything else stays for its own tick.
    bool TakeSyncRecord(int code);
    // Like TakeSyncRecord, but only when the record is due at `tick`.
    bool TakeDueRecord(int code, int tick);
    // The record due at `tick` with its payload; false when none is due or the
    // stream ends inside it (then nothing after it can be trusted either).
    bool TakeDueEvent(int tick, DemoEvent& ev);
    // The payload of a record taken with TakeSyncRecord; a damaged one ends the stream.
    bool TakeSyncPayload(int code, DemoEvent& ev);
    // The next record when it is this transfer's HTTP result; a record of
    // another transfer is left where it is.
    bool TakeHttpResult(int transferId, int& result, std::string& content);

    // Markers still ahead of `tick`, "NAME (HH:MM:SS)" with the time from the
    // marker to the end, and their ticks.
    std::vector<std::pair<std::string, int>> MarkerListEntries(int tick, int frameTimeMs) const;
    // Time left at `tick`, "%02d:%02d:%02d".
    std::string ClockText(int tick, int frameTimeMs) const;
    // "1:30" counted back from the end tick: the tick to fast-forward to;
    // false for a time too large to mean anything.
    bool JumpTarget(const std::string& text, int frameTimeMs, int& target) const;

    // --- state ----------------------------------------------------------------
    Buffer buffer; // the event stream
    uint32_t seed = 0;
    int lastEventTick = 0, eventCount = 0;
    int nextEventTick = 0;
    bool needNextRecord = true, recordIsMouse = false;
    int recordCode = 0;
    bool loadingComplete = false; // playback has reached the loading-complete record
    int endTick = 0;              // playback: the tick of the last record
    bool truncated = false;       // playback: the file stops before the recording's end
    std::string warning;          // playback: what Load has to say about a file it took
    int mouseX = 0, mouseY = 0;   // playback's pointer
    int lastRecordedMouseX = 0, lastRecordedMouseY = 0;
    std::vector<DemoMarker> markers;
    std::string clockText; // the overlay's demo clock, re-rendered at most once a second
    uint32_t clockTime = 0;
    std::string jumpText; // the last time typed into Jump To Time during this playback

  private:
    void CloseFile();

    std::FILE* file = nullptr;
    std::string filePath;
    size_t fileStreamBytes = 0; // bytes of the stream already in the file
    long endTickOffset = 0;     // where the end tick sits in the file
};

} // namespace Vell

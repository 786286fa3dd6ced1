#pragma once
// Demo files: the header (magic, format version, random seed, product version,
// marker block, end tick) and the event stream of bit-packed records. Shared by
// the application's recorder and player, vell-tool demo-info and the fuzz
// harness. Every read is bounded by the data: a damaged file is refused, never
// read past its end, and a count that lies cannot make anything allocate more
// than the file could hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/demo/Buffer.h"

namespace Vell {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
// Format 3 (written now) is format 2 written as the run goes: the end tick is
// kDemoEndTickOpen until the recording is finished, and a finished stream
// closes with an end record at the end tick, so a file cut anywhere shows it.
constexpr uint32_t kDemoFormatVersion = 3;
constexpr int32_t kDemoEndTickOpen = -1;
// How long a recording may run on after its last record: a minute of ticks.
constexpr int kMaxDemoTicksAfterLastRecord = 6000;
// Hours of heavy input stay far below this; anything larger is not a demo.
constexpr size_t kMaxDemoFileBytes = 64u << 20;

// Command codes of the event stream.
enum DemoCommand : int {
    DEMO_MOUSE_POS = 0,
    DEMO_ACTIVATE = 1,
    DEMO_SIZE = 2,
    DEMO_KEY_DOWN = 3,
    DEMO_KEY_UP = 4,
    DEMO_KEY_CHAR = 5,
    DEMO_CLOSE = 6,
    DEMO_MOUSE_ENTER = 7,
    DEMO_MOUSE_EXIT = 8,
    DEMO_LOADING_COMPLETE = 9,
    DEMO_REGISTRY_READ = 11,
    DEMO_REGISTRY_WRITE = 12,
    DEMO_FILE_READ = 15,
    DEMO_HTTP_RESULT = 17,
    DEMO_SYNC = 18,
    DEMO_POLLED_INPUT = 19, // state a widget polls each tick (controllers), when it changed
    DEMO_MOUSE_WHEEL = 21,
    DEMO_SCREEN_MODE = 23,
    DEMO_END = 30, // format 3: the last record of a finished recording
    DEMO_FILLER = 31,
};

struct DemoMarker {
    std::string name;
    int tick = 0;
};

struct DemoFileContents {
    uint32_t formatVersion = kDemoFormatVersion;
    uint32_t seed = 0;
    std::string productVersion;
    std::vector<DemoMarker> markers;
    int32_t endTick = 0;
    std::vector<uint8_t> events;
    bool versionRead = false; // the product version was read (even when a later part is damaged)
};

// False for anything that is not a whole demo file ("Invalid demo file.").
// The product version is only read here; refusing another version is the
// caller's business.
bool ParseDemoFile(const uint8_t* data, size_t size, DemoFileContents& out);
std::vector<uint8_t> FormatDemoFile(const DemoFileContents& demo);

// One record of the event stream with its payload.
struct DemoEvent {
    int tick = 0;       // ticks since the start of the stream
    bool mouse = false; // mouse record (code 0 relative move, 1 button) or command
    int code = 0;
    int x = 0, y = 0;  // mouse position or relative move
    bool flag = false; // press, active, minimised, success, windowed
    int value = 0;     // click code, key, character, wheel notches, refresh rate, HTTP result
    uint32_t type = 0; // registry value type; HTTP transfer id
    std::vector<uint8_t> bytes;
};

// The smallest record: time prefix, kind and a 5-bit command (or a mouse
// button record); fewer bits left than this are the stream's padding.
constexpr size_t kMinDemoRecordBits = 10;

// Reads the payload of a record whose header has been read. False when the
// record runs past the end of the stream (its lengths lie).
bool ReadDemoPayload(Buffer& stream, bool mouse, int code, DemoEvent& ev);
// Reads the next whole record (header and payload) and adds its time prefix
// to tick. False at the end of the stream or on a damaged record.
bool ReadDemoEvent(Buffer& stream, int& tick, DemoEvent& ev);
// What one read of a whole event stream found out about it.
struct DemoStreamCheck {
    bool valid = true;      // false: something no recording holds (`problem` says what)
    bool truncated = false; // the stream stops before its end (cut off, or a partial record)
    int lastTick = 0;       // tick of the last whole record (of the end record when finished)
    long records = 0;
    std::string problem;
};
// Reads every record and checks it against what a recording can hold (known
// kinds, click codes, refresh rates, HTTP results, registry types, ticks
// within the end tick, the end record of format 3). Bounded by the data.
DemoStreamCheck CheckDemoStream(const DemoFileContents& demo);
// The time prefix of a record `gap` ticks after the one before (fillers
// bridge gaps over 15).
void WriteDemoTimePrefix(Buffer& stream, int gap);
// The stream with the end record of a finished recording at endTick added,
// given the tick of its last record.
void AppendDemoEndRecord(Buffer& stream, int lastEventTick, int endTick);

// "KIND<TAB>payload", printable (bytes and texts escaped).
std::string DescribeDemoEvent(const DemoEvent& ev);

} // namespace Vell

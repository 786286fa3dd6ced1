/*
 * Reads and writes the demo container and walks its event stream. ParseDemoFile takes the
 * little-endian header through ByteReader, unpacks the marker block of formats above 1 through a
 * Buffer, and keeps the remaining bytes as the event stream; FormatDemoFile writes the same
 * layout. Each stream record is a 4-bit tick gap, a 1-bit mouse flag and a 1-bit or 5-bit code.
 * ReadDemoEvent reads that header and ReadDemoPayload decodes what follows it, while
 * WriteDemoTimePrefix and AppendDemoEndRecord write it. CheckDemoStream runs the whole stream
 * through ReadDemoEvent and RecordProblem, and DescribeDemoEvent prints one decoded record.
 */
#include "framework/demo/DemoFile.h"

#include <cstdio>

namespace Vell {

namespace {

// A cursor over borrowed bytes. Every getter checks Remaining first and leaves pos unchanged when
// it refuses.
class ByteReader {
  public:
    ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}
    size_t Remaining() const { return size - pos; }
    bool U32(uint32_t& v) {
        if (Remaining() < 4) return false;
        // The top byte is widened before the 24-bit shift so it never shifts into the sign bit of
        // an int.
        v = data[pos] | (data[pos + 1] << 8) | (data[pos + 2] << 16) |
            (static_cast<uint32_t>(data[pos + 3]) << 24);
        pos += 4;
        return true;
    }
    bool U16(uint16_t& v) {
        if (Remaining() < 2) return false;
        v = static_cast<uint16_t>(data[pos] | (data[pos + 1] << 8));
        pos += 2;
        return true;
    }
    // Hands out a pointer into the borrowed data, not a copy, so it is only valid while that data
    // lives.
    bool Bytes(size_t n, const uint8_t*& out) {
        if (Remaining() < n) return false;
        out = data + pos;
        pos += n;
        return true;
    }

  private:
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
};

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Treats bit 11 as the sign. For example, 0xFFF gives 4095 - 4096 = -1, 0x800 gives -2048, and
// 0x7FF stays 2047.
int SignExtend12(uint32_t v) {
    return (v & 0x800) ? static_cast<int>(v) - 0x1000 : static_cast<int>(v);
}

// Bytes of a payload, refused when the stream cannot hold them.
bool ReadPayloadBytes(Buffer& stream, uint32_t length, std::vector<uint8_t>& bytes) {
    // The check comes before the resize, so a length field cannot allocate more than the stream
    // still holds. For example, with 10 bytes left a length of 1000 is refused.
    if (length > stream.BitsRemaining() / 8) return false;
    bytes.resize(length);
    stream.ReadBytes(bytes.data(), length);
    return true;
}

// Backslash, newline, tab and carriage return get named escapes. Every other byte below 0x20 or
// from 0x7F up becomes \xHH, so byte 0x1B prints as \x1B.
std::string EscapeBytes(const uint8_t* p, size_t n) {
    std::string out;
    char tmp[8];
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(tmp, sizeof tmp, "\\x%02X", c);
            out += tmp;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

bool ParseDemoFile(const uint8_t* data, size_t size, DemoFileContents& out) {
    out = DemoFileContents{};
    // The version is zeroed because the default is the current format, and a file refused before
    // its version field must not look current.
    out.formatVersion = 0;
    // The size cap is checked before any field is read.
    if (size > kMaxDemoFileBytes) return false;
    ByteReader r(data, size);
    uint32_t magic = 0;
    if (!r.U32(magic) || magic != kDemoMagic) return false;
    if (!r.U32(out.formatVersion) || !r.U32(out.seed)) return false;
    uint16_t versionLength = 0;
    const uint8_t* p = nullptr;
    if (!r.U16(versionLength) || !r.Bytes(versionLength, p)) return false;
    // Longer version texts are cut: no program writes one.
    out.productVersion.assign(reinterpret_cast<const char*>(p),
                              versionLength > 255 ? 255 : versionLength);
    // This is set as soon as the version text is in, so Load can report a product mismatch even
    // when a later part of the file fails.
    out.versionRead = true;
    if (out.formatVersion > 1) {
        uint32_t blockLength = 0;
        // The block must be strictly shorter than what is left, so something follows it; the end
        // tick and stream are checked afterwards.
        if (!r.U32(blockLength) || blockLength >= r.Remaining()) return false;
        if (!r.Bytes(blockLength, p)) return false;
        Buffer block;
        block.SetData(p, blockLength);
        // Reading 32 bits least-significant-bit first over little-endian bytes gives the same
        // value that WriteLong wrote.
        uint32_t count = block.ReadNumBits(32, false);
        // A marker is at least a 2-byte name length and a 4-byte tick.
        if (count > 0 && (blockLength < 4 || count > (blockLength - 4) / 6)) return false;
        out.markers.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            if (block.BitsRemaining() < 16) return false;
            DemoMarker m;
            int len = block.ReadShort();
            // The name and its 4-byte tick must both fit in the bytes that are left.
            if (len < 0 || static_cast<size_t>(len) + 4 > block.BitsRemaining() / 8) return false;
            m.name.resize(static_cast<size_t>(len));
            block.ReadBytes(reinterpret_cast<uint8_t*>(m.name.data()), m.name.size());
            m.tick = block.ReadLong();
            out.markers.push_back(std::move(m));
        }
    }
    uint32_t endTick = 0;
    if (!r.U32(endTick)) return false;
    out.endTick = static_cast<int32_t>(endTick);
    // At least one stream byte is required; FormatDemoFile pads an empty stream to meet this.
    if (r.Remaining() < 1) return false;
    r.Bytes(r.Remaining(), p);
    out.events.assign(p, data + size);
    return true;
}

std::vector<uint8_t> FormatDemoFile(const DemoFileContents& demo) {
    std::vector<uint8_t> out;
    PutU32(out, kDemoMagic);
    PutU32(out, demo.formatVersion);
    PutU32(out, demo.seed);
    // The text is cut at 255 bytes, but its length is still written as two little-endian bytes,
    // matching ReadShort-free U16 parsing.
    size_t versionLength = std::min<size_t>(demo.productVersion.size(), 255);
    out.push_back(static_cast<uint8_t>(versionLength));
    out.push_back(static_cast<uint8_t>(versionLength >> 8));
    out.insert(out.end(), demo.productVersion.begin(),
               demo.productVersion.begin() + static_cast<long>(versionLength));
    if (demo.formatVersion > 1) {
        Buffer block;
        // The count and ticks use WriteLong (little-endian 32-bit); WriteString caps each name at
        // 32767 bytes.
        block.WriteLong(static_cast<int32_t>(demo.markers.size()));
        for (const DemoMarker& m : demo.markers) {
            block.WriteString(m.name);
            block.WriteLong(m.tick);
        }
        // The block's byte length precedes it, as ParseDemoFile expects.
        PutU32(out, static_cast<uint32_t>(block.GetDataLen()));
        out.insert(out.end(), block.GetDataPtr(), block.GetDataPtr() + block.GetDataLen());
    }
    PutU32(out, static_cast<uint32_t>(demo.endTick));
    out.insert(out.end(), demo.events.begin(), demo.events.end());
    // The stream is never empty in a file: a reader needs one byte at least.
    if (demo.events.empty()) out.push_back(0);
    return out;
}

bool ReadDemoPayload(Buffer& stream, bool mouse, int code, DemoEvent& ev) {
    ev.mouse = mouse;
    ev.code = code;
    ev.bytes.clear();
    // The remaining bits are measured once. need() checks fixed-size prefixes against this figure,
    // while variable payloads are checked by ReadPayloadBytes against the position after their
    // length field.
    size_t before = stream.BitsRemaining();
    auto need = [&](size_t bits) { return before >= bits; };
    if (mouse) {
        if (code == 0) {
            if (!need(12)) return false;
            // Six signed bits hold a relative move of -32 to 31; for example, 111111 reads as -1.
            ev.x = static_cast<int>(stream.ReadNumBits(6, true));
            ev.y = static_cast<int>(stream.ReadNumBits(6, true));
        } else {
            if (!need(4)) return false;
            ev.flag = stream.ReadNumBits(1, false) != 0;
            // Three signed bits hold a click value of -4 to 3.
            ev.value = static_cast<int>(stream.ReadNumBits(3, true));
        }
        return true;
    }
    switch (code) {
    case DEMO_MOUSE_POS:
        if (!need(24)) return false;
        // Signed: with the mouse captured the pointer may be left of or above
        // the window, and replay must put it there, not 4000 pixels away.
        ev.x = SignExtend12(stream.ReadNumBits(12, false));
        ev.y = SignExtend12(stream.ReadNumBits(12, false));
        return true;
    case DEMO_ACTIVATE:
        if (!need(1)) return false;
        ev.flag = stream.ReadNumBits(1, false) != 0;
        return true;
    case DEMO_SIZE:
        if (!need(8)) return false;
        ev.flag = stream.ReadByte() != 0;
        return true;
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP:
    case DEMO_KEY_CHAR:
        if (!need(8)) return false;
        ev.value = stream.ReadByte();
        return true;
    case DEMO_REGISTRY_READ:
        if (!need(1)) return false;
        ev.flag = stream.ReadNumBits(1, false) != 0;
        if (!ev.flag) return true;
        // A successful read carries a 32-bit type and a 32-bit length after its flag bit.
        if (stream.BitsRemaining() < 64) return false;
        ev.type = stream.ReadNumBits(32, false);
        return ReadPayloadBytes(stream, stream.ReadNumBits(32, false), ev.bytes);
    case DEMO_REGISTRY_WRITE:
        if (!need(1)) return false;
        ev.flag = stream.ReadNumBits(1, false) != 0;
        return true;
    case DEMO_FILE_READ:
        if (!need(1)) return false;
        ev.flag = stream.ReadNumBits(1, false) != 0;
        if (!ev.flag) return true;
        if (stream.BitsRemaining() < 32) return false;
        return ReadPayloadBytes(stream, stream.ReadNumBits(32, false), ev.bytes);
    case DEMO_HTTP_RESULT: {
        if (!need(32 + 8 + 16)) return false;
        ev.type = stream.ReadNumBits(32, false);
        ev.value = stream.ReadByte();
        int len = stream.ReadShort();
        // A negative length is read as an empty payload.
        if (len < 0) len = 0;
        return ReadPayloadBytes(stream, static_cast<uint32_t>(len), ev.bytes);
    }
    case DEMO_SYNC:
        if (!need(32)) return false;
        return ReadPayloadBytes(stream, stream.ReadNumBits(32, false), ev.bytes);
    case DEMO_POLLED_INPUT:
        if (!need(8)) return false;
        return ReadPayloadBytes(stream, stream.ReadByte(), ev.bytes);
    case DEMO_MOUSE_WHEEL:
        if (!need(8)) return false;
        // The byte is read back signed, so 0xFF is -1 notch.
        ev.value = static_cast<int8_t>(stream.ReadByte());
        return true;
    case DEMO_SCREEN_MODE:
        if (!need(16)) return false;
        ev.flag = stream.ReadByte() != 0;
        ev.value = stream.ReadByte();
        return true;
    default:
        return true; // the filler and unused codes carry nothing
    }
}

bool ReadDemoEvent(Buffer& stream, int& tick, DemoEvent& ev) {
    if (stream.BitsRemaining() < kMinDemoRecordBits) return false;
    // The tick moves forward before the payload is known to be whole, so callers that must keep
    // the last good tick pass a copy.
    tick += static_cast<int>(stream.ReadNumBits(4, false));
    bool mouse = stream.ReadNumBits(1, false) != 0;
    // A mouse record has a 1-bit code (move or button); a command has a 5-bit one.
    int code = static_cast<int>(stream.ReadNumBits(mouse ? 1 : 5, false));
    ev.tick = tick;
    return ReadDemoPayload(stream, mouse, code, ev);
}

// Gaps above 15 are bridged with filler records of 15 ticks each. For example, a gap of 40 writes
// two fillers and then a prefix of 10, and the reader adds 15 + 15 + 10.
void WriteDemoTimePrefix(Buffer& stream, int gap) {
    if (gap < 0) gap = 0;
    while (gap > 15) {
        stream.WriteNumBits(15, 4);
        stream.WriteNumBits(0, 1);
        stream.WriteNumBits(DEMO_FILLER, 5);
        gap -= 15;
    }
    stream.WriteNumBits(static_cast<uint32_t>(gap), 4);
}

// The end record is a time prefix plus DEMO_END as a command, with no payload.
void AppendDemoEndRecord(Buffer& stream, int lastEventTick, int endTick) {
    WriteDemoTimePrefix(stream, endTick - lastEventTick);
    stream.WriteNumBits(0, 1);
    stream.WriteNumBits(DEMO_END, 5);
}

namespace {

// DEMO_END is not in this list, so CheckDemoStream has to accept it separately.
bool KnownCommand(int code) {
    switch (code) {
    case DEMO_MOUSE_POS:
    case DEMO_ACTIVATE:
    case DEMO_SIZE:
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP:
    case DEMO_KEY_CHAR:
    case DEMO_CLOSE:
    case DEMO_MOUSE_ENTER:
    case DEMO_MOUSE_EXIT:
    case DEMO_LOADING_COMPLETE:
    case DEMO_REGISTRY_READ:
    case DEMO_REGISTRY_WRITE:
    case DEMO_FILE_READ:
    case DEMO_HTTP_RESULT:
    case DEMO_SYNC:
    case DEMO_MOUSE_WHEEL:
    case DEMO_SCREEN_MODE:
    case DEMO_POLLED_INPUT:
    case DEMO_FILLER:
        return true;
    default:
        return false;
    }
}

// Empty when the record is one a recording can hold, else what is wrong.
std::string RecordProblem(const DemoEvent& ev) {
    if (ev.mouse) {
        // Of the 3-bit signed range, only -2, -1, 1, 2 and 3 pass.
        if (ev.code == 1 && (ev.value == 0 || ev.value < -2))
            return "click code " + std::to_string(ev.value);
        return {};
    }
    if (!KnownCommand(ev.code)) return "unknown event kind " + std::to_string(ev.code);
    switch (ev.code) {
    case DEMO_HTTP_RESULT:
        // The result comes from one byte (0 to 255), and anything above 10 is refused.
        if (ev.value > 10) return "HTTP result " + std::to_string(ev.value);
        return {};
    case DEMO_REGISTRY_READ:
        // The type is only checked for a successful read, because a failed one carries no type.
        if (ev.flag && ev.type != 1 && ev.type != 3 && ev.type != 4)
            return "registry value type " + std::to_string(ev.type);
        return {};
    default:
        return {};
    }
}

} // namespace

DemoStreamCheck CheckDemoStream(const DemoFileContents& demo) {
    DemoStreamCheck check;
    // Marks the check as failed and returns a copy of it, so each refusal is a single return.
    auto refuse = [&check](const std::string& what) {
        check.valid = false;
        check.problem = what;
        return check;
    };
    if (demo.formatVersion < 1 || demo.formatVersion > kDemoFormatVersion)
        return refuse("format version " + std::to_string(demo.formatVersion));
    // Open means a format 3 file whose end tick was never patched. Its ticks cannot be compared
    // with an end tick.
    const bool open = demo.formatVersion >= 3 && demo.endTick == kDemoEndTickOpen;
    if (demo.endTick < 0 && !open) return refuse("end tick " + std::to_string(demo.endTick));
    for (const DemoMarker& m : demo.markers)
        if (m.tick < 0 || (!open && m.tick > demo.endTick))
            return refuse("marker at tick " + std::to_string(m.tick));

    Buffer stream;
    stream.SetData(demo.events);
    int tick = 0;
    bool ended = false;
    DemoEvent ev;
    while (stream.BitsRemaining() >= kMinDemoRecordBits) {
        // ReadDemoEvent adds the gap even when it fails, so it works on a copy and tick keeps the
        // last whole record.
        int at = tick;
        if (!ReadDemoEvent(stream, at, ev)) {
            check.truncated = true; // the stream stops inside this record
            break;
        }
        // Only a whole record after the end record is refused; padding shorter than
        // kMinDemoRecordBits is not.
        if (ended) return refuse("records after the end record");
        tick = at;
        // Before format 3, code 30 has no meaning and falls through to RecordProblem, which
        // refuses it as unknown.
        if (!ev.mouse && ev.code == DEMO_END && demo.formatVersion >= 3) {
            ended = true;
        } else {
            std::string problem = RecordProblem(ev);
            if (!problem.empty()) return refuse(problem + " at tick " + std::to_string(tick));
        }
        if (!open && tick > demo.endTick)
            return refuse("a record at tick " + std::to_string(tick) + " after the end tick");
        // When a stream is finished, the end record is counted too, so lastTick is its tick.
        check.lastTick = tick;
        ++check.records;
    }
    // A format 3 stream without an end record, or one still open, counts as cut off. A finished
    // stream must place its end record exactly at the end tick, so with end tick 500 an end record
    // at 480 is refused.
    if (demo.formatVersion >= 3) {
        if (open || !ended)
            check.truncated = true;
        else if (check.lastTick != demo.endTick)
            return refuse("end record before the end tick");
    }
    return check;
}

std::string DescribeDemoEvent(const DemoEvent& ev) {
    // Widens every field to long long so a single helper prints ints and uint32_t alike.
    auto n = [](long long v) { return std::to_string(v); };
    auto hexBytes = [&]() { return EscapeBytes(ev.bytes.data(), ev.bytes.size()); };
    if (ev.mouse) {
        if (ev.code == 0) return "mouse-move\t" + n(ev.x) + " " + n(ev.y);
        return std::string(ev.flag ? "mouse-down" : "mouse-up") + "\t" + n(ev.value);
    }
    switch (ev.code) {
    case DEMO_MOUSE_POS:
        return "mouse-pos\t" + n(ev.x) + " " + n(ev.y);
    case DEMO_ACTIVATE:
        return std::string("activate\t") + (ev.flag ? "1" : "0");
    case DEMO_SIZE:
        // DEMO_SIZE records only whether the window was minimized, so it prints under that name.
        return std::string("minimize\t") + (ev.flag ? "1" : "0");
    case DEMO_KEY_DOWN:
        return "key-down\t" + n(ev.value);
    case DEMO_KEY_UP:
        return "key-up\t" + n(ev.value);
    case DEMO_KEY_CHAR:
        return "char\t" + n(ev.value);
    case DEMO_CLOSE:
        return "close\t";
    case DEMO_MOUSE_ENTER:
        return "mouse-enter\t";
    case DEMO_MOUSE_EXIT:
        return "mouse-leave\t";
    case DEMO_LOADING_COMPLETE:
        return "loading-complete\t";
    case DEMO_REGISTRY_READ:
        if (!ev.flag) return "registry-read\t0";
        // Registry data is printed escaped, while file, HTTP and sync payloads show only their
        // length.
        return "registry-read\t1 type " + n(ev.type) + " length " +
               n(static_cast<long long>(ev.bytes.size())) + " " + hexBytes();
    case DEMO_REGISTRY_WRITE:
        return std::string("registry-write\t") + (ev.flag ? "1" : "0");
    case DEMO_FILE_READ:
        if (!ev.flag) return "file-read\t0";
        return "file-read\t1 length " + n(static_cast<long long>(ev.bytes.size()));
    case DEMO_HTTP_RESULT:
        return "http-result\tid " + n(ev.type) + " result " + n(ev.value) + " length " +
               n(static_cast<long long>(ev.bytes.size()));
    case DEMO_SYNC:
        return "sync\tlength " + n(static_cast<long long>(ev.bytes.size()));
    case DEMO_POLLED_INPUT: {
        std::string hex;
        char pair[4];
        // Polled state prints as two lowercase hex digits per byte.
        for (uint8_t b : ev.bytes) {
            std::snprintf(pair, sizeof pair, "%02x", b);
            hex += pair;
        }
        return "polled-input\t" + hex;
    }
    case DEMO_MOUSE_WHEEL:
        return "wheel\t" + n(ev.value);
    case DEMO_SCREEN_MODE:
        return std::string("screen-mode\twindowed ") + (ev.flag ? "1" : "0") + " refresh " +
               n(ev.value);
    case DEMO_FILLER:
        return "filler\t";
    case DEMO_END:
        return "end\t";
    default:
        // Any code without a name prints with its number.
        return "unused-" + n(ev.code) + "\t";
    }
}

} // namespace Vell

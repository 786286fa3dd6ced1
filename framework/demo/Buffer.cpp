/*
 * Implements a bit stream over a byte vector, with separate read and write cursors counted in
 * bits. bitLength marks the furthest bit written or loaded, and NoteWritten moves it forward after
 * each write. Wider integers, strings and byte runs are built on WriteByte and ReadByte.
 * ReadNumBits stops at bitLength, but ReadByte is bounded by the size of the byte vector and
 * yields zero once a whole byte is not there.
 */
#include "framework/demo/Buffer.h"

#include <algorithm>

namespace Vell {

void Buffer::Clear() {
    data.clear();
    bitLength = readPos = writePos = 0;
}

void Buffer::SetData(const uint8_t* bytes, size_t length) {
    data.assign(bytes, bytes + length);
    bitLength = length * 8;
    readPos = writePos = 0;
}

void Buffer::WriteNumBits(uint32_t value, int n) {
    // Clamping keeps the shift value >> i defined. A fresh byte is pushed as zero, so setting only
    // the 1 bits is enough for it.
    n = std::clamp(n, 0, 32);
    for (int i = 0; i < n; ++i) {
        // The write position may sit inside data already present (after
        // SetData); only a position beyond the bytes needs a new one.
        if (writePos / 8 >= data.size()) data.push_back(0);
        if ((value >> i) & 1u) data[writePos / 8] |= static_cast<uint8_t>(1u << (writePos % 8));
        ++writePos;
    }
    NoteWritten();
}

void Buffer::WriteByte(uint8_t b) {
    // When the cursor is unaligned the byte is split across two bytes. For example, with shift 3
    // and b 0xFF, the low five bits fill bits 3 to 7 of the current byte, and the three high bits
    // (0x07) start the next byte.
    size_t shift = writePos % 8;
    if (shift == 0) {
        if (writePos / 8 >= data.size())
            data.push_back(b);
        else
            data[writePos / 8] = b;
    } else {
        data[writePos / 8] |= static_cast<uint8_t>(b << shift);
        uint8_t high = static_cast<uint8_t>(b >> (8 - shift));
        if (writePos / 8 + 1 >= data.size())
            data.push_back(high);
        else
            data[writePos / 8 + 1] |= high;
    }
    writePos += 8;
    NoteWritten();
}

void Buffer::WriteShort(int16_t v) {
    // The value goes through an unsigned type so the shifts give the two's-complement bytes, low
    // byte first.
    uint16_t u = static_cast<uint16_t>(v);
    WriteByte(static_cast<uint8_t>(u & 0xFF));
    WriteByte(static_cast<uint8_t>(u >> 8));
}

void Buffer::WriteLong(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        WriteByte(static_cast<uint8_t>(u >> (8 * i)));
}

void Buffer::WriteString(const std::string& s) {
    // The cap keeps the length positive when ReadShort reads it back as a signed value.
    size_t n = std::min(s.size(), kMaxStringLength);
    WriteShort(static_cast<int16_t>(n));
    WriteBytes(reinterpret_cast<const uint8_t*>(s.data()), n);
}

void Buffer::WriteBytes(const uint8_t* bytes, size_t length) {
    // Fast path: a byte-aligned cursor at the very end can append the whole run at once.
    if (writePos % 8 == 0 && writePos / 8 == data.size()) {
        data.insert(data.end(), bytes, bytes + length);
        writePos += length * 8;
        NoteWritten();
        return;
    }
    for (size_t i = 0; i < length; ++i)
        WriteByte(bytes[i]);
}

uint32_t Buffer::ReadNumBits(int n, bool signExtend) {
    n = std::clamp(n, 0, 32);
    uint32_t value = 0;
    bool lastBit = false;
    for (int i = 0; i < n && readPos < bitLength; ++i) {
        lastBit = (data[readPos / 8] >> (readPos % 8)) & 1u;
        if (lastBit) value |= 1u << i;
        ++readPos;
    }
    // The sign comes from the last bit actually read. For example, n 6 reading 111110 gives 0x3E,
    // and OR-ing in ~0u << 6 gives 0xFFFFFFFE, which is -2.
    if (signExtend && lastBit && n < 32) value |= ~0u << n;
    return value;
}

uint8_t Buffer::ReadByte() {
    // This check also ensures that the following byte exists whenever shift is nonzero.
    if (readPos + 8 > data.size() * 8) return 0;
    size_t shift = readPos % 8;
    uint32_t v = data[readPos / 8] >> shift;
    if (shift != 0) v |= static_cast<uint32_t>(data[readPos / 8 + 1]) << (8 - shift);
    readPos += 8;
    return static_cast<uint8_t>(v);
}

int16_t Buffer::ReadShort() {
    uint16_t lo = ReadByte();
    uint16_t hi = ReadByte();
    return static_cast<int16_t>(lo | (hi << 8));
}

int32_t Buffer::ReadLong() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string Buffer::ReadString() {
    int len = ReadShort();
    // A zero or negative length reads nothing more and yields an empty string.
    if (len <= 0) return {};
    std::string s(static_cast<size_t>(len), '\0');
    ReadBytes(reinterpret_cast<uint8_t*>(s.data()), s.size());
    return s;
}

void Buffer::ReadBytes(uint8_t* out, size_t length) {
    for (size_t i = 0; i < length; ++i)
        out[i] = ReadByte();
}

} // namespace Vell

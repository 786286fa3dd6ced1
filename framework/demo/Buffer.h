#pragma once
// A growable byte and bit stream: the demo's event stream and the small
// structured blocks inside demo files. Bits are packed least significant bit
// first (bit position p lies in byte p / 8 at bit p % 8), multi-byte integers
// are little-endian, a string is a 16-bit length and that many bytes. Reads
// past the end yield zero bits and zero bytes, never touch memory beyond the
// data, and leave the stream usable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Vell {

class Buffer {
  public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    void SetData(const uint8_t* bytes, size_t length);
    void SetData(const std::vector<uint8_t>& bytes) { SetData(bytes.data(), bytes.size()); }
    void SeekFront() { readPos = 0; }
    void SeekEnd() { readPos = bitLength; }
    // Back to a read position taken earlier with GetReadPos (a record that was
    // looked at but belongs to someone else).
    void SeekRead(size_t bitPos) { readPos = bitPos < bitLength ? bitPos : bitLength; }
    size_t GetDataLen() const { return (bitLength + 7) / 8; }
    const uint8_t* GetDataPtr() const { return data.data(); }
    bool AtEnd() const { return readPos >= bitLength; }

    size_t GetBitLength() const { return bitLength; }
    size_t GetReadPos() const { return readPos; }
    size_t GetWritePos() const { return writePos; }
    // Bits left before the end, 0 once the end is reached.
    size_t BitsRemaining() const { return readPos >= bitLength ? 0 : bitLength - readPos; }

    void WriteNumBits(uint32_t value, int n);
    void WriteByte(uint8_t b);
    void WriteBoolean(bool b) { WriteByte(b ? 1 : 0); }
    void WriteShort(int16_t v);
    void WriteLong(int32_t v);
    // Strings longer than 32767 bytes are cut: the length is read back signed.
    void WriteString(const std::string& s);
    void WriteBytes(const uint8_t* bytes, size_t length);

    uint32_t ReadNumBits(int n, bool signExtend);
    uint8_t ReadByte();
    bool ReadBoolean() { return ReadByte() != 0; }
    int16_t ReadShort();
    int32_t ReadLong();
    std::string ReadString();
    void ReadBytes(uint8_t* out, size_t length);

    static constexpr size_t kMaxStringLength = 32767;

  private:
    void NoteWritten() {
        if (writePos > bitLength) bitLength = writePos;
    }

    std::vector<uint8_t> data;
    size_t bitLength = 0;
    size_t readPos = 0;
    size_t writePos = 0;
};

} // namespace Vell

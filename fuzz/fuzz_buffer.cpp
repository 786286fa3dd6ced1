// Buffer reads on hostile bytes: the first byte picks where the data starts,
// the rest is both the data and a program of reads, none of which may leave
// the data or allocate more than a string length allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/demo/Buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Vell::Buffer b;
    b.SetData(data + 1, size - 1);
    for (size_t i = 1; i < size; ++i) {
        uint8_t op = data[i];
        switch (op % 8) {
        case 0:
            b.ReadNumBits(op >> 3, (op & 4) != 0);
            break;
        case 1:
            b.ReadByte();
            break;
        case 2:
            b.ReadShort();
            break;
        case 3:
            b.ReadLong();
            break;
        case 4: {
            std::string s = b.ReadString();
            if (s.size() > Vell::Buffer::kMaxStringLength) __builtin_trap();
            break;
        }
        case 5: {
            uint8_t out[16];
            b.ReadBytes(out, op >> 4);
            break;
        }
        case 6:
            b.WriteNumBits(op, op >> 3);
            break;
        default:
            b.WriteByte(op);
            break;
        }
        if (b.GetReadPos() > b.GetDataLen() * 8 + 32) __builtin_trap();
    }
    return 0;
}

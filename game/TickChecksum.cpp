/*
 * Keeps a running FNV-1a hash: each byte is XORed in, then multiplied by the 64-bit FNV prime,
 * starting from the FNV offset basis.
 */
#include "game/TickChecksum.h"

namespace Vell {

void TickChecksum::AddBytes(const void* data, size_t count) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ p[i]) * 0x100000001B3ull;
}

void TickChecksum::Add(const std::string& text) {
    Add(static_cast<uint64_t>(text.size()));
    AddBytes(text.data(), text.size());
}

} // namespace Vell

#pragma once
// Saturating addition by table: add[i] = min(i, 255) for a sum of two channels
// (0..510), so additive drawing needs no branch per channel. The table is a
// compile-time constant shared by the whole process.
#include <array>
#include <cstdint>

namespace Vell {

inline constexpr std::array<uint8_t, 512> kAddSaturation = [] {
    std::array<uint8_t, 512> t{};
    for (int i = 0; i < 512; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint8_t>(i < 256 ? i : 255);
    return t;
}();

} // namespace Vell

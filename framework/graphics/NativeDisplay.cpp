#include "framework/graphics/NativeDisplay.h"

#include <cstddef>

namespace Vell {

namespace {

uint32_t Channel(uint32_t mask, int c) {
    return static_cast<uint32_t>((static_cast<uint64_t>(mask) * static_cast<uint64_t>(c + 1)) >>
                                 8) &
           mask;
}

void BuildConvert(uint32_t* table, uint32_t mask) {
    for (int k = 0; k < 256; ++k)
        table[k] = static_cast<uint32_t>(static_cast<uint64_t>(k) * mask / 255) & mask;
}

void BuildSaturation(std::vector<uint32_t>& table, std::size_t count, uint32_t maximum) {
    table.resize(count);
    for (std::size_t k = 0; k < count; ++k)
        table[k] = k < maximum ? static_cast<uint32_t>(k) : maximum;
}

} // namespace

void NativeDisplay::SetPixelFormat(const PixelFormat& f) {
    bitsPerPixel = f.bitsPerPixel;
    redMask = f.redMask;
    greenMask = f.greenMask;
    blueMask = f.blueMask;
    redBits = f.redBits;
    greenBits = f.greenBits;
    blueBits = f.blueBits;
    redShift = f.redShift;
    greenShift = f.greenShift;
    blueShift = f.blueShift;
    BuildConvert(redConvert, redMask);
    BuildConvert(greenConvert, greenMask);
    BuildConvert(blueConvert, blueMask);
    // Sums of two channel values need 2 * maximum + 1 entries (for every
    // channel the same as 2 * 2^bits - 1). Tables only for channels a screen
    // can have: a wider one (a mask the drawing code refuses anyway) gets none
    // rather than a huge one.
    auto saturation = [](std::vector<uint32_t>& table, int bits) {
        table.clear();
        if (bits < 0 || bits > 16) return;
        const uint32_t maximum = bits > 0 ? (1u << bits) - 1 : 0;
        BuildSaturation(table, 2u * maximum + 1, maximum);
    };
    saturation(redSat, redBits);
    saturation(greenSat, greenBits);
    saturation(blueSat, blueBits);
}

uint32_t NativeDisplay::FillColor(int r, int g, int b) const {
    return Channel(redMask, r) | Channel(greenMask, g) | Channel(blueMask, b);
}

} // namespace Vell

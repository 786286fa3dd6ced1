#pragma once
// The screen's pixel format as the software blitters see it, and the tables
// drawing in that format uses. Zero until a display is initialised; the
// display back end (DDInterface) fills it at each Init.
#include <cstdint>
#include <vector>

#include "framework/graphics/PixelFormat.h"

namespace Vell {

class NativeDisplay {
  public:
    virtual ~NativeDisplay() = default;

    int bitsPerPixel = 0; // 16 or 32
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    int redBits = 0, greenBits = 0, blueBits = 0;    // width of each channel
    int redShift = 0, greenShift = 0, blueShift = 0; // position of its lowest bit

    // Conversion: 8-bit channel k -> native bits mask & (k * mask / 255).
    uint32_t redConvert[256] = {}, greenConvert[256] = {}, blueConvert[256] = {};
    // Saturation over native channel values: entry k = min(k, channel maximum);
    // 2 * 2^bits - 1 entries for red and green, 2 * maximum + 1 for blue.
    std::vector<uint32_t> redSat, greenSat, blueSat;

    // Takes the format (bit counts and shifts from the masks) and rebuilds the tables.
    void SetPixelFormat(const PixelFormat& format);
    PixelFormat GetPixelFormat() const {
        return PixelFormat::FromMasks(bitsPerPixel, redMask, greenMask, blueMask);
    }
    // Opaque colour in the native format, as fills convert it: (mask * (c + 1)) >> 8 & mask.
    uint32_t FillColor(int r, int g, int b) const;
};

} // namespace Vell

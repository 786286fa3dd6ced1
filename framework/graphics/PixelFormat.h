#pragma once
// The layout of a display pixel: where each colour channel sits and how many
// bits it keeps. Software tables that must match the screen (premultiplied
// native pixels, additive run lengths) are built from one of these, so one code
// path serves 5-6-5, 5-5-5 and 8-8-8 screens.
#include <cstdint>

namespace Vell {

struct PixelFormat {
    int bitsPerPixel = 32;
    uint32_t redMask = 0xFF0000, greenMask = 0x00FF00, blueMask = 0x0000FF;
    int redBits = 8, greenBits = 8, blueBits = 8;
    int redShift = 16, greenShift = 8, blueShift = 0;

    // Fills bit counts and shifts (position of the lowest set bit) from the masks.
    static constexpr PixelFormat FromMasks(int bpp, uint32_t r, uint32_t g, uint32_t b) {
        PixelFormat f;
        f.bitsPerPixel = bpp;
        f.redMask = r;
        f.greenMask = g;
        f.blueMask = b;
        f.redShift = LowBit(r);
        f.greenShift = LowBit(g);
        f.blueShift = LowBit(b);
        f.redBits = BitCount(r);
        f.greenBits = BitCount(g);
        f.blueBits = BitCount(b);
        return f;
    }
    static constexpr PixelFormat RGB888() { return FromMasks(32, 0xFF0000, 0x00FF00, 0x0000FF); }
    static constexpr PixelFormat RGB565() { return FromMasks(16, 0xF800, 0x07E0, 0x001F); }
    static constexpr PixelFormat RGB555() { return FromMasks(16, 0x7C00, 0x03E0, 0x001F); }

    constexpr uint32_t ColorMask() const { return redMask | greenMask | blueMask; }

    friend constexpr bool operator==(const PixelFormat&, const PixelFormat&) = default;

  private:
    static constexpr int LowBit(uint32_t m) {
        if (m == 0) return 0;
        int s = 0;
        while (!(m & 1u)) {
            m >>= 1;
            ++s;
        }
        return s;
    }
    static constexpr int BitCount(uint32_t m) {
        int n = 0;
        for (; m; m &= m - 1)
            ++n;
        return n;
    }
};

} // namespace Vell

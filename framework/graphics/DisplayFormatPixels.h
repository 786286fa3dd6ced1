#pragma once
// Shared pieces of the display-format drawing routines: the screen layout as
// per-channel masks hoisted out of the pixel loops, and row access into a
// locked surface. The loops are templates on the native pixel word (16 or 32
// bits); their channel arithmetic runs in a word twice as wide, so that a
// channel mask times an 8-bit weight never overflows whatever the layout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/graphics/Color.h"
#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/Rect.h"

namespace Vell::DisplayFormat::Detail {

// Wide arithmetic type for a native pixel word.
template <typename P> struct WideOf;
template <> struct WideOf<uint16_t> { using type = uint32_t; };
template <> struct WideOf<uint32_t> { using type = uint64_t; };

template <typename W> struct Channel {
    W mask = 0;
    W half = 0;                    // mask >> 1
    int shift = 0;                 // position of the lowest bit
    int bits = 0;                  // width
    uint32_t max = 0;              // mask >> shift
    const uint32_t* sat = nullptr; // saturation table, 2 * max + 1 entries at least
};

template <typename W> struct Layout {
    Channel<W> ch[3]; // red, green, blue
    W colorMask = 0;
};

// The display's format as loop constants; false when the format or its tables
// cannot serve (no display yet, a depth other than 16 or 32 bits, a channel
// wider than 8 bits, tables of the wrong size).
template <typename W> bool MakeLayout(const NativeDisplay& d, Layout<W>& out) {
    const uint32_t masks[3] = {d.redMask, d.greenMask, d.blueMask};
    const int shifts[3] = {d.redShift, d.greenShift, d.blueShift};
    const int bits[3] = {d.redBits, d.greenBits, d.blueBits};
    const std::vector<uint32_t>* sats[3] = {&d.redSat, &d.greenSat, &d.blueSat};
    out.colorMask = 0;
    for (int i = 0; i < 3; ++i) {
        if (bits[i] < 1 || bits[i] > 8 || shifts[i] < 0 || shifts[i] + bits[i] > d.bitsPerPixel)
            return false;
        const uint32_t max = (1u << bits[i]) - 1;
        if (masks[i] != max << shifts[i]) return false; // channels are contiguous bit fields
        if (sats[i]->size() < 2u * max + 1) return false;
        Channel<W>& c = out.ch[i];
        c.mask = masks[i];
        c.half = masks[i] >> 1;
        c.shift = shifts[i];
        c.bits = bits[i];
        c.max = max;
        c.sat = sats[i]->data();
        out.colorMask |= c.mask;
    }
    return true;
}

// True for the screen layout the game runs in: 32 bits, 8-8-8 at 16/8/0.
inline bool Is888(const NativeDisplay& d) {
    return d.bitsPerPixel == 32 && d.redMask == 0xFF0000u && d.greenMask == 0x00FF00u &&
           d.blueMask == 0x0000FFu;
}

// The 16-bit layout 5-6-5 at 11/5/0.
inline bool Is565(const NativeDisplay& d) {
    return d.bitsPerPixel == 16 && d.redMask == 0xF800u && d.greenMask == 0x07E0u &&
           d.blueMask == 0x001Fu;
}

// Whether the 8-8-8 loops may be used (tests switch them off).
bool FastPathsOn();

inline bool Usable(const SurfaceDesc& s, const NativeDisplay& d) {
    if (!s.pixels || s.width <= 0 || s.height <= 0) return false;
    if (d.bitsPerPixel != 16 && d.bitsPerPixel != 32) return false;
    // Native pixels are whole words: rows must start on a word boundary.
    const int bytes = d.bitsPerPixel / 8;
    if (s.pitch % bytes != 0 || reinterpret_cast<uintptr_t>(s.pixels) % bytes != 0) return false;
    return s.pitch >= static_cast<int64_t>(s.width) * bytes;
}

// rect within (0, 0, width, height), computed without overflow.
inline Rect ClipTo(const Rect& rect, int width, int height) {
    const int64_t x0 = std::max<int64_t>(rect.x, 0), y0 = std::max<int64_t>(rect.y, 0);
    const int64_t x1 = std::min<int64_t>(static_cast<int64_t>(rect.x) + rect.width, width);
    const int64_t y1 = std::min<int64_t>(static_cast<int64_t>(rect.y) + rect.height, height);
    if (x1 <= x0 || y1 <= y0) return Rect();
    return Rect(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                static_cast<int>(y1 - y0));
}

template <typename P> inline P* Row(const SurfaceDesc& s, int y) {
    return reinterpret_cast<P*>(s.pixels + static_cast<std::ptrdiff_t>(y) * s.pitch);
}

inline int Clamp255(int v) {
    return v < 0 ? 0 : v > 255 ? 255 : v;
}

// Colours are meant to be 0..255 per component; anything else is pinned there
// so that no formula can carry into a neighbouring channel.
inline Color Clamped(const Color& c) {
    return Color(Clamp255(c.red), Clamp255(c.green), Clamp255(c.blue), Clamp255(c.alpha));
}

inline int ColorChannel(const Color& c, int i) {
    return i == 0 ? c.red : i == 1 ? c.green : c.blue;
}

// 8-bit value reduced to a channel of the given width (at most 8).
inline uint32_t Reduce(uint32_t v, int bits) {
    return v >> (8 - bits);
}

} // namespace Vell::DisplayFormat::Detail

/*
 * A plain colour value of four ints, built from separate components or from packed integers, and
 * packed back to 0xAARRGGBB by ToInt. Constructors store components without clamping; PackColor
 * and DrawString clamp for themselves.
 */
#pragma once
#include <cstdint>

namespace Vell {

// Straight (not premultiplied) colour, each component meant to be 0..255.
struct Color {
    int red = 0, green = 0, blue = 0, alpha = 255;

    constexpr Color() = default;
    // The three-component form is always opaque.
    constexpr Color(int r, int g, int b) : red(r), green(g), blue(b), alpha(255) {}
    constexpr Color(int r, int g, int b, int a) : red(r), green(g), blue(b), alpha(a) {}
    // Packed 0xAARRGGBB; an alpha byte of 0 (value below 0x1000000) means opaque.
    constexpr explicit Color(int packed)
        : red((packed >> 16) & 0xFF), green((packed >> 8) & 0xFF), blue(packed & 0xFF),
          alpha(static_cast<uint32_t>(packed) < 0x1000000u ? 255 : (static_cast<uint32_t>(packed) >> 24)) {}
    // Packed 0xRRGGBB with a separate alpha.
    constexpr Color(int packedRGB, int a)
        : red((packedRGB >> 16) & 0xFF), green((packedRGB >> 8) & 0xFF), blue(packedRGB & 0xFF), alpha(a) {}

    // Shifts without masking, so each component must already be within 0..255 for the bytes to
    // stay apart. Color(0x123456) packs back to 0xFF123456, because the packed constructor turned
    // alpha 0 into 255.
    constexpr int ToInt() const {
        return static_cast<int>((static_cast<uint32_t>(alpha) << 24) | (static_cast<uint32_t>(red) << 16) |
                                (static_cast<uint32_t>(green) << 8) | static_cast<uint32_t>(blue));
    }
    constexpr int GetRed() const { return red; }
    constexpr int GetGreen() const { return green; }
    constexpr int GetBlue() const { return blue; }
    constexpr int GetAlpha() const { return alpha; }

    // Compares all four fields, alpha included.
    friend constexpr bool operator==(const Color&, const Color&) = default;

    static const Color White;
    static const Color Black;
};

// Defined inline and constexpr here, so no separate definition is needed elsewhere.
inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

} // namespace Vell

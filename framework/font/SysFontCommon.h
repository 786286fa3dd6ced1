#pragma once
// What SysFont does the same way whichever engine draws the characters
// (FreeType on a desktop, SysFont.cpp; the page's canvas in a browser,
// platform/web/font/SysFontCanvas.cpp). SysFontCommon.cpp holds the members
// both share: the screen's dots per inch, validity and copying. (The
// constructors stay with each engine: they own its face, which only it knows.)
#include <algorithm>
#include <cstdint>
#include <string>

namespace Vell {

// The classic face names every system had, by the kind of face each stands
// for ("SansSerif", "Tahoma" and "Arial" sans-serif, "Courier New" monospace).
enum class ClassicFace { None, Sans, Mono };
ClassicFace ClassicFaceOf(const std::string& faceName);

// Blends a character's coverage of a pixel (0 none, 255 and above full) in the
// text colour over the pixel, alpha included: how antialiased text is drawn.
inline void BlendTextCoverage(uint32_t& d, int coverage, int r, int g, int b) {
    if (coverage <= 0) return;
    const int sA = std::min(coverage, 255);
    if (sA == 255) {
        d = 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
        return;
    }
    const int dA = d >> 24, dR = (d >> 16) & 0xFF, dG = (d >> 8) & 0xFF, dB = d & 0xFF;
    const int newA = dA + (255 - dA) * sA / 255;
    const int w = sA * 255 / newA;
    const int R = (dR * (256 - w) + r * w) >> 8;
    const int G = (dG * (256 - w) + g * w) >> 8;
    const int B = (dB * (256 - w) + b * w) >> 8;
    d = (uint32_t(newA) << 24) | (uint32_t(R) << 16) | (uint32_t(G) << 8) | uint32_t(B);
}

} // namespace Vell

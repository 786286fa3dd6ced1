#pragma once
// Comparing 8-8-8 colours within a slack per channel, for pixels that went
// through a renderer's blending (whose rounding is its own).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace Vell::Test {

inline std::string RgbHex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%06X", v & 0xFFFFFFu);
    return text;
}

// Each of red, green and blue within `slack` of the expected; alpha is not looked at.
inline ::testing::AssertionResult RgbNear(uint32_t actual, uint32_t expected, int slack) {
    for (int shift : {16, 8, 0}) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > slack)
            return ::testing::AssertionFailure()
                   << "got " << RgbHex(actual) << ", want " << RgbHex(expected);
    }
    return ::testing::AssertionSuccess();
}

} // namespace Vell::Test

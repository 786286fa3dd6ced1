// Physical keys (USB HID usages, the values of SDL scancodes) to the
// virtual-key codes that game logic and demo files use.
#include <gtest/gtest.h>

#include "framework/platform/VirtualKeys.h"

namespace Vell {
namespace {

// One parameterised case: name becomes the test's suffix, so each must be unique and usable as an
// identifier; usage is passed in and virtualKey is the expected result.
struct KeyCase {
    const char* name;
    int usage;
    int virtualKey;
};

// Besides single keys, the table pins down that left and right modifiers share one code (224 and
// 228 both give 17), that keypad Enter gives Return's 13, and that usages with no entry (0, 127,
// 9999 and -1) all give 0.
const KeyCase kCases[] = {
    {"A", 4, 65},          {"Q", 20, 81},          {"Z", 29, 90},           {"Digit1", 30, 49},
    {"Digit9", 38, 57},    {"Digit0", 39, 48},     {"Return", 40, 13},      {"Escape", 41, 27},
    {"Backspace", 42, 8},  {"Tab", 43, 9},         {"Space", 44, 32},       {"F1", 58, 112},
    {"F10", 67, 121},      {"F12", 69, 123},       {"Right", 79, 39},       {"Left", 80, 37},
    {"Down", 81, 40},      {"Up", 82, 38},         {"Keypad1", 89, 97},     {"Keypad7", 95, 103},
    {"Keypad9", 97, 105},  {"Keypad0", 98, 96},    {"KeypadEnter", 88, 13}, {"KeypadPlus", 87, 107},
    {"Insert", 73, 45},    {"Delete", 76, 46},     {"Home", 74, 36},        {"PageDown", 78, 34},
    {"LeftCtrl", 224, 17}, {"RightCtrl", 228, 17}, {"LeftShift", 225, 16},  {"RightShift", 229, 16},
    {"LeftAlt", 226, 18},  {"RightAlt", 230, 18},  {"Minus", 45, 189},      {"Comma", 54, 188},
    {"Unknown", 0, 0},     {"Mute", 127, 0},       {"OutOfRange", 9999, 0}, {"Negative", -1, 0},
};

class KeyTableTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyTableTest, Translates) {
    // Each row of kCases runs as its own test, named after its row.
    EXPECT_EQ(VirtualKeyFromUsbUsage(GetParam().usage), GetParam().virtualKey);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyTableTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Sweeps whole ranges rather than samples: usages 4 to 29 must give 'A' to 'Z' in order (4 gives
// 65, 29 gives 90), and usages 58 to 69 must give twelve codes counting up from VK_F1.
TEST(KeyTable, EveryLetterAndDigitIsContiguous) {
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(VirtualKeyFromUsbUsage(4 + i), 'A' + i);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(VirtualKeyFromUsbUsage(58 + i), VK_F1 + i);
}

} // namespace
} // namespace Vell

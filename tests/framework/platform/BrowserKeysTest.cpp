// A browser's physical key names reach the same virtual keys as the desktop's
// scancodes: the game's keys, the keypad (its 7 is not the digit row's), the
// modifiers from either side; names outside the table and near misses give 0.
#include <gtest/gtest.h>

#include "framework/platform/BrowserKeys.h"
#include "framework/platform/VirtualKeys.h"

namespace Vell {
namespace {

struct BrowserKeyCase {
    const char* code;
    int usage;
    int virtualKey;
};

const BrowserKeyCase kCases[] = {
    {"KeyA", 4, 65},
    {"KeyQ", 20, 81},
    {"KeyZ", 29, 90},
    {"Digit1", 30, 49},
    {"Digit9", 38, 57},
    {"Digit0", 39, 48},
    {"Numpad7", 95, 103},
    {"Numpad1", 89, 97},
    {"Numpad9", 97, 105},
    {"Numpad0", 98, 96},
    {"NumpadEnter", 88, 13},
    {"NumpadAdd", 87, 107},
    {"Enter", 40, 13},
    {"Escape", 41, 27},
    {"Space", 44, 32},
    {"Backspace", 42, 8},
    {"Tab", 43, 9},
    {"F1", 58, 112},
    {"F10", 67, 121},
    {"F12", 69, 123},
    {"ArrowLeft", 80, 37},
    {"ArrowUp", 82, 38},
    {"ShiftLeft", 225, 16},
    {"ShiftRight", 229, 16},
    {"ControlRight", 228, 17},
    {"AltLeft", 226, 18},
    {"AltRight", 230, 18},
    {"Minus", 45, 189},
    {"Comma", 54, 188},
    {"IntlBackslash", 100, 226},
    // Not keys of the table, or almost names of keys.
    {"", 0, 0},
    {"Key", 0, 0},
    {"Keya", 0, 0},
    {"KeyAA", 0, 0},
    {"Digit10", 0, 0},
    {"Digit01", 0, 0},
    {"F0", 0, 0},
    {"F13x", 0, 0},
    {"F99999999999", 0, 0},
    {"Numpad", 0, 0},
    {"AudioVolumeMute", 0, 0},
    {"enter", 0, 0},
};

class BrowserKeysTest : public ::testing::TestWithParam<BrowserKeyCase> {};

TEST_P(BrowserKeysTest, CodeGivesTheDesktopsUsageAndVirtualKey) {
    const BrowserKeyCase& c = GetParam();
    EXPECT_EQ(UsbUsageFromBrowserCode(c.code), c.usage) << c.code;
    EXPECT_EQ(VirtualKeyFromUsbUsage(UsbUsageFromBrowserCode(c.code)), c.virtualKey) << c.code;
}

INSTANTIATE_TEST_SUITE_P(Codes, BrowserKeysTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrowserKeyCase>& info) {
                             std::string name = info.param.code;
                             return "n" + std::to_string(info.index) + "_" +
                                    (name.empty() ? std::string("empty") : name);
                         });

} // namespace
} // namespace Vell

/*
 * Maps KeyboardEvent.code names to USB HID usage ids in three steps. Letters come by arithmetic,
 * and numbered runs (digits, numpad digits, F1..F12) go through FromRun. Every other name is found
 * by a linear search of the fixed table, and an unknown name gives 0.
 */
#include "framework/platform/BrowserKeys.h"

#include <array>
#include <utility>

namespace Vell {
namespace {

struct NamedKey {
    std::string_view code;
    int usage;
};

// Keys whose usage does not follow from a run of names below.
constexpr std::array<NamedKey, 55> kNamed = {{
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"Numpad0", 98},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"NumpadEqual", 103},
    {"F13", 104},
    {"F14", 105},
    {"F15", 106},
    {"IntlRo", 135},
    {"IntlYen", 137},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
    {"OSLeft", 227},
}};

// A name made of prefix and a number in [first, last], counted from base.
int FromRun(std::string_view code, std::string_view prefix, int first, int last, int base) {
    // The name must be longer than the prefix, so a bare "F" or "Digit" does not match.
    if (code.size() <= prefix.size() || code.substr(0, prefix.size()) != prefix) return 0;
    int n = 0;
    for (char c : code.substr(prefix.size())) {
        // Any non-digit rejects the name; stopping once n passes 100 keeps long digit strings from
        // overflowing, since no run reaches that high.
        if (c < '0' || c > '9' || n > 100) return 0;
        n = n * 10 + (c - '0');
    }
    // A leading zero, as in "F01", would otherwise parse to an in-range number; a lone "0" passes
    // here and then fails the range check.
    if (code.size() > prefix.size() + 1 && code[prefix.size()] == '0') return 0;
    // Example: "F5" gives n 5 and usage 58 + 4 = 62; "Numpad0" is outside 1..9, returns 0 here and
    // is found in the table as 98.
    return n >= first && n <= last ? base + (n - first) : 0;
}

} // namespace

int UsbUsageFromBrowserCode(std::string_view code) {
    // "KeyA".."KeyZ" map directly onto 4..29.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return 4 + (code[3] - 'A');
    // Digit1..Digit9 are 30..38 and Digit0 follows them at 39.
    if (code == "Digit0") return 39;
    if (int u = FromRun(code, "Digit", 1, 9, 30)) return u;
    if (int u = FromRun(code, "Numpad", 1, 9, 89)) return u;
    if (int u = FromRun(code, "F", 1, 12, 58)) return u;
    // "OSLeft" and "MetaLeft" both give 227, so either name reaches the same key.
    for (const NamedKey& k : kNamed)
        if (k.code == code) return k.usage;
    return 0;
}

} // namespace Vell

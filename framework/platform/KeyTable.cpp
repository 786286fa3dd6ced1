// Physical key to virtual key, shared by every backend (USB HID usages are
// what SDL scancodes are, and what other input layers report too).
#include "framework/platform/VirtualKeys.h"

namespace Vell {

namespace {

struct Range {
    int firstUsage, lastUsage, firstKey;
};

// Runs of consecutive usages that map to consecutive keys.
constexpr Range kRanges[] = {
    {4, 29, VK_A},          // a..z
    {30, 38, VK_0 + 1},     // 1..9 (0 comes after 9 on the keyboard)
    {58, 69, VK_F1},        // F1..F12
    {89, 97, VK_NUMPAD0 + 1}, // keypad 1..9
};

struct Single {
    int usage, key;
};

constexpr Single kSingles[] = {
    {39, VK_0},       {40, VK_RETURN},   {41, VK_ESCAPE},    {42, VK_BACK},    {43, VK_TAB},
    {44, VK_SPACE},   {45, VK_OEM_MINUS}, {46, VK_OEM_PLUS}, {47, VK_OEM_4},   {48, VK_OEM_6},
    {49, VK_OEM_5},   {50, VK_OEM_5},    {51, VK_OEM_1},     {52, VK_OEM_7},   {53, VK_OEM_3},
    {54, VK_OEM_COMMA}, {55, VK_OEM_PERIOD}, {56, VK_OEM_2}, {57, VK_CAPITAL},
    {70, VK_SNAPSHOT}, {71, VK_SCROLL},  {72, VK_PAUSE},     {73, VK_INSERT},  {74, VK_HOME},
    {75, VK_PRIOR},   {76, VK_DELETE},   {77, VK_END},       {78, VK_NEXT},    {79, VK_RIGHT},
    {80, VK_LEFT},    {81, VK_DOWN},     {82, VK_UP},        {83, VK_NUMLOCK}, {84, VK_DIVIDE},
    {85, VK_MULTIPLY}, {86, VK_SUBTRACT}, {87, VK_ADD},      {88, VK_RETURN},  {98, VK_NUMPAD0},
    {99, VK_DECIMAL}, {100, VK_OEM_102}, {101, VK_APPS},
    {224, VK_CONTROL}, {225, VK_SHIFT},  {226, VK_MENU},     {227, VK_LWIN},
    {228, VK_CONTROL}, {229, VK_SHIFT},  {230, VK_MENU},     {231, VK_RWIN},
};

} // namespace

int VirtualKeyFromUsbUsage(int usage) {
    for (const Range& r : kRanges) {
        if (usage >= r.firstUsage && usage <= r.lastUsage) return r.firstKey + (usage - r.firstUsage);
    }
    for (const Single& s : kSingles) {
        if (s.usage == usage) return s.key;
    }
    return 0;
}

} // namespace Vell

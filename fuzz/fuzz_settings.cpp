// Settings files edited by hand or damaged: the reader refuses or accepts,
// and whatever it accepts is written back to a text that reads the same.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/platform/SettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    Vell::SettingsKeyMap keys;
    std::string error;
    if (!Vell::ParseSettingsText(text, keys, &error)) return 0;
    std::string again = Vell::FormatSettingsText(keys, "fuzz");
    Vell::SettingsKeyMap back;
    if (!Vell::ParseSettingsText(again, back, &error) || !(back == keys)) __builtin_trap();
    return 0;
}

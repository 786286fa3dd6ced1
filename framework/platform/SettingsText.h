#pragma once
// The text form of a settings file, shared by the file store and its fuzz
// harness. A file looks like
//
//   ; FernwoodWorks\Spattix
//   []
//   "MusicVolume"=dword:85
//   "DemoJumpTime"="1:30"
//   [Sub\Deeper]
//   "Blob"=hex:01,ff,20
//   "Odd"=hex(7):61,00
//
// dword is a REG_DWORD of 4 bytes (decimal, unsigned); a quoted text is a
// REG_SZ whose bytes are the text and one terminating zero; hex is REG_BINARY;
// hex(N) any other type or shape. Quoted texts escape \\ \" and bytes outside
// printable ASCII as \xHH. Lines starting with ";" and blank lines are ignored.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Vell {

struct SettingsValue {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const SettingsValue&) const = default;
};

// sub-key ("" for the key itself) -> value name -> value
using SettingsKeyMap = std::map<std::string, std::map<std::string, SettingsValue>>;

// Files above this size are refused as corrupt rather than read.
constexpr size_t kMaxSettingsFileBytes = 1 << 20;

// False with a reason (and line number) when the text is not a settings file.
// With `skipped`, a bad line costs that line only: each is described there
// ("line N: why") and the rest is read; only a file too large is refused.
bool ParseSettingsText(const std::string& text, SettingsKeyMap& out, std::string* error,
                       std::vector<std::string>* skipped = nullptr);
std::string FormatSettingsText(const SettingsKeyMap& keys, const std::string& title);

// A sub-key in the one spelling the stores keep: empty parts dropped
// ("A\\\\B\\" -> "A\\B"); false for names that cannot be a section.
bool NormalizeSettingsSubKey(const std::string& sub, std::string& out);

} // namespace Vell

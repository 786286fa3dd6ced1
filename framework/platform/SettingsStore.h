#pragma once
// The settings store: the application's registry. One store serves one
// application key ("FernwoodWorks\\Spattix"); values live in that key or in a
// sub-key below it ("Sub\\Deeper", backslash separated, "" for the key itself).
// Values are typed like registry values (the numbers are the classic ones,
// because demo files record them).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Vell {

enum : uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // Creates the sub-key when needed; false when the value cannot be stored.
    virtual bool WriteValue(const std::string& subKey, const std::string& name, uint32_t type,
                            const uint8_t* bytes, size_t length) = 0;
    // False when the key or the value does not exist or cannot be read.
    virtual bool ReadValue(const std::string& subKey, const std::string& name, uint32_t& type,
                           std::vector<uint8_t>& bytes) = 0;
    // False when there was nothing to erase or the change could not be stored.
    virtual bool EraseValue(const std::string& subKey, const std::string& name) = 0;
    // Where the settings are kept ("/home/.../settings.reg"), for messages.
    virtual std::string GetLocation() const { return {}; }
    // Why the last write failed ("No space left on device"); empty when unknown.
    virtual std::string GetLastError() const { return {}; }
};

// The file store: "settings.reg" in rootFolder/<key as folders>/, a readable
// text file rewritten atomically on every change. A bad line loses that value
// only (said on stderr); the last file that read clean is kept as
// "settings.reg.bak"; temporary files left by a save that was killed are
// removed when the store is opened. With an empty rootFolder the
// folder is $XDG_CONFIG_HOME (default ~/.config); null when the key cannot be
// a folder name (empty, "..", "/" inside a part) or no root folder is known.
std::unique_ptr<SettingsStore> CreateFileSettingsStore(const std::string& key,
                                                       const std::string& rootFolder = {});

// rootFolder/<key as folders>; with an empty rootFolder the root is
// $xdgVariable when it is an absolute path, else $HOME/homeRelative. Empty when
// the key cannot be a folder name or no root is known.
std::string KeyFolder(const std::string& key, const std::string& rootFolder,
                      const char* xdgVariable, const char* homeRelative);

} // namespace Vell

// The settings store of the browser backend: the same readable text as the
// desktop's settings file (SettingsText.h), kept in the page's local storage
// under "<key as folders>/settings.reg", so it lasts across reloads and
// browser restarts for the page's origin.
// Leaves out: sharing between two tabs while both run (the last writer wins,
// as whole texts, like two desktop programs).
// Limits: local storage holds a few megabytes per origin; texts above
// kMaxSettingsFileBytes are treated as damaged. A damaged text is kept under
// the name + ".bad" with a message on the console and the settings start
// empty. Where the page may not use local storage (a privacy mode) every
// operation fails, as a store that cannot be written.
#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "framework/platform/SettingsText.h"
#include "framework/platform/web/WebDevices.h"

namespace Vell {
namespace {

// clang-format off
// The stored text (malloc'd, for the caller to free); null when there is none
// (*state 0) or storage cannot be used (*state -1); *state 1 with a text.
EM_JS(char*, JsStorageRead, (const char* name, int* state), {
    try {
        var text = window.localStorage.getItem(UTF8ToString(name));
        if (text === null) {
            HEAP32[state >> 2] = 0;
            return 0;
        }
        HEAP32[state >> 2] = 1;
        var size = lengthBytesUTF8(text) + 1;
        var out = _malloc(size);
        stringToUTF8(text, out, size);
        return out;
    } catch (e) {
        HEAP32[state >> 2] = -1;
        return 0;
    }
});
// The storage's setItem replaces the whole value at once or throws (quota).
EM_JS(int, JsStorageWrite, (const char* name, const char* text), {
    try {
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

class WebSettingsStore final : public SettingsStore {
  public:
    WebSettingsStore(std::string nameIn, std::string titleIn)
        : name(std::move(nameIn)), title(std::move(titleIn)) {}

    bool WriteValue(const std::string& subKey, const std::string& valueName, uint32_t type,
                    const uint8_t* bytes, size_t length) override {
        std::string sub;
        SettingsKeyMap keys;
        if (!NormalizeSettingsSubKey(subKey, sub) || !Load(keys)) return false;
        SettingsValue& v = keys[sub][valueName];
        v.type = type;
        v.bytes.assign(bytes, bytes + length);
        return JsStorageWrite(name.c_str(), FormatSettingsText(keys, title).c_str()) != 0;
    }

    bool ReadValue(const std::string& subKey, const std::string& valueName, uint32_t& type,
                   std::vector<uint8_t>& bytes) override {
        std::string sub;
        SettingsKeyMap keys;
        if (!NormalizeSettingsSubKey(subKey, sub) || !Load(keys)) return false;
        auto k = keys.find(sub);
        if (k == keys.end()) return false;
        auto v = k->second.find(valueName);
        if (v == k->second.end()) return false;
        type = v->second.type;
        bytes = v->second.bytes;
        return true;
    }

    bool EraseValue(const std::string& subKey, const std::string& valueName) override {
        std::string sub;
        SettingsKeyMap keys;
        if (!NormalizeSettingsSubKey(subKey, sub) || !Load(keys)) return false;
        auto k = keys.find(sub);
        if (k == keys.end() || k->second.erase(valueName) == 0) return false;
        return JsStorageWrite(name.c_str(), FormatSettingsText(keys, title).c_str()) != 0;
    }

  private:
    // Read afresh every time, as the file store does: another tab may have written.
    bool Load(SettingsKeyMap& keys) {
        keys.clear();
        int state = 0;
        char* raw = JsStorageRead(name.c_str(), &state);
        if (state < 0) return false;
        if (!raw) return true;
        std::string text(raw);
        std::free(raw);
        std::string why;
        if (text.size() <= kMaxSettingsFileBytes && ParseSettingsText(text, keys, &why))
            return true;
        if (why.empty()) why = "too large";
        keys.clear();
        std::string aside = name + ".bad";
        if (!JsStorageWrite(aside.c_str(), text.c_str())) return false;
        std::fprintf(stderr,
                     "Settings %s are damaged (%s); they were kept as %s and the settings start "
                     "empty.\n",
                     name.c_str(), why.c_str(), aside.c_str());
        return JsStorageWrite(name.c_str(), FormatSettingsText(keys, title).c_str()) != 0;
    }

    std::string name, title;
};

} // namespace

std::unique_ptr<SettingsStore> CreateWebSettingsStore(const std::string& key) {
    // The key's parts as a path, so the names read like the desktop's folders.
    std::string path = KeyFolder(key, ".", "", "");
    if (path.size() < 3) return nullptr;
    return std::make_unique<WebSettingsStore>(path.substr(2) + "/settings.reg", key);
}

} // namespace Vell

/*
 * Keeps each store's values in the shared hive under keys[key][subKey][name], where key is fixed
 * per store. Every call takes the hive lock and bumps its counter before looking anything up, so
 * the counts include reads and erases that find nothing.
 */
#include "framework/platform/null/MemorySettingsStore.h"

namespace Vell {

bool MemorySettingsStore::WriteValue(const std::string& subKey, const std::string& name,
                                     uint32_t type, const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> guard(hive->lock);
    ++hive->writeCount;
    // operator[] creates the application key, sub-key and name as needed; an existing value has
    // its type and bytes replaced.
    SettingsValue& v = hive->keys[key][subKey][name];
    v.type = type;
    v.bytes.assign(bytes, bytes + length);
    return true;
}

bool MemorySettingsStore::ReadValue(const std::string& subKey, const std::string& name,
                                    uint32_t& type, std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> guard(hive->lock);
    ++hive->readCount;
    auto k = hive->keys.find(key);
    if (k == hive->keys.end()) return false;
    auto s = k->second.find(subKey);
    if (s == k->second.end()) return false;
    auto v = s->second.find(name);
    if (v == s->second.end()) return false;
    type = v->second.type;
    // The bytes are copied out, so the caller's vector does not alias the hive.
    bytes = v->second.bytes;
    return true;
}

bool MemorySettingsStore::EraseValue(const std::string& subKey, const std::string& name) {
    std::lock_guard<std::mutex> guard(hive->lock);
    ++hive->eraseCount;
    auto k = hive->keys.find(key);
    if (k == hive->keys.end()) return false;
    auto s = k->second.find(subKey);
    // False when the key, sub-key or name is absent; a sub-key left empty after its last erase
    // stays in the map.
    return s != k->second.end() && s->second.erase(name) > 0;
}

} // namespace Vell

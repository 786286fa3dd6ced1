#pragma once
// Settings kept in memory, for tests and headless runs. The values live in a
// MemorySettingsHive shared by every store opened on it, so a second
// application object on the same hive sees what the first one saved, as after
// a restart of the program.
// Leaves out: any file. Limits: one process; guarded by a lock.
#include <map>
#include <memory>
#include <mutex>

#include "framework/platform/SettingsStore.h"
#include "framework/platform/SettingsText.h"

namespace Vell {

struct MemorySettingsHive {
    std::mutex lock;
    std::map<std::string, SettingsKeyMap> keys; // application key -> its values
    int writeCount = 0, readCount = 0, eraseCount = 0;
};

class MemorySettingsStore final : public SettingsStore {
public:
    MemorySettingsStore(std::shared_ptr<MemorySettingsHive> hive, std::string key)
        : hive(std::move(hive)), key(std::move(key)) {}
    bool WriteValue(const std::string& subKey, const std::string& name, uint32_t type,
                    const uint8_t* bytes, size_t length) override;
    bool ReadValue(const std::string& subKey, const std::string& name, uint32_t& type,
                   std::vector<uint8_t>& bytes) override;
    bool EraseValue(const std::string& subKey, const std::string& name) override;

private:
    std::shared_ptr<MemorySettingsHive> hive;
    std::string key;
};

} // namespace Vell

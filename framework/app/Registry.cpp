// Settings kept in the platform's settings store (the registry), and the
// loading and saving of the application's own values. Every read and write
// takes part in demos: recorded with its outcome, and during playback answered
// from the demo instead of the store, so a demo replays the same on a machine
// with other settings.
#include <algorithm>
#include <cstdio>

#include "framework/app/VellAppBase.h"

namespace Vell {

namespace {

// "Sub\\Name" -> sub-key "Sub", value "Name".
void SplitValueName(const std::string& valueName, std::string& subKey, std::string& name) {
    size_t slash = valueName.rfind('\\');
    if (slash == std::string::npos) {
        subKey.clear();
        name = valueName;
    } else {
        subKey = valueName.substr(0, slash);
        name = valueName.substr(slash + 1);
    }
}

std::vector<uint8_t> IntegerBytes(int value) {
    uint32_t u = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}

// REG_DWORD of 4 bytes only.
bool IntegerFrom(uint32_t type, const std::vector<uint8_t>& bytes, int& value) {
    if (type != REG_DWORD || bytes.size() != 4) return false;
    value = static_cast<int>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                             (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

std::vector<uint8_t> StringBytes(const std::string& value) {
    std::vector<uint8_t> bytes(value.begin(), value.end());
    bytes.push_back(0);
    return bytes;
}

// REG_SZ; the text ends at its first zero, stored or not.
bool StringFrom(uint32_t type, const std::vector<uint8_t>& bytes, std::string& value) {
    if (type != REG_SZ) return false;
    value.assign(bytes.begin(), std::find(bytes.begin(), bytes.end(), 0));
    return true;
}

} // namespace

SettingsStore* VellAppBase::GetSettingsStore() {
    if (registryKey.empty()) return nullptr;
    if (!settingsStore || settingsStoreKey != registryKey) {
        settingsStore = platform->OpenSettingsStore(registryKey);
        settingsStoreKey = registryKey;
    }
    return settingsStore.get();
}

bool VellAppBase::RegistryWriteData(const std::string& valueName, uint32_t type,
                                    const uint8_t* bytes, uint32_t length) {
    if (registryKey.empty()) return false;
    // A replayed run never touches the player's settings: its writes are
    // answered from the demo, and once the player has closed the window
    // (the recording's answers no longer line up) nothing is written at all.
    if (playingDemo) {
        if (closeRequested || !demo.TakeSyncRecord(DEMO_REGISTRY_WRITE)) return false;
        return demo.buffer.ReadNumBits(1, false) != 0;
    }
    bool ok = StoreWrite(valueName, type, bytes, length);
    if (recordingDemo) demo.RecordRegistryWrite(ok, updateCount);
    return ok;
}

bool VellAppBase::RegistryWriteInteger(const std::string& valueName, int value) {
    std::vector<uint8_t> bytes = IntegerBytes(value);
    return RegistryWriteData(valueName, REG_DWORD, bytes.data(), 4);
}

bool VellAppBase::RegistryWriteBoolean(const std::string& valueName, bool value) {
    return RegistryWriteInteger(valueName, value ? 1 : 0);
}

bool VellAppBase::RegistryWriteString(const std::string& valueName, const std::string& value) {
    std::vector<uint8_t> bytes = StringBytes(value);
    return RegistryWriteData(valueName, REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool VellAppBase::RegistryReadData(const std::string& valueName, uint32_t& type,
                                   std::vector<uint8_t>& bytes) {
    if (registryKey.empty()) return false;
    if (playingDemo && !closeRequested) {
        Buffer& stream = demo.buffer;
        if (!demo.TakeSyncRecord(DEMO_REGISTRY_READ)) return false;
        if (stream.ReadNumBits(1, false) == 0) return false;
        uint32_t recordedType = stream.ReadNumBits(32, false);
        uint32_t length = stream.ReadNumBits(32, false);
        // A length beyond the stream is a damaged demo, not an allocation.
        if (length > stream.BitsRemaining() / 8) return false;
        type = recordedType;
        bytes.resize(length);
        stream.ReadBytes(bytes.data(), length);
        return true;
    }
    std::vector<uint8_t> found;
    uint32_t foundType = 0;
    bool ok = StoreRead(valueName, foundType, found);
    if (recordingDemo) demo.RecordRegistryRead(ok, foundType, found, updateCount);
    if (!ok) return false;
    type = foundType;
    bytes = std::move(found);
    return true;
}

bool VellAppBase::RegistryReadInteger(const std::string& valueName, int& value) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    return RegistryReadData(valueName, type, bytes) && IntegerFrom(type, bytes, value);
}

bool VellAppBase::RegistryReadBoolean(const std::string& valueName, bool& value) {
    int v = 0;
    if (!RegistryReadInteger(valueName, v)) return false;
    value = v != 0;
    return true;
}

bool VellAppBase::RegistryReadString(const std::string& valueName, std::string& value) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    return RegistryReadData(valueName, type, bytes) && StringFrom(type, bytes, value);
}

bool VellAppBase::RegistryEraseValue(const std::string& valueName) {
    SettingsStore* store = playingDemo ? nullptr : GetSettingsStore();
    if (!store) return false;
    std::string subKey, name;
    SplitValueName(valueName, subKey, name);
    return store->EraseValue(subKey, name);
}

bool VellAppBase::StoreRead(const std::string& valueName, uint32_t& type,
                            std::vector<uint8_t>& bytes) {
    SettingsStore* store = GetSettingsStore();
    std::string subKey, name;
    SplitValueName(valueName, subKey, name);
    return store && store->ReadValue(subKey, name, type, bytes);
}

bool VellAppBase::StoreWrite(const std::string& valueName, uint32_t type, const uint8_t* bytes,
                             uint32_t length) {
    SettingsStore* store = GetSettingsStore();
    std::string subKey, name;
    SplitValueName(valueName, subKey, name);
    return store && store->WriteValue(subKey, name, type, bytes, length);
}

// Findings about this machine stay out of demos: a demo replays the same
// whatever machine recorded it, and playback never touches them.
bool VellAppBase::MachineRegistryReadString(const std::string& valueName, std::string& value) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    return !playingDemo && StoreRead(valueName, type, bytes) && StringFrom(type, bytes, value);
}

bool VellAppBase::MachineRegistryReadInteger(const std::string& valueName, int& value) {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    return !playingDemo && StoreRead(valueName, type, bytes) && IntegerFrom(type, bytes, value);
}

bool VellAppBase::MachineRegistryWriteString(const std::string& valueName,
                                             const std::string& value) {
    std::vector<uint8_t> bytes = StringBytes(value);
    return !playingDemo &&
           StoreWrite(valueName, REG_SZ, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool VellAppBase::MachineRegistryWriteInteger(const std::string& valueName, int value) {
    std::vector<uint8_t> bytes = IntegerBytes(value);
    return !playingDemo && StoreWrite(valueName, REG_DWORD, bytes.data(), 4);
}

void VellAppBase::LoadSettings() {
    settingsLoaded = true;
    registryKey = GetString("RegistryKey", registryKey);
    if (registryKey.empty()) return;

    // Values outside their range (edited by hand, or damaged) would reach the
    // mixer or the mute count as nonsense; they are held to what the program writes.
    int v = 0;
    if (RegistryReadInteger("MusicVolume", v)) musicVolume = std::clamp(v / 100.0, 0.0, 1.0);
    if (RegistryReadInteger("SfxVolume", v)) sfxVolume = std::clamp(v / 100.0, 0.0, 1.0);
    if (RegistryReadInteger("Muted", v)) muteCount = std::max(v, 0);
    if (RegistryReadInteger("ScreenMode", v)) windowed = v == 0;
    if (RegistryReadInteger("PreferredX", v)) preferredX = v;
    if (RegistryReadInteger("PreferredY", v)) preferredY = v;
    if (RegistryReadInteger("CustomCursors", v)) SetCustomCursors(v != 0);
    if (RegistryReadInteger("WaitForVSync", v)) waitForVSync = v != 0;
    if (RegistryReadInteger("InProgress", v)) previousRunUnfinished = v != 0;
    if (!screensaverMode) RegistryWriteInteger("InProgress", 1);
}

void VellAppBase::SaveSettings() {
    // Mutes from focus loss and minimising are not the player's choice.
    bool ok = true;
    auto write = [&ok, this](const char* name, int value) {
        ok = RegistryWriteInteger(name, value) && ok;
    };
    write("MusicVolume", static_cast<int>(musicVolume * 100));
    write("SfxVolume", static_cast<int>(sfxVolume * 100));
    write("Muted", muteCount - autoMuteCount > 0 ? 1 : 0);
    write("ScreenMode", windowed && !fullScreenAtFirstInput ? 0 : 1);
    write("PreferredX", preferredX);
    write("PreferredY", preferredY);
    write("CustomCursors", customCursors ? 1 : 0);
    write("InProgress", 0);
    ok = RegistryWriteBoolean("WaitForVSync", waitForVSync) && ok;
    // A playback writes nothing of its own; without a key there is nothing to keep.
    if (!ok && !playingDemo && !registryKey.empty()) ReportSettingsNotSaved();
}

void VellAppBase::ReportSettingsNotSaved() {
    // A failed save is never silent: the player would find the settings gone
    // at the next start. Told once per run, and the process ends with 1.
    exitStatus = 1;
    if (settingsSaveReported) return;
    settingsSaveReported = true;
    SettingsStore* store = GetSettingsStore();
    std::string text;
    if (!store) {
        text = "The settings could not be saved: there is no settings folder "
               "(neither XDG_CONFIG_HOME nor HOME names one).";
    } else {
        text = "The settings could not be saved to " + store->GetLocation();
        std::string why = store->GetLastError();
        text += why.empty() ? "." : ": " + why + ".";
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    if (platform->HasMainWindow()) ShowMessageBox(text, "Settings Not Saved", MB_OK | MB_ICONERROR);
}

} // namespace Vell

#pragma once
// The browser backend's devices, each in its own file: gamepads
// (WebJoysticks.cpp), Web Audio output (WebAudioDevice.cpp) and the settings
// kept in the page's local storage (WebSettingsStore.cpp), and the libraries
// linked into the module that stand in for the ones a desktop loads by name
// (WebSystem.cpp).
#include <map>
#include <memory>
#include <string>

#include "framework/platform/AudioDevice.h"
#include "framework/platform/Joystick.h"
#include "framework/platform/SettingsStore.h"

namespace Vell {

std::unique_ptr<Joysticks> CreateWebJoysticks();
// The silent device when the page has no Web Audio.
std::unique_ptr<AudioDevice> OpenWebAudioDevice();
// Null when the key cannot name a store.
std::unique_ptr<SettingsStore> CreateWebSettingsStore(const std::string& key);

// A page loads no library files, so a program links the ones it needs and
// names them here: SharedLibrary::Open then answers the file name (with or
// without a folder) with these entry points.
using LinkedEntryPoints = std::map<std::string, void*>;
void AddLinkedLibrary(const std::string& fileName, LinkedEntryPoints entryPoints);

} // namespace Vell

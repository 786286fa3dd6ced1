#pragma once
// The browser backend's devices, each in its own file: gamepads
// (WebJoysticks.cpp), Web Audio output (WebAudioDevice.cpp) and the settings
// kept in the page's local storage (WebSettingsStore.cpp).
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

} // namespace Vell

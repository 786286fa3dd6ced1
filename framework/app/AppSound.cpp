// The application's sound: the audio device from the platform, the sound
// manager playing effects on it, the music player feeding its music input,
// and the samples the game plays by id.
#include <cstdint>

#include "framework/app/VellAppBase.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/FModMusicInterface.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/SoundInstance.h"

namespace Vell {

namespace {

// The libraries take a window handle the way the system once gave it.
void* WindowArgument(uint32_t handle) {
    return reinterpret_cast<void*>(static_cast<uintptr_t>(handle));
}

} // namespace

void VellAppBase::CreateSoundManager() {
    // A disabled sound opens no device at all: the manager and the players
    // stay silent and the sound hardware is left to others.
    if (!soundDisabled) audioDevice = platform->OpenAudioDevice();
    auto report = [this](const std::string& text, const std::string& title) {
        ShowMessageBox(text, title, MB_OK | MB_ICONERROR);
    };
    soundManager = std::make_unique<DSoundManager>(
        audioDevice.get(), preferFmod, [this] { return Now(); },
        soundDisabled ? nullptr : WindowArgument(mainWindow), report);
    if (resourceManager) resourceManager->SetSoundManager(soundManager.get());
}

MusicInterface* VellAppBase::CreateMusicPlayer() {
    if (soundDisabled) return new MusicInterface();
    auto report = [this](const std::string& text, const std::string& title) {
        ShowMessageBox(text, title, MB_OK | MB_ICONERROR);
    };
    if (preferFmod) return new FModMusicInterface(audioDevice.get(), report);
    return new BassMusicInterface(WindowArgument(invisibleWindow), audioDevice.get(), report);
}

void VellAppBase::ReleaseSound() {
    // The player and the manager hold the device, so it goes last.
    if (resourceManager) resourceManager->SetSoundManager(nullptr);
    musicInterface.reset();
    soundManager.reset();
    audioDevice.reset();
}

void VellAppBase::PlaySample(int id, int pan) {
    SoundInstance* sound = soundManager ? soundManager->GetSoundInstance(id) : nullptr;
    if (!sound) return;
    sound->SetPan(pan);
    sound->Play(false, true);
}

void VellAppBase::PlaySample(int id) {
    SoundInstance* sound = soundManager ? soundManager->GetSoundInstance(id) : nullptr;
    if (!sound) return;
    sound->Play(false, true);
}

double VellAppBase::GetMasterVolume() {
    // Before Init there is no mixer to ask; the last value given stands in.
    return soundManager ? soundManager->GetMasterVolume() : sfxVolume;
}

} // namespace Vell

// The application's sound: the audio device from the platform, the sound
// manager playing effects on it, the music player feeding its music input,
// and the samples the game plays by id.
#include <cstdint>

#include "framework/app/VellAppBase.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/BassMusicInterface.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/DeferredMusicInterface.h"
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
    // The FMOD-style library decodes MP3 effects where it is preferred; a
    // program without it plays its other sounds all the same.
    bool useFmod = preferFmod && audioDevice && audioDevice->IsOpen();
    if (useFmod && !MusicLibrary::IsAvailable(MusicLibrary::kFmodFileName)) {
        MusicLibrary::ReportMissing(MusicLibrary::kFmodFileName);
        useFmod = false;
    }
    soundManager = std::make_unique<DSoundManager>(
        audioDevice.get(), useFmod, [this] { return Now(); },
        soundDisabled ? nullptr : WindowArgument(mainWindow), report);
    if (resourceManager) resourceManager->SetSoundManager(soundManager.get());
}

MusicInterface* VellAppBase::CreateMusicPlayer() {
    if (soundDisabled) return new MusicInterface();
    // The library is optional and loaded only for the first song: a program
    // that never loads one never loads it, and without it the music is silent.
    return new DeferredMusicInterface([this]() -> std::unique_ptr<MusicInterface> {
        const char* file = preferFmod ? MusicLibrary::kFmodFileName : MusicLibrary::kBassFileName;
        if (!MusicLibrary::IsAvailable(file)) {
            MusicLibrary::ReportMissing(file);
            return nullptr;
        }
        auto report = [this](const std::string& text, const std::string& title) {
            ShowMessageBox(text, title, MB_OK | MB_ICONERROR);
        };
        if (preferFmod) return std::make_unique<FModMusicInterface>(audioDevice.get(), report);
        return std::make_unique<BassMusicInterface>(WindowArgument(invisibleWindow),
                                                    audioDevice.get(), report);
    });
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

/*
 * Keeps one shared clip per sound id and a fixed array of instance slots. LoadSound decodes
 * through SoundLoader whether or not there is a device. GetSoundInstance takes an empty or
 * released slot, builds an instance on that id's clip (a voiceless one when silent), and applies
 * the id's base pan and volume. The manager owns every instance, and callers' pointers die when
 * the slot is reset.
 */
#include "framework/sound/DSoundManager.h"

#include <chrono>
#include <cstdio>

namespace Vell {

DSoundManager::DSoundManager(AudioDevice* device, bool useFmod, TickSource ticks, void* window,
                             const MusicLibrary::ErrorReporter& report)
    : device(device && device->IsOpen() ? device : nullptr), useFmod(useFmod),
      ticks(std::move(ticks)) {
    if (this->device && useFmod) {
        fmod = MusicLibrary::AcquireFmod(report);
        fmod->FSOUND_SetHWND(window);
        fmod->FSOUND_SetBufferSize(200);
        fmod->FSOUND_Init(44100, 64, 2);
    }
    // Per-sound volumes start at 1.0. They affect only instances made after they are set.
    for (double& v : soundVolumes)
        v = 1.0;
    if (!this->ticks) {
        this->ticks = [] {
            using namespace std::chrono;
            return static_cast<uint32_t>(
                duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
        };
    }
}

DSoundManager::~DSoundManager() {
    ReleaseChannels();
    ReleaseSounds();
    if (fmod) {
        fmod->FSOUND_Close();
        MusicLibrary::ReleaseFmod();
    }
}

bool DSoundManager::Initialized() {
    return device != nullptr;
}

bool DSoundManager::LoadSound(int id, const std::string& path) {
    if (!ValidId(id)) return false;
    // Releasing first means a failed load leaves the id empty rather than keeping the old sound.
    ReleaseSound(id);
    // Without a device the sound is still decoded and kept: a missing or broken file
    // fails the same on every machine, and a game with sound effects starts and runs
    // silently where there is no audio output.
    SoundLoader::Options options;
    options.writeCache = writeCache;
    std::string whyNot;
    std::shared_ptr<const AudioClip> clip = SoundLoader::Load(path, options, &whyNot);
    if (!clip) {
        // The caller's message names only the sound; this says what was wrong with it.
        std::fprintf(stderr, "Sound %s not loaded: %s\n", path.c_str(), whyNot.c_str());
        return false;
    }
    lengths[id] = static_cast<uint32_t>(clip->bytes.size());
    buffers[id] = std::move(clip);
    return true;
}

void DSoundManager::ReleaseSound(int id) {
    if (!ValidId(id)) return;
    buffers[id].reset(); // instances still playing it keep their share
    lengths[id] = 0;
}

void DSoundManager::SetVolume(double v) {
    volume = v;
    for (auto& channel : channels)
        if (channel) channel->RehupVolume();
}

bool DSoundManager::SetSoundVolume(int id, double v) {
    if (!ValidId(id)) return false;
    soundVolumes[id] = v;
    return true;
}

bool DSoundManager::SetSoundPan(int id, int p) {
    if (!ValidId(id)) return false;
    soundPans[id] = p;
    return true;
}

SoundInstance* DSoundManager::GetSoundInstance(int id) {
    if (!ValidId(id)) return nullptr;
    const uint32_t now = ticks();
    // Unsigned subtraction survives clock wraparound: with last 4294967000 and now 500, the
    // difference is 796, so no sweep runs.
    if (now - lastChannelSweep > 1000) {
        for (auto& channel : channels)
            if (channel && channel->IsReleased()) channel.reset();
        lastChannelSweep = now;
    }
    int slot = -1;
    // Calling IsReleased here can release finished auto-release instances, freeing their slots in
    // the same scan.
    for (int i = 0; i < kMaxChannels && slot < 0; ++i) {
        if (!channels[i]) {
            slot = i;
        } else if (channels[i]->IsReleased()) {
            channels[i].reset();
            slot = i;
        }
    }
    if (slot < 0) return nullptr;

    if (device) {
        if (!buffers[id]) return nullptr;
        channels[slot] = std::make_unique<DSoundInstance>(this, device, buffers[id]);
    } else {
        // A silent manager still hands out voiceless instances, even for unloaded ids, while slots
        // last.
        channels[slot] = std::make_unique<DSoundInstance>(this, nullptr, nullptr);
    }
    channels[slot]->SetBasePan(soundPans[id]);
    channels[slot]->SetBaseVolume(soundVolumes[id]);
    return channels[slot].get();
}

void DSoundManager::ReleaseSounds() {
    for (int id = 0; id < kMaxSounds; ++id)
        ReleaseSound(id);
}

void DSoundManager::ReleaseChannels() {
    for (auto& channel : channels)
        channel.reset();
}

double DSoundManager::GetMasterVolume() {
    return device ? device->GetMasterGain() : silentMasterVolume;
}

void DSoundManager::SetMasterVolume(double v) {
    if (device)
        device->SetMasterGain(v);
    else
        silentMasterVolume = v;
}

void DSoundManager::Flush() {}

void DSoundManager::SetCooperativeWindow(void*, bool) {}

void DSoundManager::StopAllSounds() {
    // Keeps autoRelease so stopped auto-release instances are still reclaimed.
    for (auto& channel : channels)
        if (channel) channel->StopKeepingAutoRelease();
}

uint32_t DSoundManager::GetSoundLength(int id) const {
    return ValidId(id) ? lengths[id] : 0;
}

} // namespace Vell

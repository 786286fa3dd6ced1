/*
 * Drives one device voice per instance. The constructor opens a voice for the shared clip and
 * records its frequency, and the volume and pan setters store a value and push the combined result
 * to the voice. Play, Stop and Release track hasPlayed, autoRelease and released, and IsReleased
 * turns a finished auto-release instance into a released one, which is how the manager finds
 * reusable slots.
 */
#include "framework/sound/DSoundInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "framework/sound/DSoundManager.h"
#include "framework/util/DeveloperOutput.h"

namespace Vell {

DSoundInstance::DSoundInstance(DSoundManager* manager, AudioDevice* device,
                               std::shared_ptr<const AudioClip> clip)
    : manager(manager), device(device), sourceBuffer(std::move(clip)) {
    if (sourceBuffer && device) {
        voice = device->OpenVoice(sourceBuffer);
        if (voice < 0) {
            // Out of voices is survivable: this instance just stays silent.
            DeveloperPrintf("DSERR_ALLOCATED\n");
        } else {
            defaultFrequency = device->GetVoiceFrequency(voice);
        }
    }
    RehupVolume();
}

DSoundInstance::~DSoundInstance() {
    if (voice >= 0) device->CloseVoice(voice);
}

int DSoundInstance::VolumeToHundredthsDb(double v) {
    v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    // Maps volume onto a log curve. A volume of 1 gives 0, 0.5 gives -605, and anything below
    // about 0.043 falls under -2000 and becomes kSilence. Non-finite input counts as 0.
    const int level = static_cast<int>((std::log10(9.0 * v + 1.0) - 1.0) * 2333.0);
    return level < -2000 ? AudioDevice::kSilence : level;
}

void DSoundInstance::RehupVolume() {
    if (voice < 0) return;
    const double managerVolume = manager ? manager->GetVolume() : 1.0;
    device->SetVoiceVolume(voice, VolumeToHundredthsDb(volume * baseVolume * managerVolume));
}

void DSoundInstance::SetBaseVolume(double v) {
    baseVolume = v;
    RehupVolume();
}

void DSoundInstance::SetVolume(double v) {
    volume = v;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int p) {
    basePan = p;
    if (voice >= 0) device->SetVoicePan(voice, basePan + pan);
}

void DSoundInstance::SetPan(int p) {
    pan = p;
    if (voice >= 0) device->SetVoicePan(voice, basePan + pan);
}

void DSoundInstance::AdjustPitch(double steps) {
    if (voice < 0) return;
    // Steps are semitones, each multiplying the frequency by the twelfth root of two, so +12
    // doubles 44100 to 88200. The result is kept within 100..100000.
    double frequency = std::pow(1.0594630943592953, steps) * defaultFrequency;
    if (!(frequency >= 100.0)) frequency = 100.0; // also catches NaN
    if (frequency > 100000.0) frequency = 100000.0;
    device->SetVoiceFrequency(voice, static_cast<int>(frequency));
}

bool DSoundInstance::Play(bool looping, bool autoReleaseWhenDone) {
    Stop();
    // hasPlayed is set even without a voice. An auto-release instance with no voice therefore
    // reports released on its next IsReleased check.
    hasPlayed = true;
    autoRelease = autoReleaseWhenDone;
    if (voice < 0) return false;
    device->PlayVoice(voice, looping);
    return true;
}

void DSoundInstance::Stop() {
    if (voice >= 0) {
        device->StopVoice(voice);
        device->SetVoicePosition(voice, 0);
    }
    autoRelease = false;
}

void DSoundInstance::StopKeepingAutoRelease() {
    const bool keep = autoRelease;
    Stop();
    autoRelease = keep;
}

bool DSoundInstance::VoicePlaying() const {
    return voice >= 0 && device->IsVoicePlaying(voice);
}

bool DSoundInstance::IsPlaying() {
    return hasPlayed && VoicePlaying();
}

bool DSoundInstance::IsReleased() {
    if (!released && autoRelease && hasPlayed && !VoicePlaying()) Release();
    return released;
}

void DSoundInstance::Release() {
    Stop();
    released = true;
}

double DSoundInstance::GetVolume() {
    return volume;
}

} // namespace Vell

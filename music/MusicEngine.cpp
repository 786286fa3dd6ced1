/*
 * Keeps decoded clips, channels that play copies of clips on mixer voices, and libopenmpt modules
 * in three maps, all guarded by one mutex that each public method takes; the private Find helpers
 * take no lock and are called only with it held. Clips and modules draw handles from one counter
 * starting at 1, so a number names at most one of them and 0 stays free to mean failure. Render
 * lets the mixer write its voices first, then adds every playing, unpaused module on top, scaled
 * by its own, the module and the output volume. Loading decodes outside the lock and takes it only
 * to store the result.
 */
#include "MusicEngine.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

#include "framework/sound/SoundDecoder.h"
#include "framework/sound/SoundLoader.h"

namespace VellMusic {
namespace {

// Files are read with the same byte limit as decoded PCM.
constexpr size_t kMaxFileBytes = Vell::SoundDecoder::kMaxPcmBytes;

// Converts a linear gain to hundredths of a decibel as 2000·log10(gain), with gains above 1 taken
// as 1 and the result floored at kSilence: 0.5 gives about -602, 1 gives 0, and 0 or less gives
// kSilence.
int HundredthsDb(double gain) {
    if (gain <= 0.0) return Vell::AudioDevice::kSilence;
    return std::max(Vell::AudioDevice::kSilence,
                    static_cast<int>(2000.0 * std::log10(std::min(gain, 1.0))));
}

// Turns backslash separators into '/', so a path typed as music\song.mod becomes music/song.mod;
// in this file only module loading uses it.
std::string NativePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

} // namespace

// A function-local static, built on first use and destroyed at exit, when the destructor frees
// everything.
MusicEngine& MusicEngine::Instance() {
    static MusicEngine engine;
    return engine;
}

MusicEngine::MusicEngine() = default;

MusicEngine::~MusicEngine() {
    FreeAll();
}

void MusicEngine::FreeAll() {
    std::lock_guard<std::mutex> lock(mutex);
    // Each voice is closed in the mixer before the map forgets it.
    for (auto& [voice, channel] : channels)
        mixer.CloseVoice(voice);
    channels.clear();
    clips.clear();
    // Modules hold raw libopenmpt pointers that the map does not own, so each is destroyed before
    // the clear.
    for (auto& [handle, module] : modules)
        openmpt_module_destroy(module.mod);
    modules.clear();
}

void MusicEngine::Render(int16_t* stereo, int frames) {
    std::lock_guard<std::mutex> lock(mutex);
    // Stopped: frames·2 zeros, one for each side of each stereo frame, and no module advances.
    if (!running) {
        std::fill(stereo, stereo + static_cast<size_t>(frames) * 2, 0);
        return;
    }
    mixer.Mix(stereo, frames);
    // One scratch buffer, sized to this request, serves every module in turn.
    scratch.resize(static_cast<size_t>(frames) * 2);
    for (auto& [handle, module] : modules) {
        if (!module.playing || module.paused) continue;
        const size_t got =
            openmpt_module_read_interleaved_stereo(module.mod, Vell::AudioDevice::kOutputRate,
                                                   static_cast<size_t>(frames), scratch.data());
        // A looping module has repeat count -1 and keeps filling; a short read from a non-looping
        // one means the song ended, so it stops and is marked to rewind on its next play.
        if (got < static_cast<size_t>(frames) && !module.looping) {
            module.playing = false;
            module.ended = true;
        }
        // Product of three 0..100 volumes, so 1,000,000 is full level; 100·50·100 gives 500,000,
        // half level. It is 64-bit because a sample times this gain reaches about 3.3·10^10.
        const int64_t gain =
            static_cast<int64_t>(module.volume) * moduleVolume * outputVolume; // /1e6
        // Only the frames the module produced are added, so the rest of the buffer keeps the
        // mixer's output; each sum is clamped to the int16 range.
        for (size_t i = 0; i < got * 2; ++i) {
            const int64_t s = stereo[i] + scratch[i] * gain / 1000000;
            stereo[i] = static_cast<int16_t>(std::clamp<int64_t>(s, -32768, 32767));
        }
    }
}

void MusicEngine::SetRunning(bool run) {
    std::lock_guard<std::mutex> lock(mutex);
    running = run;
}

void MusicEngine::SetOutputVolume(int volume) {
    std::lock_guard<std::mutex> lock(mutex);
    outputVolume = std::clamp(volume, 0, 100);
    // The output volume reaches clips through the mixer's master gain and modules through the gain
    // computed in Render.
    mixer.SetMasterGain(outputVolume / 100.0);
}

void MusicEngine::SetStreamVolume(int volume) {
    std::lock_guard<std::mutex> lock(mutex);
    streamVolume = std::clamp(volume, 0, 100);
    // Each channel's voice volume includes the stream volume, so every channel is set again.
    for (auto& [voice, channel] : channels)
        ApplyChannelVolume(channel);
}

void MusicEngine::SetModuleVolume(int volume) {
    std::lock_guard<std::mutex> lock(mutex);
    // Read only by Render, so it takes effect on the next block.
    moduleVolume = std::clamp(volume, 0, 100);
}

uint32_t MusicEngine::StoreClip(std::shared_ptr<Vell::AudioClip> data) {
    std::lock_guard<std::mutex> lock(mutex);
    // Shares this counter with StoreModule.
    const uint32_t handle = nextHandle++;
    clips[handle].data = std::move(data);
    return handle;
}

uint32_t MusicEngine::LoadClipFromMemory(const uint8_t* data, size_t size) {
    // Tried as WAV first and then as Ogg Vorbis; 0 when neither decoder accepts the bytes.
    std::optional<Vell::AudioClip> clip = Vell::SoundDecoder::DecodeWav(data, size, {});
    if (!clip) clip = Vell::SoundDecoder::DecodeOgg(data, size);
    if (!clip) return 0;
    return StoreClip(std::make_shared<Vell::AudioClip>(std::move(*clip)));
}

uint32_t MusicEngine::LoadClip(const std::string& fileName) {
    const auto bytes = Vell::SoundLoader::ReadFile(fileName, kMaxFileBytes);
    if (!bytes) return 0;
    return LoadClipFromMemory(bytes->data(), bytes->size());
}

uint32_t MusicEngine::AllocClip(const Vell::AudioFormat& format, uint32_t frames) {
    // The size check is done in 64 bits, so a huge frame count cannot wrap below the limit.
    if (!format.IsValid() || frames == 0 ||
        static_cast<uint64_t>(frames) * format.BlockSize() > Vell::SoundDecoder::kMaxPcmBytes)
        return 0;
    auto clip = std::make_shared<Vell::AudioClip>();
    clip->format = format;
    // Filled with silence: 128 is the midpoint of unsigned 8-bit samples, 0 of signed 16-bit ones.
    clip->bytes.assign(static_cast<size_t>(frames) * format.BlockSize(),
                       format.bitsPerSample == 8 ? 128 : 0);
    return StoreClip(std::move(clip));
}

void MusicEngine::FreeClip(uint32_t clip) {
    std::lock_guard<std::mutex> lock(mutex);
    clips.erase(clip);
}

// The pointer is looked up under the lock but used after it is released; it stays valid until the
// clip is freed.
Vell::AudioClip* MusicEngine::GetClip(uint32_t clip) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = clips.find(clip);
    return it == clips.end() ? nullptr : it->second.data.get();
}

// Unknown handles are ignored. The points take effect at the next PlayClip, which cuts its copy of
// the clip by them.
void MusicEngine::SetLoopPoints(uint32_t clip, uint32_t start, uint32_t end) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = clips.find(clip);
    if (it == clips.end()) return;
    it->second.loopStart = start;
    it->second.loopEnd = end;
}

// Takes no lock: callers hold the mutex.
MusicEngine::Channel* MusicEngine::FindChannel(int channel) {
    auto it = channels.find(channel);
    return it == channels.end() ? nullptr : &it->second;
}

// Channel volume and stream volume multiply: 80 and 50 give a gain of 0.4, about -796 hundredths
// of a decibel.
void MusicEngine::ApplyChannelVolume(Channel& channel) {
    mixer.SetVoiceVolume(channel.voice,
                         HundredthsDb(channel.volume / 100.0 * streamVolume / 100.0));
}

int MusicEngine::PlayClip(uint32_t clipHandle, int reuse, bool fromStart) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = clips.find(clipHandle);
    if (it == clips.end()) return -1;
    Channel settings;
    // reuse names an existing channel by its voice; any other number starts a fresh channel.
    if (Channel* old = FindChannel(reuse)) {
        if (old->clip == clipHandle && !fromStart) { // carry on where it stopped
            old->paused = false;
            mixer.PlayVoice(old->voice, old->looping);
            return old->voice;
        }
        // Otherwise the old channel's volume and looping carry over to the new one, and its voice
        // is closed.
        settings = *old;
        mixer.CloseVoice(old->voice);
        channels.erase(reuse);
    }
    // The voice gets its own copy, cut at the loop end, so that later writes never race the mixer.
    const Clip& clip = it->second;
    auto copy = std::make_shared<Vell::AudioClip>(*clip.data);
    // loopEnd is inclusive, so the copy keeps loopEnd + 1 frames: a 1000-frame clip with loop
    // 100..499 plays 500 frames and loops back to frame 100. A loop end at or past the last frame
    // keeps the whole clip.
    if (clip.loopEnd > clip.loopStart && clip.loopEnd + 1 < copy->Frames())
        copy->bytes.resize(static_cast<size_t>(clip.loopEnd + 1) * copy->format.BlockSize());
    const int voice = mixer.OpenVoice(std::move(copy));
    if (voice < 0) return -1;
    mixer.SetVoiceLoopStart(voice, clip.loopStart);
    // Channels are keyed by their new voice, which the caller gets back as the channel number.
    Channel& channel = channels[voice];
    // The copied settings also bring the old clip, voice and paused flag, so those three are set
    // again below.
    channel = settings;
    channel.clip = clipHandle;
    channel.voice = voice;
    channel.paused = false;
    ApplyChannelVolume(channel);
    mixer.PlayVoice(voice, channel.looping);
    return voice;
}

void MusicEngine::StopChannel(int channel) {
    std::lock_guard<std::mutex> lock(mutex);
    // The voice stops, but the channel and its position stay and it is not marked paused.
    if (Channel* c = FindChannel(channel)) mixer.StopVoice(c->voice);
}

void MusicEngine::CloseChannel(int channel) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Channel* c = FindChannel(channel)) {
        mixer.CloseVoice(c->voice);
        channels.erase(channel);
    }
}

void MusicEngine::SetChannelPaused(int channel, bool paused) {
    std::lock_guard<std::mutex> lock(mutex);
    Channel* c = FindChannel(channel);
    // Nothing changes when the state already matches. A voice that has stopped is never marked
    // paused, since FSOUND_IsPlaying counts paused channels as playing.
    if (!c || c->paused == paused) return;
    if (paused && !mixer.IsVoicePlaying(c->voice)) return; // nothing to pause
    c->paused = paused;
    // Pausing stops the voice; resuming plays it again with the channel's looping.
    if (paused)
        mixer.StopVoice(c->voice);
    else
        mixer.PlayVoice(c->voice, c->looping);
}

void MusicEngine::SetChannelLooping(int channel, bool looping) {
    std::lock_guard<std::mutex> lock(mutex);
    Channel* c = FindChannel(channel);
    if (!c) return;
    c->looping = looping;
    // A playing voice is restarted in the new loop mode; a stopped or paused one takes the mode at
    // its next PlayVoice.
    if (mixer.IsVoicePlaying(c->voice)) mixer.PlayVoice(c->voice, looping);
}

void MusicEngine::SetChannelVolume(int channel, int volume) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Channel* c = FindChannel(channel)) {
        c->volume = std::clamp(volume, 0, 100);
        ApplyChannelVolume(*c);
    }
}

bool MusicEngine::IsChannelPlaying(int channel) {
    std::lock_guard<std::mutex> lock(mutex);
    Channel* c = FindChannel(channel);
    // A paused channel's voice is stopped, so this is false while paused.
    return c && mixer.IsVoicePlaying(c->voice);
}

bool MusicEngine::IsChannelPaused(int channel) {
    std::lock_guard<std::mutex> lock(mutex);
    Channel* c = FindChannel(channel);
    return c && c->paused;
}

uint32_t MusicEngine::StoreModule(openmpt_module* mod) {
    std::lock_guard<std::mutex> lock(mutex);
    const uint32_t handle = nextHandle++;
    modules[handle].mod = mod;
    return handle;
}

uint32_t MusicEngine::LoadModuleFromMemory(const uint8_t* data, size_t size) {
    // Logging is silenced and errors are ignored; a failed parse yields null and so handle 0.
    openmpt_module* mod = openmpt_module_create_from_memory2(data, size, openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_ignore,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) return 0;
    // Loops forever by default, matching the Module default of looping = true.
    openmpt_module_set_repeat_count(mod, -1);
    return StoreModule(mod);
}

uint32_t MusicEngine::LoadModule(const std::string& fileName) {
    const auto bytes = Vell::SoundLoader::ReadFile(NativePath(fileName), kMaxFileBytes);
    if (!bytes) return 0;
    return LoadModuleFromMemory(bytes->data(), bytes->size());
}

// Takes no lock: callers hold the mutex.
MusicEngine::Module* MusicEngine::FindModule(uint32_t module) {
    auto it = modules.find(module);
    return it == modules.end() ? nullptr : &it->second;
}

bool MusicEngine::IsModule(uint32_t handle) {
    std::lock_guard<std::mutex> lock(mutex);
    return FindModule(handle) != nullptr;
}

void MusicEngine::FreeModule(uint32_t module) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Module* m = FindModule(module)) {
        // Destroyed before erasing, since the map entry holds only the raw pointer.
        openmpt_module_destroy(m->mod);
        modules.erase(module);
    }
}

void MusicEngine::PlayModule(uint32_t module, int order, int looping, bool restart) {
    std::lock_guard<std::mutex> lock(mutex);
    Module* m = FindModule(module);
    if (!m) return;
    if (looping >= 0) m->looping = looping != 0;
    // The repeat count is set again on each play: -1 loops forever, and 0 plays once so that
    // Render sees the end.
    openmpt_module_set_repeat_count(m->mod, m->looping ? -1 : 0);
    // An order jumps to row 0 of that order; with none, a restart or an ended song rewinds to 0
    // seconds, and otherwise the song continues where StopModule left it.
    if (order >= 0)
        openmpt_module_set_position_order_row(m->mod, order, 0);
    else if (restart || m->ended)
        openmpt_module_set_position_seconds(m->mod, 0.0);
    m->ended = false;
    m->playing = true;
    m->paused = false;
}

void MusicEngine::StopModule(uint32_t module) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only the playing flag drops; the position stays for the next PlayModule.
    if (Module* m = FindModule(module)) m->playing = false;
}

void MusicEngine::SetModulePaused(uint32_t module, bool paused) {
    std::lock_guard<std::mutex> lock(mutex);
    // Only a playing module can be paused; unpausing always works.
    if (Module* m = FindModule(module)) m->paused = paused && m->playing;
}

void MusicEngine::SetModuleLooping(uint32_t module, bool looping) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Module* m = FindModule(module)) {
        m->looping = looping;
        openmpt_module_set_repeat_count(m->mod, looping ? -1 : 0);
    }
}

void MusicEngine::SetModuleOrder(uint32_t module, int order) {
    std::lock_guard<std::mutex> lock(mutex);
    // A negative order is ignored, and the playing state does not change.
    if (Module* m = FindModule(module); m && order >= 0)
        openmpt_module_set_position_order_row(m->mod, order, 0);
}

void MusicEngine::SetModuleVolume(uint32_t module, int volume) {
    std::lock_guard<std::mutex> lock(mutex);
    if (Module* m = FindModule(module)) m->volume = std::clamp(volume, 0, 100);
}

void MusicEngine::SetModuleAmplify(uint32_t module, int amplify) {
    std::lock_guard<std::mutex> lock(mutex);
    Module* m = FindModule(module);
    if (!m) return;
    m->amplify = std::clamp(amplify, 0, 100);
    // 50 is the neutral amplification; the rest scales around it.
    const int millibel =
        m->amplify == 0 ? -10000 : static_cast<int>(2000.0 * std::log10(m->amplify / 50.0));
    openmpt_module_set_render_param(m->mod, OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL, millibel);
}

bool MusicEngine::IsModulePlaying(uint32_t module) {
    std::lock_guard<std::mutex> lock(mutex);
    Module* m = FindModule(module);
    // A paused module counts as not playing.
    return m && m->playing && !m->paused;
}

bool MusicEngine::IsModulePaused(uint32_t module) {
    std::lock_guard<std::mutex> lock(mutex);
    Module* m = FindModule(module);
    return m && m->paused;
}

} // namespace VellMusic

// The FMOD-style entry points of our music library. Samples and streams are
// decoded whole (WAV, Ogg Vorbis; no MP3) and play on channels; modules are
// anything libopenmpt reads. Channel and module volumes are 0..100.
#include <algorithm>
#include <cstdint>

#include "MusicEngine.h"
#include "framework/sound/MusicLibraryApi.h"

#define VELL_EXPORT extern "C" __attribute__((visibility("default")))

using VellMusic::MusicEngine;

namespace {

MusicEngine& Engine() {
    return MusicEngine::Instance();
}

// Turns a pointer the caller hands back into the engine's handle number; the pointers these
// exports give out are handles made by Pointer, so this cast recovers the same number.
template <typename T> uint32_t Handle(T* pointer) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
// Carries an engine handle in a pointer type for the FMOD-style signatures; 0, the engine's
// "none", becomes nullptr, so a failed load reads as a null result.
template <typename T> T* Pointer(uint32_t handle) {
    return reinterpret_cast<T*>(static_cast<uintptr_t>(handle));
}

// Mode flags pick the layout: FSOUND_MONO gives 1 channel and otherwise 2, FSOUND_8BITS gives 8
// bits and otherwise 16, at the given rate.
Vell::AudioFormat FormatOf(unsigned int mode, int frequency) {
    return Vell::AudioFormat{(mode & FSOUND_MONO) ? 1 : 2, frequency,
                             (mode & FSOUND_8BITS) ? 8 : 16};
}

} // namespace

VELL_EXPORT FMOD_BOOL FSOUND_SetBufferSize(int) {
    return 1;
}
VELL_EXPORT FMOD_BOOL FSOUND_SetHWND(void*) {
    return 1;
}

// The device arguments are not used; only the engine's running flag is set, and that flag decides
// whether Render mixes or writes silence.
VELL_EXPORT FMOD_BOOL FSOUND_Init(int, int, unsigned int) {
    Engine().SetRunning(true);
    return 1;
}

// Frees every channel, clip and module at once, so handles given out earlier name nothing
// afterwards.
VELL_EXPORT void FSOUND_Close() {
    Engine().FreeAll();
}

VELL_EXPORT FSOUND_SAMPLE* FSOUND_Sample_Load(int, const char* name, unsigned int, int) {
    return name ? Pointer<FSOUND_SAMPLE>(Engine().LoadClip(name)) : nullptr;
}

VELL_EXPORT FSOUND_SAMPLE* FSOUND_Sample_Alloc(int, int length, unsigned int mode, int frequency,
                                               int, int, int) {
    // The length is checked before it is made unsigned, so a negative length fails here instead of
    // becoming a huge frame count; AllocClip reads it as frames.
    if (length <= 0) return nullptr;
    return Pointer<FSOUND_SAMPLE>(
        Engine().AllocClip(FormatOf(mode, frequency), static_cast<uint32_t>(length)));
}

VELL_EXPORT void FSOUND_Sample_Free(FSOUND_SAMPLE* sample) {
    Engine().FreeClip(Handle(sample));
}

VELL_EXPORT FMOD_BOOL FSOUND_Sample_Lock(FSOUND_SAMPLE* sample, int offset, int length, void** ptr1,
                                         void** ptr2, unsigned int* len1, unsigned int* len2) {
    // The whole clip is one region: the caller gets a pointer straight into the clip's bytes.
    Vell::AudioClip* clip = Engine().GetClip(Handle(sample));
    if (!clip || offset < 0 || length < 0 || !ptr1 || !len1) return 0;
    // Offset and length are clamped to the clip, so a lock past the end gives a zero-length
    // region; for a 1000-byte clip, offset 900 and length 200 give 100 bytes starting at byte 900.
    const size_t from = std::min(static_cast<size_t>(offset), clip->bytes.size());
    *ptr1 = clip->bytes.data() + from;
    *len1 =
        static_cast<unsigned int>(std::min(static_cast<size_t>(length), clip->bytes.size() - from));
    // The second region of a wrapped lock is never used.
    if (ptr2) *ptr2 = nullptr;
    if (len2) *len2 = 0;
    return 1;
}

// Nothing to do, since the locked bytes were written in place; a channel already playing keeps its
// own copy taken by PlayClip, so the writes are heard only from the next play.
VELL_EXPORT FMOD_BOOL FSOUND_Sample_Unlock(FSOUND_SAMPLE*, void*, void*, unsigned int,
                                           unsigned int) {
    return 1;
}

VELL_EXPORT FMOD_BOOL FSOUND_Sample_SetLoopPoints(FSOUND_SAMPLE* sample, int loopStart,
                                                  int loopEnd) {
    // Negative or reversed points are refused; a handle that names no clip is ignored by the
    // engine yet still answers 1.
    if (loopStart < 0 || loopEnd < loopStart) return 0;
    Engine().SetLoopPoints(Handle(sample), static_cast<uint32_t>(loopStart),
                           static_cast<uint32_t>(loopEnd));
    return 1;
}

// A length in frames, not bytes, or 0 for an unknown handle.
VELL_EXPORT unsigned int FSOUND_Sample_GetLength(FSOUND_SAMPLE* sample) {
    Vell::AudioClip* clip = Engine().GetClip(Handle(sample));
    return clip ? clip->Frames() : 0;
}

VELL_EXPORT FMOD_BOOL FSOUND_Sample_GetDefaults(FSOUND_SAMPLE* sample, int* frequency, int* volume,
                                                int* pan, int* priority) {
    Vell::AudioClip* clip = Engine().GetClip(Handle(sample));
    if (!clip) return 0;
    if (frequency) *frequency = clip->format.samplesPerSecond;
    // Volume, pan and priority are fixed values whatever the clip; only the frequency comes from
    // the clip's format.
    if (volume) *volume = 255;
    if (pan) *pan = 128;
    if (priority) *priority = 255;
    return 1;
}

VELL_EXPORT unsigned int FSOUND_Sample_GetMode(FSOUND_SAMPLE* sample) {
    Vell::AudioClip* clip = Engine().GetClip(Handle(sample));
    if (!clip) return 0;
    // Loop flags always read as off, whatever loop points were set; channel count and sample width
    // come from the decoded format.
    return FSOUND_LOOP_OFF | (clip->format.channels == 1 ? FSOUND_MONO : FSOUND_STEREO) |
           (clip->format.bitsPerSample == 8 ? FSOUND_8BITS : FSOUND_16BITS);
}

VELL_EXPORT int FSOUND_PlaySound(int channel, FSOUND_SAMPLE* sample) {
    // fromStart is true, so even when the channel already plays this sample it starts again at the
    // beginning; the result is the mixer voice of the new channel, which may differ from the
    // channel asked for, or -1.
    return Engine().PlayClip(Handle(sample), channel, true);
}

VELL_EXPORT FMOD_BOOL FSOUND_StopSound(int channel) {
    Engine().StopChannel(channel);
    return 1;
}

VELL_EXPORT FMOD_BOOL FSOUND_SetVolume(int channel, int volume) {
    Engine().SetChannelVolume(channel, volume);
    return 1;
}

VELL_EXPORT FMOD_BOOL FSOUND_SetPaused(int channel, FMOD_BOOL paused) {
    Engine().SetChannelPaused(channel, paused != 0);
    return 1;
}

VELL_EXPORT FMOD_BOOL FSOUND_SetLoopMode(int channel, unsigned int loopMode) {
    // Only the FSOUND_LOOP_NORMAL bit turns looping on; any other mode turns it off.
    Engine().SetChannelLooping(channel, (loopMode & FSOUND_LOOP_NORMAL) != 0);
    return 1;
}

VELL_EXPORT FMOD_BOOL FSOUND_IsPlaying(int channel) {
    // A paused channel has its voice stopped, so it is asked for separately and still counts as
    // playing here.
    return Engine().IsChannelPlaying(channel) || Engine().IsChannelPaused(channel);
}

VELL_EXPORT FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* fileName, unsigned int, int) {
    // A stream is decoded whole into a clip just like a sample, so it shares the clip calls; the
    // mode and size arguments are not used.
    return fileName ? Pointer<FSOUND_STREAM>(Engine().LoadClip(fileName)) : nullptr;
}

VELL_EXPORT FMOD_BOOL FSOUND_Stream_Close(FSOUND_STREAM* stream) {
    Engine().FreeClip(Handle(stream));
    return 1;
}

VELL_EXPORT int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
    return Engine().PlayClip(Handle(stream), channel, true);
}

VELL_EXPORT FMUSIC_MODULE* FMUSIC_LoadSong(const char* name) {
    return name ? Pointer<FMUSIC_MODULE>(Engine().LoadModule(name)) : nullptr;
}

VELL_EXPORT FMOD_BOOL FMUSIC_PlaySong(FMUSIC_MODULE* module) {
    // An unknown handle fails here, since PlayModule itself would ignore it silently.
    if (!Engine().IsModule(Handle(module))) return 0;
    // No order is given and the module's own looping setting is kept, while restart rewinds the
    // song to its start.
    Engine().PlayModule(Handle(module), -1, -1, true);
    return 1;
}

VELL_EXPORT FMOD_BOOL FMUSIC_StopSong(FMUSIC_MODULE* module) {
    Engine().StopModule(Handle(module));
    return 1;
}

VELL_EXPORT FMOD_BOOL FMUSIC_SetLooping(FMUSIC_MODULE* module, FMOD_BOOL looping) {
    Engine().SetModuleLooping(Handle(module), looping != 0);
    return 1;
}

VELL_EXPORT FMOD_BOOL FMUSIC_SetOrder(FMUSIC_MODULE* module, int order) {
    Engine().SetModuleOrder(Handle(module), order);
    return 1;
}

VELL_EXPORT FMOD_BOOL FMUSIC_SetPaused(FMUSIC_MODULE* module, FMOD_BOOL paused) {
    Engine().SetModulePaused(Handle(module), paused != 0);
    return 1;
}

// Sets this module's own 0..100 volume, clamped by the engine; Render multiplies it with the
// engine's module and output volumes.
VELL_EXPORT FMOD_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE* module, int volume) {
    Engine().SetModuleVolume(Handle(module), volume);
    return 1;
}

VELL_EXPORT FMOD_BOOL FMUSIC_IsPlaying(FMUSIC_MODULE* module) {
    // A paused module counts as not playing, unlike a paused channel in FSOUND_IsPlaying.
    return Engine().IsModulePlaying(Handle(module));
}

VELL_EXPORT void VellMusic_Render(int16_t* stereo, int frames) {
    // Writes frames interleaved stereo samples, two int16 values per frame.
    Engine().Render(stereo, frames);
}

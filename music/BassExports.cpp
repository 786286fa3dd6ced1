// The BASS-style entry points of our music library (the newer generation:
// BASS_SetConfig exists, BASS_Init and BASS_MusicLoad take their longer
// argument lists). Volumes are 0..100. Streams are decoded whole (WAV, Ogg
// Vorbis; no MP3); modules are anything libopenmpt reads.
#include <map>
#include <mutex>

#include "MusicEngine.h"
#include "framework/sound/MusicLibraryApi.h"

// C linkage and default visibility export these functions under their plain names.
#define VELL_EXPORT extern "C" __attribute__((visibility("default")))

using VellMusic::MusicEngine;

namespace {

// The record kept for each loaded stream clip. The channel is -1 until the first play, and the
// volume is kept so each new play can apply it again.
struct Stream {
    int channel = -1;
    int volume = 100;
};

// The mutex guards only the streams map; calls that touch modules alone go straight to the engine.
std::mutex streamsMutex;
std::map<BASS_HANDLE, Stream> streams;

MusicEngine& Engine() {
    return MusicEngine::Instance();
}

// The caller must hold streamsMutex.
Stream* FindStream(BASS_HANDLE handle) {
    auto it = streams.find(handle);
    return it == streams.end() ? nullptr : &it->second;
}

constexpr BASS_DWORD kActiveStopped = 0;
constexpr BASS_DWORD kActivePaused = 3;

} // namespace

// The arguments are ignored and the call always reports success.
VELL_EXPORT BASS_BOOL BASS_Init(int, BASS_DWORD, BASS_DWORD, void*, void*) {
    return 1;
}

// The stream records are cleared before the engine frees everything, so no record outlives its
// clip.
VELL_EXPORT BASS_BOOL BASS_Free() {
    std::lock_guard<std::mutex> lock(streamsMutex);
    streams.clear();
    Engine().FreeAll();
    return 1;
}

VELL_EXPORT BASS_BOOL BASS_Start() {
    Engine().SetRunning(true);
    return 1;
}

VELL_EXPORT BASS_BOOL BASS_Stop() {
    Engine().SetRunning(false);
    return 1;
}

// Only the two global volume options are handled; every option returns the value it was given.
VELL_EXPORT BASS_DWORD BASS_SetConfig(BASS_DWORD option, BASS_DWORD value) {
    if (option == BASS_CONFIG_GVOL_STREAM)
        Engine().SetStreamVolume(static_cast<int>(value));
    else if (option == BASS_CONFIG_GVOL_MUSIC)
        Engine().SetModuleVolume(static_cast<int>(value));
    return value;
}

// The middle volume is ignored.
VELL_EXPORT void BASS_SetGlobalVolumes(int music, int, int stream) {
    Engine().SetModuleVolume(music);
    Engine().SetStreamVolume(stream);
}

VELL_EXPORT BASS_BOOL BASS_SetVolume(BASS_DWORD volume) {
    Engine().SetOutputVolume(static_cast<int>(volume));
    return 1;
}

// From memory, the data starts at file + offset and runs `length` bytes. From a file, `file` is a
// path and the offset and length are unused. A null pointer, or an engine result of 0, returns 0.
VELL_EXPORT BASS_HANDLE BASS_MusicLoad(BASS_BOOL mem, const void* file, BASS_DWORD offset,
                                       BASS_DWORD length, BASS_DWORD flags, BASS_DWORD) {
    if (!file) return 0;
    const BASS_HANDLE module =
        mem ? Engine().LoadModuleFromMemory(static_cast<const uint8_t*>(file) + offset, length)
            : Engine().LoadModule(static_cast<const char*>(file));
    if (module) Engine().SetModuleLooping(module, (flags & BASS_MUSIC_LOOP) != 0);
    return module;
}

VELL_EXPORT BASS_BOOL BASS_MusicPlay(BASS_HANDLE handle) {
    if (!Engine().IsModule(handle)) return 0;
    Engine().PlayModule(handle, -1, -1, false);
    return 1;
}

VELL_EXPORT BASS_BOOL BASS_MusicPlayEx(BASS_HANDLE handle, BASS_DWORD pos, int flags) {
    if (!Engine().IsModule(handle)) return 0;
    // 0xFFFFFFFF means no position. Otherwise the low 16 bits are the order: 0x00030005 plays from
    // order 5. A jump is requested only when an order is given.
    const int order = pos == 0xFFFFFFFFu ? -1 : static_cast<int>(pos & 0xFFFF);
    Engine().PlayModule(handle, order, (flags & static_cast<int>(BASS_MUSIC_LOOP)) ? 1 : 0,
                        order >= 0);
    return 1;
}

VELL_EXPORT void BASS_MusicFree(BASS_HANDLE handle) {
    Engine().FreeModule(handle);
}

VELL_EXPORT BASS_BOOL BASS_MusicSetAmplify(BASS_HANDLE handle, BASS_DWORD amp) {
    Engine().SetModuleAmplify(handle, static_cast<int>(amp));
    return 1;
}

// Only clips get a record in `streams`; the channel calls below use that record to tell a stream
// from a module.
VELL_EXPORT BASS_HANDLE BASS_StreamCreateFile(BASS_BOOL mem, const void* file, BASS_DWORD offset,
                                              BASS_DWORD length, BASS_DWORD) {
    if (!file) return 0;
    const BASS_HANDLE clip =
        mem ? Engine().LoadClipFromMemory(static_cast<const uint8_t*>(file) + offset, length)
            : Engine().LoadClip(static_cast<const char*>(file));
    if (clip) {
        std::lock_guard<std::mutex> lock(streamsMutex);
        streams[clip] = Stream{};
    }
    return clip;
}

// The previous channel and the flush flag go to PlayClip, and the channel it returns replaces the
// stored one. On success, looping and the stored volume are applied to the new channel.
VELL_EXPORT BASS_BOOL BASS_StreamPlay(BASS_HANDLE handle, BASS_BOOL flush, BASS_DWORD flags) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    Stream* stream = FindStream(handle);
    if (!stream) return 0;
    stream->channel = Engine().PlayClip(handle, stream->channel, flush != 0);
    if (stream->channel < 0) return 0;
    Engine().SetChannelLooping(stream->channel, (flags & BASS_MUSIC_LOOP) != 0);
    Engine().SetChannelVolume(stream->channel, stream->volume);
    return 1;
}

// An unknown handle is ignored. For a known clip, its channel is closed before the record and the
// clip are freed.
VELL_EXPORT void BASS_StreamFree(BASS_HANDLE handle) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle)) {
        Engine().CloseChannel(stream->channel);
        streams.erase(handle);
        Engine().FreeClip(handle);
    }
}

// This and the channel calls below treat a handle with no stream record as a module.
VELL_EXPORT BASS_BOOL BASS_ChannelStop(BASS_DWORD handle) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle))
        Engine().StopChannel(stream->channel);
    else
        Engine().StopModule(handle);
    return 1;
}

VELL_EXPORT BASS_BOOL BASS_ChannelPause(BASS_DWORD handle) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle))
        Engine().SetChannelPaused(stream->channel, true);
    else
        Engine().SetModulePaused(handle, true);
    return 1;
}

VELL_EXPORT BASS_BOOL BASS_ChannelResume(BASS_DWORD handle) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle))
        Engine().SetChannelPaused(stream->channel, false);
    else
        Engine().SetModulePaused(handle, false);
    return 1;
}

// A stream's volume is stored as well, so a later BASS_StreamPlay applies it again.
VELL_EXPORT BASS_BOOL BASS_ChannelSetAttributes(BASS_DWORD handle, int, int volume, int) {
    if (volume < 0) return 1; // -1 leaves the volume alone
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle)) {
        stream->volume = volume;
        Engine().SetChannelVolume(stream->channel, volume);
    } else {
        Engine().SetModuleVolume(handle, volume);
    }
    return 1;
}

VELL_EXPORT BASS_DWORD BASS_ChannelIsActive(BASS_DWORD handle) {
    std::lock_guard<std::mutex> lock(streamsMutex);
    if (Stream* stream = FindStream(handle)) {
        // Pause is checked first, so a paused channel reports paused rather than stopped.
        if (Engine().IsChannelPaused(stream->channel)) return kActivePaused;
        return Engine().IsChannelPlaying(stream->channel) ? BASS_ACTIVE_PLAYING : kActiveStopped;
    }
    if (Engine().IsModulePaused(handle)) return kActivePaused;
    return Engine().IsModulePlaying(handle) ? BASS_ACTIVE_PLAYING : kActiveStopped;
}

// The buffer is passed to the engine unchanged and without taking streamsMutex.
VELL_EXPORT void VellMusic_Render(int16_t* stereo, int frames) {
    Engine().Render(stereo, frames);
}

// The music library inside the module. A page cannot load libbass.so or
// libfmod.so by name, so the browser build links both sets of entry points
// (music/BassExports.cpp, music/FmodExports.cpp, each on an engine of its own
// as the two desktop files have) and names them to the browser platform under
// the files' names: the music players then find their tables as on a desktop.
// The browser build's CMake list gives the FMOD-style copy its own names
// (VellMusicFmod, VellMusicFmod_Render), which are declared here.
#include "tools/spattix-web/LinkedMusicLibrary.h"

#include <type_traits>
#include <utility>

#include "framework/platform/web/WebDevices.h"
#include "framework/sound/MusicLibrary.h"
#include "framework/sound/MusicLibraryApi.h"

// Each entry point is declared with the type its player calls it through, so
// the table holds exactly the functions the players expect.
// clang-format off
#define VELL_BASS_ENTRY_POINTS(X)                                                                \
    X(BASS_Init, BASS_Init_New_Fn) X(BASS_Free, BASS_Void_Fn) X(BASS_Start, BASS_Void_Fn)          \
    X(BASS_Stop, BASS_Void_Fn) X(BASS_SetConfig, BASS_SetConfig_Fn)                                \
    X(BASS_SetGlobalVolumes, BASS_SetGlobalVolumes_Fn) X(BASS_SetVolume, BASS_SetVolume_Fn)        \
    X(BASS_MusicLoad, BASS_MusicLoad_New_Fn) X(BASS_MusicPlay, BASS_MusicPlay_Fn)                  \
    X(BASS_MusicPlayEx, BASS_MusicPlayEx_New_Fn) X(BASS_MusicFree, BASS_Free_Handle_Fn)            \
    X(BASS_MusicSetAmplify, BASS_MusicSetAmplify_Fn)                                               \
    X(BASS_StreamCreateFile, BASS_StreamCreateFile_Fn) X(BASS_StreamPlay, BASS_StreamPlay_Fn)      \
    X(BASS_StreamFree, BASS_Free_Handle_Fn) X(BASS_ChannelStop, BASS_Channel_Fn)                   \
    X(BASS_ChannelPause, BASS_Channel_Fn) X(BASS_ChannelResume, BASS_Channel_Fn)                   \
    X(BASS_ChannelSetAttributes, BASS_ChannelSetAttributes_Fn)                                     \
    X(BASS_ChannelIsActive, BASS_ChannelIsActive_Fn)
#define VELL_FMOD_ENTRY_POINTS(X)                                                                \
    X(FSOUND_SetBufferSize, FSOUND_SetBufferSize_Fn) X(FSOUND_SetHWND, FSOUND_SetHWND_Fn)          \
    X(FSOUND_Init, FSOUND_Init_Fn) X(FSOUND_Close, FSOUND_Close_Fn)                                \
    X(FSOUND_Sample_Load, FSOUND_Sample_Load_Fn) X(FSOUND_Sample_Alloc, FSOUND_Sample_Alloc_Fn)    \
    X(FSOUND_Sample_Free, FSOUND_Sample_Free_Fn) X(FSOUND_Sample_Lock, FSOUND_Sample_Lock_Fn)      \
    X(FSOUND_Sample_Unlock, FSOUND_Sample_Unlock_Fn)                                               \
    X(FSOUND_Sample_SetLoopPoints, FSOUND_Sample_SetLoopPoints_Fn)                                 \
    X(FSOUND_Sample_GetLength, FSOUND_Sample_GetLength_Fn)                                         \
    X(FSOUND_Sample_GetDefaults, FSOUND_Sample_GetDefaults_Fn)                                     \
    X(FSOUND_Sample_GetMode, FSOUND_Sample_GetMode_Fn) X(FSOUND_PlaySound, FSOUND_PlaySound_Fn)    \
    X(FSOUND_StopSound, FSOUND_StopSound_Fn) X(FSOUND_SetVolume, FSOUND_SetVolume_Fn)              \
    X(FSOUND_SetPaused, FSOUND_SetPaused_Fn) X(FSOUND_SetLoopMode, FSOUND_SetLoopMode_Fn)          \
    X(FSOUND_IsPlaying, FSOUND_IsPlaying_Fn) X(FSOUND_Stream_OpenFile, FSOUND_Stream_OpenFile_Fn)  \
    X(FSOUND_Stream_Close, FSOUND_Stream_Close_Fn) X(FSOUND_Stream_Play, FSOUND_Stream_Play_Fn)    \
    X(FMUSIC_LoadSong, FMUSIC_LoadSong_Fn) X(FMUSIC_PlaySong, FMUSIC_Module_Fn)                    \
    X(FMUSIC_StopSong, FMUSIC_Module_Fn) X(FMUSIC_SetLooping, FMUSIC_SetFlag_Fn)                   \
    X(FMUSIC_SetOrder, FMUSIC_SetInt_Fn) X(FMUSIC_SetPaused, FMUSIC_SetFlag_Fn)                    \
    X(FMUSIC_SetMasterVolume, FMUSIC_SetInt_Fn) X(FMUSIC_IsPlaying, FMUSIC_Module_Fn)
// clang-format on
#define VELL_DECLARE(name, type) extern "C" std::remove_pointer_t<type> name;
#define VELL_ENTRY(name, type) {#name, reinterpret_cast<void*>(&name)},

VELL_BASS_ENTRY_POINTS(VELL_DECLARE)
VELL_DECLARE(VellMusic_Render, VellMusic_Render_Fn)
VELL_FMOD_ENTRY_POINTS(VELL_DECLARE)
VELL_DECLARE(VellMusicFmod_Render, VellMusic_Render_Fn)

namespace Vell {

void LinkMusicLibraries() {
    AddLinkedLibrary(MusicLibrary::kBassFileName,
                     {VELL_BASS_ENTRY_POINTS(VELL_ENTRY) VELL_ENTRY(VellMusic_Render, )});
    LinkedEntryPoints fmod = {VELL_FMOD_ENTRY_POINTS(VELL_ENTRY)};
    // The renamed copy's output, under the name the player looks for.
    fmod["VellMusic_Render"] = reinterpret_cast<void*>(&VellMusicFmod_Render);
    AddLinkedLibrary(MusicLibrary::kFmodFileName, std::move(fmod));
}

} // namespace Vell

#pragma once
// The run-time loaded music libraries: each is loaded once per process, its
// entry points gathered into a table, and shared by reference count. Asked for
// directly, a missing library or entry point is reported through the given
// reporter and ends the process (exit code 1); the application asks first
// whether the library is there and plays without music when it is not.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/AudioDevice.h"
#include "framework/sound/MusicLibraryApi.h"

namespace Vell {

struct BASS_INSTANCE {
    bool newerGeneration = false;             // BASS_SetConfig exists
    BASS_Init_Old_Fn BASS_Init_Old = nullptr; // the one matching the generation is set
    BASS_Init_New_Fn BASS_Init_New = nullptr;
    BASS_Void_Fn BASS_Free = nullptr;
    BASS_Void_Fn BASS_Start = nullptr;
    BASS_Void_Fn BASS_Stop = nullptr;
    BASS_SetConfig_Fn BASS_SetConfig = nullptr;
    BASS_SetGlobalVolumes_Fn BASS_SetGlobalVolumes = nullptr;
    BASS_SetVolume_Fn BASS_SetVolume = nullptr;
    BASS_MusicLoad_Old_Fn BASS_MusicLoad_Old = nullptr;
    BASS_MusicLoad_New_Fn BASS_MusicLoad_New = nullptr;
    BASS_MusicPlay_Fn BASS_MusicPlay = nullptr;
    BASS_MusicPlayEx_Old_Fn BASS_MusicPlayEx_Old = nullptr;
    BASS_MusicPlayEx_New_Fn BASS_MusicPlayEx_New = nullptr;
    BASS_Free_Handle_Fn BASS_MusicFree = nullptr;
    BASS_MusicSetAmplify_Fn BASS_MusicSetAmplify = nullptr;
    BASS_StreamCreateFile_Fn BASS_StreamCreateFile = nullptr;
    BASS_StreamPlay_Fn BASS_StreamPlay = nullptr;
    BASS_Free_Handle_Fn BASS_StreamFree = nullptr;
    BASS_Channel_Fn BASS_ChannelStop = nullptr;
    BASS_Channel_Fn BASS_ChannelPause = nullptr;
    BASS_Channel_Fn BASS_ChannelResume = nullptr;
    BASS_ChannelSetAttributes_Fn BASS_ChannelSetAttributes = nullptr;
    BASS_ChannelIsActive_Fn BASS_ChannelIsActive = nullptr;
    VellMusic_Render_Fn VellMusic_Render = nullptr; // optional: where the music comes out
};

struct FMOD_INSTANCE {
    FSOUND_SetBufferSize_Fn FSOUND_SetBufferSize = nullptr;
    FSOUND_SetHWND_Fn FSOUND_SetHWND = nullptr;
    FSOUND_Init_Fn FSOUND_Init = nullptr;
    FSOUND_Close_Fn FSOUND_Close = nullptr;
    FSOUND_Sample_Load_Fn FSOUND_Sample_Load = nullptr;
    FSOUND_Sample_Alloc_Fn FSOUND_Sample_Alloc = nullptr;
    FSOUND_Sample_Free_Fn FSOUND_Sample_Free = nullptr;
    FSOUND_Sample_Lock_Fn FSOUND_Sample_Lock = nullptr;
    FSOUND_Sample_Unlock_Fn FSOUND_Sample_Unlock = nullptr;
    FSOUND_Sample_SetLoopPoints_Fn FSOUND_Sample_SetLoopPoints = nullptr;
    FSOUND_Sample_GetLength_Fn FSOUND_Sample_GetLength = nullptr;
    FSOUND_Sample_GetDefaults_Fn FSOUND_Sample_GetDefaults = nullptr;
    FSOUND_Sample_GetMode_Fn FSOUND_Sample_GetMode = nullptr;
    FSOUND_PlaySound_Fn FSOUND_PlaySound = nullptr;
    FSOUND_StopSound_Fn FSOUND_StopSound = nullptr;
    FSOUND_SetVolume_Fn FSOUND_SetVolume = nullptr;
    FSOUND_SetPaused_Fn FSOUND_SetPaused = nullptr;
    FSOUND_SetLoopMode_Fn FSOUND_SetLoopMode = nullptr;
    FSOUND_IsPlaying_Fn FSOUND_IsPlaying = nullptr;
    FSOUND_Stream_OpenFile_Fn FSOUND_Stream_OpenFile = nullptr;
    FSOUND_Stream_Close_Fn FSOUND_Stream_Close = nullptr;
    FSOUND_Stream_Play_Fn FSOUND_Stream_Play = nullptr;
    FMUSIC_LoadSong_Fn FMUSIC_LoadSong = nullptr;
    FMUSIC_Module_Fn FMUSIC_PlaySong = nullptr;
    FMUSIC_Module_Fn FMUSIC_StopSong = nullptr;
    FMUSIC_SetFlag_Fn FMUSIC_SetLooping = nullptr;
    FMUSIC_SetInt_Fn FMUSIC_SetOrder = nullptr;
    FMUSIC_SetFlag_Fn FMUSIC_SetPaused = nullptr;
    FMUSIC_SetInt_Fn FMUSIC_SetMasterVolume = nullptr;
    FMUSIC_Module_Fn FMUSIC_IsPlaying = nullptr;
    VellMusic_Render_Fn VellMusic_Render = nullptr; // optional
};

class SharedLibrary;

class MusicLibrary {
  public:
    // Shows a fatal message (text, title); the library then ends the process.
    using ErrorReporter = std::function<void(const std::string& text, const std::string& title)>;

    static constexpr const char* kBassFileName = "libbass.so";
    static constexpr const char* kFmodFileName = "libfmod.so";

    // The shared table; the first acquisition loads `fileName` (beside the executable first).
    static BASS_INSTANCE* AcquireBass(const ErrorReporter& report,
                                      const std::string& fileName = kBassFileName);
    static void ReleaseBass();
    static FMOD_INSTANCE* AcquireFmod(const ErrorReporter& report,
                                      const std::string& fileName = kFmodFileName);
    static void ReleaseFmod();

    // Writes "Error: text" on standard error, for programs without a message box.
    static void ReportToStderr(const std::string& text, const std::string& title);

    // Where a library file is looked for, in order. This is the one place that
    // says it: beside the running program; in the library folder of the
    // installation the program belongs to (<prefix>/lib/vell, then <prefix>/lib,
    // for a program in <prefix>/bin); then by its bare name, which the system's
    // loader looks up on the library path (LD_LIBRARY_PATH, its cache, the
    // system's folders). A name with a '/' is taken as it is.
    static std::vector<std::string> SearchPaths(const std::string& fileName);
    // The library from the first place that has it; null when none does.
    static std::unique_ptr<SharedLibrary> Load(const std::string& fileName);
    // Whether it can be loaded (and from where); it is let go again at once.
    static bool IsAvailable(const std::string& fileName, std::string* path = nullptr);
    // One line on standard error: the music is off, and where the library was looked for.
    static void ReportMissing(const std::string& fileName);
};

// Feeds a library's rendered music into the audio device's music input.
class LibraryMusicInput : public AudioMusicInput {
  public:
    explicit LibraryMusicInput(VellMusic_Render_Fn render) : render(render) {}
    void RenderMusic(int16_t* stereo, int frames) override { render(stereo, frames); }

  private:
    VellMusic_Render_Fn render;
};

} // namespace Vell

/*
 * Declares, as C function-pointer types and constants, the entry points that MusicLibrary looks up
 * at run time in the BASS and FMOD libraries and in our own music library, and stores in its
 * tables. Where the two BASS generations differ in argument lists, each gets its own type, and
 * only the one matching the loaded generation is filled. Calling a pointer through the other type
 * would pass the wrong number of arguments.
 */
#pragma once
// The entry points of the run-time loaded music libraries, as the music players
// call them and as our own music library (music/) exports them. BASS comes in two
// generations: the newer one exports BASS_SetConfig and takes the longer argument
// lists of BASS_Init, BASS_MusicLoad and BASS_MusicPlayEx.
#include <cstdint>

extern "C" {

// Fixed at 32 bits so these types keep the library's DWORD width whatever width long has on the
// platform.
typedef uint32_t BASS_DWORD;
typedef int BASS_BOOL;
typedef BASS_DWORD BASS_HANDLE; // a module or stream handle; 0 is none

// The newer init adds a trailing clsid pointer; the two types are otherwise called alike.
typedef BASS_BOOL (*BASS_Init_Old_Fn)(int device, BASS_DWORD freq, BASS_DWORD flags, void* window);
typedef BASS_BOOL (*BASS_Init_New_Fn)(int device, BASS_DWORD freq, BASS_DWORD flags, void* window,
                                      void* clsid);
// One signature serves BASS_Free, BASS_Start and BASS_Stop in the instance table.
typedef BASS_BOOL (*BASS_Void_Fn)(void);
typedef BASS_DWORD (*BASS_SetConfig_Fn)(BASS_DWORD option, BASS_DWORD value);
typedef void (*BASS_SetGlobalVolumes_Fn)(int music, int sample, int stream);
typedef BASS_BOOL (*BASS_SetVolume_Fn)(BASS_DWORD volume);
// The newer load adds a trailing freq argument after the flags.
typedef BASS_HANDLE (*BASS_MusicLoad_Old_Fn)(BASS_BOOL mem, const void* file, BASS_DWORD offset,
                                             BASS_DWORD length, BASS_DWORD flags);
typedef BASS_HANDLE (*BASS_MusicLoad_New_Fn)(BASS_BOOL mem, const void* file, BASS_DWORD offset,
                                             BASS_DWORD length, BASS_DWORD flags, BASS_DWORD freq);
typedef BASS_BOOL (*BASS_MusicPlay_Fn)(BASS_HANDLE handle);
// The older PlayEx takes a fourth reset flag that the newer one drops.
typedef BASS_BOOL (*BASS_MusicPlayEx_Old_Fn)(BASS_HANDLE handle, BASS_DWORD pos, int flags,
                                             BASS_BOOL reset);
typedef BASS_BOOL (*BASS_MusicPlayEx_New_Fn)(BASS_HANDLE handle, BASS_DWORD pos, int flags);
// Shared by BASS_MusicFree and BASS_StreamFree, since each takes only a handle.
typedef void (*BASS_Free_Handle_Fn)(BASS_HANDLE handle);
typedef BASS_BOOL (*BASS_MusicSetAmplify_Fn)(BASS_HANDLE handle, BASS_DWORD amp);
typedef BASS_HANDLE (*BASS_StreamCreateFile_Fn)(BASS_BOOL mem, const void* file, BASS_DWORD offset,
                                                BASS_DWORD length, BASS_DWORD flags);
typedef BASS_BOOL (*BASS_StreamPlay_Fn)(BASS_HANDLE handle, BASS_BOOL flush, BASS_DWORD flags);
// Serves ChannelStop, ChannelPause and ChannelResume; the parameter is a plain BASS_DWORD, the
// same type as BASS_HANDLE, so a music or stream handle fits it.
typedef BASS_BOOL (*BASS_Channel_Fn)(BASS_DWORD handle);
typedef BASS_BOOL (*BASS_ChannelSetAttributes_Fn)(BASS_DWORD handle, int freq, int volume, int pan);
typedef BASS_DWORD (*BASS_ChannelIsActive_Fn)(BASS_DWORD handle);

// BASS constants the players use.
constexpr BASS_DWORD BASS_MUSIC_LOOP = 4;
constexpr BASS_DWORD BASS_MUSIC_RAMP = 0x200;
// Option numbers for BASS_SetConfig, which only the newer generation exports.
constexpr BASS_DWORD BASS_CONFIG_BUFFER = 0;
constexpr BASS_DWORD BASS_CONFIG_GVOL_STREAM = 5;
constexpr BASS_DWORD BASS_CONFIG_GVOL_MUSIC = 6;
constexpr BASS_DWORD BASS_ACTIVE_PLAYING = 1;

// Opaque: only pointers to these are declared, and the library owns what they point to.
struct FSOUND_SAMPLE;
struct FSOUND_STREAM;
struct FMUSIC_MODULE;

// A one-byte signed boolean, used by the FMOD signatures below both for flags passed in and
// results returned, unlike the int-sized BASS_BOOL.
typedef signed char FMOD_BOOL;
typedef FMOD_BOOL (*FSOUND_SetBufferSize_Fn)(int milliseconds);
typedef FMOD_BOOL (*FSOUND_SetHWND_Fn)(void* window);
typedef FMOD_BOOL (*FSOUND_Init_Fn)(int mixRate, int maxChannels, unsigned int flags);
typedef void (*FSOUND_Close_Fn)(void);
typedef FSOUND_SAMPLE* (*FSOUND_Sample_Load_Fn)(int index, const char* name, unsigned int mode,
                                                int memLength);
typedef FSOUND_SAMPLE* (*FSOUND_Sample_Alloc_Fn)(int index, int length, unsigned int mode,
                                                 int defaultFrequency, int defaultVolume,
                                                 int defaultPan, int defaultPriority);
typedef void (*FSOUND_Sample_Free_Fn)(FSOUND_SAMPLE* sample);
// The locked range can come back in two pieces, ptr1/len1 and ptr2/len2, and Unlock takes back the
// same pointers and lengths.
typedef FMOD_BOOL (*FSOUND_Sample_Lock_Fn)(FSOUND_SAMPLE* sample, int offset, int length,
                                           void** ptr1, void** ptr2, unsigned int* len1,
                                           unsigned int* len2);
typedef FMOD_BOOL (*FSOUND_Sample_Unlock_Fn)(FSOUND_SAMPLE* sample, void* ptr1, void* ptr2,
                                             unsigned int len1, unsigned int len2);
typedef FMOD_BOOL (*FSOUND_Sample_SetLoopPoints_Fn)(FSOUND_SAMPLE* sample, int loopStart,
                                                    int loopEnd);
typedef unsigned int (*FSOUND_Sample_GetLength_Fn)(FSOUND_SAMPLE* sample);
typedef FMOD_BOOL (*FSOUND_Sample_GetDefaults_Fn)(FSOUND_SAMPLE* sample, int* frequency,
                                                  int* volume, int* pan, int* priority);
typedef unsigned int (*FSOUND_Sample_GetMode_Fn)(FSOUND_SAMPLE* sample);
// Returns the channel number that the per-channel calls below take.
typedef int (*FSOUND_PlaySound_Fn)(int channel, FSOUND_SAMPLE* sample);
typedef FMOD_BOOL (*FSOUND_StopSound_Fn)(int channel);
typedef FMOD_BOOL (*FSOUND_SetVolume_Fn)(int channel, int volume);
typedef FMOD_BOOL (*FSOUND_SetPaused_Fn)(int channel, FMOD_BOOL paused);
typedef FMOD_BOOL (*FSOUND_SetLoopMode_Fn)(int channel, unsigned int loopMode);
typedef FMOD_BOOL (*FSOUND_IsPlaying_Fn)(int channel);
typedef FSOUND_STREAM* (*FSOUND_Stream_OpenFile_Fn)(const char* fileName, unsigned int mode,
                                                    int length);
typedef FMOD_BOOL (*FSOUND_Stream_Close_Fn)(FSOUND_STREAM* stream);
typedef int (*FSOUND_Stream_Play_Fn)(int channel, FSOUND_STREAM* stream);
typedef FMUSIC_MODULE* (*FMUSIC_LoadSong_Fn)(const char* name);
// Each of these three shapes is shared: Module_Fn by PlaySong, StopSong and IsPlaying; SetFlag_Fn
// by SetLooping and SetPaused; SetInt_Fn by SetOrder and SetMasterVolume.
typedef FMOD_BOOL (*FMUSIC_Module_Fn)(FMUSIC_MODULE* module);
typedef FMOD_BOOL (*FMUSIC_SetFlag_Fn)(FMUSIC_MODULE* module, FMOD_BOOL flag);
typedef FMOD_BOOL (*FMUSIC_SetInt_Fn)(FMUSIC_MODULE* module, int value);

// FMOD sample modes and channel numbers the players use.
constexpr unsigned int FSOUND_LOOP_OFF = 0x01;
// Mode bits are distinct powers of two, so they can be combined with | into the unsigned int mode
// arguments.
constexpr unsigned int FSOUND_LOOP_NORMAL = 0x02;
constexpr unsigned int FSOUND_8BITS = 0x08;
constexpr unsigned int FSOUND_16BITS = 0x10;
constexpr unsigned int FSOUND_MONO = 0x20;
constexpr unsigned int FSOUND_STEREO = 0x40;
// Passed as a channel number, it asks the library to choose a free channel rather than a fixed
// one.
constexpr int FSOUND_FREE = -1;

// Our library's output: renders interleaved 16-bit stereo frames at 44100 Hz.
typedef void (*VellMusic_Render_Fn)(int16_t* stereo, int frames);

} // extern "C"

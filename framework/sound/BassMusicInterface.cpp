/*
 * Plays music through a BASS-style entry point table, keeping one handle per song id in a map.
 * LoadMusic picks the stream or module loader from the file extension, and the play, pause and
 * stop calls look the song up and act on its channel. The fade calls only set a per-tick volume
 * change and whether to stop at the end; Update applies that change to each song once per tick.
 * The table's newerGeneration flag chooses the entry points for init, play, load and global
 * volume.
 */
#include "framework/sound/BassMusicInterface.h"

#include <algorithm>
#include <cctype>

namespace Vell {
namespace {

int Percent(double v) {
    return static_cast<int>(v * 100.0);
}

} // namespace

BassMusicInterface::BassMusicInterface(void* window, AudioDevice* device,
                                       const MusicLibrary::ErrorReporter& report,
                                       const std::string& libraryFile)
    : bass(MusicLibrary::AcquireBass(report, libraryFile)), ownsReference(true), device(device) {
    Start(window);
}

BassMusicInterface::BassMusicInterface(BASS_INSTANCE* table, void* window, AudioDevice* device)
    : bass(table), ownsReference(false), device(device) {
    Start(window);
}

void BassMusicInterface::Start(void* window) {
    // Starting the library may touch the output's master volume; keep the user's.
    const double masterGain = device ? device->GetMasterGain() : 1.0;
    if (bass->newerGeneration) {
        bass->BASS_Init_New(1, 44100, 0, window, nullptr);
        bass->BASS_SetConfig(BASS_CONFIG_BUFFER, 2000);
    } else {
        bass->BASS_Init_Old(-1, 44100, 0, window);
    }
    if (device) device->SetMasterGain(masterGain);
    bass->BASS_Start();
    maxVolume = 40;
    // The library's output goes to the device only when there is a device and the table has a
    // render entry. The destructor detaches it only in that same case.
    if (device && bass->VellMusic_Render) {
        output = std::make_unique<LibraryMusicInput>(bass->VellMusic_Render);
        device->SetMusicInput(output.get());
    }
}

BassMusicInterface::~BassMusicInterface() {
    if (output) device->SetMusicInput(nullptr);
    bass->BASS_Stop();
    bass->BASS_Free();
    if (ownsReference) MusicLibrary::ReleaseBass();
    songs.clear();
}

BassMusicInterface::Song* BassMusicInterface::Find(int songId) {
    auto it = songs.find(songId);
    return it == songs.end() ? nullptr : &it->second;
}

const MusicFade* BassMusicInterface::GetSong(int songId) const {
    auto it = songs.find(songId);
    return it == songs.end() ? nullptr : &it->second;
}

void BassMusicInterface::Apply(const Song& song) {
    // Sends the song's volume as a whole percent, so a song at 0.73 is set to 73. The other
    // arguments are the same on every call.
    bass->BASS_ChannelSetAttributes(song.Handle(), -1, Percent(song.volume), -101);
}

void BassMusicInterface::PlayChannel(const Song& song, int offset, bool noLoop) {
    const int flags = noLoop ? 0 : static_cast<int>(BASS_MUSIC_LOOP);
    if (song.module) {
        if (bass->newerGeneration)
            bass->BASS_MusicPlayEx_New(song.module, static_cast<BASS_DWORD>(offset),
                                       flags | static_cast<int>(BASS_MUSIC_RAMP));
        else
            bass->BASS_MusicPlayEx_Old(song.module, static_cast<BASS_DWORD>(offset), flags, 1);
    } else {
        // Streams get no offset value: any offset other than -1, including the default 0, passes
        // true as the second argument.
        bass->BASS_StreamPlay(song.stream, offset != -1, static_cast<BASS_DWORD>(flags));
    }
}

void BassMusicInterface::Stop(Song& song) {
    // With volume at 0, a later FadeOut starts no fade on this song.
    song.volume = 0.0;
    bass->BASS_ChannelStop(song.Handle());
}

void BassMusicInterface::Free(const Song& song) {
    if (song.module)
        bass->BASS_MusicFree(song.module);
    else
        bass->BASS_StreamFree(song.stream);
}

bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName) {
    // The extension is lowercased, so "Theme.OGG" loads as a stream. Any other extension, or none,
    // goes to the module loader for the current generation.
    const size_t dot = fileName.find_last_of('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    Song song;
    if (extension == "wav" || extension == "ogg" || extension == "mp3") {
        song.stream = bass->BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
    } else if (bass->newerGeneration) {
        song.module = bass->BASS_MusicLoad_New(0, fileName.c_str(), 0, 0,
                                               BASS_MUSIC_LOOP | BASS_MUSIC_RAMP, 0);
    } else {
        song.module = bass->BASS_MusicLoad_Old(0, fileName.c_str(), 0, 0, BASS_MUSIC_LOOP);
    }
    // A failed load returns before UnloadMusic, so a song already under this id is kept.
    if (song.Handle() == 0) return false;
    // Loading over a song id frees the old song instead of losing its handle.
    UnloadMusic(songId);
    songs[songId] = song;
    return true;
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop) {
    Song* song = Find(songId);
    if (!song) return;
    // Playing restarts at the song's cap with no fade running. The volume is applied before the
    // channel restarts, so it starts at that level.
    song->volume = song->volumeCap;
    song->volumeAdd = 0.0;
    song->stopOnFade = noLoop;
    Apply(*song);
    bass->BASS_ChannelStop(song->Handle());
    PlayChannel(*song, offset, noLoop);
}

void BassMusicInterface::StopMusic(int songId) {
    if (Song* song = Find(songId)) Stop(*song);
}

void BassMusicInterface::PauseMusic(int songId) {
    if (Song* song = Find(songId)) bass->BASS_ChannelPause(song->Handle());
}

void BassMusicInterface::ResumeMusic(int songId) {
    if (Song* song = Find(songId)) bass->BASS_ChannelResume(song->Handle());
}

void BassMusicInterface::StopAllMusic() {
    for (auto& [id, song] : songs)
        Stop(song);
}

void BassMusicInterface::UnloadMusic(int songId) {
    Song* song = Find(songId);
    if (!song) return;
    Stop(*song);
    Free(*song);
    songs.erase(songId);
}

void BassMusicInterface::UnloadAllMusic() {
    StopAllMusic();
    for (auto& [id, song] : songs)
        Free(song);
    songs.clear();
}

void BassMusicInterface::PauseAllMusic() {
    for (auto& [id, song] : songs)
        bass->BASS_ChannelPause(song.Handle());
}

void BassMusicInterface::ResumeAllMusic() {
    for (auto& [id, song] : songs)
        bass->BASS_ChannelResume(song.Handle());
}

void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop) {
    Song* song = Find(songId);
    if (!song) return;
    // Only the per-tick change is set. The fade begins from the song's current volume, which Stop
    // leaves at 0.
    song->volumeAdd = speed;
    song->stopOnFade = noLoop;
    bass->BASS_ChannelStop(song->Handle());
    Apply(*song);
    if (song->module && offset == -1)
        bass->BASS_MusicPlay(song->module);
    else
        PlayChannel(*song, offset, noLoop);
}

void BassMusicInterface::FadeOut(int songId, bool stopSong, double speed) {
    Song* song = Find(songId);
    if (!song) return;
    // stopOnFade is set even when no fade starts. FadeOutAll, by contrast, sets the negative
    // change on every song, silent ones included.
    if (song->volume != 0.0) song->volumeAdd = -speed;
    song->stopOnFade = stopSong;
}

void BassMusicInterface::FadeOutAll(bool stopSong, double speed) {
    for (auto& [id, song] : songs) {
        song.volumeAdd = -speed;
        song.stopOnFade = stopSong;
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume) {
    Song* song = Find(songId);
    if (!song) return;
    song->volume = volume;
    Apply(*song);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double volume) {
    Song* song = Find(songId);
    if (!song) return;
    song->volumeCap = volume;
    // The cap can lower the current volume but never raises it: a cap of 0.5 takes a song at 0.8
    // down to 0.5 and leaves one at 0.3 as it is.
    song->volume = std::min(song->volume, volume);
    Apply(*song);
}

bool BassMusicInterface::IsPlaying(int songId) {
    Song* song = Find(songId);
    return song && bass->BASS_ChannelIsActive(song->Handle()) == BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::SetVolume(double volume) {
    // The newer generation sets the music and stream global levels in percent, so 0.6 gives 60.
    // The older one multiplies by maxVolume, so 0.6 × 40 gives 24, and it uses
    // BASS_SetGlobalVolumes when the table has it.
    if (bass->newerGeneration) {
        bass->BASS_SetConfig(BASS_CONFIG_GVOL_MUSIC, static_cast<BASS_DWORD>(Percent(volume)));
        bass->BASS_SetConfig(BASS_CONFIG_GVOL_STREAM, static_cast<BASS_DWORD>(Percent(volume)));
        return;
    }
    const int n = static_cast<int>(maxVolume * volume);
    if (bass->BASS_SetGlobalVolumes)
        bass->BASS_SetGlobalVolumes(n, n, n);
    else
        bass->BASS_SetVolume(static_cast<BASS_DWORD>(n));
}

void BassMusicInterface::SetMusicAmplify(int songId, double amount) {
    if (Song* song = Find(songId))
        bass->BASS_MusicSetAmplify(song->Handle(), static_cast<BASS_DWORD>(Percent(amount)));
}

void BassMusicInterface::Update() {
    for (auto& [id, song] : songs) {
        // Only songs with a fade in progress change. When Step returns true the song is stopped,
        // and Apply then sends its volume, which is 0 after a stop.
        if (song.volumeAdd == 0.0) continue;
        if (song.Step()) Stop(song);
        Apply(song);
    }
}

} // namespace Vell

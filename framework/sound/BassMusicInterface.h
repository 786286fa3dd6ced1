#pragma once
// Music through the BASS-style library: modules and streams by song id, with
// fades driven by Update once per tick.
#include <map>
#include <memory>

#include "framework/platform/AudioDevice.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/MusicLibrary.h"

namespace Vell {

class BassMusicInterface : public MusicInterface {
  public:
    // Loads the library (once per process). `device` (not owned, may be null) receives
    // the library's output as its music input and keeps its master gain across the
    // library's start.
    BassMusicInterface(void* window, AudioDevice* device,
                       const MusicLibrary::ErrorReporter& report = {},
                       const std::string& libraryFile = MusicLibrary::kBassFileName);
    // Drives an entry point table given by the caller (not owned; no library reference).
    BassMusicInterface(BASS_INSTANCE* table, void* window, AudioDevice* device);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset = 0, bool noLoop = false) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset = -1, double speed = 0.002, bool noLoop = false) override;
    void FadeOut(int songId, bool stopSong = true, double speed = 0.004) override;
    void FadeOutAll(bool stopSong = true, double speed = 0.004) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetMusicAmplify(int songId, double amount) override;
    void Update() override;

    // The song's fade state, null for an unknown id.
    const MusicFade* GetSong(int songId) const;

    int maxVolume = 40;

  private:
    struct Song : MusicFade {
        BASS_HANDLE module = 0;
        BASS_HANDLE stream = 0;
        BASS_HANDLE Handle() const { return module ? module : stream; }
    };

    void Start(void* window);
    Song* Find(int songId);
    void Apply(const Song& song);
    void PlayChannel(const Song& song, int offset, bool noLoop);
    void Stop(Song& song);
    void Free(const Song& song);

    BASS_INSTANCE* bass;
    bool ownsReference;
    AudioDevice* device;
    std::unique_ptr<AudioMusicInput> output;
    std::map<int, Song> songs;
};

} // namespace Vell

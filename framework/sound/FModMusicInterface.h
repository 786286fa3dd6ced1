#pragma once
// Music through the FMOD-style library: modules, and sample songs that play on
// a channel (plain, or an intro followed by a looping part).
#include <map>
#include <memory>
#include <optional>

#include "framework/platform/AudioDevice.h"
#include "framework/sound/MusicInterface.h"
#include "framework/sound/MusicLibrary.h"

namespace Vell {

class FModMusicInterface : public MusicInterface {
  public:
    // Loads the library (once per process); `device` (not owned, may be null) receives its output.
    FModMusicInterface(AudioDevice* device, const MusicLibrary::ErrorReporter& report = {},
                       const std::string& libraryFile = MusicLibrary::kFmodFileName);
    // Drives an entry point table given by the caller (not owned; no library reference).
    FModMusicInterface(FMOD_INSTANCE* table, AudioDevice* device);
    ~FModMusicInterface() override;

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

    // An intro that plays once, then a part that loops; both named without extension.
    virtual bool LoadIntroAndLoopSong(int songId, const std::string& introFile,
                                      const std::string& loopFile);
    // A sample song named without extension (its cache, else its .ogg).
    virtual bool LoadSampleSong(int songId, const std::string& fileName, bool loop);

    const MusicFade* GetSong(int songId) const;

    // A whole sample file decoded through the library (how .mp3 sound effects load).
    static std::optional<AudioClip> DecodeSampleFile(FMOD_INSTANCE& fmod,
                                                     const std::string& fileName);

    double volume = 1.0;
    int moduleMaxVolume = 100;
    int sampleMaxVolume = 100;

  private:
    struct Song : MusicFade {
        FMUSIC_MODULE* module = nullptr;
        FSOUND_SAMPLE* sample = nullptr;
        int channel = -1;
        bool looping = false;
    };

    Song* Find(int songId);
    void Apply(const Song& song);
    void Play(Song& song, int offset, bool noLoop);
    // Unpauses a song that is under way and keeps it going; false when it is not playing.
    bool Continue(Song& song, bool noLoop);
    void Stop(Song& song);
    void Free(const Song& song);
    void Store(int songId, const Song& song);
    FSOUND_SAMPLE* LoadSample(const std::string& fileName);

    FMOD_INSTANCE* fmod;
    bool ownsReference;
    AudioDevice* device;
    std::unique_ptr<AudioMusicInput> output;
    std::map<int, Song> songs;
};

} // namespace Vell

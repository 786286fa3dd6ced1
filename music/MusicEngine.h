#pragma once
// The inside of our music library: decoded streams and samples play as voices
// of a private mixer, tracker modules render through libopenmpt, and the sum
// comes out of Render, which the game's audio device pulls as its music input.
// Handles are small positive numbers; 0 is none. Volumes are 0..100.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/platform/AudioMixer.h"

struct openmpt_module;

namespace VellMusic {

class MusicEngine {
  public:
    static MusicEngine& Instance(); // one per loaded library

    MusicEngine();
    ~MusicEngine();

    void Render(int16_t* stereo, int frames);
    void SetRunning(bool running);
    void SetOutputVolume(int volume); // 0..100 over everything
    void SetStreamVolume(int volume); // 0..100 over streams and samples
    void SetModuleVolume(int volume); // 0..100 over modules
    void FreeAll();

    // Clips: decoded sound files (WAV or Ogg Vorbis), and blank ones to fill.
    uint32_t LoadClip(const std::string& fileName);
    uint32_t LoadClipFromMemory(const uint8_t* data, size_t size);
    uint32_t AllocClip(const Vell::AudioFormat& format, uint32_t frames);
    void FreeClip(uint32_t clip);
    Vell::AudioClip* GetClip(uint32_t clip);
    void SetLoopPoints(uint32_t clip, uint32_t start, uint32_t end);

    // Channels play clips: a new channel (or `reuse` when it is one) on the clip.
    int PlayClip(uint32_t clip, int reuse, bool fromStart);
    void StopChannel(int channel); // keeps the position
    void CloseChannel(int channel);
    void SetChannelPaused(int channel, bool paused);
    void SetChannelLooping(int channel, bool looping);
    void SetChannelVolume(int channel, int volume);
    bool IsChannelPlaying(int channel);
    bool IsChannelPaused(int channel);

    // Modules.
    uint32_t LoadModule(const std::string& fileName);
    uint32_t LoadModuleFromMemory(const uint8_t* data, size_t size);
    void FreeModule(uint32_t module);
    // looping: 1 or 0, -1 keeps the module's setting. Without an order and without restart
    // a stopped module carries on where it stopped (from the start once it has ended).
    void PlayModule(uint32_t module, int order, int looping, bool restart);
    void StopModule(uint32_t module);
    void SetModulePaused(uint32_t module, bool paused);
    void SetModuleLooping(uint32_t module, bool looping);
    void SetModuleOrder(uint32_t module, int order);
    void SetModuleVolume(uint32_t module, int volume);
    void SetModuleAmplify(uint32_t module, int amplify);
    bool IsModulePlaying(uint32_t module);
    bool IsModulePaused(uint32_t module);
    bool IsModule(uint32_t handle);

  private:
    struct Clip {
        std::shared_ptr<Vell::AudioClip> data;
        uint32_t loopStart = 0;
        uint32_t loopEnd = 0; // inclusive; 0 with loopStart 0: the whole clip
    };
    struct Channel {
        uint32_t clip = 0;
        int voice = -1;
        int volume = 100;
        bool looping = false;
        bool paused = false;
    };
    struct Module {
        openmpt_module* mod = nullptr;
        int volume = 100;
        int amplify = 50;
        bool playing = false;
        bool paused = false;
        bool looping = true;
        bool ended = false; // played to its end without looping: a new play starts over
    };

    void ApplyChannelVolume(Channel& channel);
    Channel* FindChannel(int channel);
    Module* FindModule(uint32_t module);
    uint32_t StoreClip(std::shared_ptr<Vell::AudioClip> data);
    uint32_t StoreModule(openmpt_module* mod);

    std::mutex mutex;
    Vell::AudioMixer mixer;
    std::map<uint32_t, Clip> clips;
    std::map<int, Channel> channels; // by mixer voice
    std::map<uint32_t, Module> modules;
    uint32_t nextHandle = 1;
    bool running = true;
    int outputVolume = 100;
    int streamVolume = 100;
    int moduleVolume = 100;
    std::vector<int16_t> scratch;
};

} // namespace VellMusic

// Implements AudioDevice on SDL2's audio callback: SDL pulls 44100 Hz 16-bit
// stereo frames from the shared mixer on its own thread. Leaves out device
// choice (always the default output) and hot-plugging. Limits: SDL converts if
// the hardware wants another format; latency is one 1024-frame period.
#include <SDL.h>

#include <cstdio>

#include "framework/platform/AudioMixer.h"

namespace Vell {
namespace {

class SdlAudioDevice : public AudioMixer {
  public:
    ~SdlAudioDevice() override {
        if (device != 0) SDL_CloseAudioDevice(device); // waits for a running callback
        if (subsystemStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "No audio output: %s\n", SDL_GetError());
            return false;
        }
        subsystemStarted = true;
        SDL_AudioSpec want{};
        want.freq = kOutputRate;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = &SdlAudioDevice::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            std::fprintf(stderr, "No audio output: %s\n", SDL_GetError());
            return false;
        }
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

  private:
    static void SDLCALL Callback(void* self, Uint8* stream, int len) {
        static_cast<SdlAudioDevice*>(self)->Mix(reinterpret_cast<int16_t*>(stream), len / 4);
    }

    SDL_AudioDeviceID device = 0;
    bool subsystemStarted = false;
};

} // namespace

std::unique_ptr<AudioDevice> OpenSdlAudioDevice() {
    auto device = std::make_unique<SdlAudioDevice>();
    if (!device->Open()) return CreateSilentAudioDevice();
    return device;
}

} // namespace Vell

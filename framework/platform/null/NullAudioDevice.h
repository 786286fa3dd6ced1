#pragma once
// The deterministic audio device for tests and headless runs: nothing plays
// until the test pulls frames through the shared mixer.
#include <vector>

#include "framework/platform/AudioMixer.h"

namespace Vell {

class NullAudioDevice : public AudioMixer {
  public:
    // Mixes the next `frames` stereo frames and returns them interleaved (left, right, ...).
    std::vector<int16_t> Pull(int frames);
};

} // namespace Vell

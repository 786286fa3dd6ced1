// Ogg Vorbis streams through Tremor, with the PCM size bounded by the decoder.
#include <cstddef>
#include <cstdint>

#include "framework/sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::SoundDecoder::DecodeOgg(data, size);
    return 0;
}

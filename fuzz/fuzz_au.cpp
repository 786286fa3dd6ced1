// Sun AU headers with hostile offsets, sizes and encodings.
#include <cstddef>
#include <cstdint>

#include "framework/sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::SoundDecoder::DecodeAu(data, size);
    return 0;
}

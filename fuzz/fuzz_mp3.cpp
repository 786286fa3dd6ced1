// MPEG audio through libmpg123, with the PCM size bounded by what the input can hold.
#include <cstddef>
#include <cstdint>

#include "framework/sound/SoundDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::SoundDecoder::DecodeMp3(data, size);
    return 0;
}

// Ogg Vorbis streams through Tremor, with the PCM size bounded by the decoder.
#include <cstddef>
#include <cstdint>

#include "framework/sound/SoundDecoder.h"

// Tremor itself drops a few bytes on some malformed headers (inside the library,
// after we clear the decoder); that is not ours to fix, everything else must be clean.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisidec.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::SoundDecoder::DecodeOgg(data, size);
    return 0;
}

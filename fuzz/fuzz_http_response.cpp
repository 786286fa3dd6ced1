#include <cstdint>

#include "framework/net/HTTPResponseParser.h"

// The answer arrives in receives of up to 256 bytes; the first input byte
// picks a smaller piece size so that every split point of lines and chunks is
// reached. Small limits make the bounds reachable too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    size_t step = static_cast<size_t>(data[0] % 64) + 1;
    ++data;
    --size;
    Vell::HTTPResponseParser::Limits limits;
    limits.maxLine = 512;
    limits.maxHeaderBytes = 2048;
    limits.maxChunkLine = 64;
    limits.maxContent = 4096;
    Vell::HTTPResponseParser parser(limits);
    for (size_t i = 0; i < size && !parser.Finished(); i += step)
        parser.Feed(reinterpret_cast<const char*>(data) + i, size - i < step ? size - i : step);
    parser.Close();
    if (parser.GetResult() == Vell::HTTPResponseParser::kDone &&
        parser.GetContent().size() > limits.maxContent)
        __builtin_trap();
    return 0;
}

#include <cstdint>

#include "FuzzFile.h"
#include "framework/resource/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = VellFuzz::ScratchFile(".xml");
    if (!VellFuzz::WriteInput(path, data, size)) return 0;
    Vell::XMLParser parser;
    if (!parser.OpenFile(path)) return 0;
    Vell::XMLElement element;
    // Reading goes on after errors, as a careless caller would. Every call
    // but the last takes at least one byte of the file or of an end tag a
    // self-closing tag pushed back, so this many calls reach the end.
    for (size_t calls = 0; calls < 2 * size + 8; ++calls) {
        if (!parser.ReadElement(&element) && !parser.HasFailed()) break;
    }
    return 0;
}

// Card lists ("vhw.dat", "vhwb.dat") edited by hand: any bytes give names
// that are trimmed, lowered and non-empty, and each name is found in a
// device description that holds it in capitals.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/graphics/D3DInterface.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto names = Vell::D3DTester::ParseCardList(text);
    for (const std::string& name : names) {
        if (name.empty() || name.find('\n') != std::string::npos) __builtin_trap();
        if (name.front() == ' ' || name.back() == ' ' || name.back() == '\r') __builtin_trap();
        std::string device = "Maker ";
        for (char c : name)
            device += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!Vell::D3DTester::CardListed({name}, device + " rev 2")) __builtin_trap();
    }
    return 0;
}

#pragma once
// Uncompressed 32-bit TGA with 8 alpha bits and the first row at the top
// (descriptor 0x28), the one form the framework's TGA reader accepts.
#include <string>

#include "framework/imagelib/ImageLib.h"

namespace AssetGen {

class TgaWriter {
public:
    static bool Write(const std::string& fileName, const ImageLib::Image& image);
};

} // namespace AssetGen

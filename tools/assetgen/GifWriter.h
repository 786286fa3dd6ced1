#pragma once
// GIF89a with one image, one global colour table and LZW-compressed indices.
// Pictures of up to 256 distinct colours are written exactly; pixels with
// alpha 0 become the transparent index when transparency is asked for.
#include <string>

#include "framework/imagelib/ImageLib.h"

namespace AssetGen {

class GifWriter {
public:
    // False when the picture has more than 256 colours (255 with transparency)
    // or the file cannot be written.
    static bool Write(const std::string& fileName, const ImageLib::Image& image, bool transparency);
};

} // namespace AssetGen

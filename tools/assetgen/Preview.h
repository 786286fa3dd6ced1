#pragma once
// Pictures for a person to judge the data by, drawn with the framework's own
// image and font code from the files just written (so they also show that the
// files load): contact-sheet.png with every image, fonts.png with a sample of
// every font, screens.png with the game's screens put together roughly.
#include <string>

#include "DataSet.h"

namespace AssetGen {

class Preview {
public:
    static bool Write(const DataSet& data, const std::string& dir, std::string& error);
};

} // namespace AssetGen

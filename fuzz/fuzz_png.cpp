#include <cstdint>

#include "FuzzFile.h"
#include "framework/imagelib/ImageLib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = VellFuzz::ScratchFile(".png");
    if (!VellFuzz::WriteInput(path, data, size)) return 0;
    std::unique_ptr<ImageLib::Image> image = ImageLib::DecodePNG(path);
    if (image) {
        // Touch the first and last pixel so a wrong size shows up under ASan.
        volatile uint32_t sink = image->GetBits()[0] ^ image->GetBits()[image->PixelCount() - 1];
        (void)sink;
    }
    return 0;
}

// Runs arbitrary text as a font descriptor, then measures and draws with the
// result at a few sizes. Layer images come from a fixed in-memory picture.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/font/FontData.h"
#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

using namespace Vell;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    auto data = std::make_shared<FontData>();
    data->errorDisplay = nullptr;
    data->sourcePath = "fonts/fuzz.txt";
    // Any path containing "bad" gets no image, so a descriptor that names such a file reaches the
    // failed-load path; every other path gets the same fixed 48x16 picture.
    data->imageLoader = [](const std::string& path) -> std::unique_ptr<Image> {
        if (path.find("bad") != std::string::npos) return nullptr;
        auto img = std::make_unique<MemoryImage>();
        img->Create(48, 16);
        if (uint32_t* bits = img->GetBits())
            for (int i = 0; i < 48 * 16; ++i)
                bits[i] = (i % 3) ? 0xFFFFFFFFu : 0x80FF0000u;
        img->BitsChanged();
        return img;
    };
    data->LoadDescriptorText(std::string(reinterpret_cast<const char*>(bytes), size));

    ImageFont font(data);
    MemoryImage dest;
    dest.Create(64, 32);
    Graphics g(&dest);
    const std::string sample = "AVa b\x01\xff";
    // Three passes: after each one the point size grows by 7, the scale goes to 1.5, then 0.75,
    // then 1.5, and the same tag is added again, so later passes meet a repeated tag.
    for (int step = 0; step < 3; ++step) {
        font.StringWidth(sample);
        font.GetHeight();
        std::vector<Rect> rects;
        int width = 0;
        font.DrawStringEx(&g, 2, 20, sample, Color(200, 100, 50, 255), g.clipRect, &rects, &width);
        std::unique_ptr<Font> copy(font.Duplicate());
        // The copy draws at x = -3, partly past the left edge of the 64x32 target, and the larger
        // sizes overflow it too.
        copy->DrawString(&g, -3, 5, sample, Color::White, g.clipRect);
        font.SetPointSize(font.GetPointSize() + 7);
        font.SetScale(step == 1 ? 0.75 : 1.5);
        font.AddTag("BOLD");
    }
    return 0;
}

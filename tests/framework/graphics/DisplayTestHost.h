/*
 * A display host whose every answer comes from a public field, a rig that wires it to a
 * NullPlatform and a DDInterface, and helpers that read and write single native pixels or copy out
 * a MemoryImage's pixels. The registry overrides keep values in two maps, so a value the code
 * under test writes is read back by its later reads, and a name never written makes a read return
 * false. DisplayRig fills in the platform's window, depth and refresh rate in its constructor,
 * before any test calls the display.
 */
#pragma once
// A display set up the way the application does it, on the deterministic
// platform: a window exists, the host answers from plain fields.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/platform/null/NullPlatform.h"

namespace Vell {

class FakeDisplayHost : public DisplayHost {
  public:
    // Tests overwrite these fields to change what the matching overrides below report.
    int width = 8, height = 6, depth = 0;
    bool wantsTest3D = false, pageFlip = true;
    Image* cursor = nullptr;
    std::string folder = ".";
    std::map<std::string, std::string> strings;
    std::map<std::string, int> integers;

    int DisplayWidth() override { return width; }
    int DisplayHeight() override { return height; }
    int DisplayColorDepth() override { return depth; }
    bool WantsTest3D() override { return wantsTest3D; }
    int Test3DMinVidMemory() override { return 6; }
    int Test3DRecVidMemory() override { return 14; }
    bool FullScreenPageFlip() override { return pageFlip; }
    bool WaitForVSync() override { return false; }
    // An unknown name returns false and leaves value as the caller set it.
    bool RegistryReadString(const std::string& name, std::string& value) override {
        auto it = strings.find(name);
        if (it == strings.end()) return false;
        value = it->second;
        return true;
    }
    bool RegistryReadInteger(const std::string& name, int& value) override {
        auto it = integers.find(name);
        if (it == integers.end()) return false;
        value = it->second;
        return true;
    }
    // Writing a name again replaces its earlier value; writes never fail.
    bool RegistryWriteString(const std::string& name, const std::string& value) override {
        strings[name] = value;
        return true;
    }
    bool RegistryWriteInteger(const std::string& name, int value) override {
        integers[name] = value;
        return true;
    }
    Image* SoftwareCursorImage() override { return cursor; }
    std::string DataFolder() override { return folder; }
};

struct DisplayRig {
    NullPlatform platform;
    FakeDisplayHost host;
    // Declared after platform and host because members are built in declaration order, so both
    // exist when the DDInterface is constructed from them.
    DDInterface display{platform, host};

    // desktopDepth is what the platform reports; the host asks for its own depth.
    explicit DisplayRig(int desktopDepth = 32, int refresh = 60) {
        platform.hasWindow = true;
        platform.display.bitsPerPixel = desktopDepth;
        platform.display.refreshRate = refresh;
    }
};

// Native pixel at x, y of a surface.
inline uint32_t NativeAt(NativeSurface& s, int x, int y) {
    // Any format that is not 32 bits per pixel is read as 16 bits; memcpy avoids an unaligned
    // load. For example x = 3 on a 16-bit surface reads bytes 6 and 7 of the row.
    const uint8_t* row = s.Row(y);
    if (s.format.bitsPerPixel == 32) {
        uint32_t p;
        std::memcpy(&p, row + x * 4, 4);
        return p;
    }
    uint16_t p;
    std::memcpy(&p, row + x * 2, 2);
    return p;
}

inline void SetNativeAt(NativeSurface& s, int x, int y, uint32_t p) {
    uint8_t* row = s.Row(y);
    if (s.format.bitsPerPixel == 32) {
        std::memcpy(row + x * 4, &p, 4);
        return;
    }
    // On a 16-bit surface the upper half of p is dropped.
    uint16_t v = static_cast<uint16_t>(p);
    std::memcpy(row + x * 2, &v, 2);
}

inline std::vector<uint32_t> Pixels(MemoryImage& img) {
    const uint32_t* p = img.GetBits();
    // An image without bits gives an empty vector rather than reading through a null pointer.
    if (!p) return {};
    return std::vector<uint32_t>(p, p + img.PixelCount());
}

} // namespace Vell

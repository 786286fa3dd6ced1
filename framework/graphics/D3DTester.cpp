// The 3D capability test. A device is first judged by its description against
// the card lists, then by its memory and texture formats, and last by five
// small renderings whose results must come out uniform. The outcome is kept
// under "Test3D" with the device and tester version it belongs to, so that the
// renderings run again only when either changes (or the memory limits do).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/platform/GpuRenderer.h"
#include "framework/platform/Platform.h"
#include "framework/util/Path.h"

namespace Vell {

namespace {

// Raise when the tests change: results stored by an older tester are redone.
constexpr int kTesterVersion = 1;
constexpr int kTestSize = 32;
// Blending arithmetic differs by a few steps between devices; a device that
// does not blend at all misses by far more than this.
constexpr int kTolerance = 8;
constexpr size_t kMaxListBytes = 1 << 20;

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The names of a card list; false when the file is missing or unreadable
// (a list past kMaxListBytes is no list of card names).
bool ReadCardList(const std::string& path, std::vector<std::string>* names) {
    std::vector<unsigned char> bytes;
    if (!ReadFileBytes(path, bytes, kMaxListBytes)) return false;
    *names = D3DTester::ParseCardList(std::string(bytes.begin(), bytes.end()));
    return true;
}

std::string InFolder(const std::string& folder, const char* name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return folder + (last == '/' || last == '\\' ? "" : "/") + name;
}

int Channel(uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// dst + (src - dst) * a / 255 per channel, rounded.
uint32_t Blend(uint32_t dst, uint32_t src, int a) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int d = Channel(dst, shift), s = Channel(src, shift);
        const int v = (s * a + d * (255 - a) + 127) / 255;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

uint32_t Add(uint32_t dst, uint32_t src, int a) {
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int v = std::min(255, Channel(dst, shift) + (Channel(src, shift) * a + 127) / 255);
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > kTolerance) return false;
    return true;
}

enum class Outcome { Passed, NotSupported, NotUniform };

// One rendering: the target is cleared to background, a quad covering it is
// drawn with a texture of one colour, and every pixel must come out the same
// colour, the expected one within the tolerance.
struct BlendTest {
    uint32_t background, texel, vertexColor;
    GpuBlend blend;
    uint32_t expected;
    const char* notSupported;
    const char* notUniform;
};

void Quad(GpuVertex* v, float x0, float y0, float x1, float y1, uint32_t color) {
    const GpuVertex tl{x0, y0, color, 0, 0}, tr{x1, y0, color, 1, 0};
    const GpuVertex br{x1, y1, color, 1, 1}, bl{x0, y1, color, 0, 1};
    v[0] = tl;
    v[1] = tr;
    v[2] = br;
    v[3] = tl;
    v[4] = br;
    v[5] = bl;
}

Outcome RunBlendTest(GpuRenderer& r, GpuTexture* target, const BlendTest& t) {
    if (!r.SupportsBlend(t.blend)) return Outcome::NotSupported;
    const std::vector<uint32_t> texels(64, t.texel);
    auto texture = r.CreateTexture(texels.data(), 8, 8, nullptr);
    if (!texture || !r.SetTarget(target) || !r.SetClip(nullptr) || !r.Clear(t.background))
        return Outcome::NotSupported;
    GpuVertex quad[6];
    Quad(quad, 0, 0, kTestSize, kTestSize, t.vertexColor);
    std::vector<uint32_t> pixels;
    if (!r.DrawTriangles(quad, 6, texture.get(), t.blend, GpuFilter::Nearest) ||
        !r.ReadTarget(&pixels) || pixels.size() != static_cast<size_t>(kTestSize * kTestSize))
        return Outcome::NotSupported;
    const uint32_t first = pixels[0] & 0xFFFFFF;
    for (uint32_t p : pixels)
        if ((p & 0xFFFFFF) != first) return Outcome::NotUniform;
    return Near(pixels[0], t.expected) ? Outcome::Passed : Outcome::NotUniform;
}

// A white quad reaching past every side of the target, drawn through a clip
// in the middle: white inside the clip, the black background everywhere else.
bool RunClipTest(GpuRenderer& r, GpuTexture* target) {
    const std::vector<uint32_t> texels(64, 0xFFFFFFFFu);
    auto texture = r.CreateTexture(texels.data(), 8, 8, nullptr);
    const Rect clip(8, 8, 16, 16);
    if (!texture || !r.SetTarget(target) || !r.SetClip(nullptr) || !r.Clear(0xFF000000u) ||
        !r.SetClip(&clip))
        return false;
    GpuVertex quad[6];
    Quad(quad, -kTestSize, -kTestSize, 2 * kTestSize, 2 * kTestSize, 0xFFFFFFFFu);
    std::vector<uint32_t> pixels;
    const bool drawn =
        r.DrawTriangles(quad, 6, texture.get(), GpuBlend::Normal, GpuFilter::Nearest);
    r.SetClip(nullptr);
    if (!drawn || !r.ReadTarget(&pixels) ||
        pixels.size() != static_cast<size_t>(kTestSize * kTestSize))
        return false;
    for (int y = 0; y < kTestSize; ++y)
        for (int x = 0; x < kTestSize; ++x) {
            const bool inside = clip.Contains(x, y);
            const uint32_t want = inside ? 0xFFFFFFu : 0;
            if ((pixels[static_cast<size_t>(y * kTestSize + x)] & 0xFFFFFF) != want) return false;
        }
    return true;
}

} // namespace

D3DTester::D3DTester() = default;
D3DTester::~D3DTester() = default;

void D3DTester::TestD3D(DDInterface* display, int minVidMemory, int recVidMemory) {
    if (ran || !display) return;
    ran = true;
    failureReason.clear();
    warning.clear();

    // The depth the display runs at: known once its format is set, before
    // that the one asked for when usable, else the desktop's.
    int depth = display->bitsPerPixel;
    if (depth == 0) {
        depth = display->host.DisplayColorDepth();
        if (depth != 16 && depth != 32) depth = display->platform.GetDisplayInfo().bitsPerPixel;
    }
    if (depth == 24) {
        failureReason = "Can't test 24-bit mode.";
        return;
    }
    if (depth != 16 && depth != 32) {
        failureReason = "Invalid Color Depth";
        return;
    }

    std::string openError;
    std::unique_ptr<GpuRenderer> renderer = display->platform.OpenGpuRenderer(&openError);
    if (!renderer) {
        failureReason = "Unsupported video card: " +
                        (openError.empty() ? std::string("no accelerated renderer") : openError);
        return;
    }
    const std::string device = renderer->DeviceDescription();
    // The card lists are read every time (they may be edited between runs), so
    // a refusal by them is never stored as the device's result.
    if (!CardAccepted(*display, device)) {
        failureReason = "Unsupported video card: " + device;
        return;
    }
    if (StoredResult(*display, device, minVidMemory, recVidMemory)) return;

    RunTests(*renderer, minVidMemory, recVidMemory);
    renderer.reset();
    Store(*display, device, minVidMemory, recVidMemory);
}

std::vector<std::string> D3DTester::ParseCardList(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        const auto first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos) {
            const auto last = line.find_last_not_of(" \t\r");
            names.push_back(Lower(line.substr(first, last - first + 1)));
        }
        start = end + 1;
    }
    return names;
}

bool D3DTester::CardListed(const std::vector<std::string>& names, const std::string& device) {
    const std::string lowered = Lower(device);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return lowered.find(n) != std::string::npos; });
}

bool D3DTester::CardAccepted(DDInterface& display, const std::string& device) {
    const std::string folder = display.host.DataFolder();
    std::vector<std::string> refused, accepted;
    if (ReadCardList(InFolder(folder, "vhwb.dat"), &refused) && CardListed(refused, device))
        return false;
    // A list of accepted cards replaces the makers known to work.
    if (ReadCardList(InFolder(folder, "vhw.dat"), &accepted)) return CardListed(accepted, device);
    return CardListed({"nvidia", "radeon", "ati "}, device);
}

bool D3DTester::StoredResult(DDInterface& display, const std::string& device, int minVidMemory,
                             int recVidMemory) {
    DisplayHost& host = display.host;
    std::string storedDevice;
    int version = 0, storedMin = 0, storedRec = 0;
    if (!host.RegistryReadString("Test3D\\DisplayGUID", storedDevice) ||
        !host.RegistryReadInteger("Test3D\\Version", version) ||
        !host.RegistryReadInteger("Test3D\\MinVidMemory", storedMin) ||
        !host.RegistryReadInteger("Test3D\\RecVidMemory", storedRec))
        return false;
    if (storedDevice != device || version != kTesterVersion || storedMin != minVidMemory ||
        storedRec != recVidMemory)
        return false;
    std::string failure, warn;
    host.RegistryReadString("Test3D\\FailureReason", failure);
    host.RegistryReadString("Test3D\\Warning", warn);
    failureReason = failure;
    warning = warn;
    return true;
}

void D3DTester::Store(DDInterface& display, const std::string& device, int minVidMemory,
                      int recVidMemory) {
    DisplayHost& host = display.host;
    host.RegistryWriteString("Test3D\\DisplayGUID", device);
    host.RegistryWriteInteger("Test3D\\Version", kTesterVersion);
    host.RegistryWriteInteger("Test3D\\MinVidMemory", minVidMemory);
    host.RegistryWriteInteger("Test3D\\RecVidMemory", recVidMemory);
    host.RegistryWriteString("Test3D\\Warning", warning);
    host.RegistryWriteString("Test3D\\FailureReason", failureReason);
}

void D3DTester::RunTests(GpuRenderer& r, int minVidMemory, int recVidMemory) {
    int64_t bytes = 0;
    std::string error;
    if (!r.AvailableVideoMemory(&bytes, &error)) {
        failureReason = "GetAvailableVidMem failed: " + error;
        return;
    }
    // A device that does not say how much it has is not held to the limits.
    if (bytes > 0) {
        const int64_t megabytes = bytes / (1024 * 1024);
        if (megabytes < minVidMemory) {
            failureReason = "Not enough video memory.";
            return;
        }
        if (megabytes < recVidMemory) warning = "Low video memory.";
    }
    if (!r.SupportsTextureFormat(GpuTextureFormat::ARGB8888)) {
        if (!r.SupportsTextureFormat(GpuTextureFormat::ARGB4444)) {
            failureReason = "A4R4G4B4 and A8R8G8B8 texture formats not supported.";
            return;
        }
        // Images still draw, with four bits a channel.
        if (warning.empty()) warning = "A8R8G8B8 texture format not supported.";
    }

    auto target = r.CreateTarget(kTestSize, kTestSize, &error);
    if (!target) {
        failureReason = "Alpha blend Not Supported";
        return;
    }
    const uint32_t grey = 0xFF404040u;
    const BlendTest tests[] = {
        {0xFF204080u, 0x80C06020u, 0xFFFFFFFFu, GpuBlend::Normal,
         Blend(0xFF204080u, 0xFFC06020u, 128), "Alpha blend Not Supported",
         "Alpha blend test not uniform."},
        {grey, 0xFF6020C0u, 0xFFFFFFFFu, GpuBlend::Additive, Add(grey, 0xFF6020C0u, 255),
         "Additive blend not supported.", "Additive blend test not uniform."},
        {grey, 0x80C08040u, 0xFFFFFFFFu, GpuBlend::Additive, Add(grey, 0xFFC08040u, 128),
         "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform."},
        // The texel's colour and alpha both modulated by the vertex colour:
        // half of half opaque.
        {grey, 0x80FFFFFFu, 0x80FF8000u, GpuBlend::Normal, Blend(grey, 0xFFFF8000u, 64),
         "AlphaModulated blend not supported.", "AlphaModulated blend test not uniform."},
    };
    for (const BlendTest& t : tests) {
        const Outcome outcome = RunBlendTest(r, target.get(), t);
        if (outcome == Outcome::NotSupported) failureReason = t.notSupported;
        if (outcome == Outcome::NotUniform) failureReason = t.notUniform;
        if (!failureReason.empty()) break;
    }
    if (failureReason.empty() && !RunClipTest(r, target.get()))
        failureReason = "Clip problem detected.";
    r.SetTarget(nullptr);
}

} // namespace Vell

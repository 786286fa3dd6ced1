/*
 * Fakes for the 3D tests: a renderer that forwards to a real SDL renderer but answers its
 * description, memory and format queries from a Script and injects failures, a platform that hands
 * such renderers out, and a host sized and set up for the capability test. The platform copies its
 * script into each renderer it opens and keeps a raw pointer to the newest one in last, so a test
 * edits platform.script before opening, or last->script to change a renderer already open. Draws
 * are counted per renderer and, through a pointer, across all renderers of the platform.
 */
#pragma once
// What the 3D tests run against: a platform whose accelerated renderer is
// scripted, a display host with an in-memory registry, and a renderer that
// draws for real through SDL's software renderer (dummy video driver) while
// its description, memory, formats and faults are set by the test.
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DisplayTestHost.h"
#include "framework/graphics/DDInterface.h"
#include "framework/platform/GpuRenderer.h"
#include "framework/platform/Platform.h"
#include "framework/platform/null/FakeClock.h"
#include "framework/platform/sdl/SdlGpuRenderer.h"

namespace Vell::GpuTest {

// SDL's software renderer behind a scripted device.
class ScriptedRenderer final : public GpuRenderer {
  public:
    // Copied into each renderer when it is created, so later edits to the platform's copy affect
    // only renderers opened afterwards.
    struct Script {
        std::string description = "NVIDIA GeForce 256";
        int64_t memoryBytes = 64ll << 20;
        bool memoryQueryFails = false;
        bool argb8888 = true, argb4444 = true;
        std::optional<GpuBlend> unsupportedBlend;
        // Zero never matches, because the count has already been raised to at least 1 when it is
        // compared.
        int failDrawAt = 0;    // this DrawTriangles call (from 1) fails
        int corruptReadAt = 0; // this ReadTarget call gets one pixel changed
        bool ignoreClip = false;
        bool blendIgnored = false; // every draw replaces the target's pixels
        bool lost = false;
        bool failSetTarget = false;
        bool vertexAlphaIgnored = false; // vertex colours lose their alpha
    };

    ScriptedRenderer(std::unique_ptr<GpuRenderer> real, Script script, int* draws)
        : real(std::move(real)), script(std::move(script)), draws(draws) {}

    std::string DeviceDescription() override { return script.description; }
    bool AvailableVideoMemory(int64_t* bytes, std::string* error) override {
        if (script.memoryQueryFails) {
            *error = "driver says no";
            return false;
        }
        *bytes = script.memoryBytes;
        return true;
    }
    bool SupportsTextureFormat(GpuTextureFormat f) override {
        // Every format other than ARGB8888 answers with the argb4444 flag.
        return f == GpuTextureFormat::ARGB8888 ? script.argb8888 : script.argb4444;
    }
    // An empty optional compares unequal to every blend, so with nothing set every blend is
    // reported as supported.
    bool SupportsBlend(GpuBlend b) override { return script.unsupportedBlend != b; }
    int MaxTextureSize() override { return real->MaxTextureSize(); }
    bool DeviceLost() override { return script.lost || real->DeviceLost(); }
    std::unique_ptr<GpuTexture> CreateTexture(const uint32_t* argb, int w, int h,
                                              std::string* error) override {
        return real->CreateTexture(argb, w, h, error);
    }
    bool UpdateTexture(GpuTexture* t, const uint32_t* argb) override {
        return real->UpdateTexture(t, argb);
    }
    std::unique_ptr<GpuTexture> CreateTarget(int w, int h, std::string* error) override {
        return real->CreateTarget(w, h, error);
    }
    // When failSetTarget is set the real renderer is never called, so its current target stays as
    // it was.
    bool SetTarget(GpuTexture* t) override { return !script.failSetTarget && real->SetTarget(t); }
    bool SetClip(const Rect* clip) override {
        // With ignoreClip the real renderer is handed no clip rectangle at all instead of the
        // caller's.
        return real->SetClip(script.ignoreClip ? nullptr : clip);
    }
    bool Clear(uint32_t argb) override { return real->Clear(argb); }
    bool DrawTriangles(const GpuVertex* v, int count, GpuTexture* t, GpuBlend blend,
                       GpuFilter filter) override {
        // Both counters rise before the scripted failure is checked, so the failing call is
        // counted too; draws may be null, and then only this renderer's count moves.
        ++drawCount;
        if (draws) ++*draws;
        if (drawCount == script.failDrawAt) return false;
        // The caller's vertices are copied before their alpha is forced to 255, leaving them
        // unchanged; the copy must live until the real draw below has read it.
        std::vector<GpuVertex> opaque;
        if (script.vertexAlphaIgnored) {
            opaque.assign(v, v + count);
            for (GpuVertex& o : opaque)
                o.color |= 0xFF000000u;
            v = opaque.data();
        }
        return real->DrawTriangles(v, count, t, script.blendIgnored ? GpuBlend::None : blend,
                                   filter);
    }
    bool ReadTarget(std::vector<uint32_t>* argb) override {
        ++readCount;
        if (!real->ReadTarget(argb)) return false;
        // Only the read numbered corruptReadAt, and only a target of more than 5 pixels, is
        // changed: pixel 5 has bit 4 of its red, green and blue bytes flipped and its alpha kept.
        if (readCount == script.corruptReadAt && argb->size() > 5) (*argb)[5] ^= 0x00101010u;
        return true;
    }
    bool PresentTarget(GpuTexture* t) override {
        ++presents;
        return real->PresentTarget(t);
    }

    std::unique_ptr<GpuRenderer> real;
    Script script;
    // Not owned; points at the platform's shared counter, or is null.
    int* draws;
    int drawCount = 0, readCount = 0, presents = 0;
};

// A platform with nothing but the renderer source; the rest answers as a
// machine without a window would.
class GpuPlatform final : public Platform {
  public:
    // Set before any renderer is created, so SDL picks the dummy video driver and never needs a
    // real display.
    GpuPlatform() { setenv("SDL_VIDEODRIVER", "dummy", 1); }

    // Tried in order: openReal hands out an unscripted renderer and leaves last unchanged,
    // noRenderer fails with a message, and otherwise a real renderer that may draw in software is
    // wrapped in a scripted one. opened counts every call, failed ones included.
    std::unique_ptr<GpuRenderer> OpenGpuRenderer(std::string* error) override {
        ++opened;
        if (openReal) return CreateSdlGpuRenderer(nullptr, allowSoftware, error);
        if (noRenderer) {
            *error = "no accelerated renderer (SDL draws in software)";
            return nullptr;
        }
        auto real = CreateSdlGpuRenderer(nullptr, true, error);
        // The error text, if any, is left as the SDL renderer's creation set it.
        if (!real) return nullptr;
        auto scripted = std::make_unique<ScriptedRenderer>(std::move(real), script, &draws);
        // A raw pointer that dangles once the caller drops the returned renderer; tests must not
        // use it after that.
        last = scripted.get();
        return scripted;
    }

    Clock& GetClock() override { return clock; }
    // The remaining overrides report success or empty results and do nothing, so the code under
    // test carries on past them.
    bool InitVideo(std::string*) override { return true; }
    bool CreateMainWindow(const std::string&, int, int, bool, int, int) override { return true; }
    void DestroyMainWindow() override {}
    bool HasMainWindow() const override { return true; }
    void ShowMainWindow(bool) override {}
    void RaiseMainWindow() override {}
    void SetWindowTitle(const std::string&) override {}
    DisplayInfo GetDisplayInfo() override { return info; }
    bool Present(const uint32_t*, int, int) override { return true; }
    void SetTimer(int) override {}
    bool PollMessage(WindowMessage*) override { return false; }
    MouseState GetMouseState() override { return {}; }
    void SetMouseCapture(bool) override {}
    void SetCursor(CursorKind) override {}
    // Answers IDOK, as though the user accepted every message box.
    int ShowMessageBox(const std::string&, const std::string&, int) override { return IDOK; }
    bool SetClipboardText(const std::string&) override { return true; }
    std::string GetClipboardText() override { return ""; }
    bool OpenUrl(const std::string&) override { return true; }
    std::string GetProgramFolder() override { return ""; }
    bool SetCurrentFolder(const std::string&) override { return true; }
    bool AcquireInstanceLock(const std::string&) override { return true; }
    void NotifyFirstInstance(const std::string&) override {}

    FakeClock clock;
    DisplayInfo info;
    ScriptedRenderer::Script script;
    bool openReal = false, allowSoftware = false, noRenderer = false;
    // draws sums the draw calls of every scripted renderer this platform has opened.
    int opened = 0, draws = 0;
    ScriptedRenderer* last = nullptr; // the last renderer handed out (may be gone)
};

// The host of the 3D tests: a 64 by 48 screen that asks for the capability test.
struct GpuHost : FakeDisplayHost {
    // Only these fields change; the video memory thresholds stay those of FakeDisplayHost.
    GpuHost() {
        width = 64;
        height = 48;
        depth = 32;
        wantsTest3D = true;
        pageFlip = false;
    }
};

} // namespace Vell::GpuTest

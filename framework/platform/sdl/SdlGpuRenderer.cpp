/*
 * Implements GpuRenderer on an SDL_Renderer that is either shared with a window or made on a
 * hidden 64x64 window this object owns, and draws all geometry through SDL_RenderGeometry. Every
 * texture holds the same shared RendererLink as its renderer, and every call checks Alive first,
 * so nothing touches SDL objects that died with a closed renderer or a replaced window. Open must
 * succeed before any other call; CreateSdlGpuRenderer runs it and returns null on failure. An SDL
 * event watch flags device and target resets, which DeviceLost reports along with a dead link. On
 * OpenGL renderers the device description and free video memory come from GL queries made with the
 * renderer's context bound through a probe texture.
 */
#include "framework/platform/sdl/SdlGpuRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "framework/platform/Letterbox.h"

namespace Vell {

namespace {

// Whether the SDL renderer behind a GpuRenderer still exists. A shared
// window renderer dies with its window, which the platform may destroy and
// make anew at a mode change; SDL never reuses a window id, so the id tells.
struct RendererLink {
    SDL_Renderer* renderer = nullptr;
    SDL_Window* window = nullptr;
    Uint32 windowId = 0;
    bool closed = false;

    // A renderer without a window is judged only by closed; with a window, the id lookup must
    // still return the same window and that window must still own this renderer, so a new window
    // at the same address is not taken for the old one.
    bool Alive() const {
        if (closed || !renderer) return false;
        return !window ||
               (SDL_GetWindowFromID(windowId) == window && SDL_GetRenderer(window) == renderer);
    }
};

class SdlGpuTexture final : public GpuTexture {
  public:
    SdlGpuTexture(std::shared_ptr<RendererLink> l, SDL_Texture* t, int w, int h)
        : link(std::move(l)), texture(t) {
        width = w;
        height = h;
    }
    // A dead renderer took its textures with it.
    ~SdlGpuTexture() override {
        // The shared link stays readable after the renderer object is gone; once it is closed, the
        // SDL texture is not destroyed here.
        if (link->Alive()) SDL_DestroyTexture(texture);
    }
    std::shared_ptr<RendererLink> link;
    SDL_Texture* texture;
};

// Returns null for a null texture or one not made by this file, which callers treat as failure.
SDL_Texture* Native(GpuTexture* texture) {
    auto* t = dynamic_cast<SdlGpuTexture*>(texture);
    return t ? t->texture : nullptr;
}

// None, and any value outside the listed cases, falls through to SDL_BLENDMODE_NONE.
SDL_BlendMode ToSdl(GpuBlend blend) {
    switch (blend) {
    case GpuBlend::Normal:
        return SDL_BLENDMODE_BLEND;
    case GpuBlend::Additive:
        return SDL_BLENDMODE_ADD;
    case GpuBlend::None:
        break;
    }
    return SDL_BLENDMODE_NONE;
}

std::string SdlError(const char* what) {
    return std::string(what) + ": " + SDL_GetError();
}

// What OpenGL says of the device behind SDL's GL renderers. The renderer's
// context is made current by binding a texture, the one way SDL offers.
struct GlFacts {
    std::string description;
    int64_t freeBytes = 0;
};

// Binds a 1x1 probe texture so the renderer's GL context is current, reads the vendor and renderer
// strings, and reads free memory in KiB only if the NVX or ATI memory extension is listed. Returns
// true only when a description was obtained; freeBytes stays 0 when no memory figure is available.
bool ReadGlFacts(SDL_Renderer* renderer, GlFacts* facts) {
    using GetString = const unsigned char* (*)(unsigned int);
    using GetIntegerv = void (*)(unsigned int, int*);
    constexpr unsigned int kVendor = 0x1F00, kRenderer = 0x1F01, kExtensions = 0x1F03;
    constexpr unsigned int kNvxAvailableKb = 0x9049, kAtiTextureFreeKb = 0x87FC;

    SDL_Texture* probe =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (!probe) return false;
    bool ok = false;
    if (SDL_GL_BindTexture(probe, nullptr, nullptr) == 0) {
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        auto getIntegerv = reinterpret_cast<GetIntegerv>(SDL_GL_GetProcAddress("glGetIntegerv"));
        if (getString) {
            auto text = [&](unsigned int name) {
                const unsigned char* s = getString(name);
                return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
            };
            facts->description = text(kVendor);
            const std::string model = text(kRenderer);
            if (!model.empty())
                facts->description += (facts->description.empty() ? "" : " ") + model;
            const std::string extensions = text(kExtensions);
            if (getIntegerv) {
                // Room for the four values a memory query may write; only the first is used.
                int values[4] = {0, 0, 0, 0};
                if (extensions.find("GL_NVX_gpu_memory_info") != std::string::npos)
                    getIntegerv(kNvxAvailableKb, values);
                else if (extensions.find("GL_ATI_meminfo") != std::string::npos)
                    getIntegerv(kAtiTextureFreeKb, values);
                // KiB to bytes, e.g. 2097152 KiB gives 2147483648; widening before the multiply
                // keeps it from overflowing int.
                if (values[0] > 0) facts->freeBytes = static_cast<int64_t>(values[0]) * 1024;
            }
            ok = !facts->description.empty();
        }
        // Unbinding and destroying happen on every path past a successful bind, so the probe never
        // stays bound or alive.
        SDL_GL_UnbindTexture(probe);
    }
    SDL_DestroyTexture(probe);
    return ok;
}

} // namespace

// Software when SDL says so, or when an OpenGL renderer's description names a known software
// rasteriser; any failure to ask answers false.
bool SdlRendererDrawsInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (!renderer || SDL_GetRendererInfo(renderer, &info) != 0) return false;
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0)
        return true;
    GlFacts facts;
    if (std::strncmp(info.name, "opengl", 6) != 0 || !ReadGlFacts(renderer, &facts)) return false;
    for (const char* rasteriser : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (facts.description.find(rasteriser) != std::string::npos) return true;
    return false;
}

namespace {

class SdlGpuRenderer final : public GpuRenderer {
  public:
    // The watch is removed first so no reset writes to an object being destroyed; white is
    // released while the link is still open, so its SDL texture really is destroyed.
    ~SdlGpuRenderer() override {
        SDL_DelEventWatch(&SdlGpuRenderer::WatchResets, this);
        white.reset();
        if (ownWindow) {
            if (renderer) SDL_DestroyRenderer(renderer);
            SDL_DestroyWindow(ownWindow);
        } else if (link->Alive()) {
            // The shared renderer goes back to the window, unclipped.
            SDL_SetRenderTarget(renderer, nullptr);
            SDL_RenderSetClipRect(renderer, nullptr);
        }
        // Closing the link makes textures still held elsewhere skip SDL_DestroyTexture.
        link->closed = true;
        if (ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool Open(SDL_Renderer* shared, bool allowSoftware, std::string* error) {
        SDL_version linked;
        SDL_GetVersion(&linked);
        // The linked library's version is checked at run time, not the headers', since all drawing
        // goes through SDL_RenderGeometry.
        if (SDL_VERSIONNUM(linked.major, linked.minor, linked.patch) < SDL_VERSIONNUM(2, 0, 18)) {
            *error = "SDL 2.0.18 or later is needed for triangle drawing";
            return false;
        }
        if (shared) {
            renderer = shared;
        } else {
            // Counted by SDL: video stays up while any user still needs it.
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                *error = SdlError("SDL video");
                // Early returns leave ownsVideo and ownWindow set; the destructor, run when
                // CreateSdlGpuRenderer drops the failed object, releases them.
                return false;
            }
            ownsVideo = true;
            ownWindow = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 64,
                                         64, SDL_WINDOW_HIDDEN);
            if (!ownWindow) {
                *error = SdlError("hidden window");
                return false;
            }
            renderer = SDL_CreateRenderer(ownWindow, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
            // Falls back to SDL's software renderer only when the caller allows it.
            if (!renderer && allowSoftware)
                renderer = SDL_CreateRenderer(ownWindow, -1,
                                              SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
            if (!renderer) {
                *error = SdlError("no accelerated renderer");
                return false;
            }
        }
        link->renderer = renderer;
        // Recorded for Alive; a windowless renderer gets id 0 and is then judged only by closed.
        link->window = SDL_RenderGetWindow(renderer);
        link->windowId = link->window ? SDL_GetWindowID(link->window) : 0;
        if (SDL_GetRendererInfo(renderer, &info) != 0) {
            *error = SdlError("renderer info");
            return false;
        }
        const bool software =
            (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0;
        // Checked for shared renderers too, since a caller's renderer may itself draw in software.
        if (software && !allowSoftware) {
            *error = "no accelerated renderer (SDL draws in software)";
            return false;
        }
        // Render targets are required by CreateTarget, SetTarget and PresentTarget.
        if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) {
            *error = std::string("the ") + info.name + " renderer cannot draw into textures";
            return false;
        }
        GlFacts facts;
        if (std::strncmp(info.name, "opengl", 6) == 0 && ReadGlFacts(renderer, &facts)) {
            description = facts.description;
            freeVideoBytes = facts.freeBytes;
        } else {
            description = std::string("SDL ") + info.name + " renderer";
        }
        SDL_AddEventWatch(&SdlGpuRenderer::WatchResets, this);
        return true;
    }

    std::string DeviceDescription() override { return description; }

    // Always succeeds; the value was read once at Open and is 0 when GL gave no figure.
    bool AvailableVideoMemory(int64_t* bytes, std::string*) override {
        *bytes = freeVideoBytes;
        return true;
    }

    // Answers from the format list read at Open; any format other than ARGB8888 is looked up as
    // ARGB4444.
    bool SupportsTextureFormat(GpuTextureFormat format) override {
        const Uint32 wanted = format == GpuTextureFormat::ARGB8888 ? SDL_PIXELFORMAT_ARGB8888
                                                                   : SDL_PIXELFORMAT_ARGB4444;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == wanted) return true;
        return false;
    }

    // SDL's built-in renderers all do BLEND and ADD.
    bool SupportsBlend(GpuBlend) override { return true; }

    // 0 means unknown; otherwise the smaller side, e.g. 16384 by 8192 gives 8192.
    int MaxTextureSize() override {
        if (info.max_texture_width <= 0 || info.max_texture_height <= 0) return 0;
        return std::min(info.max_texture_width, info.max_texture_height);
    }

    // lost is atomic because the event watch runs on whichever thread pushes the event.
    bool DeviceLost() override { return lost.load() || !link->Alive(); }

    std::unique_ptr<GpuTexture> CreateTexture(const uint32_t* argb, int width, int height,
                                              std::string* error) override {
        if (!link->Alive()) {
            if (error) *error = "the renderer is gone";
            return nullptr;
        }
        if (!argb || width <= 0 || height <= 0) {
            if (error) *error = "empty texture";
            return nullptr;
        }
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_STATIC, width, height);
        if (!t) {
            if (error) *error = SdlError("CreateTexture");
            return nullptr;
        }
        // The wrapper owns t from here, so returning on an update failure destroys it.
        auto texture = std::make_unique<SdlGpuTexture>(link, t, width, height);
        if (!UpdateTexture(texture.get(), argb)) {
            if (error) *error = SdlError("UpdateTexture");
            return nullptr;
        }
        return texture;
    }

    bool UpdateTexture(GpuTexture* texture, const uint32_t* argb) override {
        SDL_Texture* t = Native(texture);
        if (!t || !argb || !link->Alive()) return false;
        // Pitch assumes tightly packed rows of 4-byte pixels, e.g. width 100 gives 400 bytes.
        return SDL_UpdateTexture(t, nullptr, argb, texture->width * 4) == 0;
    }

    std::unique_ptr<GpuTexture> CreateTarget(int width, int height, std::string* error) override {
        if (!link->Alive()) {
            if (error) *error = "the renderer is gone";
            return nullptr;
        }
        if (width <= 0 || height <= 0) {
            if (error) *error = "empty target";
            return nullptr;
        }
        SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                           SDL_TEXTUREACCESS_TARGET, width, height);
        if (!t) {
            if (error) *error = SdlError("CreateTarget");
            return nullptr;
        }
        auto target = std::make_unique<SdlGpuTexture>(link, t, width, height);
        // A new target's contents are undefined until cleared.
        SDL_Texture* previous = SDL_GetRenderTarget(renderer);
        const bool ok = SetTarget(target.get()) && Clear(0);
        SDL_SetRenderTarget(renderer, previous);
        SDL_RenderSetClipRect(renderer, nullptr);
        if (!ok) {
            if (error) *error = SdlError("clear target");
            return nullptr;
        }
        return target;
    }

    bool SetTarget(GpuTexture* target) override {
        if (!link->Alive()) return false;
        SDL_Texture* t = target ? Native(target) : nullptr;
        if (target && !t) return false;
        // When the target is already bound nothing changes, including the current clip.
        if (SDL_GetRenderTarget(renderer) == t) return true;
        if (SDL_SetRenderTarget(renderer, t) != 0) return false;
        // Changing the target resets SDL's clip; ours starts unclipped too.
        return SDL_RenderSetClipRect(renderer, nullptr) == 0;
    }

    bool SetClip(const Rect* clip) override {
        if (!link->Alive()) return false;
        if (!clip) return SDL_RenderSetClipRect(renderer, nullptr) == 0;
        // SDL reads an empty rectangle as "no clipping": keep an empty clip empty.
        SDL_Rect r{clip->x, clip->y, clip->width, clip->height};
        // A 1x1 rectangle at (-2,-2) lies outside every target, so nothing gets drawn.
        if (r.w <= 0 || r.h <= 0) r = SDL_Rect{-2, -2, 1, 1};
        return SDL_RenderSetClipRect(renderer, &r) == 0;
    }

    bool Clear(uint32_t argb) override {
        if (!link->Alive()) return false;
        // ARGB is split into SDL's r, g, b, a, e.g. 0x80FF0000 clears to red at alpha 128.
        SDL_SetRenderDrawColor(renderer, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF,
                               argb >> 24);
        return SDL_RenderClear(renderer) == 0;
    }

    bool DrawTriangles(const GpuVertex* vertices, int count, GpuTexture* texture, GpuBlend blend,
                       GpuFilter filter) override {
        if (!link->Alive()) return false;
        // An empty draw (count 0) succeeds; null vertices with three or more, or a count of 1 or
        // 2, fail.
        if (!vertices || count < 3) return count == 0;
        SDL_Texture* t = texture ? Native(texture) : nullptr;
        if (texture && !t) return false;
        if (!t) {
            // Untextured triangles sample one white texel, so that plain and
            // textured geometry take the same path through every SDL renderer
            // (the software one alpha-blends plain geometry whatever the mode).
            if (!white) {
                const uint32_t texel = 0xFFFFFFFFu;
                // Made lazily through CreateTexture, so it shares the link and is released in the
                // destructor before the link closes.
                white = CreateTexture(&texel, 1, 1, nullptr);
                if (!white) return false;
            }
            t = Native(white.get());
        }
        // Untextured triangles map the white texel over their bounding box:
        // SDL's software triangle blitter needs a source triangle of the same
        // shape, a single repeated texture coordinate draws garbage there.
        float minX = vertices[0].x, minY = vertices[0].y, maxX = minX, maxY = minY;
        // The box is only needed for untextured draws; textured ones keep their own u and v, so
        // the loop is skipped.
        for (int i = 1; i < count && !texture; ++i) {
            minX = std::min(minX, vertices[i].x);
            maxX = std::max(maxX, vertices[i].x);
            minY = std::min(minY, vertices[i].y);
            maxY = std::max(maxY, vertices[i].y);
        }
        // Spans are at least 1 to avoid dividing by zero on flat shapes; e.g. (10,20), (50,20),
        // (10,60) give spans 40 and 40 and coordinates (0,0), (1,0), (0,1).
        const float spanX = std::max(maxX - minX, 1.0f), spanY = std::max(maxY - minY, 1.0f);
        scratch.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const GpuVertex& v = vertices[i];
            SDL_Vertex& s = scratch[static_cast<size_t>(i)];
            s.position = SDL_FPoint{v.x, v.y};
            s.color = SDL_Color{static_cast<Uint8>(v.color >> 16), static_cast<Uint8>(v.color >> 8),
                                static_cast<Uint8>(v.color), static_cast<Uint8>(v.color >> 24)};
            s.tex_coord = texture ? SDL_FPoint{v.u, v.v}
                                  : SDL_FPoint{(v.x - minX) / spanX, (v.y - minY) / spanY};
        }
        // Blend and filter are per-texture state in SDL, so they are set on every draw; the shared
        // white texture keeps whatever the last draw asked for.
        if (SDL_SetTextureBlendMode(t, ToSdl(blend)) != 0) return false;
        SDL_SetTextureScaleMode(t, filter == GpuFilter::Linear ? SDL_ScaleModeLinear
                                                               : SDL_ScaleModeNearest);
        return SDL_RenderGeometry(renderer, t, scratch.data(), count, nullptr, 0) == 0;
    }

    // Reads the bound target, or the window output when none is bound, replacing argb with width
    // times height pixels.
    bool ReadTarget(std::vector<uint32_t>* argb) override {
        if (!link->Alive()) return false;
        int w = 0, h = 0;
        if (SDL_Texture* t = SDL_GetRenderTarget(renderer)) {
            if (SDL_QueryTexture(t, nullptr, nullptr, &w, &h) != 0) return false;
        } else if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) {
            return false;
        }
        if (w <= 0 || h <= 0) return false;
        argb->assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        return SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(),
                                    w * 4) == 0;
    }

    // Switches to the window, clears it black for the letterbox bars and copies the target
    // unblended into the box from ComputeLetterbox; the window stays the target afterwards.
    bool PresentTarget(GpuTexture* target) override {
        SDL_Texture* t = Native(target);
        if (!t || !SetTarget(nullptr)) return false;
        int outW = 0, outH = 0;
        if (SDL_GetRendererOutputSize(renderer, &outW, &outH) != 0) return false;
        const Rect box = ComputeLetterbox(outW, outH, target->width, target->height);
        const SDL_Rect dst{box.x, box.y, box.width, box.height};
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        if (SDL_RenderCopy(renderer, t, nullptr, &dst) != 0) return false;
        SDL_RenderPresent(renderer);
        return true;
    }

  private:
    // Runs for every event SDL pushes; only the two reset events set lost, and nothing in this
    // class clears it.
    static int WatchResets(void* self, SDL_Event* event) {
        if (event->type == SDL_RENDER_DEVICE_RESET || event->type == SDL_RENDER_TARGETS_RESET)
            static_cast<SdlGpuRenderer*>(self)->lost.store(true);
        return 0;
    }

    SDL_Renderer* renderer = nullptr;
    // Made with the object, so it exists before Open and every texture can share it.
    std::shared_ptr<RendererLink> link = std::make_shared<RendererLink>();
    SDL_Window* ownWindow = nullptr;
    bool ownsVideo = false;
    SDL_RendererInfo info{};
    std::string description;
    int64_t freeVideoBytes = 0;
    std::atomic<bool> lost{false};
    std::vector<SDL_Vertex> scratch;
    std::unique_ptr<GpuTexture> white; // what untextured triangles sample
};

} // namespace

std::unique_ptr<GpuRenderer> CreateSdlGpuRenderer(SDL_Renderer* windowRenderer, bool allowSoftware,
                                                  std::string* error) {
    // Callers may pass a null error; messages then go to a local string.
    std::string scratch;
    if (!error) error = &scratch;
    auto renderer = std::make_unique<SdlGpuRenderer>();
    if (!renderer->Open(windowRenderer, allowSoftware, error)) return nullptr;
    return renderer;
}

} // namespace Vell

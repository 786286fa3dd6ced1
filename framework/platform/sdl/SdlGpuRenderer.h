#pragma once
// SDL2 backend of GpuRenderer: SDL's accelerated 2D renderer driven through
// SDL_RenderGeometry (textured, vertex-coloured triangles) with SDL's BLEND
// and ADD blend modes, render-target textures and SDL_RenderReadPixels.
// Implements: every GpuRenderer operation. The device description and the
// free video memory come from OpenGL (GL_VENDOR/GL_RENDERER, and the
// NVX_gpu_memory_info or ATI_meminfo extensions) when SDL renders with
// OpenGL; other drivers describe themselves by SDL's driver name and leave
// the memory unknown. Device and target resets are seen through an SDL
// event watch, whoever pumps the events.
// Leaves out: texture formats other than ARGB8888 in memory (SDL converts to
// what the device holds), mipmaps.
// Limits: one thread (the one that created it); SDL 2.0.18 or later. When a
// shared window renderer is destroyed first (a new main window), the
// renderer reports DeviceLost, every call fails, and textures still held are
// not freed a second time. SDL's
// software renderer is refused unless asked for (tests use it to exercise the
// triangle path without a GPU); it is not a GPU.
#include <memory>
#include <string>

#include "framework/platform/GpuRenderer.h"

struct SDL_Renderer;

namespace Vell {

// windowRenderer: the main window's renderer to share (not owned), or null to
// open one on a hidden window of its own (SDL video is initialised as needed).
// Null (error says why) when the renderer is SDL's software one and
// allowSoftware is false, or when it cannot draw into textures.
std::unique_ptr<GpuRenderer> CreateSdlGpuRenderer(SDL_Renderer* windowRenderer, bool allowSoftware,
                                                  std::string* error);

// Whether the renderer's pixels are made by the processor: SDL's software
// renderer, or OpenGL on a software rasteriser (Mesa's llvmpipe, softpipe or
// swrast, as on a machine or X server without a GPU).
bool SdlRendererDrawsInSoftware(SDL_Renderer* renderer);

} // namespace Vell

// What a present costs, by how much of the screen changed.
//
//   cmake --preset bench && ninja -C build/bench PresentBench && build/bench/PresentBench
//
// A square of the given side is filled on the screen image and the display
// presents the frame through the SDL backend (SDL's headless driver and
// software renderer, so no window system's own cost is in the figures):
//
//   Present/<screen>/<side>       the display sends only the changed square
//   PresentWhole/<screen>/<side>  the same frame sent whole, as before
//
// at 640x480 and 1280x960. Sending only what changed costs by the square's
// area, whatever the screen's size (SDL's software renderer draws only the
// changed parts into the window, which keeps the rest); sending the whole
// frame costs by the screen's. A window system adds its own cost of showing
// the parts (an X server copies them from the window's shared-memory image).
// CPU time per present, in microseconds; add --benchmark_repetitions=5 on a
// busy machine and read the fastest.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/platform/Platform.h"

namespace {

using namespace Vell;

class Host : public DisplayHost {
  public:
    Host(int w, int h) : w(w), h(h) {}
    int DisplayWidth() override { return w; }
    int DisplayHeight() override { return h; }
    int DisplayColorDepth() override { return 32; }
    bool WantsTest3D() override { return false; }
    int Test3DMinVidMemory() override { return 0; }
    int Test3DRecVidMemory() override { return 0; }
    bool FullScreenPageFlip() override { return false; }
    bool WaitForVSync() override { return false; }
    bool RegistryReadString(const std::string&, std::string&) override { return false; }
    bool RegistryReadInteger(const std::string&, int&) override { return false; }
    bool RegistryWriteString(const std::string&, const std::string&) override { return false; }
    bool RegistryWriteInteger(const std::string&, int) override { return false; }
    Image* SoftwareCursorImage() override { return nullptr; }
    std::string DataFolder() override { return "."; }

  private:
    int w, h;
};

void Run(benchmark::State& state, bool whole) {
    const int w = static_cast<int>(state.range(0)), h = w * 3 / 4;
    const int side = static_cast<int>(state.range(1));
    std::unique_ptr<Platform> platform = CreateSdlPlatform();
    std::string error;
    if (!platform->InitVideo(&error) || !platform->CreateMainWindow("bench", w, h, true, 0, 0)) {
        state.SkipWithError(("no display: " + error).c_str());
        return;
    }
    Host host(w, h);
    DDInterface display(*platform, host);
    if (display.Init(true) != RESULT_OK) {
        state.SkipWithError(display.errorText.c_str());
        return;
    }
    DDImage* screen = display.GetScreenImage();
    display.Redraw(nullptr);
    int i = 0;
    for (auto _ : state) {
        if (side > 0)
            screen->FillRect(Rect((i * 7) % (w - side + 1), (i * 5) % (h - side + 1), side, side),
                             Color(i & 255, 80, 160), DRAWMODE_NORMAL);
        if (whole) screen->surface->MarkAllChanged();
        display.Redraw(nullptr);
        ++i;
    }
    state.counters["changed px"] = whole ? w * h : side * side;
}

void Present(benchmark::State& state) {
    Run(state, false);
}
void PresentWhole(benchmark::State& state) {
    Run(state, true);
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int w : {640, 1280})
        for (int side : {0, 16, 64, 256})
            b->Args({w, side});
    b->ArgNames({"screen", "side"})->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Present)->Apply(Sizes);
BENCHMARK(PresentWhole)->Apply(Sizes);

} // namespace

int main(int argc, char** argv) {
    // Headless: the driver that draws into memory and shows nothing.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

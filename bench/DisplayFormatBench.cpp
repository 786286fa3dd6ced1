// Drawing straight into a display-format surface, ours against pixman, side by
// side in one run.
//
//   cmake --preset bench && ninja -C build/bench DisplayFormatBench &&
//   build/bench/DisplayFormatBench
//
// The screen is 640x480, in the 32-bit 8-8-8 layout the game runs in and in
// 5-6-5. Every operation runs as Ours/<name> and Pixman/<name> on the same
// pixels (pixman gets premultiplied copies of the sources, made before
// timing, and x8r8g8b8 or r5g6b5 destinations); on 8-8-8, Generic/<name> runs
// ours with the 8-8-8 loops switched off, to show what they are worth. After
// the usual table a summary prints megapixels per second and our CPU time as a
// ratio of pixman's (below 1.0: we are faster). Add
// --benchmark_repetitions=5 on a busy machine; the fastest repetition counts.
//
// OpaqueBlit: a full-screen opaque image (the plain copy path).
// AlphaSprite: a 128x128 soft ink blot (opaque core, translucent rim,
// transparent corners) at moving positions (the alpha path with its runs).
// AdditiveSprite: the same blot drawn additively.
// RotatedSprite: the blot turned by 0.3 radians, bilinear (pixman's
// transform is of the same size but not pixel for pixel the same placement).
// FillTranslucent: a 320x240 rectangle at alpha 100.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PixelBench.h"
#include "framework/graphics/DisplayFormatDraw.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/util/Rand.h"

namespace {

using Vell::Color;
using Vell::MemoryImage;
using Vell::PixelFormat;
using Vell::Rect;

constexpr int kW = 640, kH = 480, kSprite = 128;

struct Scene {
    std::vector<uint32_t> opaquePx, spritePx;
    std::unique_ptr<MemoryImage> opaque, sprite;

    Scene() {
        Vell::MTRand rng(4242);
        opaquePx.resize(static_cast<size_t>(kW) * kH);
        for (auto& p : opaquePx)
            p = 0xFF000000u | (rng.NextWord() & 0xFFFFFF);
        spritePx.resize(static_cast<size_t>(kSprite) * kSprite);
        const double c = (kSprite - 1) / 2.0, radius = kSprite * 0.42;
        for (int y = 0; y < kSprite; ++y)
            for (int x = 0; x < kSprite; ++x) {
                const double d = std::hypot(x - c, y - c) + (rng.NextWord() % 100) / 60.0;
                const double t = (radius - d) / (kSprite * 0.12);
                const int a = t >= 1 ? 255 : t <= 0 ? 0 : static_cast<int>(t * 255);
                spritePx[static_cast<size_t>(y * kSprite + x)] =
                    Argb(a, 40 + x % 7, 20, 90 + y % 11);
            }
        opaque = std::make_unique<MemoryImage>();
        opaque->SetBits(opaquePx.data(), kW, kH);
        sprite = std::make_unique<MemoryImage>();
        sprite->SetBits(spritePx.data(), kSprite, kSprite);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// A 640x480 screen surface in one layout, filled with opaque noise.
struct Screen {
    Vell::NativeDisplay display;
    std::vector<uint8_t> mem;
    Vell::SurfaceDesc desc;
    pixman_image_t* img = nullptr;

    explicit Screen(const PixelFormat& f) {
        display.SetPixelFormat(f);
        const int bytes = f.bitsPerPixel / 8;
        desc.width = kW;
        desc.height = kH;
        desc.pitch = kW * bytes;
        mem.resize(static_cast<size_t>(desc.pitch) * kH);
        Vell::MTRand rng(99);
        for (auto& b : mem)
            b = static_cast<uint8_t>(rng.NextWord());
        desc.pixels = mem.data();
        img = pixman_image_create_bits(bytes == 4 ? PIXMAN_x8r8g8b8 : PIXMAN_r5g6b5, kW, kH,
                                       reinterpret_cast<uint32_t*>(mem.data()), desc.pitch);
    }
    ~Screen() { pixman_image_unref(img); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;
};

PixelFormat FormatOf(int64_t arg) {
    return arg == 565 ? PixelFormat::RGB565() : PixelFormat::RGB888();
}

// Runs body with the 8-8-8 loops on (Ours) or off (Generic).
struct Loops {
    bool old;
    explicit Loops(bool fast) : old(Vell::DisplayFormat::UseFastPaths(fast)) {}
    ~Loops() { Vell::DisplayFormat::UseFastPaths(old); }
};

void OpaqueBlit(benchmark::State& state, bool fast) {
    Loops loops(fast);
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    for (auto _ : state)
        Vell::DisplayFormat::Blt(screen.desc, screen.display, s.opaque.get(), 0, 0,
                                 Rect(0, 0, kW, kH), Color::White, Vell::DRAWMODE_NORMAL, false);
    SetCounters(state, kW * kH);
}
void Ours_OpaqueBlit(benchmark::State& state) {
    OpaqueBlit(state, true);
}
void Generic_OpaqueBlit(benchmark::State& state) {
    OpaqueBlit(state, false);
}
void Pixman_OpaqueBlit(benchmark::State& state) {
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    PixmanImage src(s.opaquePx, kW, kH);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_SRC, src.img, nullptr, screen.img, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
    SetCounters(state, kW * kH);
}

void Sprite(benchmark::State& state, bool fast, int mode) {
    Loops loops(fast);
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        Vell::DisplayFormat::Blt(screen.desc, screen.display, s.sprite.get(), 100 + (i & 255),
                                 100 + ((i >> 8) & 127), Rect(0, 0, kSprite, kSprite), Color::White,
                                 mode, false);
        ++i;
    }
    SetCounters(state, kSprite * kSprite);
}
void Ours_AlphaSprite(benchmark::State& state) {
    Sprite(state, true, Vell::DRAWMODE_NORMAL);
}
void Generic_AlphaSprite(benchmark::State& state) {
    Sprite(state, false, Vell::DRAWMODE_NORMAL);
}
void Ours_AdditiveSprite(benchmark::State& state) {
    Sprite(state, true, Vell::DRAWMODE_ADDITIVE);
}
void Generic_AdditiveSprite(benchmark::State& state) {
    Sprite(state, false, Vell::DRAWMODE_ADDITIVE);
}
void PixmanSprite(benchmark::State& state, pixman_op_t op) {
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    PixmanImage src(s.spritePx, kSprite, kSprite);
    int i = 0;
    for (auto _ : state) {
        pixman_image_composite32(op, src.img, nullptr, screen.img, 0, 0, 0, 0, 100 + (i & 255),
                                 100 + ((i >> 8) & 127), kSprite, kSprite);
        ++i;
    }
    SetCounters(state, kSprite * kSprite);
}
void Pixman_AlphaSprite(benchmark::State& state) {
    PixmanSprite(state, PIXMAN_OP_OVER);
}
void Pixman_AdditiveSprite(benchmark::State& state) {
    PixmanSprite(state, PIXMAN_OP_ADD);
}

// The sprite turned by 0.3 radians about its centre, bilinear.
void Ours_RotatedSprite(benchmark::State& state) {
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    for (auto _ : state)
        Vell::DisplayFormat::BltRotated(screen.desc, screen.display, s.sprite.get(), 200.0f, 150.0f,
                                        Rect(0, 0, kSprite, kSprite), Rect(0, 0, kW, kH),
                                        Color::White, Vell::DRAWMODE_NORMAL, 0.3, kSprite / 2.0f,
                                        kSprite / 2.0f);
    SetCounters(state, kSprite * kSprite);
}
void Pixman_RotatedSprite(benchmark::State& state) {
    Scene& s = TheScene();
    Screen screen(FormatOf(state.range(0)));
    PixmanImage src(s.spritePx, kSprite, kSprite);
    pixman_image_set_filter(src.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Destination to source: about the sprite's centre, placed at (200, 150);
    // the box of a sprite turned by 0.3 is about 160 pixels square.
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(-80),
                               pixman_double_to_fixed(-80));
    pixman_transform_rotate(&t, nullptr, pixman_double_to_fixed(std::cos(0.3)),
                            pixman_double_to_fixed(std::sin(0.3)));
    pixman_transform_translate(&t, nullptr, pixman_double_to_fixed(64), pixman_double_to_fixed(64));
    pixman_image_set_transform(src.img, &t);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src.img, nullptr, screen.img, 0, 0, 0, 0, 184, 134,
                                 160, 160);
    SetCounters(state, kSprite * kSprite);
}

constexpr Rect kFillRect(160, 120, 320, 240);

void FillTranslucent(benchmark::State& state, bool fast) {
    Loops loops(fast);
    Screen screen(FormatOf(state.range(0)));
    for (auto _ : state)
        Vell::DisplayFormat::FillRect(screen.desc, screen.display, kFillRect,
                                      Color(30, 60, 200, 100), Vell::DRAWMODE_NORMAL);
    SetCounters(state, kFillRect.width * kFillRect.height);
}
void Ours_FillTranslucent(benchmark::State& state) {
    FillTranslucent(state, true);
}
void Generic_FillTranslucent(benchmark::State& state) {
    FillTranslucent(state, false);
}
void Pixman_FillTranslucent(benchmark::State& state) {
    Screen screen(FormatOf(state.range(0)));
    auto c = [](int v) { return static_cast<uint16_t>((v * 100 / 255) * 257); };
    const pixman_color_t colour{c(30), c(60), c(200), static_cast<uint16_t>(100 * 257)};
    const pixman_rectangle16_t r{kFillRect.x, kFillRect.y, kFillRect.width, kFillRect.height};
    for (auto _ : state)
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, screen.img, &colour, 1, &r);
    SetCounters(state, kFillRect.width * kFillRect.height);
}

// The opaque blit's limit: one memcpy of the 32-bit source frame.
void Memcpy_OpaqueBlit(benchmark::State& state) {
    MemcpyFrame(state, kW, kH);
}

BENCHMARK(Ours_OpaqueBlit)->Arg(888)->Arg(565);
BENCHMARK(Memcpy_OpaqueBlit)->Arg(888)->Arg(565);
BENCHMARK(Generic_OpaqueBlit)->Arg(888);
BENCHMARK(Pixman_OpaqueBlit)->Arg(888)->Arg(565);
BENCHMARK(Ours_AlphaSprite)->Arg(888)->Arg(565);
BENCHMARK(Generic_AlphaSprite)->Arg(888);
BENCHMARK(Pixman_AlphaSprite)->Arg(888)->Arg(565);
BENCHMARK(Ours_AdditiveSprite)->Arg(888)->Arg(565);
BENCHMARK(Generic_AdditiveSprite)->Arg(888);
BENCHMARK(Pixman_AdditiveSprite)->Arg(888)->Arg(565);
BENCHMARK(Ours_RotatedSprite)->Arg(888)->Arg(565);
BENCHMARK(Pixman_RotatedSprite)->Arg(888)->Arg(565);
BENCHMARK(Ours_FillTranslucent)->Arg(888)->Arg(565);
BENCHMARK(Generic_FillTranslucent)->Arg(888);
BENCHMARK(Pixman_FillTranslucent)->Arg(888)->Arg(565);

// Console output plus a closing table that pairs Ours/X (and Generic/X) with Pixman/X.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t cut = name.find('_');
            if (cut == std::string::npos) continue;
            const std::string who = name.substr(0, cut), key = name.substr(cut + 1);
            // CPU time: the machine may be shared, and one core's work is what counts.
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto mp = run.counters.find("MP/s");
            const double rate = mp == run.counters.end() ? 0.0 : mp->second.value;
            Entry& e = table[key][who];
            if (e.seconds == 0 || seconds < e.seconds) e = Entry{seconds, rate};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %-8s %10s %10s %7s\n", "operation", "who", "cpu us", "MP/s", "ratio");
        for (const auto& [key, byWho] : table) {
            auto pixman = byWho.find("Pixman");
            const double base = pixman == byWho.end() ? 0.0 : pixman->second.seconds;
            for (const char* who : {"Ours", "Generic", "Pixman", "Memcpy"}) {
                auto it = byWho.find(who);
                if (it == byWho.end()) continue;
                std::printf("%-28s %-8s %10.1f %10.1f %7.2f\n", key.c_str(), who,
                            it->second.seconds * 1e6, it->second.rate,
                            base > 0 ? it->second.seconds / base : 0.0);
            }
        }
    }

  private:
    struct Entry {
        double seconds = 0, rate = 0;
    };
    std::map<std::string, std::map<std::string, Entry>> table;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

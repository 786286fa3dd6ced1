// Software pixel drawing, ours against pixman, side by side in one run.
//
//   cmake --preset bench && ninja -C build/bench PixelsBench && build/bench/PixelsBench
//
// Every operation runs twice, as Ours/<name> and Pixman/<name>, on the same
// pixels; pixman gets premultiplied copies of the inputs, made before timing.
// After the usual table a summary prints megapixels per second for both and
// our CPU time as a ratio of pixman's (below 1.0: we are faster); CPU time rather
// than wall time because the machine may be shared.
//
// For steadier figures on a busy machine add --benchmark_repetitions=5: the
// summary then keeps each operation's fastest repetition.
//
// InkRebuild/N is the playfield's ink layer as the game rebuilds it every
// tick: an opaque white 640x480 image, N ink blots filtered-stretched into it
// from 64x64 cels at 16..160 pixels, the target drawn additively over it at
// alpha 96, and the per-pixel pass that turns the blue channel into ink alpha.
// The blots swell a little each frame as in play (a side grows by 2 pixels
// every 20 or so frames). InkRebuildCold/N drops every kept stretch result
// before each frame, so it filters all N blots afresh. Its MP/s counts the
// blot squares drawn plus three full frames (fill, additive blit, pass).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PixelBench.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/util/Rand.h"

namespace {

using Vell::Color;
using Vell::MemoryImage;
using Vell::Rect;

constexpr int kW = 640, kH = 480;

// A soft round blot of ink: opaque core, alpha falling off to 0 towards the
// edge of the cel, a little ragged, transparent corners.
void DrawBlot(std::vector<uint32_t>& px, int stride, int x0, int y0, int size, Vell::MTRand& rng) {
    const double c = (size - 1) / 2.0;
    const double radius = size * (0.38 + (rng.NextWord() % 8) / 100.0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x - c, y - c) + (rng.NextWord() % 100) / 60.0;
            const double t = (radius - d) / (size * 0.12);
            const int a = t >= 1 ? 255 : t <= 0 ? 0 : static_cast<int>(t * 255);
            px[static_cast<size_t>((y0 + y) * stride + x0 + x)] =
                Argb(a, 40 + x % 7, 20, 90 + y % 11);
        }
}

std::unique_ptr<MemoryImage> FromPixels(const std::vector<uint32_t>& px, int w, int h) {
    auto img = std::make_unique<MemoryImage>();
    img->SetBits(px.data(), w, h);
    return img;
}

struct Scene {
    std::unique_ptr<MemoryImage> sprite, opaque, fullAlpha, drip, target;
    std::vector<uint32_t> spritePx, opaquePx, fullAlphaPx, dripPx, targetPx;
    static constexpr int kDripCols = 4, kDripRows = 2;

    Scene() {
        Vell::MTRand rng(1234);
        spritePx.assign(64 * 64, 0);
        DrawBlot(spritePx, 64, 0, 0, 64, rng);
        opaquePx.resize(static_cast<size_t>(kW) * kH);
        for (auto& p : opaquePx)
            p = 0xFF000000u | (rng.NextWord() & 0xFFFFFF);
        // A full frame of soft blots over a translucent wash.
        fullAlphaPx.assign(static_cast<size_t>(kW) * kH, 0);
        for (int y = 0; y + 64 <= kH; y += 64)
            for (int x = 0; x + 64 <= kW; x += 64)
                DrawBlot(fullAlphaPx, kW, x, y, 64, rng);
        for (size_t i = 0; i < fullAlphaPx.size(); ++i)
            if ((fullAlphaPx[i] >> 24) == 0)
                fullAlphaPx[i] = Argb(static_cast<int>(i % 97), 200, 180, 20);
        dripPx.assign(static_cast<size_t>(64 * kDripCols) * 64 * kDripRows, 0);
        for (int r = 0; r < kDripRows; ++r)
            for (int c = 0; c < kDripCols; ++c)
                DrawBlot(dripPx, 64 * kDripCols, c * 64, r * 64, 64, rng);
        // The target mask: opaque black star arms on opaque white.
        targetPx.assign(static_cast<size_t>(kW) * kH, 0xFFFFFFFFu);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (std::abs(x - kW / 2) < 60 || std::abs(y - kH / 2) < 50 ||
                    std::abs((x - kW / 2) - (y - kH / 2)) < 40)
                    targetPx[static_cast<size_t>(y * kW + x)] = 0xFF000000u;
        sprite = FromPixels(spritePx, 64, 64);
        opaque = FromPixels(opaquePx, kW, kH);
        fullAlpha = FromPixels(fullAlphaPx, kW, kH);
        drip = FromPixels(dripPx, 64 * kDripCols, 64 * kDripRows);
        drip->numCols = kDripCols;
        drip->numRows = kDripRows;
        target = FromPixels(targetPx, kW, kH);
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

// ---- single operations ----

void Ours_AlphaBlitSprite(benchmark::State& state) {
    Scene& s = TheScene();
    auto dst = FromPixels(s.opaquePx, kW, kH);
    int i = 0;
    for (auto _ : state) {
        dst->Blt(s.sprite.get(), 100 + (i & 63), 100 + ((i >> 6) & 63), Rect(0, 0, 64, 64),
                 Color::White, Vell::DRAWMODE_NORMAL);
        ++i;
    }
    SetCounters(state, 64 * 64);
}
void Pixman_AlphaBlitSprite(benchmark::State& state) {
    Scene& s = TheScene();
    PixmanImage src(s.spritePx, 64, 64), dst(s.opaquePx, kW, kH);
    int i = 0;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src.img, nullptr, dst.img, 0, 0, 0, 0,
                                 100 + (i & 63), 100 + ((i >> 6) & 63), 64, 64);
        ++i;
    }
    SetCounters(state, 64 * 64);
}

void Ours_AlphaBlitFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    auto dst = FromPixels(s.opaquePx, kW, kH);
    for (auto _ : state)
        dst->Blt(s.fullAlpha.get(), 0, 0, Rect(0, 0, kW, kH), Color::White, Vell::DRAWMODE_NORMAL);
    SetCounters(state, kW * kH);
}
void Pixman_AlphaBlitFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    PixmanImage src(s.fullAlphaPx, kW, kH), dst(s.opaquePx, kW, kH);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src.img, nullptr, dst.img, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
    SetCounters(state, kW * kH);
}

void Ours_AdditiveFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    auto dst = FromPixels(s.opaquePx, kW, kH);
    for (auto _ : state)
        dst->Blt(s.fullAlpha.get(), 0, 0, Rect(0, 0, kW, kH), Color::White,
                 Vell::DRAWMODE_ADDITIVE);
    SetCounters(state, kW * kH);
}
void Pixman_AdditiveFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    PixmanImage src(s.fullAlphaPx, kW, kH), dst(s.opaquePx, kW, kH);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_ADD, src.img, nullptr, dst.img, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
    SetCounters(state, kW * kH);
}

// The playfield draws its target tinted at alpha 16 over the whole screen
// every frame.
void Ours_TintedFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    auto dst = FromPixels(s.opaquePx, kW, kH);
    for (auto _ : state)
        dst->Blt(s.target.get(), 0, 0, Rect(0, 0, kW, kH), Color(255, 255, 255, 16),
                 Vell::DRAWMODE_NORMAL);
    SetCounters(state, kW * kH);
}
void Pixman_TintedFullFrame(benchmark::State& state) {
    Scene& s = TheScene();
    PixmanImage src(s.targetPx, kW, kH), dst(s.opaquePx, kW, kH);
    const pixman_color_t tint = PixmanColor(255, 255, 255, 16);
    pixman_image_t* mask = pixman_image_create_solid_fill(&tint);
    pixman_image_set_component_alpha(mask, 1);
    for (auto _ : state)
        pixman_image_composite32(PIXMAN_OP_OVER, src.img, mask, dst.img, 0, 0, 0, 0, 0, 0, kW, kH);
    pixman_image_unref(mask);
    SetCounters(state, kW * kH);
}

void Ours_FillRectTranslucent(benchmark::State& state) {
    auto dst = FromPixels(TheScene().opaquePx, kW, kH);
    for (auto _ : state)
        dst->FillRect(Rect(200, 150, 100, 100), Color(30, 60, 200, 100), Vell::DRAWMODE_NORMAL);
    SetCounters(state, 100 * 100);
}
void Pixman_FillRectTranslucent(benchmark::State& state) {
    PixmanImage dst(TheScene().opaquePx, kW, kH);
    const pixman_color_t c = PixmanColor(30, 60, 200, 100);
    const pixman_rectangle16_t r{200, 150, 100, 100};
    for (auto _ : state)
        pixman_image_fill_rectangles(PIXMAN_OP_OVER, dst.img, &c, 1, &r);
    SetCounters(state, 100 * 100);
}

void Ours_FillRectOpaque(benchmark::State& state) {
    auto dst = FromPixels(TheScene().opaquePx, kW, kH);
    for (auto _ : state)
        dst->FillRect(Rect(200, 150, 100, 100), Color(30, 60, 200), Vell::DRAWMODE_NORMAL);
    SetCounters(state, 100 * 100);
}
void Pixman_FillRectOpaque(benchmark::State& state) {
    PixmanImage dst(TheScene().opaquePx, kW, kH);
    const pixman_color_t c = PixmanColor(30, 60, 200, 255);
    const pixman_rectangle16_t r{200, 150, 100, 100};
    for (auto _ : state)
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dst.img, &c, 1, &r);
    SetCounters(state, 100 * 100);
}

// A fresh filtered stretch every time: the source changes between frames,
// so nothing kept from the last frame can be reused.
void Ours_Stretch64To160(benchmark::State& state) {
    Scene& s = TheScene();
    auto src = FromPixels(s.spritePx, 64, 64);
    auto dst = FromPixels(s.opaquePx, kW, kH);
    for (auto _ : state) {
        src->BitsChanged();
        dst->StretchBlt(src.get(), Rect(200, 150, 160, 160), Rect(0, 0, 64, 64), Rect(0, 0, kW, kH),
                        Color::White, Vell::DRAWMODE_NORMAL, false);
    }
    SetCounters(state, 160 * 160);
}
// The same stretch drawn again and again: the filtered result is kept.
void Ours_Stretch64To160Repeated(benchmark::State& state) {
    Scene& s = TheScene();
    auto dst = FromPixels(s.opaquePx, kW, kH);
    for (auto _ : state)
        dst->StretchBlt(s.sprite.get(), Rect(200, 150, 160, 160), Rect(0, 0, 64, 64),
                        Rect(0, 0, kW, kH), Color::White, Vell::DRAWMODE_NORMAL, false);
    SetCounters(state, 160 * 160);
}

void Pixman_Stretch64To160(benchmark::State& state) {
    Scene& s = TheScene();
    PixmanImage src(s.spritePx, 64, 64), dst(s.opaquePx, kW, kH);
    pixman_image_set_filter(src.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    for (auto _ : state)
        PixmanStretch(src.img, dst.img, 0, 0, 64, 200, 150, 160);
    SetCounters(state, 160 * 160);
}

// ---- the memory's limit ----

// The full-frame passes against one memcpy of the same 640x480 frame, and the
// opaque fill against storing the same words row by row.
void Memcpy_FullFrame(benchmark::State& state) {
    MemcpyFrame(state, kW, kH);
}
void Memset_FillRectOpaque(benchmark::State& state) {
    std::vector<uint32_t> dst(TheScene().opaquePx);
    const uint32_t word = Argb(255, 30, 60, 200);
    for (auto _ : state) {
        for (int y = 150; y < 250; ++y)
            std::fill_n(dst.data() + static_cast<size_t>(y) * kW + 200, 100, word);
        benchmark::ClobberMemory();
    }
    SetCounters(state, 100 * 100);
}

// ---- the ink rebuild ----

struct Blot {
    float x, y, side;
    int col, row;
};

std::vector<Blot> MakeBlots(int n) {
    Vell::MTRand rng(static_cast<uint32_t>(n) * 7 + 1);
    std::vector<Blot> blots(static_cast<size_t>(n));
    for (auto& b : blots) {
        b.x = static_cast<float>(rng.NextWord() % kW);
        b.y = static_cast<float>(rng.NextWord() % kH);
        b.side = 16.0f + static_cast<float>(rng.NextWord() % 1440) / 10.0f;
        b.col = static_cast<int>(rng.NextWord() % Scene::kDripCols);
        b.row = static_cast<int>(rng.NextWord() % Scene::kDripRows);
    }
    return blots;
}

// Swelling as in play: sides grow by 0.096 pixels a frame and are drawn at
// the next even whole size; a blot that reaches 160 starts again at 16.
Rect GrowAndPlace(Blot& b) {
    b.side += 0.096f;
    if (b.side > 160.0f) b.side = 16.0f;
    int side = static_cast<int>(std::ceil(b.side));
    side += side & 1;
    return Rect(static_cast<int>(b.x) - side / 2, static_cast<int>(b.y) - side / 2, side, side);
}

void OursInk(benchmark::State& state, bool cold) {
    Scene& s = TheScene();
    auto blots = MakeBlots(static_cast<int>(state.range(0)));
    MemoryImage ink;
    ink.Create(kW, kH);
    const Rect whole(0, 0, kW, kH);
    int64_t pixels = 0;
    for (auto _ : state) {
        if (cold) s.drip->PurgeBits();
        ink.FillRect(whole, Color::White, Vell::DRAWMODE_NORMAL);
        for (auto& b : blots) {
            const Rect dest = GrowAndPlace(b);
            pixels += static_cast<int64_t>(dest.width) * dest.height;
            ink.StretchBlt(s.drip.get(), dest, s.drip->GetCelRect(b.col, b.row), whole,
                           Color::White, Vell::DRAWMODE_NORMAL, false);
        }
        ink.Blt(s.target.get(), 0, 0, whole, Color(255, 255, 255, 96), Vell::DRAWMODE_ADDITIVE);
        InkPass(ink.GetBits(), kW * kH);
        ink.BitsChanged();
    }
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6 +
                                                    3.0 * kW * kH * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}
void Ours_InkRebuild(benchmark::State& state) {
    OursInk(state, false);
}
void Ours_InkRebuildCold(benchmark::State& state) {
    OursInk(state, true);
}

void Pixman_InkRebuild(benchmark::State& state) {
    Scene& s = TheScene();
    auto blots = MakeBlots(static_cast<int>(state.range(0)));
    std::vector<uint32_t> white(static_cast<size_t>(kW) * kH, 0xFFFFFFFFu);
    PixmanImage ink(white, kW, kH), drip(s.dripPx, 64 * Scene::kDripCols, 64 * Scene::kDripRows),
        target(s.targetPx, kW, kH);
    pixman_image_set_filter(drip.img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const pixman_color_t whiteColor = PixmanColor(255, 255, 255, 255);
    const pixman_color_t maskColor = PixmanColor(255, 255, 255, 96);
    pixman_image_t* mask = pixman_image_create_solid_fill(&maskColor);
    const pixman_rectangle16_t whole{0, 0, kW, kH};
    int64_t pixels = 0;
    for (auto _ : state) {
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, ink.img, &whiteColor, 1, &whole);
        for (auto& b : blots) {
            const Rect dest = GrowAndPlace(b);
            pixels += static_cast<int64_t>(dest.width) * dest.height;
            PixmanStretch(drip.img, ink.img, b.col * 64, b.row * 64, 64, dest.x, dest.y,
                          dest.width);
        }
        pixman_image_composite32(PIXMAN_OP_ADD, target.img, mask, ink.img, 0, 0, 0, 0, 0, 0, kW,
                                 kH);
        InkPass(ink.px.data(), kW * kH);
    }
    pixman_image_unref(mask);
    state.counters["MP/s"] = benchmark::Counter(static_cast<double>(pixels) / 1e6 +
                                                    3.0 * kW * kH * state.iterations() / 1e6,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(Ours_AlphaBlitSprite);
BENCHMARK(Pixman_AlphaBlitSprite);
BENCHMARK(Ours_AlphaBlitFullFrame);
BENCHMARK(Pixman_AlphaBlitFullFrame);
BENCHMARK(Ours_AdditiveFullFrame);
BENCHMARK(Pixman_AdditiveFullFrame);
BENCHMARK(Ours_TintedFullFrame);
BENCHMARK(Pixman_TintedFullFrame);
BENCHMARK(Ours_FillRectTranslucent);
BENCHMARK(Pixman_FillRectTranslucent);
BENCHMARK(Ours_FillRectOpaque);
BENCHMARK(Pixman_FillRectOpaque);
BENCHMARK(Memset_FillRectOpaque);
BENCHMARK(Memcpy_FullFrame)->Name("Memcpy_AlphaBlitFullFrame");
BENCHMARK(Memcpy_FullFrame)->Name("Memcpy_AdditiveFullFrame");
BENCHMARK(Memcpy_FullFrame)->Name("Memcpy_TintedFullFrame");
BENCHMARK(Ours_Stretch64To160);
BENCHMARK(Ours_Stretch64To160Repeated);
BENCHMARK(Pixman_Stretch64To160);
BENCHMARK(Ours_InkRebuild)->Arg(50)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(Ours_InkRebuildCold)
    ->Arg(50)
    ->Arg(200)
    ->Arg(300)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(Pixman_InkRebuild)->Arg(50)->Arg(200)->Arg(300)->Arg(500)->Unit(benchmark::kMillisecond);

// Console output plus a closing table that pairs Ours/X with Pixman/X.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            const size_t cut = name.find('_');
            if (cut == std::string::npos) continue;
            std::string key = name.substr(cut + 1);
            bool alt = false;
            for (const char* tag : {"Cold", "Repeated"}) {
                const size_t at = key.find(tag);
                if (at != std::string::npos) {
                    key.erase(at, std::string(tag).size());
                    alt = true;
                    table[key].altName = tag;
                }
            }
            Entry& e = table[key];
            // CPU time: the machine may be shared, and one core's work is what counts.
            const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            auto mp = run.counters.find("MP/s");
            const double rate = mp == run.counters.end() ? 0.0 : mp->second.value;
            // With --benchmark_repetitions the fastest repetition counts: on a
            // shared machine the slow ones measure the neighbours.
            auto keep = [&](double& sec, double& r) {
                if (sec == 0 || seconds < sec) sec = seconds, r = rate;
            };
            double unused = 0;
            if (name.rfind("Ours", 0) == 0)
                alt ? keep(e.altSeconds, e.altRate) : keep(e.oursSeconds, e.oursRate);
            else if (name.rfind("Pixman", 0) == 0)
                keep(e.pixmanSeconds, e.pixmanRate);
            else
                keep(e.limitSeconds, unused);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        // The last two columns: the memory's limit for the same frame (a
        // memcpy, or a store of the same words) and our time as a multiple of it.
        std::printf("\n%-30s %12s %13s %11s %11s %7s %9s %7s\n", "operation", "ours cpu us",
                    "pixman cpu us", "ours MP/s", "pixman MP/s", "ratio", "limit us", "x limit");
        for (const auto& [name, e] : table) {
            auto row = [&](const std::string& label, double seconds, double rate) {
                if (seconds <= 0) return;
                std::printf("%-30s %12.1f %13.1f %11.1f %11.1f %7.2f", label.c_str(), seconds * 1e6,
                            e.pixmanSeconds * 1e6, rate, e.pixmanRate,
                            e.pixmanSeconds > 0 ? seconds / e.pixmanSeconds : 0.0);
                if (e.limitSeconds > 0)
                    std::printf(" %9.1f %7.2f", e.limitSeconds * 1e6, seconds / e.limitSeconds);
                std::printf("\n");
            };
            row(name, e.oursSeconds, e.oursRate);
            row(name + " (" + e.altName + ")", e.altSeconds, e.altRate);
        }
    }

  private:
    struct Entry {
        double oursSeconds = 0, altSeconds = 0, pixmanSeconds = 0, limitSeconds = 0, oursRate = 0,
               altRate = 0, pixmanRate = 0;
        std::string altName;
    };
    std::map<std::string, Entry> table;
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

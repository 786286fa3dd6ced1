#pragma once
// What the pixel benchmarks share: colours, the throughput counter, and a
// pixman image over premultiplied copies of straight-alpha 0xAARRGGBB pixels
// (the peer side).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <vector>

inline uint32_t Argb(int a, int r, int g, int b) {
    return (static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
           (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

// Megapixels a second, counted from the pixels one iteration touches.
inline void SetCounters(benchmark::State& state, double pixelsPerIteration) {
    state.counters["MP/s"] =
        benchmark::Counter(pixelsPerIteration / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

struct PixmanImage {
    std::vector<uint32_t> px;
    pixman_image_t* img = nullptr;
    PixmanImage(const std::vector<uint32_t>& straight, int w, int h) : px(straight) {
        for (auto& p : px) {
            const uint32_t a = p >> 24;
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            p = (a << 24) | (pm((p >> 16) & 255) << 16) | (pm((p >> 8) & 255) << 8) | pm(p & 255);
        }
        img = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, px.data(), w * 4);
    }
    ~PixmanImage() { pixman_image_unref(img); }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

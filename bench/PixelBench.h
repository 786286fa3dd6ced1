#pragma once
// What the pixel benchmarks share: colours, the throughput counter, and a
// pixman image over premultiplied copies of straight-alpha 0xAARRGGBB pixels
// (the peer side).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstring>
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

// The memory's limit for a pass over a w x h frame of 32-bit pixels: one
// memcpy of the frame into another frame. Rows named Memcpy_<operation> sit
// beside the operation they bound.
inline void MemcpyFrame(benchmark::State& state, int w, int h) {
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> from(n, 0xFF203040u), to(n);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), n * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(to.data());
    SetCounters(state, static_cast<double>(n));
}

// A straight-alpha colour as pixman's premultiplied 16-bit channels.
inline pixman_color_t PixmanColor(int r, int g, int b, int a) {
    auto c = [a](int v) { return static_cast<uint16_t>((v * a / 255) * 257); };
    return pixman_color_t{c(r), c(g), c(b), static_cast<uint16_t>(a * 257)};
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

// A bilinear stretch of the srcSize square at (srcX, srcY) of src onto the
// size square at (x, y) of dst, drawn over it.
inline void PixmanStretch(pixman_image_t* src, pixman_image_t* dst, int srcX, int srcY, int srcSize,
                          int x, int y, int size) {
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(srcSize) / size),
                                pixman_double_to_fixed(static_cast<double>(srcSize) / size));
    pixman_image_set_transform(src, &t);
    // The source coordinates of the composite are in destination scale.
    pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, srcX * size / srcSize,
                             srcY * size / srcSize, 0, 0, x, y, size, size);
}

// The ink layer's last pass: the blue channel becomes the ink's alpha (near
// white is no ink), colour black.
inline void InkPass(uint32_t* p, int n) {
    for (int i = 0; i < n; ++i)
        p[i] = (p[i] & 0xFF) >= 240 ? 0u : (~p[i]) << 24;
}

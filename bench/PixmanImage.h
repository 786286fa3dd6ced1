#pragma once
// A pixman image over premultiplied copies of straight-alpha 0xAARRGGBB
// pixels: the peer side of the pixel benchmarks.
#include <pixman.h>

#include <cstdint>
#include <vector>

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

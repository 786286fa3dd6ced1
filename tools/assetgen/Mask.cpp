/*
 * Implements the coverage operations on Mask: bilinear sampling, turning a distance function into
 * antialiased coverage, a separable box blur, block averaging, a soft threshold, and compositing
 * by maximum or multiplicative removal. FromDistance and Downsample return new masks, and the rest
 * change the mask in place. Reads through Get treat anything off the mask as 0, so samples taken
 * near the border fade toward empty.
 */
#include "Mask.h"

#include <algorithm>
#include <cmath>

namespace AssetGen {

// The half-pixel shift puts pixel centres on whole numbers: Sample(3.5, 2.5) gives x0 = 3, y0 = 2
// and tx = ty = 0, so it returns exactly At(3, 2).
float Mask::Sample(double x, double y) const {
    x -= 0.5;
    y -= 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float tx = static_cast<float>(x - x0), ty = static_cast<float>(y - y0);
    const float a = Get(x0, y0), b = Get(x0 + 1, y0), c = Get(x0, y0 + 1), d = Get(x0 + 1, y0 + 1);
    return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

Mask Mask::FromDistance(int width, int height, double soft,
                        const std::function<double(double, double)>& distance) {
    Mask m(width, height);
    const double half = soft * 0.5;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = distance(x + 0.5, y + 0.5);
            // d = -half gives 1, d = +half gives 0, and the edge d = 0 gives 0.5; with soft 2 and
            // d = 0.5, t is 0.25, which the smoothstep turns into 0.15625.
            double t = std::clamp((half - d) / soft, 0.0, 1.0);
            t = t * t * (3 - 2 * t);
            m.At(x, y) = static_cast<float>(t);
        }
    return m;
}

// A sliding window sum over 2r+1 pixels. Pixels past either end count as 0, but the divisor stays
// 2r+1, so values darken toward the border.
void Mask::BoxPass(int radius, bool horizontal) {
    if (radius <= 0) return;
    const int n = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    std::vector<float> line(static_cast<size_t>(n)), out(static_cast<size_t>(n));
    const float inv = 1.0f / static_cast<float>(2 * radius + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < n; ++i) line[i] = horizontal ? At(i, l) : At(l, i);
        double sum = 0;
        // The window for i = 0, clipped to the line.
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < n) sum += line[i];
        for (int i = 0; i < n; ++i) {
            out[i] = static_cast<float>(sum) * inv;
            // After out[i] is written, the window moves to i+1 by adding the pixel entering on the
            // right and dropping the one leaving on the left.
            const int add = i + radius + 1, sub = i - radius;
            if (add < n) sum += line[add];
            if (sub >= 0) sum -= line[sub];
        }
        for (int i = 0; i < n; ++i) (horizontal ? At(i, l) : At(l, i)) = out[i];
    }
}

void Mask::Blur(double radius) {
    if (radius <= 0) return;
    // Three box passes of width w have variance 3 * (w*w - 1) / 12.
    const int r = std::max(1, static_cast<int>(std::lround(radius * 0.58)));
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(r, true);
        BoxPass(r, false);
    }
}

Mask Mask::Downsample(int factor) const {
    // Integer division: at factor 4, a 10-wide mask gives width 2, and its last two columns are
    // never read.
    Mask out(width / factor, height / factor);
    const float inv = 1.0f / static_cast<float>(factor * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            float s = 0;
            for (int j = 0; j < factor; ++j)
                for (int i = 0; i < factor; ++i) s += At(x * factor + i, y * factor + j);
            out.At(x, y) = s * inv;
        }
    return out;
}

void Mask::Threshold(float lo, float hi) {
    for (float& f : v) {
        // With lo 0.4 and hi 0.6, a value of 0.45 gives t = 0.25 and ends as 0.15625; values at or
        // past hi become 1.
        float t = std::clamp((f - lo) / (hi - lo), 0.f, 1.f);
        f = t * t * (3 - 2 * t);
    }
}

void Mask::Union(const Mask& other, int dx, int dy) {
    for (int y = 0; y < other.height; ++y)
        for (int x = 0; x < other.width; ++x) {
            // Pixel (x, y) of other lands at (x+dx, y+dy); any part falling outside this mask is
            // skipped.
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            At(tx, ty) = std::max(At(tx, ty), other.At(x, y));
        }
}

void Mask::Subtract(const Mask& other, int dx, int dy) {
    for (int y = 0; y < other.height; ++y)
        for (int x = 0; x < other.width; ++x) {
            const int tx = x + dx, ty = y + dy;
            if (tx < 0 || ty < 0 || tx >= width || ty >= height) continue;
            // Full coverage in other clears the pixel, and 0.5 halves it.
            At(tx, ty) *= 1.f - other.At(x, y);
        }
}

void Mask::Scale(float f) {
    for (float& x : v) x *= f;
}

void Mask::Clamp() {
    for (float& x : v) x = std::clamp(x, 0.f, 1.f);
}

} // namespace AssetGen

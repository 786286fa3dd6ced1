#pragma once
// A single-channel coverage picture (0 empty .. 1 full) that shapes are
// rendered into before they are painted in a colour.
#include <functional>
#include <vector>

namespace AssetGen {

class Mask {
public:
    Mask() = default;
    Mask(int width, int height) : width(width), height(height), v(static_cast<size_t>(width) * height, 0.f) {}

    int Width() const { return width; }
    int Height() const { return height; }
    float& At(int x, int y) { return v[static_cast<size_t>(y) * width + x]; }
    float At(int x, int y) const { return v[static_cast<size_t>(y) * width + x]; }
    // 0 outside the mask.
    float Get(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.f : At(x, y);
    }
    // Bilinear sample at a continuous position (pixel centres at +0.5).
    float Sample(double x, double y) const;

    // Coverage from a signed distance (negative inside) evaluated at every
    // pixel centre: a band of about soft pixels makes the antialiased edge.
    static Mask FromDistance(int width, int height, double soft,
                             const std::function<double(double x, double y)>& distance);

    // Three box passes in each direction: close to a Gaussian of that radius.
    void Blur(double radius);
    // Averages factor-by-factor blocks (the mask must divide evenly).
    Mask Downsample(int factor) const;
    // Every value v becomes smoothstep(lo, hi, v): a soft threshold.
    void Threshold(float lo, float hi);
    void Union(const Mask& other, int dx = 0, int dy = 0); // per-pixel max
    void Subtract(const Mask& other, int dx = 0, int dy = 0); // v * (1 - other)
    void Scale(float f);
    void Clamp();

private:
    void BoxPass(int radius, bool horizontal);
    int width = 0;
    int height = 0;
    std::vector<float> v;
};

} // namespace AssetGen

/*
 * Makes seeded, tileable value noise. Lattice hashes an integer cell and the seed into a value in
 * [-1, 1). At blends the four cells around a point with a quintic fade, and wraps the cell indices
 * when a period is given. Fractal adds octaves of At at doubling frequency and divides by the
 * total amplitude.
 */
#include "Noise.h"

#include <cmath>

namespace AssetGen {

namespace {

// Maps v into [0, period) even when v is negative, because C++ % keeps the sign of the dividend.
// For example, Wrap(-1, 4) gives -1 % 4 = -1, and adding 4 gives 3. A period of 0 or less returns
// v unchanged.
int64_t Wrap(int64_t v, int period) {
    if (period <= 0) return v;
    int64_t m = v % period;
    return m < 0 ? m + period : m;
}

// Computes 6t^5 - 15t^4 + 10t^3. This is 0 at t=0 and 1 at t=1, and its first and second
// derivatives are zero at both ends, so cell borders show no crease.
double Fade(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

} // namespace

double Noise::Lattice(int64_t ix, int64_t iy) const {
    uint64_t h = seed ^ (static_cast<uint64_t>(ix) * 0x9E3779B97F4A7C15ull) ^
                 (static_cast<uint64_t>(iy) * 0xC2B2AE3D27D4EB4Full);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    // h >> 11 keeps 53 bits, so the scaled value lies in [0, 2) before 1 is subtracted.
    return static_cast<double>(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

double Noise::At(double x, double y, int periodX, int periodY) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int64_t x0 = static_cast<int64_t>(fx), y0 = static_cast<int64_t>(fy);
    const double tx = Fade(x - fx), ty = Fade(y - fy);
    // Wrapping both corners makes the last cell blend into cell 0. For example, with period 4 and
    // x = 3.5, x0 = 3 and bx = Wrap(4, 4) = 0.
    const int64_t ax = Wrap(x0, periodX), bx = Wrap(x0 + 1, periodX);
    const int64_t ay = Wrap(y0, periodY), by = Wrap(y0 + 1, periodY);
    const double v00 = Lattice(ax, ay), v10 = Lattice(bx, ay);
    const double v01 = Lattice(ax, by), v11 = Lattice(bx, by);
    const double top = v00 + (v10 - v00) * tx;
    const double bottom = v01 + (v11 - v01) * tx;
    return top + (bottom - top) * ty;
}

double Noise::Fractal(double x, double y, int octaves, double gain, int periodX,
                      int periodY) const {
    double sum = 0, amp = 1, norm = 0, freq = 1;
    for (int i = 0; i < octaves; ++i) {
        // Each octave is shifted so that lattice points of different octaves
        // do not line up into a visible grid.
        sum += amp * At(x * freq + i * 17.31, y * freq + i * 9.73,
                        periodX > 0 ? static_cast<int>(periodX * freq) : 0,
                        periodY > 0 ? static_cast<int>(periodY * freq) : 0);
        norm += amp;
        amp *= gain;
        freq *= 2;
    }
    return sum / norm;
}

} // namespace AssetGen

#pragma once
// Smooth value noise on an integer lattice that may wrap, so that textures made
// from it tile without a seam. Fractal sums add octaves of halving amplitude.
#include <cstdint>

namespace AssetGen {

class Noise {
public:
    explicit Noise(uint64_t seed) : seed(seed) {}

    // Noise in [-1, 1] at (x, y) in lattice units; a period above 0 wraps
    // that axis every period cells.
    double At(double x, double y, int periodX = 0, int periodY = 0) const;
    // Octaves of At: the first at scale cells per unit, each next at twice
    // the frequency and gain times the amplitude. Periods (in the first
    // octave's cells) double with the frequency, so the sum still wraps.
    double Fractal(double x, double y, int octaves, double gain = 0.5, int periodX = 0,
                   int periodY = 0) const;

private:
    double Lattice(int64_t ix, int64_t iy) const;
    uint64_t seed;
};

} // namespace AssetGen

#pragma once
// The generator's own seeded random numbers (SplitMix64). Every piece of art
// takes a fresh Random with its own seed, so one picture can change without
// disturbing the others, and the game's process-wide Rand is never touched.
#include <cstdint>

namespace AssetGen {

class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}

    uint64_t Next64();
    uint32_t Next() { return static_cast<uint32_t>(Next64() >> 32); }
    // Uniform in [0, 1).
    double Unit() { return static_cast<double>(Next64() >> 11) * (1.0 / 9007199254740992.0); }
    double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }
    int Int(int lo, int hiInclusive);
    // Roughly normal (sum of four uniforms), mean 0, deviation about 1.
    double Gauss();

private:
    uint64_t state;
};

} // namespace AssetGen

/*
 * Next64 adds a fixed increment to the state and scrambles it with shift-xor-multiply steps. Int,
 * Unit and Gauss build on it.
 */
#include "Random.h"

namespace AssetGen {

uint64_t Random::Next64() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int Random::Int(int lo, int hiInclusive) {
    if (hiInclusive <= lo) return lo;
    // For example, Int(3, 5) gives span 3 and then 3 + Next() % 3, one of 3, 4 or 5.
    const uint32_t span = static_cast<uint32_t>(hiInclusive - lo) + 1u;
    return lo + static_cast<int>(Next() % span);
}

double Random::Gauss() {
    double s = Unit() + Unit() + Unit() + Unit() - 2.0;
    return s * 1.7320508075688772; // the sum of four has variance 1/3
}

} // namespace AssetGen

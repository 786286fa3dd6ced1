/*
 * The shared generator and its draw counter are function-local statics. SeedRand resets both, and
 * only Rand advances the count; MTRand values used directly count nothing.
 */
#include "framework/util/Rand.h"

namespace Vell {

void MTRand::Seed(uint32_t seed) {
    if (seed == 0) seed = 4357;
    mt[0] = seed;
    // Seed 0 thus gives word 1 = 4357 × 69069 = 300933633, which is below 2^32, so there is no
    // wrap.
    for (int i = 1; i < N; ++i) mt[i] = mt[i - 1] * 69069u;
    index = N;
}

uint32_t MTRand::NextWord() {
    constexpr int M = 397;
    constexpr uint32_t kMatrixA = 0x9908B0DFu, kUpper = 0x80000000u, kLower = 0x7FFFFFFFu;
    // An index of N, as Seed leaves it, regenerates all 624 words before the first draw; the three
    // steps split the loop where k+M runs past the end of the array.
    if (index >= N) {
        int k = 0;
        for (; k < N - M; ++k) {
            uint32_t y = (mt[k] & kUpper) | (mt[k + 1] & kLower);
            mt[k] = mt[k + M] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        }
        for (; k < N - 1; ++k) {
            uint32_t y = (mt[k] & kUpper) | (mt[k + 1] & kLower);
            mt[k] = mt[k + (M - N)] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        }
        uint32_t y = (mt[N - 1] & kUpper) | (mt[0] & kLower);
        mt[N - 1] = mt[M - 1] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
        index = 0;
    }
    uint32_t y = mt[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

namespace {
MTRand& SharedRand() {
    static MTRand rng(4357);
    return rng;
}

uint64_t& SharedDrawCount() {
    static uint64_t count = 0;
    return count;
}
} // namespace

void SeedRand(uint32_t seed) {
    SharedRand().Seed(seed);
    SharedDrawCount() = 0;
}
int Rand() {
    // The count goes up before the draw, so it matches the number of Rand calls since the last
    // seeding.
    ++SharedDrawCount();
    return SharedRand().Next();
}
uint64_t RandDrawCount() { return SharedDrawCount(); }

} // namespace Vell

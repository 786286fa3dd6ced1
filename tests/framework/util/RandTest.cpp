#include <gtest/gtest.h>

#include "framework/util/Rand.h"

using Vell::MTRand;

// Reference values of the published MT19937 for init_genrand(5489) do not apply
// here (this generator seeds by the 69069 multiplier), so the checks are the
// seeding rule itself and properties a faulty twist or tempering would break.
TEST(Rand, SeedZeroIsSeed4357) {
    MTRand a(0), b(4357);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(a.NextWord(), b.NextWord());
}

TEST(Rand, ResultsAre31Bit) {
    MTRand r(1);
    bool sawHighBit30 = false;
    for (int i = 0; i < 5000; ++i) {
        uint32_t w = r.NextWord();
        int v = static_cast<int>(w & 0x7FFFFFFFu);
        ASSERT_GE(v, 0);
        if (v & 0x40000000) sawHighBit30 = true;
    }
    EXPECT_TRUE(sawHighBit30);
}

TEST(Rand, SharedGeneratorFollowsSeed) {
    Vell::SeedRand(12345);
    MTRand ref(12345);
    for (int i = 0; i < 700; ++i) ASSERT_EQ(Vell::Rand(), ref.Next()) << "draw " << i;
}

// First draws for seed 4357 with 69069 seeding, computed independently from the
// algorithm's definition (a second implementation in the test).
TEST(Rand, MatchesIndependentReference) {
    uint32_t mt[624];
    mt[0] = 4357;
    for (int i = 1; i < 624; ++i) mt[i] = mt[i - 1] * 69069u;
    auto twist = [&] {
        for (int k = 0; k < 624; ++k) {
            uint32_t y = (mt[k] & 0x80000000u) | (mt[(k + 1) % 624] & 0x7FFFFFFFu);
            mt[k] = mt[(k + 397) % 624] ^ (y >> 1) ^ ((y & 1u) ? 0x9908B0DFu : 0u);
        }
    };
    twist();
    MTRand r(4357);
    for (int i = 0; i < 624 * 2; ++i) {
        if (i == 624) twist();
        uint32_t y = mt[i % 624];
        y ^= y >> 11;
        y ^= (y << 7) & 0x9D2C5680u;
        y ^= (y << 15) & 0xEFC60000u;
        y ^= y >> 18;
        ASSERT_EQ(r.NextWord(), y) << "draw " << i;
    }
}

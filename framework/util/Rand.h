#pragma once
// The one process-wide random number generator of all game logic: MT19937 with
// the seeding below. Demos replay only when every draw happens in the same
// order, so nothing but game logic may draw from it.
#include <cstdint>

namespace Vell {

// Word 0 is the seed (0 becomes 4357), word i is word i-1 times 69069 mod 2^32.
void SeedRand(uint32_t seed);
// The tempered MT19937 word with its top bit cleared: 0 .. 2^31-1.
int Rand();
// Draws taken from the shared generator since it was last seeded: with the
// seed it pins the generator's state (replays compare it tick by tick).
uint64_t RandDrawCount();

// The generator as a value, for code (tools, tests) that must not disturb the
// process-wide sequence.
class MTRand {
public:
    explicit MTRand(uint32_t seed = 4357) { Seed(seed); }
    void Seed(uint32_t seed);
    uint32_t NextWord();  // full 32-bit tempered word
    int Next() { return static_cast<int>(NextWord() & 0x7FFFFFFFu); }

private:
    static constexpr int N = 624;
    uint32_t mt[N];
    int index = N;
};

} // namespace Vell

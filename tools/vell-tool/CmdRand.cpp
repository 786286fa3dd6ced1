/*
 * Seeds the game's random generator and prints its next COUNT values, one per line, so a sequence
 * can be compared with the game's.
 */
#include <cstdio>

#include "Tool.h"
#include "framework/util/Rand.h"

namespace VellTool {
namespace {

int RunRand(const Args& args) {
    long long seed = 0, count = 0;
    // SEED must lie in 0..4294967295 to fit the uint32_t seed; a COUNT of 0 prints nothing.
    if (args.size() != 2 || !ParseInt(args[0], seed) || !ParseInt(args[1], count) || seed < 0 ||
        seed > 0xFFFFFFFFLL || count < 0)
        return UsageError("rand");
    Vell::SeedRand(static_cast<uint32_t>(seed));
    for (long long i = 0; i < count; ++i) std::printf("%d\n", Vell::Rand());
    return 0;
}

const ToolCommand kRand("rand", "rand SEED COUNT", RunRand);

} // namespace
} // namespace VellTool

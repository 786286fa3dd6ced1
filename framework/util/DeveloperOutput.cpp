/*
 * Developer notes go to standard error when SetDeveloperOutput or the VELL_VERBOSE variable turns
 * them on; each print checks both.
 */
#include "framework/util/DeveloperOutput.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vell {

namespace {

// Atomic, so it can be set and read from any thread without a data race.
std::atomic<bool> asked{false};

bool AskedByEnvironment() {
    // Read once: the environment does not change under a running program.
    static const bool on = [] {
        const char* v = std::getenv("VELL_VERBOSE");
        // Any non-empty value except exactly "0" turns output on, so "1" or "yes" do.
        return v && *v && std::strcmp(v, "0") != 0;
    }();
    return on;
}

} // namespace

void SetDeveloperOutput(bool on) {
    asked = on;
}

bool DeveloperOutputOn() {
    return asked || AskedByEnvironment();
}

void DeveloperPrintf(const char* format, ...) {
    if (!DeveloperOutputOn()) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

} // namespace Vell

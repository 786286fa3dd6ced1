#pragma once
// Developer output: the closing statistics, loading times and other notes a
// player has no use for. Quiet unless a developer asks, with the -verbose
// command-line switch or VELL_VERBOSE=1 in the environment; then it goes to
// standard error.
namespace Vell {

// Asked for on the command line (or in code).
void SetDeveloperOutput(bool on);
// Asked for by either way.
bool DeveloperOutputOn();
// printf to standard error, only when asked for.
void DeveloperPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Vell

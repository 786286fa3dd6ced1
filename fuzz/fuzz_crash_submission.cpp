// The crash window program's submission file: any bytes are either refused or
// give a submission that writes back to a file reading as the same, and whose
// report request can be built.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/crash/CrashReporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Vell::CrashSubmission s;
    if (!s.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    const std::string written = s.Serialize();
    Vell::CrashSubmission again;
    if (!again.Parse(written) || again.Serialize() != written) __builtin_trap();
    const std::string request = Vell::BuildCrashReportRequest(s, "");
    if (request.find(Vell::kCrashBoundary) == std::string::npos) __builtin_trap();
    return 0;
}

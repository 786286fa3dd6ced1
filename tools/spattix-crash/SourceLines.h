#pragma once
// Source lines for a crash report, found in a healthy process: the crash
// reporter only notes where each frame of the stack lies in its module file
// (CrashSubmission::frames); here the modules' debugging information (DWARF,
// read with elfutils' libdw) names the source file and line of each.
#include <string>

namespace SpattixCrash {

// The report with a line "    FILE line N +0xOFFSET" after each stack line
// whose frame the debugging information covers (OFFSET: from the start of
// that line's code), and the function appended to a stack line that named
// none. Frames without debugging information are left as they are.
std::string AddSourceLines(const std::string& report, const std::string& frames);

} // namespace SpattixCrash

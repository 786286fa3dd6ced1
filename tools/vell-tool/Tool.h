#pragma once
// vell-tool's subcommand registry. Each Cmd*.cpp defines one subcommand and
// registers it with a static ToolCommand object. Exit codes: 0 success,
// 1 reported failure, 2 bad usage.
#include <string>
#include <vector>

namespace VellTool {

using Args = std::vector<std::string>; // the arguments after the subcommand name

struct ToolCommand {
    ToolCommand(const char* name, const char* usage, int (*run)(const Args&));
    const char* name;
    const char* usage;
    int (*run)(const Args&);
};

// Prints "usage: vell-tool <usage>" for the command on stderr and returns 2.
int UsageError(const char* name);

// C-style escaping of non-printable characters for printed fields (\n, \t, \\, \xHH).
std::string Escape(const std::string& text);

// Strict decimal parse; false when the text is not a whole number in range.
bool ParseInt(const std::string& text, long long& out);

} // namespace VellTool

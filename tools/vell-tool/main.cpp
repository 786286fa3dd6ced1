/*
 * Dispatches vell-tool subcommands: each ToolCommand adds itself by name to a shared registry when
 * constructed, and main runs the handler named by argv[1] with the remaining arguments. A missing
 * or unknown command prints every registered usage and exits with 2.
 */
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Tool.h"

namespace VellTool {

// Function-local static, so the map exists before any static ToolCommand constructor in another
// file uses it.
static std::map<std::string, const ToolCommand*>& Registry() {
    static std::map<std::string, const ToolCommand*> commands;
    return commands;
}

ToolCommand::ToolCommand(const char* n, const char* u, int (*r)(const Args&))
    : name(n), usage(u), run(r) {
    // A duplicate name replaces the earlier command.
    Registry()[n] = this;
}

int UsageError(const char* name) {
    auto it = Registry().find(name);
    if (it != Registry().end()) std::fprintf(stderr, "usage: vell-tool %s\n", it->second->usage);
    return 2;
}

std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default:
            // Other control and non-ASCII bytes become hex, so byte 0x07 prints as \x07.
            if (c < 0x20 || c >= 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out;
}

bool ParseInt(const std::string& text, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // Fails on overflow or trailing text such as "12a"; out is left untouched on failure.
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

} // namespace VellTool

int main(int argc, char** argv) {
    using namespace VellTool;
    if (argc < 2 || Registry().find(argv[1]) == Registry().end()) {
        std::fprintf(stderr, "usage: vell-tool COMMAND [ARGS]\ncommands:\n");
        for (const auto& [name, cmd] : Registry()) std::fprintf(stderr, "  %s\n", cmd->usage);
        return 2;
    }
    Args args(argv + 2, argv + argc);
    return Registry()[argv[1]]->run(args);
}

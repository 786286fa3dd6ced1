// The operations of the platform contract that every POSIX backend shares.
#include <mutex>

#include "framework/platform/Platform.h"

namespace Vell {

namespace {

std::mutex commandLineLock;
std::string processCommandLine;

} // namespace

void SetProcessArguments(int argc, const char* const* argv) {
    // The application parses one line, the way the system once handed it
    // over, so an argument holding spaces is quoted.
    std::string line;
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        std::string arg = argv[i];
        if (i > 0) line += ' ';
        if (arg.empty() || arg.find(' ') != std::string::npos) line += '"' + arg + '"';
        else line += arg;
    }
    std::lock_guard<std::mutex> guard(commandLineLock);
    processCommandLine = line;
}

std::unique_ptr<SettingsStore> Platform::OpenSettingsStore(const std::string& key) {
    return CreateFileSettingsStore(key);
}

std::string Platform::GetCommandLine() {
    std::lock_guard<std::mutex> guard(commandLineLock);
    return processCommandLine;
}

} // namespace Vell

#include "framework/util/DataFolder.h"

#include <filesystem>
#include <system_error>

namespace Vell {

DataFolder FindDataFolder(const std::string& programFolder, const std::string& name) {
    namespace fs = std::filesystem;
    DataFolder beside{programFolder, false};
    if (programFolder.empty() || name.empty() || name.find('/') != std::string::npos ||
        name == "." || name == "..")
        return beside;
    fs::path program = fs::path(programFolder).lexically_normal();
    if (!program.has_filename()) program = program.parent_path(); // "/usr/bin/" ends in a slash
    // Only a program in a bin folder is installed; a build folder that happens
    // to have a share/ folder above it keeps its own data.
    if (program.filename() != "bin") return beside;
    const fs::path shared = program.parent_path() / "share" / name;
    std::error_code ec;
    if (!fs::is_directory(shared, ec)) return beside;
    return {shared.string(), true};
}

} // namespace Vell

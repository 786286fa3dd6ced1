#pragma once
// Where a program's read-only data is. In a build folder, and in a game folder
// copied around whole, it sits beside the program. An installed program sits in
// PREFIX/bin with its data in PREFIX/share/NAME, found from the program's own
// folder, so an installation moved to another prefix keeps working.
#include <string>

namespace Vell {

struct DataFolder {
    std::string path;       // the folder the program makes current ("" when unknown)
    bool installed = false; // PREFIX/share/NAME: shared by every user, never written
};

// programFolder is the folder of the running program; name the data's folder
// under share/ (empty: the data is always beside the program).
DataFolder FindDataFolder(const std::string& programFolder, const std::string& name);

} // namespace Vell

#pragma once
// Run-time loading of a shared library by file name and lookup of its entry
// points by name (what the music players need of LoadLibrary/GetProcAddress).
#include <memory>
#include <string>

namespace Vell {

class SharedLibrary {
  public:
    virtual ~SharedLibrary() = default;
    // The address of an exported symbol, null when there is none.
    virtual void* Find(const char* name) const = 0;
    // The file it was loaded from.
    virtual std::string Path() const = 0;

    // A path (with a '/') is loaded as it is; a bare file name is looked for
    // beside the running executable first, then on the system's library path.
    // Null when the file cannot be found or loaded.
    static std::unique_ptr<SharedLibrary> Open(const std::string& fileName);
    // The running executable's folder, empty when unknown.
    static std::string ProgramFolder();
};

} // namespace Vell

// Implements SharedLibrary with dlopen/dlsym. Leaves out unloading order
// guarantees beyond dlclose's reference count. Limits: the executable's folder
// comes from /proc/self/exe (Linux).
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>

#include "framework/platform/SharedLibrary.h"

namespace Vell {
namespace {

class PosixSharedLibrary : public SharedLibrary {
  public:
    explicit PosixSharedLibrary(void* handle) : handle(handle) {}
    ~PosixSharedLibrary() override { dlclose(handle); }
    void* Find(const char* name) const override { return dlsym(handle, name); }
    std::string Path() const override {
        // Where the loader found it (a bare name may come from anywhere on its path).
        link_map* map = nullptr;
        if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
        return map->l_name;
    }

  private:
    void* handle;
};

} // namespace

std::string SharedLibrary::ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string folder(path, static_cast<size_t>(n));
    const size_t slash = folder.find_last_of('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& fileName) {
    void* handle = nullptr;
    if (fileName.find('/') == std::string::npos) {
        const std::string folder = ProgramFolder();
        if (!folder.empty())
            handle = dlopen((folder + "/" + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle) handle = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::make_unique<PosixSharedLibrary>(handle);
}

} // namespace Vell

/*
 * Parses each input as a resource manifest, read by path from a scratch file, then calls
 * CountResources with an empty name.
 */
#include <cstdint>

#include "FuzzFile.h"
#include "framework/resource/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = VellFuzz::ScratchFile(".xml");
    if (!VellFuzz::WriteInput(path, data, size)) return 0;
    Vell::ResourceManager manager(nullptr);
    manager.ParseManifest(path);
    (void)manager.CountResources("");
    return 0;
}

/*
 * Parses a resource manifest and prints each image, sound and font record as
 * KIND<TAB>ID<TAB>GROUP<TAB>PATH. Images come first, then sounds, then fonts, each in its map's
 * own order. A parse error is printed and exits with 1.
 */
#include <cstdio>

#include "Tool.h"
#include "framework/resource/ResourceManager.h"

namespace VellTool {
namespace {

template <class Map> void PrintRecords(const char* kind, const Map& map) {
    // Every field is escaped, so a tab or newline inside a value cannot split the line.
    for (const auto& [id, res] : map)
        std::printf("%s\t%s\t%s\t%s\n", kind, Escape(id).c_str(), Escape(res->group).c_str(),
                    Escape(res->path).c_str());
}

int RunManifest(const Args& args) {
    if (args.size() != 1) return UsageError("manifest");
    Vell::ResourceManager manager(nullptr);
    if (!manager.ParseManifest(args[0])) {
        std::fprintf(stderr, "%s\n", Escape(manager.GetErrorText()).c_str());
        return 1;
    }
    PrintRecords("image", manager.GetImageMap());
    PrintRecords("sound", manager.GetSoundMap());
    PrintRecords("font", manager.GetFontMap());
    return 0;
}

const ToolCommand kManifest("manifest", "manifest FILE", RunManifest);

} // namespace
} // namespace VellTool

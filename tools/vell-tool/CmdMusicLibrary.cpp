// vell-tool music-library: where the music libraries a program would load are
// found (one line each: FILE<TAB>PATH, or FILE<TAB>not found), exit 1 when one
// is missing. The one command that loads them: the others never play music.
#include <cstdio>

#include "Tool.h"
#include "framework/sound/MusicLibrary.h"

namespace VellTool {
namespace {

int RunMusicLibrary(const Args& args) {
    if (!args.empty()) return UsageError("music-library");
    int missing = 0;
    for (const char* file :
         {Vell::MusicLibrary::kBassFileName, Vell::MusicLibrary::kFmodFileName}) {
        std::string path;
        if (Vell::MusicLibrary::IsAvailable(file, &path)) {
            std::printf("%s\t%s\n", file, Escape(path).c_str());
        } else {
            std::printf("%s\tnot found\n", file);
            ++missing;
        }
    }
    return missing ? 1 : 0;
}

const ToolCommand kMusicLibrary("music-library", "music-library", RunMusicLibrary);

} // namespace
} // namespace VellTool

// The spattix program of the browser build: the game on the browser backend,
// started by the page with the arguments in its address. Options of its own
// come off the command line before the game reads it:
//   --checksums FILE   "TICK CHECKSUM" per logic tick into FILE of the module's
//                      file system (the page's tests read it back)
//   --freeze-at TICK   stops after the step that reaches TICK, that frame on the canvas
//   --time-frames N    at that stop, times N whole frames of play (a budget measurement)
//   --music FILE       plays the song FILE (WAV or Ogg Vorbis) looping from the end
//                      of loading, through the music library linked into the module
//   --prefer-fmod      the FMOD-style music player and library instead of the BASS-style
// With a played demo the game closes at the demo's end, as spattix-replay does;
// "loading complete" and "menu shown" lines tell the page's tests where the game is.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/platform/Platform.h"
#include "tools/spattix-web/LinkedMusicLibrary.h"
#include "tools/spattix-web/ProbeApp.h"

int main(int argc, char** argv) {
    std::vector<const char*> gameArgs;
    std::string checksumPath, musicFile;
    int freezeTick = 0, timedFrames = 0;
    bool playing = false, preferFmod = false;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--checksums" && i + 1 < argc) {
            checksumPath = argv[++i];
        } else if (arg == "--freeze-at" && i + 1 < argc) {
            freezeTick = std::atoi(argv[++i]);
        } else if (arg == "--time-frames" && i + 1 < argc) {
            timedFrames = std::atoi(argv[++i]);
        } else if (arg == "--music" && i + 1 < argc) {
            musicFile = argv[++i];
        } else if (arg == "--prefer-fmod") {
            preferFmod = true;
        } else {
            if (arg == "-play" || arg.rfind("-playnum", 0) == 0) playing = true;
            gameArgs.push_back(argv[i]);
        }
    }
    Vell::SetProcessArguments(static_cast<int>(gameArgs.size()), gameArgs.data());

    std::FILE* checksums = nullptr;
    if (!checksumPath.empty() && !(checksums = std::fopen(checksumPath.c_str(), "w"))) {
        std::fprintf(stderr, "Cannot write the checksums to %s\n", checksumPath.c_str());
        return 2;
    }
    Vell::LinkMusicLibraries();
    // In a page Start hands the loop to the browser and does not return (the
    // application lives as long as the page); elsewhere it returns at the end.
    auto app = std::make_unique<Vell::ProbeApp>();
    app->WriteChecksumsTo(checksums);
    app->freezeTick = freezeTick;
    app->timedFrames = timedFrames;
    app->endWithDemo = playing;
    app->reportMenu = true;
    app->musicFile = musicFile;
    app->PreferFmod(preferFmod);
    app->Init();
    app->Start();
    app.reset();
    if (checksums) std::fclose(checksums);
    return 0;
}

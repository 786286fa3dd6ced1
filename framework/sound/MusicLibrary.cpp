/*
 * Loads the two music libraries on demand and shares each as one table of entry points, counted by
 * reference. The first acquire searches for the library, opens it and fills the table; later
 * acquires only raise the count and return the same table. Each release lowers the count and drops
 * the table and library at zero. A missing library or required entry point reports the error and
 * ends the process, so an acquire never returns a null table.
 */
#include "framework/sound/MusicLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "framework/platform/SharedLibrary.h"

namespace Vell {
namespace {

// Uses the caller's reporter when one is set, otherwise stderr, then exits with status 1; since it
// never returns, callers need no error path.
[[noreturn]] void Fatal(const MusicLibrary::ErrorReporter& report, const std::string& text) {
    if (report)
        report(text, "Error");
    else
        MusicLibrary::ReportToStderr(text, "Error");
    std::exit(1);
}

// Gathers entry points from one open library, ending the process on a missing required one.
class EntryPoints {
  public:
    EntryPoints(const SharedLibrary& library, const std::string& fileName,
                const MusicLibrary::ErrorReporter& report)
        : library(library), fileName(fileName), report(report) {}

    // A required entry point: a missing one ends the process through Fatal.
    template <typename Fn> void Need(Fn& slot, const char* name) {
        slot = reinterpret_cast<Fn>(library.Find(name));
        if (!slot) Fatal(report, std::string(name) + " function not found in " + fileName);
    }
    // An optional entry point: it is left null when missing, and users test it for null.
    template <typename Fn> void Maybe(Fn& slot, const char* name) {
        slot = reinterpret_cast<Fn>(library.Find(name));
    }

  private:
    // Held by reference only, so an EntryPoints must not outlive the library, file name and
    // reporter it was built from; the acquire functions keep it local.
    const SharedLibrary& library;
    const std::string& fileName;
    const MusicLibrary::ErrorReporter& report;
};

// One loaded library and its table, shared by count.
template <typename Table> struct Shared {
    // Guards count, library and table across threads for both acquire and release.
    std::mutex mutex;
    // Acquires not yet released; the library and table are set while it is above zero.
    int count = 0;
    std::unique_ptr<SharedLibrary> library;
    std::unique_ptr<Table> table;
};

// Function-local statics, created on first use, one per library kind.
Shared<BASS_INSTANCE>& Bass() {
    static Shared<BASS_INSTANCE> shared;
    return shared;
}

Shared<FMOD_INSTANCE>& Fmod() {
    static Shared<FMOD_INSTANCE> shared;
    return shared;
}

std::unique_ptr<SharedLibrary> OpenOrDie(const std::string& fileName,
                                         const MusicLibrary::ErrorReporter& report) {
    auto library = MusicLibrary::Load(fileName);
    if (!library) Fatal(report, "Can't find " + fileName + ".");
    return library;
}

void FillBass(BASS_INSTANCE& t, EntryPoints& e, const std::string& fileName,
              const MusicLibrary::ErrorReporter& report) {
    e.Maybe(t.BASS_SetConfig, "BASS_SetConfig");
    // The presence of BASS_SetConfig picks the generation: with it the _New signatures of Init,
    // MusicLoad and MusicPlayEx are filled, without it the _Old ones, under the same exported
    // names.
    t.newerGeneration = t.BASS_SetConfig != nullptr;
    if (t.newerGeneration) {
        e.Need(t.BASS_Init_New, "BASS_Init");
        e.Need(t.BASS_MusicLoad_New, "BASS_MusicLoad");
        e.Need(t.BASS_MusicPlayEx_New, "BASS_MusicPlayEx");
    } else {
        e.Need(t.BASS_Init_Old, "BASS_Init");
        e.Need(t.BASS_MusicLoad_Old, "BASS_MusicLoad");
        e.Need(t.BASS_MusicPlayEx_Old, "BASS_MusicPlayEx");
    }
    e.Need(t.BASS_Free, "BASS_Free");
    e.Need(t.BASS_Start, "BASS_Start");
    e.Need(t.BASS_Stop, "BASS_Stop");
    e.Maybe(t.BASS_SetGlobalVolumes, "BASS_SetGlobalVolumes");
    e.Maybe(t.BASS_SetVolume, "BASS_SetVolume");
    // Either volume call is enough, but at least one is required.
    if (!t.BASS_SetGlobalVolumes && !t.BASS_SetVolume)
        Fatal(report, "Neither BASS_SetGlobalVolumes or BASS_SetVolume found in " + fileName);
    e.Need(t.BASS_MusicPlay, "BASS_MusicPlay");
    e.Need(t.BASS_MusicFree, "BASS_MusicFree");
    e.Need(t.BASS_MusicSetAmplify, "BASS_MusicSetAmplify");
    e.Need(t.BASS_StreamCreateFile, "BASS_StreamCreateFile");
    e.Need(t.BASS_StreamPlay, "BASS_StreamPlay");
    e.Need(t.BASS_StreamFree, "BASS_StreamFree");
    e.Need(t.BASS_ChannelStop, "BASS_ChannelStop");
    e.Need(t.BASS_ChannelPause, "BASS_ChannelPause");
    e.Need(t.BASS_ChannelResume, "BASS_ChannelResume");
    e.Need(t.BASS_ChannelSetAttributes, "BASS_ChannelSetAttributes");
    e.Need(t.BASS_ChannelIsActive, "BASS_ChannelIsActive");
    // Optional render hook, left null when absent.
    e.Maybe(t.VellMusic_Render, "VellMusic_Render");
}

void FillFmod(FMOD_INSTANCE& t, EntryPoints& e) {
    e.Need(t.FSOUND_SetBufferSize, "FSOUND_SetBufferSize");
    e.Need(t.FSOUND_SetHWND, "FSOUND_SetHWND");
    e.Need(t.FSOUND_Init, "FSOUND_Init");
    e.Need(t.FSOUND_Close, "FSOUND_Close");
    e.Need(t.FSOUND_Sample_Load, "FSOUND_Sample_Load");
    e.Need(t.FSOUND_Sample_Alloc, "FSOUND_Sample_Alloc");
    e.Need(t.FSOUND_Sample_Free, "FSOUND_Sample_Free");
    e.Need(t.FSOUND_Sample_Lock, "FSOUND_Sample_Lock");
    e.Need(t.FSOUND_Sample_Unlock, "FSOUND_Sample_Unlock");
    e.Need(t.FSOUND_Sample_SetLoopPoints, "FSOUND_Sample_SetLoopPoints");
    e.Need(t.FSOUND_Sample_GetLength, "FSOUND_Sample_GetLength");
    e.Need(t.FSOUND_Sample_GetDefaults, "FSOUND_Sample_GetDefaults");
    e.Need(t.FSOUND_Sample_GetMode, "FSOUND_Sample_GetMode");
    e.Need(t.FSOUND_PlaySound, "FSOUND_PlaySound");
    e.Need(t.FSOUND_StopSound, "FSOUND_StopSound");
    e.Need(t.FSOUND_SetVolume, "FSOUND_SetVolume");
    e.Need(t.FSOUND_SetPaused, "FSOUND_SetPaused");
    e.Need(t.FSOUND_SetLoopMode, "FSOUND_SetLoopMode");
    e.Need(t.FSOUND_IsPlaying, "FSOUND_IsPlaying");
    e.Need(t.FSOUND_Stream_OpenFile, "FSOUND_Stream_OpenFile");
    e.Need(t.FSOUND_Stream_Close, "FSOUND_Stream_Close");
    e.Need(t.FSOUND_Stream_Play, "FSOUND_Stream_Play");
    e.Need(t.FMUSIC_LoadSong, "FMUSIC_LoadSong");
    e.Need(t.FMUSIC_PlaySong, "FMUSIC_PlaySong");
    e.Need(t.FMUSIC_StopSong, "FMUSIC_StopSong");
    e.Need(t.FMUSIC_SetLooping, "FMUSIC_SetLooping");
    e.Need(t.FMUSIC_SetOrder, "FMUSIC_SetOrder");
    e.Need(t.FMUSIC_SetPaused, "FMUSIC_SetPaused");
    e.Need(t.FMUSIC_SetMasterVolume, "FMUSIC_SetMasterVolume");
    e.Need(t.FMUSIC_IsPlaying, "FMUSIC_IsPlaying");
    e.Maybe(t.VellMusic_Render, "VellMusic_Render");
}

template <typename Table> void ReleaseShared(Shared<Table>& shared) {
    std::lock_guard<std::mutex> lock(shared.mutex);
    // A release without a matching acquire is ignored rather than taking the count negative. Only
    // the last release frees anything: the table first, then the library its pointers came from.
    if (shared.count == 0 || --shared.count > 0) return;
    shared.table.reset();
    shared.library.reset();
}

} // namespace

void MusicLibrary::ReportToStderr(const std::string& text, const std::string& title) {
    std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

std::vector<std::string> MusicLibrary::SearchPaths(const std::string& fileName) {
    // A name containing a slash is used as given, with no search.
    if (fileName.find('/') != std::string::npos) return {fileName};
    std::vector<std::string> paths;
    const std::string folder = SharedLibrary::ProgramFolder();
    // For a program in /opt/game/bin the list is /opt/game/bin/name, /opt/game/lib/vell/name,
    // /opt/game/lib/name, then the bare name.
    if (!folder.empty()) {
        paths.push_back(folder + "/" + fileName);
        const size_t slash = folder.find_last_of('/');
        // A folder with no slash gives an empty prefix, so the lib entries become /lib/vell/name
        // and /lib/name.
        const std::string prefix =
            slash == std::string::npos ? std::string() : folder.substr(0, slash);
        paths.push_back(prefix + "/lib/vell/" + fileName);
        paths.push_back(prefix + "/lib/" + fileName);
    }
    // The bare name is always tried last, as given.
    paths.push_back(fileName);
    return paths;
}

std::unique_ptr<SharedLibrary> MusicLibrary::Load(const std::string& fileName) {
    // The first path that opens wins; null when none does.
    for (const std::string& path : SearchPaths(fileName))
        if (auto library = SharedLibrary::Open(path)) return library;
    return nullptr;
}

bool MusicLibrary::IsAvailable(const std::string& fileName, std::string* path) {
    // Opens the library only to test for it; the opened object goes out of scope when this
    // returns.
    auto library = Load(fileName);
    if (library && path) *path = library->Path();
    return library != nullptr;
}

void MusicLibrary::ReportMissing(const std::string& fileName) {
    std::string places;
    std::vector<std::string> paths = SearchPaths(fileName);
    // Every path except the final bare name is listed by its folder, each followed by a comma and
    // space, so the message reads "looked in A, B, and on the library path".
    for (size_t i = 0; i + 1 < paths.size(); ++i)
        places += paths[i].substr(0, paths[i].find_last_of('/')) + ", ";
    std::fprintf(stderr, "Music is off: %s was not found (looked in %sand on the library path).\n",
                 fileName.c_str(), places.c_str());
}

BASS_INSTANCE* MusicLibrary::AcquireBass(const ErrorReporter& report, const std::string& fileName) {
    auto& shared = Bass();
    std::lock_guard<std::mutex> lock(shared.mutex);
    // The count rises before the test, so only the first caller sees 0 and loads, while later
    // callers get the shared table. The mutex is held throughout, so a second thread waits until
    // the fill is done.
    if (shared.count++ > 0) return shared.table.get();
    shared.library = OpenOrDie(fileName, report);
    shared.table = std::make_unique<BASS_INSTANCE>();
    EntryPoints entries(*shared.library, fileName, report);
    FillBass(*shared.table, entries, fileName, report);
    return shared.table.get();
}

void MusicLibrary::ReleaseBass() {
    ReleaseShared(Bass());
}

// Follows the same sequence as AcquireBass, for the FMOD table.
FMOD_INSTANCE* MusicLibrary::AcquireFmod(const ErrorReporter& report, const std::string& fileName) {
    auto& shared = Fmod();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.count++ > 0) return shared.table.get();
    shared.library = OpenOrDie(fileName, report);
    shared.table = std::make_unique<FMOD_INSTANCE>();
    EntryPoints entries(*shared.library, fileName, report);
    FillFmod(*shared.table, entries);
    return shared.table.get();
}

void MusicLibrary::ReleaseFmod() {
    ReleaseShared(Fmod());
}

} // namespace Vell

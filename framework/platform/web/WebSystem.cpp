// What the browser page cannot offer of the system services, as the failure
// results the contracts name: no fault signals for the crash reporter (a
// WebAssembly trap ends the module and the browser's console shows it), no
// sockets (HTTP transfers fail at once; a page would need fetch), no other
// programs to start. Shared libraries cannot be loaded by name either: only
// the ones the program linked into the module and named (AddLinkedLibrary,
// such as the music library) open. Also the two desktop defaults the shared
// platform code names: the audio device and the settings file.
#include <emscripten.h>

#include <map>
#include <utility>

#include "framework/platform/AudioDevice.h"
#include "framework/platform/CrashSignals.h"
#include "framework/platform/SettingsStore.h"
#include "framework/platform/SharedLibrary.h"
#include "framework/platform/TcpSocket.h"
#include "framework/platform/web/WebDevices.h"

namespace Vell {

bool InstallFaultHandler(FaultHandler) {
    return false;
}
bool PrepareThreadForFaults() {
    return false;
}
uint32_t ExceptionCodeForSignal(int, int, uint64_t, uint64_t, bool) {
    return 0;
}
void EndProcessAfterFault(const FaultInfo&) {}
bool LocateCode(uint64_t, CodeLocation&) {
    return false;
}
int CaptureFaultStack(const FaultInfo&, uint64_t*, int) {
    return 0;
}
std::string FormatRegisters(const FaultInfo&) {
    return "\r\n";
}
uint64_t StackPointerOf(const void*) {
    return 0;
}
std::string DescribeOperatingSystem() {
    char agent[256] = {};
    EM_ASM({ stringToUTF8(navigator.userAgent, $0, $1); }, agent, static_cast<int>(sizeof agent));
    return std::string("OS: ") + agent + "\r\n";
}
std::string DescribePlatformLibraries() {
    return "Emscripten: " + std::to_string(__EMSCRIPTEN_major__) + "." +
           std::to_string(__EMSCRIPTEN_minor__) + "." + std::to_string(__EMSCRIPTEN_tiny__) +
           "\r\n";
}
uint64_t CurrentThreadId() {
    return 1;
}
uint64_t MainThreadId() {
    return 1;
}
bool SpawnDetached(const char* const*) {
    return false;
}
std::string RunningProgramFolder() {
    return "/";
}

namespace {

std::map<std::string, LinkedEntryPoints>& LinkedLibraries() {
    static std::map<std::string, LinkedEntryPoints> libraries;
    return libraries;
}

class LinkedLibrary : public SharedLibrary {
  public:
    LinkedLibrary(std::string fileName, LinkedEntryPoints entryPoints)
        : fileName(std::move(fileName)), entryPoints(std::move(entryPoints)) {}
    void* Find(const char* name) const override {
        auto it = entryPoints.find(name);
        return it == entryPoints.end() ? nullptr : it->second;
    }
    std::string Path() const override { return fileName; }

  private:
    std::string fileName;
    LinkedEntryPoints entryPoints;
};

} // namespace

void AddLinkedLibrary(const std::string& fileName, LinkedEntryPoints entryPoints) {
    LinkedLibraries()[fileName] = std::move(entryPoints);
}

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string& fileName) {
    // The folder a desktop would look in means nothing here; the name does.
    const size_t slash = fileName.find_last_of('/');
    const std::string name = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    auto it = LinkedLibraries().find(name);
    if (it == LinkedLibraries().end()) return nullptr;
    return std::make_unique<LinkedLibrary>(name, it->second);
}
std::string SharedLibrary::ProgramFolder() {
    // The module's file system holds no libraries to look for beside it.
    return {};
}

bool TcpSocket::Open() {
    return false;
}
void TcpSocket::Close() {
    fd = -1;
}
bool TcpSocket::ResolveHost(const std::string&, uint32_t&) {
    return false;
}
bool TcpSocket::StartConnect(uint32_t, int) {
    return false;
}
bool TcpSocket::ConnectSucceeded() {
    return false;
}
TcpSocket::WaitResult TcpSocket::Wait(bool, bool, int) {
    return WaitResult::Failed;
}
long TcpSocket::Send(const char*, size_t) {
    return kFailed;
}
long TcpSocket::Receive(char*, size_t) {
    return kFailed;
}

std::unique_ptr<AudioDevice> OpenSdlAudioDevice() {
    return OpenWebAudioDevice();
}

} // namespace Vell

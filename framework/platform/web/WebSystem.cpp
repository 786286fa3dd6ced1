// What the browser page cannot offer of the system services, as the failure
// results the contracts name: no fault signals for the crash reporter (a
// WebAssembly trap ends the module and the browser's console shows it), no
// shared libraries loaded by name (no music library: the game plays without
// music), no sockets (HTTP transfers fail at once; a page would need fetch),
// no other programs to start. Also the two desktop defaults the shared
// platform code names: the audio device and the settings file.
#include <emscripten.h>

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

std::unique_ptr<SharedLibrary> SharedLibrary::Open(const std::string&) {
    return nullptr;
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

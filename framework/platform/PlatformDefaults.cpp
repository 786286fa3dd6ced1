// The operations of the platform contract that every POSIX backend shares.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "framework/platform/GpuRenderer.h"
#include "framework/platform/Platform.h"
#include "framework/platform/SettingsStore.h"

namespace Vell {

namespace {

// SetProcessArguments writes the line and GetCommandLine reads it only while holding
// commandLineLock, so a reader on another thread sees either the old line or the whole new one.
std::mutex commandLineLock;
std::string processCommandLine;

} // namespace

std::string QuoteArgument(const std::string& arg) {
    // An empty argument fails this test as well; it then gets nothing from the loop and comes out
    // as "" (two quotes).
    if (!arg.empty() && arg.find_first_of(" \"") == std::string::npos) return arg;
    std::string quoted = "\"";
    for (char c : arg)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

void SetProcessArguments(int argc, const char* const* argv) {
    // The application parses one line, the way the system once handed it
    // over, so an argument holding spaces or quotes is quoted.
    std::string line;
    // The line stops at the first null entry, or at once when argv is null. For example {"/g", "my
    // file"} gives /g "my file".
    for (int i = 0; i < argc && argv && argv[i]; ++i) {
        if (i > 0) line += ' ';
        line += QuoteArgument(argv[i]);
    }
    // The line is built before locking, so only the assignment runs under the lock.
    std::lock_guard<std::mutex> guard(commandLineLock);
    processCommandLine = line;
}

std::unique_ptr<SettingsStore> Platform::OpenSettingsStore(const std::string& key) {
    return CreateFileSettingsStore(key);
}

std::string Platform::GetSettingsFolder(const std::string& key) {
    // The empty rootFolder makes KeyFolder use $XDG_CONFIG_HOME, or else $HOME/.config, which is
    // also where the file store puts a key when its rootFolder is empty.
    return KeyFolder(key, {}, "XDG_CONFIG_HOME", ".config");
}

std::unique_ptr<AudioDevice> Platform::OpenAudioDevice() {
    return OpenSdlAudioDevice();
}

void Platform::SetWindowIcon(const uint32_t*, int, int) {}

void Platform::AllowScreenSaver(bool) {}

uint32_t Platform::GetTickCount() {
    return GetClock().NowMs();
}

bool Platform::CanEnterFullScreenNow() {
    return true;
}

bool Platform::TakeFullScreenLeft() {
    return false;
}

void Platform::SetWindowScale(int) {}

int Platform::GetWindowScale() {
    return 1;
}

void Platform::ExitProcess(int code) {
    // _Exit skips the flushing of stdio buffers, so output not yet written is pushed out here
    // first.
    std::fflush(stdout);
    std::fflush(stderr);
    // Straight out: other threads may still work, so no static destructors.
    std::_Exit(code);
}

bool Platform::CanWriteFolder(const std::string& folder) {
    // Making files in a directory needs both write and search permission on it. An empty folder
    // answers false without asking the system.
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

std::string Platform::GetUserFilesFolder(const std::string& key) {
    std::string folder = KeyFolder(key, {}, "XDG_STATE_HOME", ".local/state");
    if (folder.empty()) return {};
    std::error_code ec;
    // The error_code overload reports failure instead of throwing. Success is judged by
    // is_directory afterwards, so a folder that already exists counts too.
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec) ? folder : std::string();
}

std::string Platform::GetCommandLine() {
    std::lock_guard<std::mutex> guard(commandLineLock);
    return processCommandLine;
}

} // namespace Vell

namespace Vell {

bool Platform::PresentFrame(const void* pixels, int pitch, int width, int height,
                            FrameFormat format) {
    // A non-positive pitch is refused along with a null buffer and an empty size.
    if (!pixels || width <= 0 || height <= 0 || pitch <= 0) return false;
    std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
    const auto* base = static_cast<const uint8_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = base + static_cast<ptrdiff_t>(y) * pitch;
        uint32_t* out = argb.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            if (format == FrameFormat::XRGB8888) {
                uint32_t p;
                // memcpy reads the pixel in the machine's own byte order, wherever the row pointer
                // happens to be aligned.
                std::memcpy(&p, row + x * 4, 4);
                // The X byte is overwritten by the OR, so every pixel ends up with full alpha.
                out[x] = 0xFF000000u | p;
                continue;
            }
            uint16_t p;
            std::memcpy(&p, row + x * 2, 2);
            uint32_t r, g, b;
            if (format == FrameFormat::RGB565) {
                r = (p >> 11) & 31;
                g = (p >> 5) & 63;
                b = p & 31;
                // Each channel is widened by repeating its top bits below it, so 0 stays 0 and the
                // maximum reaches 255. For example r=31 gives (31<<3)|(31>>2) = 248|7 = 255, and
                // g=63 gives 252|3 = 255.
                r = (r << 3) | (r >> 2);
                g = (g << 2) | (g >> 4);
            } else {
                // In RGB555 red is bits 10..14 and green bits 5..9; the top bit is ignored.
                r = (p >> 10) & 31;
                g = (p >> 5) & 31;
                b = p & 31;
                r = (r << 3) | (r >> 2);
                g = (g << 3) | (g >> 2);
            }
            b = (b << 3) | (b >> 2);
            out[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    return Present(argb.data(), width, height);
}

bool Platform::PresentFrameRects(const void* pixels, int pitch, int width, int height,
                                 FrameFormat format, const Rect*, int) {
    // The changed rectangles are ignored and the whole frame is converted and sent again.
    return PresentFrame(pixels, pitch, width, height, format);
}

bool Platform::ReadBackFrame(std::vector<uint32_t>*, int, int) {
    return false;
}

bool Platform::GetWindowPosition(int*, int*) {
    return false;
}

bool Platform::HostMainLoop(std::function<bool()>) {
    return false;
}

std::unique_ptr<GpuRenderer> Platform::OpenGpuRenderer(std::string* error) {
    // The reason is written only when the caller passed somewhere to put it.
    if (error) *error = "no accelerated renderer on this backend";
    return nullptr;
}

} // namespace Vell

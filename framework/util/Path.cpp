/*
 * Every path has its backslashes turned into forward slashes before it reaches the C library.
 * Whole-file reads stop at a size bound. Replacing writes go to a temporary file that is then
 * renamed over the target.
 */
#include "framework/util/Path.h"

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

namespace Vell {

std::string NormalizePath(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string DisplayPath(const std::string& path) {
    std::filesystem::path p(NormalizePath(path));
    if (p.empty()) return {};
    std::error_code ec;
    // When the current folder cannot be read, the path stays relative rather than failing; for
    // example, "data\a.wav" in /home/x gives "/home/x/data/a.wav".
    if (p.is_relative()) {
        std::filesystem::path here = std::filesystem::current_path(ec);
        if (!ec) p = here / p;
    }
    return p.lexically_normal().string();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(NormalizePath(path).c_str(), mode);
}

bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& data,
                   std::size_t maxBytes) {
    data.clear();
    std::unique_ptr<std::FILE, FileCloser> f(OpenFile(path, "rb"));
    if (!f) return false;
    // Read in chunks rather than trusting a size from seek: pipes and files
    // that grow meanwhile behave the same, and the bound holds either way.
    unsigned char chunk[65536];
    for (;;) {
        std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
        if (n > 0) {
            // A file of exactly maxBytes is accepted; with maxBytes 100000, a 131072-byte file
            // passes its first 65536-byte chunk and fails on the second.
            if (data.size() + n > maxBytes) {
                data.clear();
                return false;
            }
            data.insert(data.end(), chunk, chunk + n);
        }
        // A short read means end of file or an error; the ferror check below tells them apart.
        if (n < sizeof chunk) break;
    }
    if (std::ferror(f.get())) {
        data.clear();
        return false;
    }
    return true;
}

bool WriteFileBytes(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = OpenFile(path, "wb");
    if (!f) return false;
    // An empty write makes no fwrite call at all.
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // Buffered bytes are written out at fclose, so a failure there also means the file may be
    // incomplete.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool ReplaceFileBytes(const std::string& path, const void* data, std::size_t size) {
    const std::string target = NormalizePath(path);
    const std::string temporary = target + ".tmp";
    if (!WriteFileBytes(temporary, data, size) ||
        std::rename(temporary.c_str(), target.c_str()) != 0) {
        // The remove call may change errno, so the first failure's value is put back.
        const int why = errno; // what went wrong, not the clean-up's outcome
        std::remove(temporary.c_str());
        errno = why;
        return false;
    }
    return true;
}

} // namespace Vell

#pragma once
// The parsers read files by name, so each input goes to a scratch file first
// (in memory-backed /dev/shm where there is one).
#include <unistd.h>

#include <cstdio>
#include <string>

namespace VellFuzz {

inline std::string ScratchFile(const char* suffix) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/vell-fuzz-" + std::to_string(getpid()) + suffix;
}

inline bool WriteInput(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace VellFuzz

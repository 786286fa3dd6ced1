#pragma once
// File access for paths written the Windows way. Data files and code name
// paths with backslashes ("properties\\resources.xml"); everything that opens a
// file goes through here so both separators work.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace Vell {

// Every backslash becomes "/".
std::string NormalizePath(const std::string& path);

// The path as a person would type it to find the file: normalised, and
// absolute against the current folder (messages name files this way).
std::string DisplayPath(const std::string& path);

// fopen on the normalised path.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Reads the whole file into data. False when it cannot be opened or read, or
// when it holds more than maxBytes (data is then left empty).
bool ReadFileBytes(const std::string& path, std::vector<unsigned char>& data, std::size_t maxBytes);

// Writes data to the file, replacing it. False on any failure.
bool WriteFileBytes(const std::string& path, const void* data, std::size_t size);

// The same through a temporary file beside it ("<path>.tmp") renamed over the
// file at the end, so the file is always either the old one or the whole new
// one. False on any failure (errno tells which), the temporary then removed
// and the file untouched.
bool ReplaceFileBytes(const std::string& path, const void* data, std::size_t size);

// fclose for std::unique_ptr<FILE, FileCloser>.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

} // namespace Vell

#pragma once
// The game's data folder as it is written: every file goes through here, is
// read back with the framework's decoders to prove it loads, and is entered
// in the resource manifest under its id and group.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Canvas.h"

namespace AssetGen {

struct ManifestEntry {
    std::string kind; // "Image", "Sound" or "Font"
    std::string id;
    std::string group;
    std::string path;  // relative to the data folder, as written in the manifest
    std::vector<std::pair<std::string, std::string>> attributes; // beyond id and path
    std::string note;  // a comment line written above the entry
};

class DataSet {
public:
    explicit DataSet(std::string root) : root(std::move(root)) {}

    const std::string& Root() const { return root; }
    bool MakeFolders();

    // Writers; each checks its file decodes back to the same pixels (the
    // lossy JPEG only for its size). file is relative to the data folder.
    bool WritePNG(const std::string& file, const ImageLib::Image& image);
    bool WriteTGA(const std::string& file, const ImageLib::Image& image);
    bool WriteGIF(const std::string& file, const ImageLib::Image& image);
    bool WriteJPEG(const std::string& file, const ImageLib::Image& image);
    // A mono 16-bit PCM WAV file; checked to decode to the same samples.
    bool WriteWAV(const std::string& file, const std::vector<int16_t>& samples, int rate);
    // Bytes as they are (a music module; the caller has checked they load).
    bool WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes);

    void Add(ManifestEntry entry) { entries.push_back(std::move(entry)); }
    const std::vector<ManifestEntry>& Entries() const { return entries; }
    bool WriteManifest(const std::vector<std::string>& groupOrder);

    const std::string& Error() const { return error; }
    bool Fail(const std::string& text) {
        if (error.empty()) error = text;
        return false;
    }

private:
    bool SameAsWritten(const std::string& file, const ImageLib::Image& image,
                       std::unique_ptr<ImageLib::Image> decoded);
    std::string root;
    std::vector<ManifestEntry> entries;
    std::string error;
};

} // namespace AssetGen

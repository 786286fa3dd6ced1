/*
 * Writes the generated game data under one root folder. MakeFolders creates the subfolders first.
 * Each writer then saves a file and decodes it again with the framework's loaders, comparing size
 * and pixels or samples. WriteManifest emits the XML index of every added entry, grouped in the
 * caller's order. Every failure goes through Fail, which keeps only the first message and returns
 * false, so callers can chain writes and read Error once at the end.
 */
#include "DataSet.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "GifWriter.h"
#include "TgaWriter.h"
#include "framework/sound/SoundDecoder.h"

namespace AssetGen {

namespace {

// Escapes the four characters listed in the switch and copies every other byte as it is, so a<b
// becomes a&lt;b.
std::string XmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

bool DataSet::MakeFolders() {
    std::error_code ec;
    // create_directories succeeds when the folder already exists, and the error_code overload
    // reports failure instead of throwing.
    for (const char* sub : {"properties", "images", "fonts", "sounds", "music"}) {
        std::filesystem::create_directories(std::filesystem::path(root) / sub, ec);
        // The loop stops at the first subfolder that cannot be made, so later ones in the list are
        // not created.
        if (ec) return Fail("cannot create " + root + "/" + sub + ": " + ec.message());
    }
    return true;
}

bool DataSet::SameAsWritten(const std::string& file, const ImageLib::Image& image,
                            std::unique_ptr<ImageLib::Image> decoded) {
    // This is the shared check for the lossless writers. A null decode, a different width or
    // height, or any byte difference in the pixels fails, and the message names the file relative
    // to the root.
    if (!decoded) return Fail(file + " does not decode");
    if (decoded->width != image.width || decoded->height != image.height)
        return Fail(file + " decodes to another size");
    // PixelCount() * 4 compares four bytes per pixel, so a 16x16 picture compares 1024 bytes. The
    // size check above ensures both buffers hold that many.
    if (std::memcmp(decoded->GetBits(), image.GetBits(), image.PixelCount() * 4) != 0)
        return Fail(file + " decodes to other pixels");
    return true;
}

bool DataSet::WritePNG(const std::string& file, const ImageLib::Image& image) {
    const std::string path = root + "/" + file;
    if (!ImageLib::SavePNG(path, image)) return Fail("cannot write " + path);
    // The file is read back from disk rather than from memory, so the check covers exactly the
    // bytes that were saved.
    return SameAsWritten(file, image, ImageLib::DecodePNG(path));
}

bool DataSet::WriteTGA(const std::string& file, const ImageLib::Image& image) {
    const std::string path = root + "/" + file;
    if (!TgaWriter::Write(path, image)) return Fail("cannot write " + path);
    return SameAsWritten(file, image, ImageLib::DecodeTGA(path));
}

bool DataSet::WriteGIF(const std::string& file, const ImageLib::Image& image) {
    const std::string path = root + "/" + file;
    // false asks for no transparent index, so each pixel is matched by its colour alone.
    if (!GifWriter::Write(path, image, false)) return Fail("cannot write " + path);
    return SameAsWritten(file, image, ImageLib::DecodeGIF(path));
}

bool DataSet::WriteJPEG(const std::string& file, const ImageLib::Image& image) {
    const std::string path = root + "/" + file;
    if (!ImageLib::SaveJPEG(path, image)) return Fail("cannot write " + path);
    // JPEG is lossy, so only a successful decode and the dimensions are checked; the pixels may
    // differ.
    auto decoded = ImageLib::DecodeJPEG(path);
    if (!decoded || decoded->width != image.width || decoded->height != image.height)
        return Fail(file + " does not decode to its size");
    return true;
}

bool DataSet::WriteWAV(const std::string& file, const std::vector<int16_t>& samples, int rate) {
    // Each 16-bit sample takes two bytes, so 22050 samples give 44100 data bytes behind the
    // 44-byte header.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    // These helpers write little-endian values as RIFF requires: u32(0x12345678) appends 78 56 34
    // 12.
    auto u32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&out](const char* t) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    // The RIFF size counts everything after these first eight bytes. The 4-byte WAVE tag, the
    // 24-byte fmt chunk and the 8-byte data header make 36, and the samples come on top.
    u32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    // The fmt body is 16 bytes: format tag, channels, sample rate, byte rate, block align and bits
    // per sample.
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(static_cast<uint32_t>(rate));
    // Byte rate is rate × 1 channel × 2 bytes, so 22050 Hz gives 44100.
    u32(static_cast<uint32_t>(rate) * 2);
    // Block align is 2 bytes per mono frame, followed by 16 bits per sample.
    u16(2);
    u16(16);
    tag("data");
    u32(dataBytes);
    for (int16_t v : samples)
        u16(static_cast<uint16_t>(v));
    // The file is saved before verification, so it stays on disk even when the check below fails.
    if (!WriteBytes(file, out)) return false;
    // This decodes the in-memory bytes, not the file. The sample comparison starts at offset 44
    // because the data follows the fixed header directly.
    auto decoded = Vell::SoundDecoder::DecodeWav(out.data(), out.size(), nullptr);
    if (!decoded || decoded->format.channels != 1 || decoded->format.bitsPerSample != 16 ||
        decoded->format.samplesPerSecond != rate || decoded->bytes.size() != dataBytes ||
        std::memcmp(decoded->bytes.data(), out.data() + 44, dataBytes) != 0)
        return Fail(file + " does not decode to its samples");
    return true;
}

bool DataSet::WriteBytes(const std::string& file, const std::vector<uint8_t>& bytes) {
    const std::string path = root + "/" + file;
    // Binary mode stops newline translation from altering the bytes. The stream state is tested
    // only after close, so open, write and flush failures all land in one check.
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
    f.close();
    if (!f) return Fail("cannot write " + path);
    return true;
}

// Each group scans the whole entry list, so entries keep their Add order within a group. An entry
// whose group is not in groupOrder is not written, and a group listed twice is written twice.
bool DataSet::WriteManifest(const std::vector<std::string>& groupOrder) {
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!-- Spattix game data, made by assetgen: original art drawn in code and\n"
        "     glyphs rendered from the DejaVu fonts. Paths are relative to the\n"
        "     program's folder. -->\n"
        "<ResourceManifest>\n";
    for (const std::string& group : groupOrder) {
        out += "  <Resources id=\"" + XmlEscape(group) + "\">\n";
        for (const ManifestEntry& e : entries) {
            if (e.group != group) continue;
            // The note goes in verbatim as an XML comment line above its entry.
            if (!e.note.empty()) out += "    <!-- " + e.note + " -->\n";
            // kind becomes the element name. Attribute keys are written as they are; only the
            // values pass through XmlEscape.
            out += "    <" + e.kind + " id=\"" + XmlEscape(e.id) + "\" path=\"" + XmlEscape(e.path) + "\"";
            for (const auto& [k, v] : e.attributes) out += " " + k + "=\"" + XmlEscape(v) + "\"";
            out += "/>\n";
        }
        out += "  </Resources>\n";
    }
    out += "</ResourceManifest>\n";
    // The manifest has a fixed path under properties, a folder that MakeFolders creates.
    const std::string path = root + "/properties/resources.xml";
    std::ofstream f(path, std::ios::binary);
    f << out;
    f.close();
    if (!f) return Fail("cannot write " + path);
    return true;
}

} // namespace AssetGen

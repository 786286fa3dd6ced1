/*
 * Adds source files and line numbers to the stack lines of a crash report. ParseFrames maps each
 * frame's 16-character address text to its module path and its address within that file.
 * AddSourceLines walks the report line by line and, for each stack line whose address is in the
 * map, asks Modules for the function, file and line. Modules keeps one offline libdwfl session per
 * module path. Results are cached by address, so repeated frames are looked up once.
 */
#include "SourceLines.h"

#include <cxxabi.h>
#include <elfutils/libdwfl.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace SpattixCrash {

namespace {

struct Frame {
    uint64_t fileAddress = 0;
    std::string path;
};

struct Source {
    std::string file, function;
    int line = 0;
    uint64_t lineOffset = 0;
};

// __cxa_demangle allocates with malloc, hence free. When status is non-zero, as for a C name, the
// raw name is returned.
std::string Demangle(const char* name) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

// One libdwfl session per module file, opened as a file on disk (offline).
class Modules {
  public:
    ~Modules() {
        for (auto& [path, session] : sessions)
            if (session.dwfl) dwfl_end(session.dwfl);
    }

    // The frame's file address plus the bias libdwfl reports for the module gives the address its
    // lookups use. The function is filled in before the line lookup, so it can be set even when
    // Find returns false.
    bool Find(const Frame& frame, Source& out) {
        Dwfl_Module* module = Open(frame.path);
        if (!module) return false;
        GElf_Addr bias = 0;
        if (!dwfl_module_getelf(module, &bias)) return false;
        const Dwarf_Addr address = frame.fileAddress + bias;
        if (const char* name = dwfl_module_addrname(module, address)) out.function = Demangle(name);
        Dwfl_Line* line = dwfl_module_getsrc(module, address);
        if (!line) return false;
        Dwarf_Addr lineAddress = 0;
        int lineNumber = 0;
        const char* file =
            dwfl_lineinfo(line, &lineAddress, &lineNumber, nullptr, nullptr, nullptr);
        if (!file || lineNumber <= 0) return false;
        std::filesystem::path source(file);
        // A name relative to where its unit was compiled.
        const char* folder = source.is_relative() ? dwfl_line_comp_dir(line) : nullptr;
        if (folder) source = std::filesystem::path(folder) / source;
        // lexically_normal folds the "." and ".." parts of the joined path without touching the
        // disk.
        out.file = source.lexically_normal().string();
        out.line = lineNumber;
        // The distance from the start of that line's code: address 0x4010 in a line starting at
        // 0x4008 gives 0x8, and an address before the line's start gives 0.
        out.lineOffset = address >= lineAddress ? address - lineAddress : 0;
        return true;
    }

  private:
    // Every path is cached after its first attempt, failures included: a null module is stored as
    // well, so a missing or unreadable file is not opened again.
    Dwfl_Module* Open(const std::string& path) {
        auto found = sessions.find(path);
        if (found != sessions.end()) return found->second.module;
        static const Dwfl_Callbacks kOffline = {
            .find_elf = dwfl_build_id_find_elf,
            .find_debuginfo = dwfl_standard_find_debuginfo,
            .section_address = dwfl_offline_section_address,
            .debuginfo_path = nullptr,
        };
        Session session;
        session.dwfl = dwfl_begin(&kOffline);
        if (session.dwfl) {
            dwfl_report_begin(session.dwfl);
            // Reports the file by name (fd -1) as the session's only module; find_debuginfo lets
            // libdwfl look for separate debug files.
            session.module = dwfl_report_offline(session.dwfl, path.c_str(), path.c_str(), -1);
            dwfl_report_end(session.dwfl, nullptr, nullptr);
        }
        sessions.emplace(path, session);
        return session.module;
    }

    struct Session {
        Dwfl* dwfl = nullptr;
        Dwfl_Module* module = nullptr; // belongs to dwfl
    };
    std::map<std::string, Session> sessions;
};

// "ADDRESS FILE-ADDRESS PATH" lines, by the stack line's address text.
std::map<std::string, Frame> ParseFrames(const std::string& frames) {
    std::map<std::string, Frame> out;
    std::istringstream in(frames);
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find(' ');
        size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
        // The address text must be exactly 16 characters before the first space, and the hex file
        // address must run up to the second space. The rest of the line, spaces included, is the
        // path, so "… 1a2b /lib/x.so" gives file address 0x1a2b.
        if (second == std::string::npos || first != 16) continue;
        Frame f;
        char* end = nullptr;
        f.fileAddress = std::strtoull(line.c_str() + first + 1, &end, 16);
        if (end != line.c_str() + second) continue;
        f.path = line.substr(second + 1);
        // A repeated address keeps its first entry, since emplace does not overwrite.
        if (!f.path.empty()) out.emplace(line.substr(0, 16), f);
    }
    return out;
}

} // namespace

std::string AddSourceLines(const std::string& report, const std::string& frames) {
    const std::map<std::string, Frame> byAddress = ParseFrames(frames);
    // Without frames the report comes back unchanged and no module is opened.
    if (byAddress.empty()) return report;
    Modules modules;
    std::map<std::string, Source> found; // by address; a recursion repeats its frames
    std::string out;
    size_t pos = 0;
    while (pos < report.size()) {
        size_t end = report.find("\r\n", pos);
        const bool last = end == std::string::npos;
        std::string line = report.substr(pos, last ? std::string::npos : end - pos);
        // Lines end with CRLF, and a final piece without one is marked last. A report ending in
        // CRLF leaves no extra empty piece.
        pos = last ? report.size() : end + 2;
        // A stack line: the address in 16 hexadecimal digits, two spaces.
        auto frame = line.size() > 18 && line.compare(16, 2, "  ") == 0
                         ? byAddress.find(line.substr(0, 16))
                         : byAddress.end();
        if (frame == byAddress.end()) {
            out += line + (last ? "" : "\r\n");
            continue;
        }
        auto known = found.find(frame->first);
        if (known == found.end()) {
            Source s;
            // A failed lookup drops any partial result, such as a function found without a line,
            // and that empty result is cached too.
            if (!modules.Find(frame->second, s)) s = Source{};
            known = found.emplace(frame->first, s).first;
        }
        const Source& s = known->second;
        // The stack line names the function when the symbol table did.
        const bool named = line.find("+0x", 18) != std::string::npos;
        if (!named && !s.function.empty()) line += " " + s.function;
        out += line + "\r\n";
        if (s.line > 0) {
            char where[64];
            // 64 bytes hold the longest int and 16 hex digits with the text around them.
            std::snprintf(where, sizeof where, " line %d +0x%" PRIX64, s.line, s.lineOffset);
            out += "    " + s.file + where + "\r\n";
        }
        // The last line had no CRLF in the report, so the one just added is removed and the output
        // ends like the input.
        if (last) out.erase(out.size() - 2);
    }
    return out;
}

} // namespace SpattixCrash

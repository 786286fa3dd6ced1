/*
 * Turns a map of settings keys into the text of the settings file and reads it back. Each key is
 * written as a "[sub]" line, and below it one "name"=value line per value. The value form depends
 * on its type: a quoted string for terminated text, dword: for a four-byte number, hex: for
 * REG_BINARY, and hex(type): for anything else. FormatValue always picks a form that ParseValue
 * reads back to the same type and bytes. The parser works line by line and is either strict or
 * forgiving; NormalizeSettingsSubKey tidies the sub-key paths that callers pass in.
 */
#include "framework/platform/SettingsText.h"

#include "framework/platform/SettingsStore.h"

namespace Vell {

namespace {

// Backslash and quote are escaped with a backslash, and bytes below 0x20 or from 0x7F up become
// \xhh (a newline becomes \x0a). A quoted text therefore always fits on one line, and ReadQuoted
// reverses every escape.
void AppendQuoted(std::string& out, const std::string& text) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Produces two lowercase digits per byte with commas between them: {0x01,0xAB} gives "01,ab", and
// an empty vector gives nothing.
void AppendHex(std::string& out, const std::vector<uint8_t>& bytes) {
    static const char* hex = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i) out += ',';
        out += hex[bytes[i] >> 4];
        out += hex[bytes[i] & 15];
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text starting at line[pos] == '"'; pos ends after the closing quote.
bool ReadQuoted(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        char c = line[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash at the very end of the line is an error.
        if (pos >= line.size()) return false;
        char e = line[pos++];
        if (e == '\\' || e == '"') {
            out += e;
        } else if (e == 'x' && pos + 1 < line.size() && HexDigit(line[pos]) >= 0 &&
                   HexDigit(line[pos + 1]) >= 0) {
            // Exactly two hex digits must follow \x, in either case, so \x0A and \x0a both give
            // byte 10.
            out += static_cast<char>(HexDigit(line[pos]) * 16 + HexDigit(line[pos + 1]));
            pos += 2;
        } else {
            return false;
        }
    }
    // Reaching the end of the line without a closing quote fails.
    return false;
}

bool ReadHexBytes(const std::string& text, std::vector<uint8_t>& out) {
    out.clear();
    // An empty list means zero bytes, which matches what AppendHex writes for an empty value.
    if (text.empty()) return true;
    size_t pos = 0;
    while (true) {
        // Each byte takes exactly two digits, with a single comma between bytes: "01,ab" passes,
        // while "1,ab" and "01," fail.
        if (pos + 2 > text.size()) return false;
        int hi = HexDigit(text[pos]), lo = HexDigit(text[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<uint8_t>(hi * 16 + lo));
        pos += 2;
        if (pos == text.size()) return true;
        if (text[pos] != ',') return false;
        ++pos;
    }
}

bool ReadUnsigned(const std::string& text, uint64_t limit, uint64_t& out) {
    // At most 10 digits keeps out below 10^10, so the 64-bit sum cannot overflow before the limit
    // check. For example "4294967296" has 10 digits but exceeds 0xFFFFFFFF and is refused.
    if (text.empty() || text.size() > 10) return false;
    out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + static_cast<uint64_t>(c - '0');
    }
    return out <= limit;
}

bool ParseValue(const std::string& text, SettingsValue& v) {
    if (text.size() >= 1 && text[0] == '"') {
        size_t pos = 0;
        std::string s;
        // Nothing may follow the closing quote.
        if (!ReadQuoted(text, pos, s) || pos != text.size()) return false;
        v.type = REG_SZ;
        v.bytes.assign(s.begin(), s.end());
        // The terminator is added so that FormatValue's check for it holds on the next save.
        v.bytes.push_back(0);
        return true;
    }
    if (text.rfind("dword:", 0) == 0) {
        uint64_t n = 0;
        if (!ReadUnsigned(text.substr(6), 0xFFFFFFFFull, n)) return false;
        v.type = REG_DWORD;
        v.bytes.resize(4);
        // The bytes are little-endian: dword:258 gives 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            v.bytes[i] = static_cast<uint8_t>(n >> (8 * i));
        return true;
    }
    if (text.rfind("hex:", 0) == 0) {
        v.type = REG_BINARY;
        return ReadHexBytes(text.substr(4), v.bytes);
    }
    if (text.rfind("hex(", 0) == 0) {
        // For example "hex(7):00" gives type 7 and the bytes {0}.
        size_t close = text.find("):", 4);
        if (close == std::string::npos) return false;
        uint64_t type = 0;
        if (!ReadUnsigned(text.substr(4, close - 4), 0xFFFFFFFFull, type)) return false;
        v.type = static_cast<uint32_t>(type);
        return ReadHexBytes(text.substr(close + 2), v.bytes);
    }
    return false;
}

std::string FormatValue(const SettingsValue& v) {
    std::string out;
    // A REG_DWORD holding other than 4 bytes falls through to hex(4):.
    if (v.type == REG_DWORD && v.bytes.size() == 4) {
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= static_cast<uint32_t>(v.bytes[i]) << (8 * i);
        return "dword:" + std::to_string(n);
    }
    if (v.type == REG_SZ && !v.bytes.empty() && v.bytes.back() == 0) {
        // Only a text with its one terminator reads back the same way.
        std::string s(v.bytes.begin(), v.bytes.end() - 1);
        if (s.find('\0') == std::string::npos) {
            AppendQuoted(out, s);
            return out;
        }
    }
    // Only REG_BINARY uses the short hex: form; REG_NONE, for example, is written as hex(0):.
    out = v.type == REG_BINARY ? "hex:" : "hex(" + std::to_string(v.type) + "):";
    AppendHex(out, v.bytes);
    return out;
}

} // namespace

bool ParseSettingsText(const std::string& text, SettingsKeyMap& out, std::string* error,
                       std::vector<std::string>* skipped) {
    out.clear();
    if (skipped) skipped->clear();
    // Strict: the first bad line refuses the text. Forgiving (with `skipped`):
    // a bad line loses that line only, and values after a bad key line are
    // skipped with it rather than land in the key above.
    bool sectionBad = false;
    auto fail = [&](int lineNo, const char* why) {
        std::string what = "line " + std::to_string(lineNo) + ": " + why;
        if (skipped && lineNo > 0) {
            skipped->push_back(what);
            return true;
        }
        if (error) *error = what;
        // After a strict failure the caller never sees a partly filled map.
        out.clear();
        return false;
    };
    if (text.size() > kMaxSettingsFileBytes) return fail(0, "file too large");
    std::map<std::string, SettingsValue>* current = nullptr;
    size_t start = 0;
    int lineNo = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Text that ends in '\n' stops the loop here, with no extra empty line.
        start = end + 1;
        ++lineNo;
        // Lines that end in CRLF read the same as LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines starting with ';' are skipped, and these include the title line that
        // FormatSettingsText writes.
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // The key is reset before the header is checked, so values under a bad header cannot
            // land in the key above it.
            current = nullptr;
            sectionBad = true;
            if (line.back() != ']') {
                if (!fail(lineNo, "unclosed key")) return false;
                continue;
            }
            // Only the outer brackets are removed, so "[]" names the key itself and an inner ']'
            // is kept.
            std::string sub = line.substr(1, line.size() - 2);
            if (sub.find('\0') != std::string::npos) {
                if (!fail(lineNo, "bad key name")) return false;
                continue;
            }
            // A repeated header reopens the same map, and a repeated value name later replaces the
            // earlier value.
            current = &out[sub];
            sectionBad = false;
            continue;
        }
        if (!current) {
            if (!fail(lineNo, sectionBad ? "value of a bad key" : "value outside a key"))
                return false;
            continue;
        }
        size_t pos = 0;
        std::string name;
        if (!ReadQuoted(line, pos, name)) {
            if (!fail(lineNo, "bad value name")) return false;
            continue;
        }
        // The '=' must follow the closing quote directly, with no spaces.
        if (pos >= line.size() || line[pos] != '=') {
            if (!fail(lineNo, "missing '='")) return false;
            continue;
        }
        SettingsValue v;
        if (!ParseValue(line.substr(pos + 1), v)) {
            if (!fail(lineNo, "bad value")) return false;
            continue;
        }
        (*current)[name] = std::move(v);
    }
    return true;
}

std::string FormatSettingsText(const SettingsKeyMap& keys, const std::string& title) {
    // Control characters in the title become spaces, so the title cannot spill onto a second line
    // that the parser would not skip.
    std::string out = "; ";
    for (char c : title)
        out += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
    out += "\n";
    for (const auto& [sub, values] : keys) {
        // Appended piece by piece: gcc 12 at -O3 warns (wrongly) about
        // overlapping copies in a chain of string concatenations.
        out += '[';
        out += sub;
        out += "]\n";
        for (const auto& [name, value] : values) {
            AppendQuoted(out, name);
            out += '=';
            out += FormatValue(value);
            out += '\n';
        }
    }
    return out;
}

bool NormalizeSettingsSubKey(const std::string& sub, std::string& out) {
    out.clear();
    for (unsigned char c : sub)
        if (c < 0x20) return false;
    std::string part;
    for (size_t i = 0; i <= sub.size(); ++i) {
        if (i == sub.size() || sub[i] == '\\') {
            if (!part.empty()) out += (out.empty() ? "" : "\\") + part;
            part.clear();
        } else {
            part += sub[i];
        }
    }
    return true;
}

} // namespace Vell

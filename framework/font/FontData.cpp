/*
 * Reads a font descriptor into memory and runs it command by command. LoadDescriptor caps the file
 * size and hands the text to LoadDescriptorText, which drops '#' comment lines, keeps quoted ';'
 * as text and passes each ';'-terminated command to ExecuteCommand with its line recorded in
 * commandContext. SplitValues turns a command into a tree of tokens, and the resolving helpers
 * (ResolveList and the Get* readers) turn tokens into text, layers, lists and numbers, looking
 * names up in defines by upper-cased key. Every error goes through FontError, which appends to
 * errors and shows the text. Layer images are found through ResolvePath and LoadLayerImage.
 */
#include "framework/font/FontData.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "framework/app/VellAppBase.h"
#include "framework/font/DescriptorText.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/util/Path.h"

namespace Vell {
using namespace FontText;

namespace {

// The font library reaches the application only through this virtual call;
// the sanitizer's dynamic-type check would otherwise tie it to the application
// library's type information.
__attribute__((no_sanitize("vptr"))) void ShowThroughApp(VellAppBase* app,
                                                         const std::string& text) {
    app->ShowFatalError(text);
}

__attribute__((no_sanitize("vptr"))) Image* LoadThroughApp(VellAppBase* app,
                                                           const std::string& path) {
    return app->LoadImageFromFile(path);
}

// A function-local static built on first use; the constructor copies it into each FontData, so
// SetDefaultImageLoader only affects objects constructed after the call.
FontImageLoader& DefaultImageLoader() {
    static FontImageLoader loader;
    return loader;
}

FontErrorDisplay& DefaultErrorDisplay() {
    static FontErrorDisplay display;
    return display;
}

} // namespace

// charMap starts as the identity, each byte mapping to itself, until SETCHARMAP or the legacy case
// folding changes entries.
FontData::FontData() : imageLoader(DefaultImageLoader()), errorDisplay(DefaultErrorDisplay()) {
    for (int i = 0; i < 256; ++i)
        charMap[i] = static_cast<uint8_t>(i);
}

FontData::~FontData() = default;

void FontData::SetDefaultImageLoader(FontImageLoader loader) {
    DefaultImageLoader() = std::move(loader);
}

void FontData::SetDefaultErrorDisplay(FontErrorDisplay display) {
    DefaultErrorDisplay() = std::move(display);
}

void FontData::FontError(const std::string& text) {
    std::string shown = errorPrefix + text;
    if (!commandContext.empty()) shown += " on " + commandContext;
    errors.push_back(shown);
    if (errorDisplay)
        errorDisplay(shown);
    else if (app)
        ShowThroughApp(app, shown);
}

std::unique_ptr<Image> FontData::LoadLayerImage(const std::string& path) {
    // An installed loader wins even when an application is set.
    if (imageLoader) return imageLoader(path);
    // Like every other image of the application: its search, its alpha companions, its
    // kind of image (and whatever a derived application does differently).
    if (app) return std::unique_ptr<Image>(LoadThroughApp(app, path));
    // Reached only with no loader and no application.
    return DecodeImage(path);
}

std::unique_ptr<Image> FontData::DecodeImage(const std::string& path) {
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::DecodeImageFile(path, true);
    // Null comes back when decoding yields no image, no pixel bits, or a MemoryImage that holds no
    // pixels after SetBits.
    if (!decoded || !decoded->GetBits()) return nullptr;
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(decoded->GetBits(), decoded->GetWidth(), decoded->GetHeight());
    if (!image->HasPixels()) return nullptr;
    return image;
}

bool FontData::LoadDescriptor(VellAppBase* application, const std::string& path) {
    // Only a failed load can be retried. Once a load succeeds, later calls return false without
    // reporting an error.
    if (initialized) return false;
    app = application;
    commandContext.clear();
    sourcePath = path;
    // Set here so that LoadDescriptorText keeps this prefix instead of building its own.
    errorPrefix = "Font Descriptor Error in " + sourcePath + "\r\n";

    // Manifests and descriptors may name files with either separator.
    std::ifstream in(NormalizePath(path), std::ios::binary);
    // A file that cannot be opened returns false without going through FontError.
    if (!in) return false;
    std::string text;
    char buf[65536];
    // Reads in 64 KiB blocks; the last short read fails the stream but gcount still holds its
    // bytes, so they are appended too. The cap is checked after each block, so at most one block
    // beyond the limit is held before refusal.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        if (text.size() > kMaxDescriptorBytes) {
            FontError("Descriptor Too Large");
            return false;
        }
    }
    return LoadDescriptorText(text);
}

bool FontData::LoadDescriptorText(const std::string& text) {
    if (initialized) return false;
    commandContext.clear();
    // A direct call with no prefix builds one from sourcePath, which may be empty.
    if (errorPrefix.empty()) errorPrefix = "Font Descriptor Error in " + sourcePath + "\r\n";

    bool ok = true;
    // lineStart holds until the first non-blank character of a line: leading tabs, spaces and
    // empty lines are skipped there, and a '#' there makes the rest of the line a comment. A '#'
    // anywhere else is ordinary text.
    bool lineStart = true, inComment = false;
    bool inSingle = false, inDouble = false, escaped = false;
    int lineFeeds = 0;
    std::string command;

    // Empty commands, as in ";;", succeed without running. commandContext is set before
    // ExecuteCommand so that errors raised inside carry the line and the command text.
    auto run = [&]() {
        if (command.empty()) return true;
        char head[32];
        std::snprintf(head, sizeof head, "Line %d:\r\n\r\n", lineFeeds + 1);
        commandContext = head + command;
        bool result = ExecuteCommand(command);
        command.clear();
        return result;
    };

    for (char ch : text) {
        // Carriage returns are dropped everywhere, inside quotes too, so CRLF files read like LF
        // files.
        if (ch == '\r') continue;
        if (ch == '\n') ++lineFeeds;
        if (inComment) {
            if (ch == '\n') {
                inComment = false;
                lineStart = true;
            }
            continue;
        }
        if (lineStart) {
            if (ch == '\t' || ch == ' ' || ch == '\n') continue;
            if (ch == '#') {
                inComment = true;
                continue;
            }
            lineStart = false;
        }
        // A newline inside a command also starts a new line, so leading blanks and a '#' comment
        // on a continuation line are skipped even within quotes; the newline itself is still
        // appended and separates tokens in SplitValues.
        if (ch == '\n') lineStart = true;
        // The backslash and the escaped character are both kept; SplitValues removes the backslash
        // later. Escapes are only recognized inside quotes here.
        if (escaped) {
            command += ch;
            escaped = false;
            continue;
        }
        if ((inSingle || inDouble) && ch == '\\') {
            escaped = true;
            command += ch;
            continue;
        }
        // Quote characters toggle their state and are still appended below, and a ';' inside
        // either kind of quote does not end the command.
        if (ch == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (ch == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (ch == ';' && !inSingle && !inDouble) {
            if (!run()) {
                ok = false;
                break;
            }
            // Text after a ';' on the same line counts as a line start, so "Define A 1; # note"
            // ignores the note.
            lineStart = true;
            continue;
        }
        command += ch;
    }
    // Trailing text with no final ';' still runs as the last command.
    if (ok) ok = run();
    // Only full success marks the data initialized; defines and layers created by commands before
    // a failure stay in place.
    initialized = ok;
    return ok;
}

bool FontData::SplitValues(const std::string& text, ListDataElement& out) {
    out.values.clear();
    // stack holds the open lists with out at the bottom; current is the token being extended, and
    // is null between tokens.
    std::vector<ListDataElement*> stack{&out};
    SingleDataElement* current = nullptr;
    bool inSingle = false, inDouble = false, escaped = false;

    // Starts a new single in the innermost open list whenever no token is in progress.
    auto append = [&](char ch) {
        if (!current) {
            auto v = std::make_unique<SingleDataElement>();
            current = v.get();
            stack.back()->values.push_back(std::move(v));
        }
        current->value += ch;
    };

    for (char ch : text) {
        if (escaped) {
            append(ch);
            escaped = false;
            continue;
        }
        if (ch == '\\') {
            escaped = true;
            continue;
        }
        // Quote characters stay in the token for Unquote to strip later. A quote inside a token
        // continues that same token, so ab'c d' is one token.
        if (ch == '\'' && !inDouble) {
            inSingle = !inSingle;
            append(ch);
            continue;
        }
        if (ch == '"' && !inSingle) {
            inDouble = !inDouble;
            append(ch);
            continue;
        }
        if (inSingle || inDouble) {
            append(ch);
            continue;
        }
        switch (ch) {
        case '(': {
            // A '(' right after token text, as in "a(", is refused. The depth test counts out
            // itself, so the 65th nested '(' is refused.
            if (current) {
                FontError("Unexpected List Start");
                return false;
            }
            if (static_cast<int>(stack.size()) > kMaxListDepth) {
                FontError("List Nesting Too Deep");
                return false;
            }
            auto list = std::make_unique<ListDataElement>();
            ListDataElement* raw = list.get();
            stack.back()->values.push_back(std::move(list));
            stack.push_back(raw);
            break;
        }
        case ')':
            // Only out is open, so this ')' has no matching '('.
            if (stack.size() == 1) {
                FontError("Unexpected List End");
                return false;
            }
            stack.pop_back();
            current = nullptr;
            break;
        case '\t':
        case '\n':
        case ' ':
        case ',':
            // Whitespace and commas only end the current token; a run of them creates nothing, so
            // "1,,2" gives two values.
            current = nullptr;
            break;
        default:
            append(ch);
        }
    }
    // A trailing lone backslash is dropped silently. On any failure out keeps whatever partial
    // tree was built.
    if (inSingle) {
        FontError("Unterminated Single Quotes");
        return false;
    }
    if (inDouble) {
        FontError("Unterminated Double Quotes");
        return false;
    }
    if (stack.size() > 1) {
        FontError("Unterminated List");
        return false;
    }
    return true;
}

// A token starting with a digit, a sign or a quote is a literal; anything else is a name to look
// up in defines, so "-3" and "'x'" are literals and "WIDTHS" is a name.
bool FontData::IsImmediate(const std::string& text) {
    if (text.empty()) return false;
    char c = text[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '\'' ||
           c == '"';
}

// Removes every occurrence of the opening quote character, except that a doubled one yields one:
// "'it''s'" becomes "it's". Text not starting with a quote is returned unchanged.
std::string FontData::Unquote(const std::string& text) {
    if (text.empty() || (text[0] != '\'' && text[0] != '"')) return text;
    const char q = text[0];
    std::string out;
    bool prevRemoved = false; // a quote right after a removed one stands for itself
    for (char c : text) {
        if (c == q) {
            if (prevRemoved) {
                out += c;
                prevRemoved = false;
            } else {
                prevRemoved = true;
            }
        } else {
            out += c;
            prevRemoved = false;
        }
    }
    return out;
}

// Names are matched without regard to case. The pointer stays owned by defines and dies when that
// name is redefined.
DataElement* FontData::FindDefine(const std::string& name) {
    auto it = defines.find(Upper(name));
    return it == defines.end() ? nullptr : it->second.get();
}

// Each call starts a fresh node budget. CheckValueSize then measures the finished tree, whose
// depth pasted defines may have raised.
bool FontData::ResolveList(const ListDataElement& list, ListDataElement& out) {
    out.values.clear();
    size_t nodes = 0;
    if (!ResolveInto(list, out, nodes)) return false;
    return CheckValueSize(out);
}

bool FontData::ResolveInto(const ListDataElement& list, ListDataElement& out, size_t& nodes) {
    for (const auto& e : list.values) {
        // Each element visited counts one node toward the budget before it is handled.
        if (++nodes > kMaxValueNodes) {
            FontError("Value Too Large");
            return false;
        }
        if (e->IsList()) {
            auto sub = std::make_unique<ListDataElement>();
            if (!ResolveInto(*static_cast<const ListDataElement*>(e.get()), *sub, nodes))
                return false;
            out.values.push_back(std::move(sub));
            continue;
        }
        const std::string& text = TextOf(e.get());
        if (text.empty()) continue;
        // Quoted tokens are stored unquoted, literals as written, and names are replaced by a deep
        // copy of their define, single or list.
        if (text[0] == '\'' || text[0] == '"') {
            out.values.push_back(std::make_unique<SingleDataElement>(Unquote(text)));
        } else if (IsImmediate(text)) {
            out.values.push_back(std::make_unique<SingleDataElement>(text));
        } else {
            DataElement* def = FindDefine(text);
            if (!def) {
                FontError("Unable to Dereference \"" + text + "\"");
                return false;
            }
            // The whole define counts before it is copied: a 60000-node define used twice reaches
            // 120000 nodes and is refused, since the limit is 65536.
            nodes += def->CountNodes();
            if (nodes > kMaxValueNodes) {
                FontError("Value Too Large");
                return false;
            }
            out.values.push_back(def->Duplicate());
        }
    }
    return true;
}

bool FontData::CheckValueSize(const DataElement& e) {
    if (e.CountNodes() > kMaxValueNodes) {
        FontError("Value Too Large");
        return false;
    }
    if (e.Depth() > kMaxListDepth) {
        FontError("List Nesting Too Deep");
        return false;
    }
    return true;
}

// Only a single is accepted. A name defined as a single gives that define's unquoted text and a
// name defined as a list refuses, while an undefined name is its own text: "font.png" is used as
// written unless a define FONT.PNG exists.
bool FontData::GetTextValue(const DataElement* e, std::string& out) {
    if (!IsSingle(e)) return false;
    const std::string& text = TextOf(e);
    if (!IsImmediate(text)) {
        if (DataElement* def = FindDefine(text)) {
            if (def->IsList()) return false;
            out = Unquote(TextOf(def));
            return true;
        }
    }
    out = Unquote(text);
    return true;
}

// Lookup ignores case. A list parameter returns false without an error, while an unknown name
// reports "Undefined Layer".
bool FontData::GetLayerValue(const DataElement* e, FontLayer*& out) {
    if (!IsSingle(e)) return false;
    auto it = layerMap.find(Upper(TextOf(e)));
    if (it == layerMap.end()) {
        FontError("Undefined Layer");
        return false;
    }
    out = it->second;
    return true;
}

// A list parameter is resolved here. A name must refer to a list define, whose items are copied as
// stored; a literal or a single define is refused without an error.
bool FontData::GetListValue(const DataElement* e, ListDataElement& out) {
    if (!e) return false;
    if (e->IsList()) return ResolveList(*static_cast<const ListDataElement*>(e), out);
    const std::string& text = TextOf(e);
    if (IsImmediate(text)) return false;
    DataElement* def = FindDefine(text);
    if (!def) {
        FontError("Unable to Dereference \"" + text + "\"");
        return false;
    }
    if (!def->IsList()) return false;
    out.values.clear();
    for (const auto& v : static_cast<const ListDataElement*>(def)->values)
        out.values.push_back(v->Duplicate());
    return true;
}

// Every item must be a single, and its text is taken as stored; resolving has already removed
// quotes, so ('a' 'b') gives "a" and "b". out is left untouched when the list cannot be read.
bool FontData::GetStringList(const DataElement* e, std::vector<std::string>& out) {
    ListDataElement list;
    if (!GetListValue(e, list)) return false;
    out.clear();
    for (const auto& v : list.values) {
        if (v->IsList()) return false;
        out.push_back(TextOf(v.get()));
    }
    return true;
}

bool FontData::GetIntList(const DataElement* e, std::vector<int>& out) {
    std::vector<std::string> texts;
    if (!GetStringList(e, texts)) return false;
    // On a parse failure out keeps the values parsed so far and zeros after them.
    out.assign(texts.size(), 0);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!ParseInt(texts[i], out[i])) return false;
    return true;
}

bool FontData::GetNumberList(const DataElement* e, std::vector<double>& out) {
    std::vector<std::string> texts;
    if (!GetStringList(e, texts)) return false;
    out.assign(texts.size(), 0.0);
    for (size_t i = 0; i < texts.size(); ++i)
        if (!ParseNumber(texts[i], out[i])) return false;
    return true;
}

// Accepts an optional '-', an optional 0x or 0X, then at least one digit, with no '+' and no
// spaces: "-0x80000000" gives -2147483648, while "2147483648", "0x" and "-" are refused.
bool FontData::ParseInt(const std::string& text, int& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    // Values beyond the int range are refused rather than wrapped.
    const int64_t limit = negative ? int64_t{1} << 31 : (int64_t{1} << 31) - 1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * base + digit;
        // Checking after each digit keeps value at most 2^31 before the next multiply, so int64
        // never overflows.
        if (value > limit) return false;
    }
    out = static_cast<int>(negative ? -value : value);
    return true;
}

// Plain decimals only: an optional '-', at most one '.', at least one digit anywhere, so ".5" and
// "5." are accepted, and no exponent or '+' is allowed.
bool FontData::ParseNumber(const std::string& text, double& out) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0.0;
    bool digits = false, point = false;
    double unit = 1.0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                // Fraction digits shrink the unit: "0.25" adds 0.2 and then 0.05.
                unit /= 10.0;
                value += unit * (c - '0');
            } else {
                value = value * 10.0 + (c - '0');
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    out = negative ? -value : value;
    return true;
}

// Singles come out as stored and lists in parentheses, space-separated: a list holding 1 and the
// list of 2 and 3 gives "(1 (2 3))".
std::string FontData::ToText(const DataElement& e) {
    if (!e.IsList()) return static_cast<const SingleDataElement&>(e).value;
    std::string out = "(";
    bool first = true;
    for (const auto& v : static_cast<const ListDataElement&>(e).values) {
        if (!first) out += ' ';
        first = false;
        out += ToText(*v);
    }
    out += ')';
    return out;
}

std::string FontData::ResolvePath(const std::string& descriptorPath, const std::string& file) {
    auto slashes = [](std::string s) {
        std::replace(s.begin(), s.end(), '\\', '/');
        return s;
    };
    std::string f = slashes(file);
    bool hasDrive = f.size() >= 2 && std::isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':';
    // Drive-letter and slash-led names are returned with slashes converted but without "." or ".."
    // applied.
    if (hasDrive || (!f.empty() && f[0] == '/')) return f;

    std::string base = slashes(descriptorPath);
    size_t cut = base.rfind('/');
    // Joins with everything up to the descriptor's last '/': "fonts\big/desc.txt" with
    // "..\img\a.png" gives "fonts/big/../img/a.png", which the loop below turns into
    // "fonts/img/a.png".
    std::string joined = cut == std::string::npos ? f : base.substr(0, cut + 1) + f;

    const bool absolute = !joined.empty() && joined[0] == '/';
    std::vector<std::string> parts;
    std::stringstream ss(joined);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == ".") continue;
        // A ".." cancels the previous part. At the start of a relative path it is kept, so "../x"
        // beside "d.txt" stays "../x", and at the root of an absolute path it is dropped.
        if (part == "..") {
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part); // stays above the starting folder
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += '/';
        out += parts[i];
    }
    return out;
}

} // namespace Vell

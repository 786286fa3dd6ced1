/*
 * Reads a small XML subset one element at a time: each ReadElement call returns the next start
 * tag, end tag, text run or processing instruction, and comments are consumed without being
 * returned. OpenFile must succeed first; it resets the line counter, the open-tag path and the
 * depth. section holds the "/"-joined names of the open tags, and each end tag is matched against
 * its last name. Characters come through NextChar, which serves the pushBack stack before the
 * file, so a self-closing tag can supply its own end tag and a text run can hand back the "<" that
 * ended it.
 */
#include "framework/resource/XMLParser.h"

#include "framework/util/Path.h"

namespace Vell {

namespace {

bool IsBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool EndsWith(const std::string& s, char c) {
    return !s.empty() && s.back() == c;
}

} // namespace

// Only named entities are decoded, not numeric ones: "a &amp; b" becomes "a & b", and "&copy;"
// becomes "&". A "&" with no ";" anywhere after it is copied as is. Otherwise the name runs to the
// next ";", so "&x y;" also becomes "&".
std::string DecodeEntities(const std::string& text) {
    static const struct {
        const char* name;
        char c;
    } kEntities[] = {{"lt", '<'},    {"amp", '&'},  {"gt", '>'}, {"quot", '"'},
                     {"apos", '\''}, {"nbsp", ' '}, {"cr", '\n'}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        std::size_t semi = text.find(';', i + 1);
        if (semi == std::string::npos) {
            out += '&';
            continue;
        }
        std::string name = text.substr(i + 1, semi - i - 1);
        char replacement = '&'; // unknown names collapse to a bare "&"
        for (const auto& e : kEntities)
            if (name == e.name) replacement = e.c;
        out += replacement;
        i = semi;
    }
    return out;
}

bool AddAttribute(XMLElement* element, const std::string& key, const std::string& value) {
    // A repeated key overwrites the stored value but is appended to attributeOrder again, so the
    // order list can hold a key twice. The "/" key of a spaced self-closing tag is stored in the
    // map but kept out of the order list. Returns true only for a new key.
    auto [it, inserted] = element->attributes.insert_or_assign(key, value);
    (void)it;
    if (key != "/") element->attributeOrder.push_back(key);
    return inserted;
}

XMLParser::~XMLParser() {
    CloseFile();
}

void XMLParser::CloseFile() {
    if (file) std::fclose(file);
    file = nullptr;
}

bool XMLParser::OpenFile(const std::string& name) {
    CloseFile();
    // Characters pushed back while reading a previous file are discarded. On failure only
    // lineNumber and the error change.
    pushBack.clear();
    // The file is opened in binary mode; NextChar folds CR LF pairs itself.
    file = Vell::OpenFile(name, "rb");
    if (!file) {
        lineNumber = 0;
        Fail("Unable to open file " + name);
        return false;
    }
    fileName = name;
    section.clear();
    depth = 0;
    errorText.clear();
    lineNumber = 1;
    failed = false;
    return true;
}

void XMLParser::Fail(const std::string& text) {
    failed = true;
    errorText = text;
}

// One character, or EOF. Reads the file as text: a CR LF pair arrives as one LF.
int XMLParser::NextChar() {
    int c;
    // pushBack is a stack whose last character is read first, so text meant to be read next is
    // pushed in reverse.
    if (!pushBack.empty()) {
        c = static_cast<unsigned char>(pushBack.back());
        pushBack.pop_back();
    } else {
        if (!file) return EOF;
        c = std::getc(file);
        // A CR without an LF is returned as is, and the peeked character goes back to the file.
        if (c == '\r') {
            int next = std::getc(file);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, file);
        }
        if (c == EOF) return EOF;
    }
    if (c == '\n') ++lineNumber;
    return c;
}

bool XMLParser::ReadElement(XMLElement* e) {
    for (;;) {
        // The outer loop repeats only after a comment, so comments never reach the caller; every
        // field is cleared on each attempt.
        e->type = ElementNone;
        // section is the path of tags open before this element: a start tag's path excludes the
        // tag itself, while an end tag's path still includes the tag being closed.
        e->section = section;
        e->value.clear();
        e->instruction.clear();
        e->attributes.clear();
        e->attributeOrder.clear();

        std::string key, val, lastKey;
        bool blankSeen = false, inQuotes = false, quoteClosed = false, inAttributes = false,
             inValue = false;
        bool finished = false;

        while (!finished) {
            int ci = NextChar();
            if (ci == EOF) {
                // End of file between elements returns false without failing, which is the normal
                // end. Trailing blanks leave the type unset, so they end cleanly, but a partly
                // read element is an error.
                if (e->type != ElementNone) Fail("Unexpected End of File");
                return false;
            }
            char c = static_cast<char>(ci);

            if (e->type == ElementComment) {
                std::string& s = e->instruction;
                s += c;
                // "-->" ends a comment, and its body lands in instruction without the marker.
                if (c == '>' && s.size() >= 3 && s[s.size() - 2] == '-' && s[s.size() - 3] == '-') {
                    s.resize(s.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (e->type == ElementInstruction) {
                // The instruction name goes to value until the first blank, and the rest goes to
                // instruction: <?xml version="1.0"?> gives value "xml" and instruction '
                // version="1.0"'.
                std::string& s =
                    (!e->instruction.empty() || IsBlank(ci)) ? e->instruction : e->value;
                s += c;
                if (c == '>' && s.size() >= 2 && s[s.size() - 2] == '?') {
                    s.resize(s.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool ordinary = false;
            // Inside quotes every character is taken literally, including blanks, "<", ">" and
            // "=".
            if (c == '"') {
                inQuotes = !inQuotes;
                if (!inQuotes) quoteClosed = true;
                // Text keeps its quotes; tags drop them.
                ordinary = e->type == ElementNone || e->type == ElementText;
            } else if (inQuotes) {
                ordinary = true;
            } else if (c == '<') {
                // "<" ends a text run and is pushed back to open the tag on the next call.
                if (e->type == ElementText) {
                    pushBack.push_back(c);
                    finished = true;
                } else if (e->type == ElementNone) {
                    e->type = ElementStart;
                } else {
                    Fail("Unexpected '<'");
                    return false;
                }
            } else if (c == '>') {
                if (e->type == ElementStart) {
                    bool selfClosing = false;
                    // key "/" comes from <Image path="a" />, where the blank makes "/" a new key.
                    if (key == "/") {
                        selfClosing = true;
                    } else {
                        if (!key.empty()) {
                            AddAttribute(e, DecodeEntities(key), DecodeEntities(val));
                            lastKey = key;
                            key.clear();
                            val.clear();
                        }
                        // Without a blank before "/>", the slash ends up on the last value or on
                        // the name: <a x="1"/> first stores x="1/" and then rewrites it to "1",
                        // and <Group/> reads the name "Group/". Any last value ending in "/", e.g.
                        // path="dir/">, is treated the same way.
                        if (lastKey.empty()) {
                            if (EndsWith(e->value, '/')) {
                                selfClosing = true;
                                e->value.pop_back();
                            }
                        } else {
                            std::string stored = e->attributes[DecodeEntities(lastKey)];
                            if (EndsWith(stored, '/')) {
                                selfClosing = true;
                                stored.pop_back();
                                AddAttribute(e, DecodeEntities(lastKey), DecodeEntities(stored));
                            }
                        }
                    }
                    if (selfClosing) {
                        // The next call then reads the matching end tag.
                        std::string endTag = "</" + e->value + ">";
                        // The end tag is inserted reversed because pushBack is read from its back.
                        pushBack.insert(pushBack.end(), endTag.rbegin(), endTag.rend());
                    }
                    // Every element carries the names of the open tags, so deeper nesting
                    // would cost time and memory with the square of its depth.
                    if (depth >= kMaxDepth) {
                        Fail("Nesting Too Deep");
                        return false;
                    }
                    // Self-closing tags are counted and added to section too, and their
                    // pushed-back end tag removes them again.
                    ++depth;
                    if (!section.empty()) section += '/';
                    section += e->value;
                    finished = true;
                } else if (e->type == ElementEnd) {
                    // Example: with section "ResourceManifest/Resources", </Resources> leaves
                    // "ResourceManifest"; an end tag with nothing open fails.
                    std::size_t slash = section.rfind('/');
                    if (slash == std::string::npos && section.empty()) {
                        Fail("Unexpected End");
                        return false;
                    }
                    std::string innermost =
                        slash == std::string::npos ? section : section.substr(slash + 1);
                    if (innermost != e->value) {
                        Fail("End '" + e->value + "' Doesn't Match Start '" + innermost + "'");
                        return false;
                    }
                    section.resize(slash == std::string::npos ? 0 : slash);
                    --depth;
                    finished = true;
                } else {
                    Fail("Unexpected '>'");
                    return false;
                }
            } else if (c == '/' && e->type == ElementStart && e->value.empty()) {
                e->type = ElementEnd;
            } else if (c == '?' && e->type == ElementStart && e->value.empty()) {
                e->type = ElementInstruction;
            } else if (IsBlank(ci)) {
                if (!e->value.empty()) blankSeen = true;
                // A comment is recognized only when "<!--" is followed by a blank; the "!--" has
                // been gathered as the tag name.
                if (e->type == ElementStart && e->value == "!--") e->type = ElementComment;
            } else if (static_cast<unsigned char>(c) < 33) {
                Fail("Illegal Character");
                return false;
            } else {
                ordinary = true;
            }

            if (!ordinary) continue;

            if (e->type == ElementNone) e->type = ElementText;

            if (e->type == ElementStart) {
                if (blankSeen) {
                    if (!inAttributes) {
                        inAttributes = true;
                        inValue = false;
                    } else if ((!inValue && c != '=') ||
                               (inValue && (!val.empty() || quoteClosed))) {
                        AddAttribute(e, DecodeEntities(key), DecodeEntities(val));
                        key.clear();
                        val.clear();
                        inValue = false;
                    }
                    blankSeen = false;
                }
                if (!inAttributes) {
                    e->value += c;
                } else if (c == '=' && !inQuotes) {
                    inValue = true;
                    quoteClosed = false;
                } else if (inValue) {
                    val += c;
                } else {
                    key += c;
                }
            } else {
                // Blanks in text collapse: leading and trailing runs are dropped and each inner
                // run becomes one space, so "  hello \n world " reads "hello world".
                if (blankSeen) {
                    e->value += ' ';
                    blankSeen = false;
                }
                e->value += c;
            }
        }

        // key can only still hold the "/" of a spaced self-closing tag here.
        if (!key.empty()) AddAttribute(e, DecodeEntities(key), DecodeEntities(val));
        // Entities are decoded after the structure is read, so "&lt;" in text never opens a tag.
        e->value = DecodeEntities(e->value);
        if (e->type == ElementComment) continue;
        return true;
    }
}

} // namespace Vell

#pragma once
// A small pull reader for the framework's XML-like data files: one start tag,
// end tag, run of text or processing instruction per ReadElement call. It
// knows no DTD, namespaces, CDATA or numeric references, but it checks tag
// nesting and reports the first error with a fixed text; callers add the line
// number and file name.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Vell {

enum ElementType {
    ElementNone = 0,
    ElementStart = 1,
    ElementEnd = 2,
    ElementText = 3,
    ElementInstruction = 4,
    ElementComment = 5, // only while a comment is skipped; never returned
};

struct XMLElement {
    ElementType type = ElementNone;
    std::string section;     // open start tags joined by "/" when this element began
    std::string value;       // tag name, collapsed text or instruction target
    std::string instruction; // the rest of an instruction after its target
    std::map<std::string, std::string> attributes;
    std::vector<std::string> attributeOrder; // keys as added; a repeated key is listed again
};

// "&lt;" style references of element values and attribute keys and values.
std::string DecodeEntities(const std::string& text);

class XMLParser {
  public:
    // Start tags open at once; one more fails with "Nesting Too Deep".
    static constexpr int kMaxDepth = 1000;

    XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;
    virtual ~XMLParser();

    bool OpenFile(const std::string& fileName);
    // True with a complete element; false at the end of input or on an error
    // (HasFailed then tells which).
    bool ReadElement(XMLElement* element);

    bool HasFailed() const { return failed; }
    std::string GetErrorText() const { return errorText; }
    int GetLineNumber() const { return lineNumber; }
    std::string GetFileName() const { return fileName; }

    void Fail(const std::string& text);

  private:
    int NextChar();
    void CloseFile();

    std::string fileName;
    std::string errorText;
    int lineNumber = 0;
    std::FILE* file = nullptr;
    bool failed = false;
    std::vector<char> pushBack; // read again before the file, last pushed first
    std::string section;
    int depth = 0; // names in section
};

// Inserts or replaces key; lists the key in attributeOrder unless it is "/".
// True when the key was new.
bool AddAttribute(XMLElement* element, const std::string& key, const std::string& value);

} // namespace Vell

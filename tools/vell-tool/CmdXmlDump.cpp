/*
 * Reads an XML file with the game's parser and prints one line per element: its kind, section,
 * value and instruction, then each attribute as KEY=VALUE in attributeOrder. All fields are
 * tab-separated and escaped.
 */
#include <cstdio>

#include "Tool.h"
#include "framework/resource/XMLParser.h"

namespace VellTool {
namespace {

const char* TypeName(Vell::ElementType type) {
    switch (type) {
    case Vell::ElementStart:
        return "start";
    case Vell::ElementEnd:
        return "end";
    case Vell::ElementText:
        return "text";
    case Vell::ElementInstruction:
        return "instruction";
    default:
        return "none";
    }
}

int RunXmlDump(const Args& args) {
    if (args.size() != 1) return UsageError("xml-dump");
    Vell::XMLParser parser;
    if (parser.OpenFile(args[0])) {
        Vell::XMLElement e;
        while (parser.ReadElement(&e)) {
            std::string line = std::string(TypeName(e.type)) + "\t" + Escape(e.section) + "\t" +
                               Escape(e.value) + "\t" + Escape(e.instruction);
            for (const std::string& key : e.attributeOrder)
                line += "\t" + Escape(key) + "=" + Escape(e.attributes[key]);
            std::printf("%s\n", line.c_str());
        }
    }
    // On a parse failure, the elements already read have been printed. An error line with the
    // parser's line number then goes to standard output, not standard error, and the command exits
    // with 1.
    if (!parser.HasFailed()) return 0;
    std::printf("error\t%d\t%s\n", parser.GetLineNumber(), Escape(parser.GetErrorText()).c_str());
    return 1;
}

const ToolCommand kXmlDump("xml-dump", "xml-dump FILE", RunXmlDump);

} // namespace
} // namespace VellTool

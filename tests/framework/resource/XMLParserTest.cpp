/*
 * Checks the XML reader by writing each input to a file and flattening every element it returns
 * into one text line, so a whole read is compared against a single expected string. The
 * table-driven cases cover tags, attributes, text, instructions, comments, entities and errors.
 * Separate tests cover line counting, open failures, reopening, reading past an error and the
 * nesting limit. Each parser is used as OpenFile first, then ReadElement until it returns false,
 * then HasFailed, GetErrorText and GetLineNumber for the outcome.
 */
#include "framework/resource/XMLParser.h"
#include "ResourceTestUtil.h"

using namespace ResourceTest;
using Vell::XMLElement;
using Vell::XMLParser;

namespace {

// Every element as "TYPE|SECTION|VALUE|INSTRUCTION" plus "|KEY=VALUE" per
// listed attribute, one per line; a failure adds "error LINE TEXT".
std::string Dump(const std::string& text, const std::string& name = "t.xml") {
    // ScratchDir empties the test's folder, so each Dump reads a freshly written file.
    std::string path = WriteText(ScratchDir(), name, text);
    XMLParser parser;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(parser.OpenFile(path));
    std::string out;
    XMLElement e;
    // The position of each name is the numeric element type, so this order must follow the
    // parser's type values.
    static const char* kTypes[] = {"none", "start", "end", "text", "instr", "comment"};
    // The loop stops at the first false return, so an error ends the dump even though the parser
    // could read further.
    while (parser.ReadElement(&e)) {
        out += std::string(kTypes[e.type]) + "|" + e.section + "|" + e.value + "|" + e.instruction;
        for (const auto& key : e.attributeOrder)
            out += "|" + key + "=" + e.attributes[key];
        out += "\n";
    }
    // The error line comes after every element read before it and carries the line the parser had
    // reached.
    if (parser.HasFailed())
        out +=
            "error " + std::to_string(parser.GetLineNumber()) + " " + parser.GetErrorText() + "\n";
    return out;
}

// One table row: a label shown when the row fails, the file text, and the exact Dump output it
// must give.
struct Case {
    const char* what;
    const char* input;
    const char* expected;
};

const Case kCases[] = {
    {"self-closing with quoted and bare values", "<a b=\"1\" c=2/>",
     // The shortened last value is stored again, so its key is listed twice.
     "start||a||b=1|c=2|c=2\nend|a|a|\n"},
    {"self-closing without attributes", "<br/>", "start||br|\nend|br|br|\n"},
    {"self-closing with a blank", "<br />", "start||br|\nend|br|br|\n"},
    {"blank before /> after attributes", "<a b=\"x\" />", "start||a||b=x\nend|a|a|\n"},
    {"blanks around = and inside quotes", "<a  b = \"x y\" ></a>", "start||a||b=x y\nend|a|a|\n"},
    {"key without value", "<a b c=\"d\"></a>", "start||a||b=|c=d\nend|a|a|\n"},
    {"quoted value ending in / closes the tag", "<a b=\"x/\">", "start||a||b=x|b=x\nend|a|a|\n"},
    {"= outside quotes is never stored", "<a b=c=d></a>", "start||a||b=cd\nend|a|a|\n"},
    {"= inside quotes is kept", "<a b=\"c=d\"></a>", "start||a||b=c=d\nend|a|a|\n"},
    {"repeated key keeps the last value", "<a k=1 k=2></a>", "start||a||k=2|k=2\nend|a|a|\n"},
    {"text collapses blanks", "<a>  one \n  two  </a>", "start||a|\ntext|a|one two|\nend|a|a|\n"},
    {"sections nest", "<a><b><c/></b></a>",
     "start||a|\nstart|a|b|\nstart|a/b|c|\nend|a/b/c|c|\nend|a/b|b|\nend|a|a|\n"},
    {"instruction", "<?xml version=\"1.0\"?>", "instr||xml| version=\"1.0\"\n"},
    {"instruction without data", "<?go?>", "instr||go|\n"},
    {"comment is skipped", "<!-- note --><a/>", "start||a|\nend|a|a|\n"},
    {"comment with tags and quotes inside", "<!-- <a b=\"--> <c/>", "start||c|\nend|c|c|\n"},
    {"comment needs a blank after <!--", "<!--note-->", "start||!--note--|\n"},
    {"entities in text", "<a>&lt;&foo;&amp</a>", "start||a|\ntext|a|<&&amp|\nend|a|a|\n"},
    {"entities in keys and values", "<a k&amp;=\"&quot;&apos;&gt;&nbsp;x\"></a>",
     "start||a||k&=\"'> x\nend|a|a|\n"},
    {"quotes in text protect <", "<q>say \"a<b\"</q>",
     "start||q|\ntext|q|say \"a<b\"|\nend|q|q|\n"},
    {"bytes from 128 up are ordinary", "<a>\xC3\xA9t\xC3\xA9</a>",
     "start||a|\ntext|a|\xC3\xA9t\xC3\xA9|\nend|a|a|\n"},
    {"control characters inside quotes are kept", "<a b=\"\x01\"></a>",
     "start||a||b=\x01\nend|a|a|\n"},
    {"trailing blanks after the last tag", "<a/>\n  \n", "start||a|\nend|a|a|\n"},
    {"open tags at the end are not reported", "<a><b>", "start||a|\nstart|a|b|\n"},

    {"end tag of another name", "<a></b>", "start||a|\nerror 1 End 'b' Doesn't Match Start 'a'\n"},
    {"end tag with nothing open", "\n</a>", "error 2 Unexpected End\n"},
    {"text after the last tag", "<a/>tail",
     "start||a|\nend|a|a|\nerror 1 Unexpected End of File\n"},
    {"file ends inside a tag", "<a b=\"1\"", "error 1 Unexpected End of File\n"},
    {"< inside a tag", "<a <b>", "error 1 Unexpected '<'\n"},
    {"< inside an end tag", "<a></a<>", "start||a|\nerror 1 Unexpected '<'\n"},
    {"> outside a tag", "x > y", "error 1 Unexpected '>'\n"},
    {"> at the top level", ">", "error 1 Unexpected '>'\n"},
    {"control character outside quotes", "<a>\x01</a>", "start||a|\nerror 1 Illegal Character\n"},
    {"error line counts the newlines read", "<a>\n\n\n</b>",
     "start||a|\nerror 4 End 'b' Doesn't Match Start 'a'\n"},
};

TEST(XMLParser, Cases) {
    // A failing row reports its label and the loop goes on, so every mismatching row shows in one
    // run.
    for (const Case& c : kCases)
        EXPECT_EQ(Dump(c.input), c.expected) << c.what;
}

TEST(XMLParser, NulByteIsIllegal) {
    // The explicit length of 4 keeps the NUL; built from the literal alone, the string would stop
    // at it and be only "<a".
    EXPECT_EQ(Dump(std::string("<a\0>", 4)), "error 1 Illegal Character\n");
}

TEST(XMLParser, CRLFCountsAsOneLine) {
    EXPECT_EQ(Dump("<a>\r\n\r\n</b>"), "start||a|\nerror 3 End 'b' Doesn't Match Start 'a'\n");
    // A CR on its own is a blank, not a line.
    EXPECT_EQ(Dump("<a>\r\r</b>"), "start||a|\nerror 1 End 'b' Doesn't Match Start 'a'\n");
}

TEST(XMLParser, LineNumberAdvancesThroughText) {
    std::string path = WriteText(ScratchDir(), "t.xml", "<a>  one \n  two  </a>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    // Right after opening, the count already starts at 1.
    EXPECT_EQ(parser.GetLineNumber(), 1);
    XMLElement e;
    ASSERT_TRUE(parser.ReadElement(&e));
    ASSERT_TRUE(parser.ReadElement(&e));
    EXPECT_EQ(e.value, "one two");
    // Reading the text element consumed the newline inside it, so the line is 2 before the end tag
    // is read.
    EXPECT_EQ(parser.GetLineNumber(), 2);
    ASSERT_TRUE(parser.ReadElement(&e));
    // The third read returns the end tag; the fourth returns false at end of file without setting
    // the failure flag.
    EXPECT_FALSE(parser.ReadElement(&e));
    EXPECT_FALSE(parser.HasFailed());
}

TEST(XMLParser, SelfClosingKeepsSlashKeyOutOfTheOrder) {
    std::string path = WriteText(ScratchDir(), "t.xml", "<br />");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    XMLElement e;
    ASSERT_TRUE(parser.ReadElement(&e));
    EXPECT_TRUE(e.attributeOrder.empty());
    // The "/" of "<br />" is stored as an attribute but kept out of attributeOrder, which is why
    // Dump prints "<br />" exactly like "<br/>".
    EXPECT_EQ(e.attributes.count("/"), 1u);
}

TEST(XMLParser, OpenFailure) {
    XMLParser parser;
    std::string missing = ScratchDir() + "/missing.xml";
    EXPECT_FALSE(parser.OpenFile(missing));
    EXPECT_TRUE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "Unable to open file " + missing);
    EXPECT_EQ(parser.GetLineNumber(), 0);
    EXPECT_EQ(parser.GetFileName(), "");
    XMLElement e;
    EXPECT_FALSE(parser.ReadElement(&e));
}

TEST(XMLParser, BackslashPathsOpen) {
    std::string dir = ScratchDir();
    fs::create_directories(dir + "/properties");
    WriteText(dir, "properties/r.xml", "<a/>");
    XMLParser parser;
    // The path is handed over with backslashes, and GetFileName must return it exactly as given.
    std::string winPath = dir + "\\properties\\r.xml";
    ASSERT_TRUE(parser.OpenFile(winPath));
    EXPECT_EQ(parser.GetFileName(), winPath);
}

TEST(XMLParser, ReadingGoesOnAfterAnError) {
    // The leading ">" fails first; the self-closing b after it is still read.
    std::string path = WriteText(ScratchDir(), "t.xml", "> <b/>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(path));
    XMLElement e;
    EXPECT_FALSE(parser.ReadElement(&e));
    EXPECT_EQ(parser.GetErrorText(), "Unexpected '>'");
    ASSERT_TRUE(parser.ReadElement(&e));
    EXPECT_EQ(e.value, "b");
    // HasFailed stays true after later reads succeed, so callers must check it after the loop, not
    // only on a false return.
    EXPECT_TRUE(parser.HasFailed());
}

TEST(XMLParser, ReopeningClearsTheState) {
    std::string dir = ScratchDir();
    // Stops with a and b still open, so reopening must clear the section path as well as the
    // error.
    std::string bad = WriteText(dir, "bad.xml", "<a><b>");
    std::string good = WriteText(dir, "good.xml", "</x>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(bad));
    XMLElement e;
    while (parser.ReadElement(&e)) {
    }
    ASSERT_TRUE(parser.OpenFile(good));
    EXPECT_FALSE(parser.HasFailed());
    EXPECT_EQ(parser.GetErrorText(), "");
    EXPECT_FALSE(parser.ReadElement(&e));
    // With nothing carried over, the lone end tag fails as unexpected instead of as a mismatch
    // with b.
    EXPECT_EQ(parser.GetErrorText(), "Unexpected End"); // "a/b" did not carry over
}

// `depth` nested start tags "<n>" on lines of their own, then their end tags.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<n>\n";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

TEST(XMLParser, NestingHasADepthLimitWithItsLine) {
    // As deep as allowed: every element reads, back out to the top.
    {
        XMLParser parser;
        ASSERT_TRUE(
            parser.OpenFile(WriteText(ScratchDir(), "ok.xml", Nested(XMLParser::kMaxDepth))));
        XMLElement e;
        int elements = 0;
        while (parser.ReadElement(&e))
            ++elements;
        EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
        // Each level yields one start and one end element, hence twice the depth.
        EXPECT_EQ(elements, 2 * XMLParser::kMaxDepth);
    }
    // One deeper fails at that start tag, on its line; 100,000 levels fail as quickly.
    for (int depth : {XMLParser::kMaxDepth + 1, 100000}) {
        XMLParser parser;
        ASSERT_TRUE(parser.OpenFile(WriteText(ScratchDir(), "deep.xml", Nested(depth))));
        XMLElement e;
        int elements = 0;
        while (parser.ReadElement(&e))
            ++elements;
        EXPECT_TRUE(parser.HasFailed());
        EXPECT_EQ(parser.GetErrorText(), "Nesting Too Deep");
        EXPECT_EQ(parser.GetLineNumber(), XMLParser::kMaxDepth + 1);
        // Only the kMaxDepth allowed start tags come out before the failure; no end tags are
        // reached.
        EXPECT_EQ(elements, XMLParser::kMaxDepth);
    }
    // Self-closing tags at the deepest level still fit: they close at once.
    std::string text = Nested(XMLParser::kMaxDepth - 1);
    // 4 * (kMaxDepth - 1) is the offset just past the last "<n>\n", so both leaves land inside the
    // deepest n, at level kMaxDepth. With a depth of 3 the text would be "<n>\n<n>\n</n></n>" and
    // offset 8 is right before the first "</n>".
    text.insert(4 * (XMLParser::kMaxDepth - 1), "<leaf/><leaf a=\"1\"/>");
    XMLParser parser;
    ASSERT_TRUE(parser.OpenFile(WriteText(ScratchDir(), "leaf.xml", text)));
    XMLElement e;
    while (parser.ReadElement(&e)) {
    }
    EXPECT_FALSE(parser.HasFailed()) << parser.GetErrorText();
}

// An entity runs from & to the next ;, so "a & b; c" reads " b" as a name and "&&lt;" reads "&lt"
// as one; an & with no ; after it stays as written.
TEST(DecodeEntities, Table) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"&lt;&amp;&gt;&quot;&apos;&nbsp;&cr;", "<&>\"' \n"},
        {"&LT;", "&"}, // names are case-sensitive; unknown names become "&"
        {"&#65;", "&"},
        {"a & b; c", "a & c"},
        {"tail &amp", "tail &amp"},
        {"&&lt;", "&"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vell::DecodeEntities(c.in), c.out) << c.in;
}

} // namespace

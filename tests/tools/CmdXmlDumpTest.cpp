/*
 * Runs the built xml-dump command through RunTool on small files written into each test's scratch
 * folder, and checks its exact output, error text and exit code. Each parse event prints as one
 * tab-separated line. A failed parse or open prints an error line last and exits with 1, and bad
 * usage exits with 2.
 */
#include "ToolRunner.h"

using namespace ToolTest;

namespace {

TEST(XmlDump, PrintsOneLinePerElement) {
    std::string path = WriteText(ScratchDir(), "t.xml",
                                 "<?xml version=\"1.0\"?>\n<a k=\"v\" z=\"tab\tin\">\n"
                                 "  some  text\n<b/></a>\n");
    Result r = RunTool({"xml-dump", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The root's start line has an empty second field and the parent path fills that field below
    // it, so b's end shows a/b. Attributes follow as k=v, and a tab inside a value prints as \t.
    // The text is trimmed and its run of spaces becomes one.
    EXPECT_EQ(r.out, "instruction\t\txml\t version=\"1.0\"\n"
                     "start\t\ta\t\tk=v\tz=tab\\tin\n"
                     "text\ta\tsome text\t\n"
                     "start\ta\tb\t\n"
                     "end\ta/b\tb\t\n"
                     "end\ta\ta\t\n");
    EXPECT_EQ(r.err, "");
}

TEST(XmlDump, ErrorIsTheLastLine) {
    std::string path = WriteText(ScratchDir(), "t.xml", "<a>\n<b>\n</a>");
    Result r = RunTool({"xml-dump", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "start\t\ta\t\nstart\ta\tb\t\nerror\t3\tEnd 'a' Doesn't Match Start 'b'\n");
}

TEST(XmlDump, MissingFile) {
    std::string path = ScratchDir() + "/missing.xml";
    Result r = RunTool({"xml-dump", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "error\t0\tUnable to open file " + path + "\n");
}

TEST(XmlDump, NonPrintableBytesAreEscaped) {
    std::string path = WriteText(ScratchDir(), "t.xml", "<a k=\"\x01\\\xC3\xA9\"/>");
    Result r = RunTool({"xml-dump", path});
    EXPECT_EQ(r.exitCode, 0);
    // The control byte and the high bytes print as \x escapes, and the backslash is doubled.
    EXPECT_EQ(r.out, "start\t\ta\t\tk=\\x01\\\\\\xC3\\xA9\tk=\\x01\\\\\\xC3\\xA9\nend\ta\ta\t\n");
}

TEST(XmlDump, BadUsage) {
    EXPECT_EQ(RunTool({"xml-dump"}).exitCode, 2);
    Result r = RunTool({"xml-dump", "a", "b"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("usage: vell-tool xml-dump FILE"), std::string::npos);
}

} // namespace

/*
 * Tests FontData's descriptor loading and its static text helpers. Loaded feeds descriptor text
 * through LoadDescriptorText with a stub image loader that records each requested path, returns
 * null for any path containing "missing", and otherwise returns a 40 by 20 SizedImage. Tests then
 * read layers through layerMap, defines through FindDefine, and the recorded errors, each of which
 * starts with the source-path prefix and ends with the line number and the offending command text.
 * Other tests call ParseInt, ParseNumber, Unquote, SplitValues and ResolvePath directly, and load
 * descriptor files, legacy metrics files and real PNGs from disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/font/FontData.h"
#include "framework/graphics/Image.h"

using namespace Vell;

namespace {

// A bare image of a given size: the descriptor only looks at its bounds.
class SizedImage : public Image {
public:
    // Only width and height are set; the image map bounds check and the layer height in these
    // tests depend on nothing else.
    SizedImage(int w, int h) {
        width = w;
        height = h;
    }
};

// The prefix every load error carries, built from the sourcePath that Loaded assigns.
const std::string kPrefix = "Font Descriptor Error in fonts/test.txt\r\n";

struct Loaded {
    std::unique_ptr<FontData> data = std::make_unique<FontData>();
    std::vector<std::string> loads; // paths asked of the loader
    bool ok = false;

    explicit Loaded(const std::string& text) {
        data->sourcePath = "fonts/test.txt";
        data->errorDisplay = nullptr;
        // Capturing this stores each requested path in loads, which lets the caching test count
        // real loads.
        data->imageLoader = [this](const std::string& path) -> std::unique_ptr<Image> {
            loads.push_back(path);
            if (path.find("missing") != std::string::npos) return nullptr;
            return std::make_unique<SizedImage>(40, 20);
        };
        ok = data->LoadDescriptorText(text);
    }
    // Layer names are stored in upper case, so callers must pass the upper-cased name: "Main" is
    // found as "MAIN".
    FontLayer& Layer(const std::string& upperName) { return *data->layerMap.at(upperName); }
    std::string Define(const std::string& name) {
        DataElement* e = data->FindDefine(name);
        return e ? FontData::ToText(*e) : "<none>";
    }
};

// Builds the tail of an error message: the 1-based line where the command ends, a blank line, then
// the command text.
std::string Context(int line, const std::string& command) {
    return " on Line " + std::to_string(line) + ":\r\n\r\n" + command;
}

} // namespace

TEST(FontData, CommandAndLayerNamesIgnoreCase) {
    Loaded f("CreateLayer Main; layersetpointsize main 12;");
    ASSERT_TRUE(f.ok);
    EXPECT_TRUE(f.data->initialized);
    EXPECT_EQ(f.Layer("MAIN").pointSize, 12);
}

TEST(FontData, NewLayerStartsWithDefaults) {
    Loaded f("CreateLayer L;");
    ASSERT_TRUE(f.ok);
    const FontLayer& l = f.Layer("L");
    EXPECT_EQ(l.colorMult, Color(255, 255, 255, 255));
    EXPECT_EQ(l.colorAdd, Color(0, 0, 0, 0));
    EXPECT_EQ(l.drawMode, -1);
    EXPECT_EQ(l.minPointSize, -1);
    EXPECT_EQ(l.maxPointSize, -1);
    EXPECT_EQ(l.image, nullptr);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(f.data->charMap[c], c);
}

TEST(FontData, DefineFeedsAListParameter) {
    Loaded f("CreateLayer Main; Define X (1, 2); LayerSetOffset Main X;");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Layer("MAIN").offset, Point(1, 2));
}

TEST(FontData, DefineOfADefineCopiesIt) {
    // B copies A's value at the moment it is defined, so redefining A as 7 leaves B as (1 2); an
    // undefined bare name such as undefinedName stays as plain text.
    Loaded f("Define A (1 2); Define B a; Define A 7; Define C 'x y'; Define D undefinedName;");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Define("b"), "(1 2)");
    EXPECT_EQ(f.Define("A"), "7");
    EXPECT_EQ(f.Define("C"), "'x y'");
    EXPECT_EQ(f.Define("D"), "undefinedName");
}

TEST(FontData, ColourMultiplyAndAdd) {
    // Components are scaled by 255 and truncated: 0.5 gives 127 (127.5), 0.1 gives 25 (25.5), and
    // 0.04 gives 10 (10.2).
    Loaded f("CreateLayer Main; LayerSetColorMult Main (1, 0.5, 0, 1); LayerSetColorAdd Main (0.1 0 0 0.04);");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Layer("MAIN").colorMult, Color(255, 127, 0, 255));
    EXPECT_EQ(f.Layer("MAIN").colorAdd, Color(25, 0, 0, 10));

    // A colour needs four components, so a three-element list is a type error, not a default
    // alpha.
    Loaded three("CreateLayer Main; LayerSetColorMult Main (1, 0.5, 0);");
    EXPECT_FALSE(three.ok);
    ASSERT_EQ(three.data->errors.size(), 1u);
    EXPECT_EQ(three.data->errors[0],
              kPrefix + "Invalid Paramater Type" + Context(1, "LayerSetColorMult Main (1, 0.5, 0)"));
}

TEST(FontData, HorizontalSpanRectList) {
    // Each width in the second list is laid after the previous one, starting from the first rect's
    // x, y and height: x runs 0, 5, 12 for widths 5, 7, 9.
    Loaded f("CreateHorzSpanRectList R (0 0 0 20) (5 7 9);");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Define("R"), "((0 0 5 20) (5 0 7 20) (12 0 9 20))");
}

TEST(FontData, ImageMapBoundsAndHeight) {
    // The image is 40 by 20.
    Loaded edge("CreateLayer L; LayerSetImage L 'a.png'; LayerSetCharOffsets L ('b') ((0 3));"
                "LayerSetImageMap L ('a' 'b') ((30 0 10 20) (0 5 4 15));");
    ASSERT_TRUE(edge.ok);
    EXPECT_EQ(edge.Layer("L").chars['a'].imageRect, Rect(30, 0, 10, 20));
    EXPECT_EQ(edge.Layer("L").chars['b'].imageRect, Rect(0, 5, 4, 15));
    // Layer height is the largest glyph rect height plus its y offset: 'a' gives 20 + 0 and 'b'
    // gives 15 + 3, so 20.
    EXPECT_EQ(edge.Layer("L").height, 20); // max(20 + 0, 15 + 3)

    // Each rect breaks a bound of the 40 by 20 image: 31 + 10 = 41 is past the right edge, 1 + 20
    // = 21 is past the bottom, then a negative x and a negative width.
    for (const char* rect : {"(31 0 10 20)", "(0 1 10 20)", "(-1 0 2 2)", "(0 0 -1 2)"}) {
        Loaded past(std::string("CreateLayer L; LayerSetImage L 'a.png'; LayerSetImageMap L ('a') (") + rect + ");");
        EXPECT_FALSE(past.ok) << rect;
        ASSERT_FALSE(past.data->errors.empty()) << rect;
        EXPECT_NE(past.data->errors[0].find("Image rectangle out of bounds on Line 1"), std::string::npos) << rect;
    }
}

TEST(FontData, CommentsAndBlankLines) {
    // A # that opens a line or follows a finished command starts a comment, but a # inside a
    // token, as in a#b, stays as text.
    Loaded f("# a font\n\n   \t# indented comment\nCreateLayer L;  # after a command\n"
             "Define X a#b;\n\n\nLayerSetAscent L 5;");
    ASSERT_TRUE(f.ok) << (f.data->errors.empty() ? "" : f.data->errors[0]);
    EXPECT_EQ(f.Define("X"), "a#b");
    EXPECT_EQ(f.Layer("L").ascent, 5);
}

TEST(FontData, CommentLineInsideACommand) {
    // A line feed inside a command puts the reader back at line start.
    Loaded f("CreateLayer L;\nLayerSetAscent\n# the value:\n  L 9;");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Layer("L").ascent, 9);
}

TEST(FontData, QuotesKeepSemicolons) {
    // Quoted values keep their quotes in the stored define, and a semicolon inside quotes does not
    // end the command.
    Loaded f("Define X \"a;b\"; Define Y 'c;d';");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Define("X"), "\"a;b\"");
    EXPECT_EQ(f.Define("Y"), "'c;d'");

    // Inside quotes a backslash makes the next quote a literal character, so 'it\'s;x' stores as
    // 'it's;x'.
    Loaded escaped("Define X 'it\\'s;x';");
    ASSERT_TRUE(escaped.ok);
    EXPECT_EQ(escaped.Define("X"), "'it's;x'");
}

TEST(FontData, UnclosedQuoteAtEndOfFile) {
    // An unclosed quote swallows the rest of the file; the error quotes the command up to end of
    // input and names the line where the input ends.
    Loaded single("CreateLayer L;\nDefine X 'abc;");
    EXPECT_FALSE(single.ok);
    ASSERT_EQ(single.data->errors.size(), 1u);
    EXPECT_EQ(single.data->errors[0], kPrefix + "Unterminated Single Quotes" + Context(2, "Define X 'abc;"));

    Loaded dbl("Define X \"abc");
    EXPECT_FALSE(dbl.ok);
    ASSERT_EQ(dbl.data->errors.size(), 1u);
    EXPECT_EQ(dbl.data->errors[0], kPrefix + "Unterminated Double Quotes" + Context(1, "Define X \"abc"));
}

TEST(FontData, KerningOffsetKeepsEightBits) {
    // Offsets are kept as signed 8-bit values: 200 wraps to 200 - 256 = -56, and 0x1FF keeps its
    // low byte 0xFF, which is -1.
    Loaded f("CreateLayer L; LayerSetKerningPairs L ('AV' 'To' 'xy') (200 -3 0x1FF);");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Layer("L").chars['A'].kerningOffsets['V'], -56);
    EXPECT_EQ(f.Layer("L").chars['T'].kerningOffsets['o'], -3);
    EXPECT_EQ(f.Layer("L").chars['x'].kerningOffsets['y'], -1);
}

TEST(FontData, ParseIntAndNumber) {
    struct IntCase {
        const char* text;
        bool ok;
        int value;
    };
    // Decimal and 0x hex with an optional leading minus are accepted; a leading plus, trailing
    // junk, a bare sign or prefix, and anything outside the 32-bit signed range are rejected.
    for (const IntCase& c : std::initializer_list<IntCase>{{"0x1F", true, 31},
                                                            {"0X1f", true, 31},
                                                            {"-12", true, -12},
                                                            {"007", true, 7},
                                                            {"-0x10", true, -16},
                                                            {"2147483647", true, 2147483647},
                                                            {"-2147483648", true, -2147483647 - 1},
                                                            {"2147483648", false, 0},
                                                            {"0x100000000", false, 0},
                                                            {"+5", false, 0},
                                                            {"", false, 0},
                                                            {"-", false, 0},
                                                            {"0x", false, 0},
                                                            {"12a", false, 0},
                                                            {"1.5", false, 0},
                                                            {"0x1G", false, 0}}) {
        int v = 0;
        EXPECT_EQ(FontData::ParseInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // IsImmediate looks only at the first character: a sign or a quote marks a literal, while a
    // plain name such as Main is something to look up, and empty text is not a literal.
    EXPECT_TRUE(FontData::IsImmediate("+5"));
    EXPECT_TRUE(FontData::IsImmediate("'x"));
    EXPECT_TRUE(FontData::IsImmediate("\"x"));
    EXPECT_TRUE(FontData::IsImmediate("-"));
    EXPECT_FALSE(FontData::IsImmediate("Main"));
    EXPECT_FALSE(FontData::IsImmediate(""));

    struct NumCase {
        const char* text;
        bool ok;
        double value;
    };
    // Only plain decimals pass: a trailing dot is allowed, but exponents, a second dot and a
    // leading plus are not.
    for (const NumCase& c : std::initializer_list<NumCase>{{"0.5", true, 0.5},
                                                            {"1", true, 1.0},
                                                            {"-2.25", true, -2.25},
                                                            {"3.", true, 3.0},
                                                            {"1e3", false, 0},
                                                            {"1.2.3", false, 0},
                                                            {"", false, 0},
                                                            {"+1", false, 0}}) {
        double v = 0;
        EXPECT_EQ(FontData::ParseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(FontData, Unquote) {
    // Inside a quoted value a doubled quote collapses to one; text that does not start with a
    // quote is returned unchanged.
    EXPECT_EQ(FontData::Unquote("'it''s'"), "it's");
    EXPECT_EQ(FontData::Unquote("\"a\"\"b\""), "a\"b");
    EXPECT_EQ(FontData::Unquote("'say \"hi\"'"), "say \"hi\"");
    EXPECT_EQ(FontData::Unquote("plain'text"), "plain'text");
    // A quote right after a removed one stands for itself.
    EXPECT_EQ(FontData::Unquote("''"), "'");
    EXPECT_EQ(FontData::Unquote("'''x'"), "'x");
}

TEST(FontData, SplitValuesShapes) {
    FontData d;
    d.errorDisplay = nullptr;
    ListDataElement out;
    ASSERT_TRUE(d.SplitValues("Cmd a,b ((1 2) 'x y') \"q\\\"r\" e\\ f", out));
    EXPECT_EQ(FontData::ToText(out), "(Cmd a b ((1 2) 'x y') \"q\"r\" e f)");

    struct Bad {
        const char* text;
        const char* error;
    };
    for (const Bad& b : std::initializer_list<Bad>{{"a (b", "Unterminated List"},
                                                   {"a b)", "Unexpected List End"},
                                                   {"a b(c)", "Unexpected List Start"},
                                                   {"a 'b", "Unterminated Single Quotes"},
                                                   {"a \"b", "Unterminated Double Quotes"}}) {
        FontData e;
        e.errorDisplay = nullptr;
        ListDataElement l;
        EXPECT_FALSE(e.SplitValues(b.text, l)) << b.text;
        ASSERT_EQ(e.errors.size(), 1u) << b.text;
        // The source-path prefix is only added during a descriptor load, so direct SplitValues
        // errors hold the bare message.
        EXPECT_EQ(e.errors[0], b.error) << b.text; // no prefix before a load
    }
}

TEST(FontData, ErrorTextsAndLines) {
    struct Case {
        const char* text;
        std::vector<std::string> errors; // message part only
        int line;
    };
    const std::vector<Case> cases = {
        {"(a b) c;", {"Missing Command"}, 1},
        {"\nFrobnicate x;", {"Unknown Command"}, 2},
        {"CreateLayer;", {"Invalid Number of Parameters"}, 1},
        {"CreateLayer a b;", {"Invalid Number of Parameters"}, 1},
        {"CreateLayer L;\nLayerSetAscent L x;", {"Invalid Paramater Type"}, 2},
        {"CreateLayer L;\nLayerSetAscent L '5';", {"Invalid Paramater Type"}, 2},
        {"CreateLayer L; LayerSetDrawMode L 2;", {"Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetCharWidths L ('a' 'b') (1);", {"List Size Mismatch"}, 1},
        {"SetCharMap ('a') ('b' 'c');", {"List Size Mismatch"}, 1},
        {"CreateLayer L;\n\ncreatelayer l;", {"Layer Already Exists"}, 3},
        {"LayerSetAscent Nope 3;", {"Undefined Layer", "Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetImageMap L ('a') ((0 0 1 1));", {"Layer image not set"}, 1},
        {"CreateLayer L; LayerSetImage L missing.png;", {"Failed to Load Image"}, 1},
        {"CreateLayer L; LayerSetOffset L Nowhere;", {"Unable to Dereference \"Nowhere\"", "Invalid Paramater Type"}, 1},
        {"Define X (1 Y);", {"Unable to Dereference \"Y\"", "Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetCharWidths L ('ab' 'c') (1 2);", {"Invalid Paramater Type"}, 1},
        {"Define 5 x;", {"Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetOffset L (1 2 3);", {"Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetImage L (a b);", {"Invalid Paramater Type"}, 1},
        {"CreateLayer L; LayerSetKerningPairs L ('A') (1);", {"Invalid Paramater Type"}, 1},
        {"CreateLayer L;\nDefine X (1\n2;", {"Unterminated List"}, 3},
    };
    // Every failing case must also leave initialized false, so a half-read descriptor never looks
    // usable.
    for (const Case& c : cases) {
        Loaded f(c.text);
        EXPECT_FALSE(f.ok) << c.text;
        EXPECT_FALSE(f.data->initialized) << c.text;
        ASSERT_EQ(f.data->errors.size(), c.errors.size()) << c.text;
        for (size_t i = 0; i < c.errors.size(); ++i) {
            const std::string& shown = f.data->errors[i];
            // rfind at position 0 checks that the message starts with the prefix, the message and
            // the line header, and ignores the quoted command after them.
            EXPECT_EQ(shown.rfind(kPrefix + c.errors[i] + " on Line " + std::to_string(c.line) + ":\r\n\r\n", 0), 0u)
                << c.text << "\n got: " << shown;
        }
    }
}

TEST(FontData, ContextQuotesTheCommandAcrossLines) {
    Loaded f("CreateLayer A;\nLayerSetAscent\n  A\n  x;\n");
    ASSERT_EQ(f.data->errors.size(), 1u);
    // The quoted command keeps its line breaks but drops each line's leading spaces, and the line
    // number is 4, where the command ends rather than where it began.
    EXPECT_EQ(f.data->errors[0], kPrefix + "Invalid Paramater Type" + Context(4, "LayerSetAscent\nA\nx"));
}

TEST(FontData, FirstFailureStopsTheLoad) {
    Loaded f("CreateLayer L; LayerSetAscent L bad; CreateLayer M;");
    EXPECT_FALSE(f.ok);
    // The load stops at the first failing command, so CreateLayer M after it never runs and only
    // one error is recorded.
    EXPECT_EQ(f.data->layerMap.count("M"), 0u);
    EXPECT_EQ(f.data->errors.size(), 1u);
}

TEST(FontData, CarriageReturnsAreDropped) {
    // Carriage returns are removed everywhere, even inside quotes, so 'a\rb' becomes 'ab' and the
    // CRLF line ends still count as single lines.
    Loaded f("CreateLayer L;\r\nDefine X 'a\rb';\r\nLayerSetAscent L y;");
    EXPECT_EQ(f.Define("X"), "'ab'");
    ASSERT_EQ(f.data->errors.size(), 1u);
    EXPECT_NE(f.data->errors[0].find("on Line 3:\r\n\r\nLayerSetAscent L y"), std::string::npos);
}

TEST(FontData, TextAfterLastSemicolonRuns) {
    // The final command needs no semicolon; it still runs when the input ends.
    Loaded f("CreateLayer L; LayerSetAscent L 4");
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.Layer("L").ascent, 4);
}

TEST(FontData, ErrorsReachTheDisplay) {
    FontData d;
    std::vector<std::string> shown;
    // The errorDisplay callback receives the same full text that GetErrorText returns.
    d.errorDisplay = [&](const std::string& t) { shown.push_back(t); };
    d.sourcePath = "x.txt";
    EXPECT_FALSE(d.LoadDescriptorText("Bogus;"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Font Descriptor Error in x.txt\r\nUnknown Command on Line 1:\r\n\r\nBogus");
    EXPECT_EQ(d.GetErrorText(), shown[0]);
}

TEST(FontData, LoadDescriptorFromFile) {
    const std::string path = std::string(VELL_TEST_OUT_DIR) + "/font_load_descriptor.txt";
    std::filesystem::create_directories(VELL_TEST_OUT_DIR);
    {
        std::ofstream out(path, std::ios::binary);
        out << "SetDefaultPointSize 14;\r\nCreateLayer Main;\r\n";
    }
    FontData d;
    d.errorDisplay = nullptr;
    // The null first argument is accepted here, and the descriptor is read from the given file
    // path.
    EXPECT_TRUE(d.LoadDescriptor(nullptr, path));
    EXPECT_EQ(d.defaultPointSize, 14);
    EXPECT_EQ(d.errorPrefix, "Font Descriptor Error in " + path + "\r\n");
    // A FontData that has already loaded refuses a second load.
    EXPECT_FALSE(d.LoadDescriptor(nullptr, path)); // already loaded

    FontData missing;
    missing.errorDisplay = nullptr;
    EXPECT_FALSE(missing.LoadDescriptor(nullptr, path + ".nope"));
    // A file that cannot be opened fails the load without recording an error message.
    EXPECT_TRUE(missing.errors.empty());
}

TEST(FontData, ImagesResolveAgainstTheDescriptorAndAreCached) {
    // Both spellings resolve to fonts/glyphs.png, and that image is loaded once and then taken
    // from imageCache; the define supplies the third file name, so only two loads happen.
    Loaded f("CreateLayer A; CreateLayer B; LayerSetImage A 'img/../glyphs.png'; LayerSetImage B \"./glyphs.png\";"
             "Define File 'other.png'; LayerSetImage B File;");
    ASSERT_TRUE(f.ok);
    ASSERT_EQ(f.loads.size(), 2u);
    EXPECT_EQ(f.loads[0], "fonts/glyphs.png");
    EXPECT_EQ(f.loads[1], "fonts/other.png");
    EXPECT_EQ(f.data->imageCache.size(), 2u);
    EXPECT_EQ(f.Layer("A").image, f.data->imageCache.at("fonts/glyphs.png").get());
}

TEST(FontData, ResolvePath) {
    struct Case {
        const char* descriptor;
        const char* file;
        const char* path;
    };
    // Paths are resolved against the descriptor's directory with backslashes turned into slashes.
    // Leading .. segments are kept for relative paths but stop at / for absolute ones, and
    // absolute file names, including drive-letter ones, are used unchanged.
    for (const Case& c : std::initializer_list<Case>{{"fonts/a.txt", "b.png", "fonts/b.png"},
                                                     {"fonts\\sub\\a.txt", "..\\b.png", "fonts/b.png"},
                                                     {"fonts/sub/a.txt", "../../../b.png", "../b.png"},
                                                     {"a.txt", "./x/./b.png", "x/b.png"},
                                                     {"/data/fonts/a.txt", "../../b.png", "/b.png"},
                                                     {"/data/a.txt", "../../../b.png", "/b.png"},
                                                     {"fonts/a.txt", "/abs/b.png", "/abs/b.png"},
                                                     {"fonts/a.txt", "C:\\x\\b.png", "C:/x/b.png"}}) {
        EXPECT_EQ(FontData::ResolvePath(c.descriptor, c.file), c.path) << c.descriptor << " + " << c.file;
    }
}

TEST(FontData, TagsPointRangesAndCharTables) {
    Loaded f("CreateLayer L; LayerRequireTags L ('bold' Italic_x); Define T ('a'); LayerExcludeTags L T;"
             "LayerPointRange L 8 0x10; SetCharMap ('a' 'b') ('A' 'B'); LayerSetCharOrders L ('x') (-3);"
             "LayerSetCharOffsets L ('x') ((4 -5)); LayerSetBaseOrder L 2; LayerSetSpacing L -1;");
    // Italic_x is unquoted, so it is looked up as a define, and the failed lookup fails the whole
    // load.
    ASSERT_FALSE(f.ok); // Italic_x is a name without a define
    Loaded g("CreateLayer L; LayerRequireTags L ('bold' 'Italic'); Define T ('a'); LayerExcludeTags L T;"
             "LayerPointRange L 8 0x10; SetCharMap ('a' 'b') ('A' 'B'); LayerSetCharOrders L ('x') (-3);"
             "LayerSetCharOffsets L ('x') ((4 -5)); LayerSetBaseOrder L 2; LayerSetSpacing L -1;"
             "CreateLayerFrom M l;");
    ASSERT_TRUE(g.ok) << g.data->GetErrorText();
    const FontLayer& l = g.Layer("M");
    // Tags are stored in upper case whatever their spelling in the descriptor.
    EXPECT_EQ(l.requiredTags, (std::vector<std::string>{"BOLD", "ITALIC"}));
    EXPECT_EQ(l.excludedTags, (std::vector<std::string>{"A"}));
    EXPECT_EQ(l.minPointSize, 8);
    // 0x10 is read as hex, giving 16.
    EXPECT_EQ(l.maxPointSize, 16);
    EXPECT_EQ(g.data->charMap['a'], 'A');
    EXPECT_EQ(g.data->charMap['b'], 'B');
    EXPECT_EQ(l.chars['x'].order, -3);
    EXPECT_EQ(l.chars['x'].offset, Point(4, -5));
    EXPECT_EQ(l.baseOrder, 2);
    EXPECT_EQ(l.spacing, -1);
}

TEST(FontData, HostileSizesAreRefused) {
    // Each define holds eight copies of the previous one: without a bound this
    // grows past any memory within a dozen lines.
    std::string text = "Define D0 (1 2 3 4 5 6 7 8);";
    // D11 would hold 8^12, about 68.7 billion elements, so the size limit has to stop this before
    // the values are built out in full.
    for (int i = 1; i < 12; ++i) {
        std::string p = "D" + std::to_string(i - 1);
        text += "Define D" + std::to_string(i) + " (" + p + " " + p + " " + p + " " + p + " " + p + " " + p + " " +
                p + " " + p + ");";
    }
    Loaded big(text);
    EXPECT_FALSE(big.ok);
    EXPECT_NE(big.data->GetErrorText().find("Value Too Large"), std::string::npos);

    Loaded deep("Define X " + std::string(100000, '(') + std::string(100000, ')') + ";");
    EXPECT_FALSE(deep.ok);

    // Nesting grown one level per define stays bounded too.
    std::string chain = "Define N0 (1);";
    for (int i = 1; i < 200; ++i) chain += "Define N" + std::to_string(i) + " (N" + std::to_string(i - 1) + ");";
    Loaded nested(chain);
    EXPECT_FALSE(nested.ok);

    std::string layers;
    // 1000 layers exceed kMaxLayers, so the load fails and the count created stays within the
    // limit.
    for (int i = 0; i < 1000; ++i) layers += "CreateLayer L" + std::to_string(i) + ";";
    Loaded many(layers);
    EXPECT_FALSE(many.ok);
    EXPECT_LE(many.data->layers.size(), FontData::kMaxLayers);
}

TEST(FontData, LegacyMetrics) {
    const std::string path = std::string(VELL_TEST_OUT_DIR) + "/font_legacy_metrics.txt";
    std::filesystem::create_directories(VELL_TEST_OUT_DIR);
    {
        std::ofstream out(path);
        // The first line gives the space width 4 and the ascent 9, then char-and-width pairs
        // follow until a token is not a number, so Q gets no width.
        out << "4 9\nA 5 b 3\nc 6 Q x";
    }
    SizedImage strip(14, 12);
    FontData d;
    ASSERT_TRUE(d.LoadLegacyMetrics(&strip, path));
    EXPECT_TRUE(d.initialized);
    ASSERT_EQ(d.layers.size(), 1u);
    const FontLayer& l = *d.layers[0];
    EXPECT_EQ(d.layerMap.count(""), 1u);
    EXPECT_EQ(l.image, &strip);
    EXPECT_EQ(l.ascent, 9);
    EXPECT_EQ(l.height, 12);
    EXPECT_EQ(l.chars[' '].width, 4);
    // Glyphs are laid side by side from x = 0 in file order: A at 0 width 5, b at 5 width 3, c at
    // 8 width 6, ending at 14, the strip's width. Each is the strip's full 12 pixels tall.
    EXPECT_EQ(l.chars['A'].imageRect, Rect(0, 0, 5, 12));
    EXPECT_EQ(l.chars['b'].imageRect, Rect(5, 0, 3, 12));
    EXPECT_EQ(l.chars['c'].imageRect, Rect(8, 0, 6, 12));
    EXPECT_EQ(l.chars['c'].width, 6);
    EXPECT_EQ(l.chars['Q'].width, 0); // "x" is not a width: reading stops
    // Each listed char also has its other case mapped onto it ('a' to 'A', 'B' to 'b', 'C' to
    // 'c'), while unlisted chars such as 'd' map to themselves.
    EXPECT_EQ(d.charMap['a'], 'A');
    EXPECT_EQ(d.charMap['B'], 'b');
    EXPECT_EQ(d.charMap['C'], 'c');
    EXPECT_EQ(d.charMap['A'], 'A');
    EXPECT_EQ(d.charMap['d'], 'd');

    FontData none;
    EXPECT_FALSE(none.LoadLegacyMetrics(&strip, path + ".nope"));
    EXPECT_FALSE(none.initialized);
}

TEST(FontData, DefaultLoaderDecodesImageFiles) {
    FontData d;
    d.errorDisplay = nullptr;
    // With no imageLoader set, images are decoded from disk relative to sourcePath; the test PNG
    // is 6 pixels wide.
    d.imageLoader = nullptr;
    d.sourcePath = std::string(VELL_TEST_DATA_DIR) + "/fonts/any.txt";
    EXPECT_TRUE(d.LoadDescriptorText("CreateLayer L; LayerSetImage L shadowed_glyphs.png;"
                                     "LayerSetImageMap L ('A') ((3 0 3 4));"));
    ASSERT_NE(d.layerMap.at("L")->image, nullptr);
    EXPECT_EQ(d.layerMap.at("L")->image->GetWidth(), 6);

    FontData missing;
    missing.errorDisplay = nullptr;
    missing.imageLoader = nullptr;
    missing.sourcePath = d.sourcePath;
    EXPECT_FALSE(missing.LoadDescriptorText("CreateLayer L; LayerSetImage L no_such_picture.png;"));
    EXPECT_NE(missing.GetErrorText().find("Failed to Load Image"), std::string::npos);
}

/*
 * Runs the font command on a one-layer font descriptor. It checks the metrics measured at the
 * descriptor's size and at double size, that slash and backslash separators both find the
 * descriptor, and the error for a size whose glyphs cannot be built.
 */
#include "ToolRunner.h"

using namespace ToolTest;

namespace {

std::string DataFont(const std::string& name) {
    return std::string(VELL_TEST_DATA_DIR) + "/fonts/" + name;
}

TEST(FontCommand, MeasuresAndNamesTheDescriptorWithEitherSeparator) {
    const std::string dir = ScratchDir();
    fs::create_directories(dir + "/fd");
    fs::copy_file(DataFont("shadowed_glyphs.png"), dir + "/fd/shadowed_glyphs.png");
    // 'A' and 'B' are 3 by 4 cells of the image with an advance of 4 each, so "AB" measures 8 at
    // point size 8. At size 16, ascent and height double from 4 to 8.
    std::ofstream(dir + "/fd/f.txt")
        << "SetDefaultPointSize 8;\n"
           "CreateLayer Main; LayerSetImage Main 'shadowed_glyphs.png';\n"
           "LayerSetImageMap Main ('A' 'B') ((0 0 3 4) (3 0 3 4));\n"
           "LayerSetCharWidths Main ('A' 'B') (4 4);\n"
           "LayerSetAscent Main 4; LayerSetPointSize Main 8;\n";
    // The backslash form must reach the same file and give identical output.
    for (const std::string& path : {dir + "/fd/f.txt", dir + "\\fd\\f.txt"}) {
        Result r = RunTool({"font", path, "--measure", "AB"});
        EXPECT_EQ(r.exitCode, 0) << path << r.err;
        EXPECT_EQ(r.out, "ascent 4 padding 0 height 4 linespacing 4\nwidth AB 8\n") << path;
    }
    // Twice the size: the layer is scaled.
    Result r = RunTool({"font", dir + "/fd/f.txt", "--size", "16", "--measure", "AB"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ascent 8 padding 0 height 8 linespacing 8\nwidth AB 16\n");
    // A size whose glyphs cannot be built is the descriptor's error.
    r = RunTool({"font", dir + "/fd/f.txt", "--size", "80000"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Scaled Layer Too Large: MAIN at point size 80000"), std::string::npos)
        << r.err;
}

} // namespace

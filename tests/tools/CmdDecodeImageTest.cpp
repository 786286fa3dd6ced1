/*
 * Runs the decode-image command on fixture images and checks the size line it prints, the raw RGBA
 * bytes it writes, the merge of a companion image into alpha, the warning for truncated JPEG data,
 * and its exit codes: 0 on success, 1 when nothing decodes, 2 on bad usage. Each run goes through
 * RunTool, which returns the exit code with the captured output and error text, and ScratchDir
 * gives a fresh place for the written pixels.
 */
#include "ToolRunner.h"

using namespace ToolTest;

namespace {

std::string Fixture(const std::string& name) {
    return std::string(VELL_TEST_DATA_DIR) + "/images/" + name;
}

// Every fixture in this list is 13 by 7, so the size line is the same for all of them, and each
// has a sibling ".rgba" file holding the expected pixels.
TEST(DecodeImage, PrintsSizeAndWritesRGBA) {
    for (const char* name : {"rgba8.png", "topleft.tga", "palette-trns.png", "baseline.jpg",
                             "rle-grey.tga", "rle32.tga", "ycck.jpg"}) {
        std::string out = ScratchDir() + "/pixels.rgba";
        Result r = RunTool({"decode-image", Fixture(name), "--out", out});
        EXPECT_EQ(r.exitCode, 0) << name << r.err;
        EXPECT_EQ(r.out, "13 7\n") << name;
        // The fixtures' .rgba files hold the same byte order.
        EXPECT_EQ(ReadAll(out), ReadAll(Fixture(std::string(name) + ".rgba"))) << name;
    }
}

TEST(DecodeImage, AlphaCompanion) {
    std::string dir = ScratchDir();
    fs::copy_file(Fixture("baseline.jpg"), dir + "/pic.jpg");
    fs::copy_file(Fixture("grey.jpg"), dir + "/_pic.jpg");
    std::string plain = dir + "/plain.rgba", merged = dir + "/merged.rgba";
    ASSERT_EQ(RunTool({"decode-image", dir + "/pic.jpg", "--out", plain}).exitCode, 0);
    // With --alpha the path is given without an extension; the grey JPEG was copied as "_pic.jpg"
    // beside "pic.jpg", and the merged output is expected to take its alpha from that file.
    Result r = RunTool({"decode-image", "--alpha", dir + "/pic", "--out", merged});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "13 7\n");
    std::string p = ReadAll(plain), m = ReadAll(merged), g = ReadAll(Fixture("grey.jpg.rgba"));
    ASSERT_EQ(m.size(), p.size());
    // Steps one 4-byte RGBA pixel at a time: the three colour bytes must match the plain decode,
    // and the alpha byte must equal the companion's third byte.
    for (std::size_t i = 0; i < m.size(); i += 4) {
        EXPECT_EQ(m.substr(i, 3), p.substr(i, 3));
        EXPECT_EQ(m[i + 3], g[i + 2]); // the companion's blue channel
    }
}

TEST(DecodeImage, JpegCutShortWarnsAndStillDecodes) {
    // ".jpeg" is not among the loader's extensions: the fixture goes in as ".jpg".
    std::string dir = ScratchDir(), out = dir + "/pixels.rgba";
    fs::copy_file(Fixture("cut-short.jpeg"), dir + "/cut.jpg");
    Result r = RunTool({"decode-image", dir + "/cut.jpg", "--out", out});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "64 48\n");
    // The exit code stays 0 even though the warning is written to stderr.
    EXPECT_NE(r.err.find("the JPEG data ends early"), std::string::npos) << r.err;
    EXPECT_EQ(ReadAll(out), ReadAll(Fixture("cut-short.jpeg.rgba")));
}

TEST(DecodeImage, NothingDecodes) {
    std::string dir = ScratchDir();
    // The scratch directory holds no such file, so the run gives exit 1, nothing on stdout and
    // some message on stderr.
    Result r = RunTool({"decode-image", dir + "/nothing.png"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
}

TEST(DecodeImage, BadUsage) {
    // Each case is a usage error with exit 2: no input, --out with no value, a second input, and
    // an unknown option.
    EXPECT_EQ(RunTool({"decode-image"}).exitCode, 2);
    EXPECT_EQ(RunTool({"decode-image", "a.png", "--out"}).exitCode, 2);
    EXPECT_EQ(RunTool({"decode-image", "a.png", "b.png"}).exitCode, 2);
    EXPECT_EQ(RunTool({"decode-image", "a.png", "--bogus"}).exitCode, 2);
}

} // namespace

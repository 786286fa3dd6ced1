/*
 * Runs the manifest command on resource manifests and checks its tab-separated listing, the
 * loader's error text for a duplicate id, the message for a missing file, and the usage exit code.
 * Failures print only the error text on stderr, with exit 1.
 */
#include "ToolRunner.h"

using namespace ToolTest;

namespace {

TEST(Manifest, PrintsImagesThenSoundsThenFontsInIdOrder) {
    std::string path = WriteText(ScratchDir(), "resources.xml", R"(<ResourceManifest>
<Resources id="Init">
  <SetDefaults path="images" idprefix="IMG_"/>
  <Image id="ZED" path="z.png"/>
  <Image id="ALPHA" path="a.png"/>
  <Font id="F" path="!ref:X"/>
</Resources>
<Resources id="Game">
  <SetDefaults path="sounds" idprefix=""/>
  <Sound id="POP" path="pop"/>
  <Image id="LOGO" path="!program"/>
</Resources>
</ResourceManifest>
)");
    Result r = RunTool({"manifest", path});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Each line gives kind, id, group and path. Images come first, sorted by id, then sounds, then
    // fonts. SetDefaults prefixes both path and id, so ALPHA becomes IMG_ALPHA with path
    // images/a.png, while paths starting with "!" are kept as written.
    EXPECT_EQ(r.out, "image\tIMG_ALPHA\tInit\timages/a.png\n"
                     "image\tIMG_ZED\tInit\timages/z.png\n"
                     "image\tLOGO\tGame\t!program\n"
                     "sound\tPOP\tGame\tsounds/pop\n"
                     "font\tIMG_F\tInit\t!ref:X\n");
    EXPECT_EQ(r.err, "");
}

TEST(Manifest, FailurePrintsTheErrorTextAlone) {
    std::string path = WriteText(ScratchDir(), "resources.xml",
                                 "<ResourceManifest>\n<Resources id=\"g\">\n<Image id=\"A\" "
                                 "path=\"a\"/>\n<Image id=\"A\" path=\"b\"/>\n");
    Result r = RunTool({"manifest", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Resource already defined. on Line 4 in File '" + path + "'\n");
}

TEST(Manifest, MissingFile) {
    std::string path = ScratchDir() + "/none.xml";
    Result r = RunTool({"manifest", path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "Resource file not found: " + path + "\n");
}

TEST(Manifest, BadUsage) {
    EXPECT_EQ(RunTool({"manifest"}).exitCode, 2);
}

} // namespace

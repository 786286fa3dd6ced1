/*
 * Checks how a manifest becomes per-kind records without loading anything. It covers the
 * SetDefaults prefixes for paths and ids, attribute flags and numbers, animation data, exact error
 * texts with line and file, lookups that throw, and per-group counts. The local Parse writes the
 * text into a fresh scratch folder, parses it with a new manager, and returns that manager even
 * when parsing fails, so tests can inspect what was recorded before an error. The last tests call
 * the path, list and animation helpers directly.
 */
#include "framework/resource/ResourceManager.h"
#include "ResourceTestUtil.h"

#include <functional>

using namespace ResourceTest;
using Vell::ResourceManager;
using Vell::ResourceManagerException;

namespace {

// Parses text as a manifest named "res.xml" in a fresh folder; returns the
// manager and leaves the path in *path.
std::unique_ptr<ResourceManager> Parse(const std::string& text, bool* ok = nullptr,
                                       std::string* path = nullptr) {
    // A fresh folder per call gives each manifest a distinct file path, which error texts quote.
    std::string p = WriteText(ScratchDir(), "res.xml", text);
    auto rm = std::make_unique<ResourceManager>(nullptr);
    // The result is passed out rather than asserted, so error tests can check the failure
    // themselves.
    bool result = rm->ParseManifest(p);
    if (ok) *ok = result;
    if (path) *path = p;
    return rm;
}

std::string Manifest(const std::string& groups) {
    return "<?xml version=\"1.0\"?>\n<ResourceManifest>\n" + groups + "</ResourceManifest>\n";
}

TEST(ResourceManager, ParsesEntriesOfEveryKind) {
    bool ok = false;
    auto rm = Parse(Manifest(R"(<Resources id="Init">
  <SetDefaults path="images" idprefix="IMG_"/>
  <Image id="BALL" path="ball.png" extra="kept"/>
  <Image path="Drip.List.png"/>
  <SetDefaults path="sounds\" idprefix="SND_"/>
  <Sound id="SPLAT" path="splat" volume="0.5" pan="-300"/>
  <Sound id="QUIET" path="quiet" volume="0"/>
  <SetDefaults path="fonts/" idprefix="FNT_\"/>
  <Font id="MAIN" path="main.txt" image="fonts/main.png" tags="bold, shadow"/>
</Resources>
<Resources id="Game">
  <Image id="LOGO" path="!program"/>
  <Image id="REF" path="!ref:other"/>
</Resources>
)"),
                    &ok);
    ASSERT_TRUE(ok) << rm->GetErrorText();
    EXPECT_FALSE(rm->HasFailed());

    auto* ball = rm->FindImageRes("IMG_BALL");
    ASSERT_TRUE(ball);
    // The SetDefaults path and the entry path are joined with '/'.
    EXPECT_EQ(ball->path, "images/ball.png");
    EXPECT_EQ(ball->group, "Init");
    // An attribute the parser does not use is still kept in the record under its name.
    EXPECT_EQ(ball->attributes.at("extra"), "kept");
    EXPECT_FALSE(ball->fromProgram);
    // Without an id the file name without extension names the entry.
    auto* drip = rm->FindImageRes("IMG_Drip.List");
    ASSERT_TRUE(drip);
    // Only the last extension is dropped, so Drip.List keeps its inner dot.
    EXPECT_EQ(drip->path, "images/Drip.List.png");

    auto* splat = rm->FindSoundRes("SND_SPLAT");
    ASSERT_TRUE(splat);
    // The trailing backslash of "sounds\" is dropped, and the join uses '/'.
    EXPECT_EQ(splat->path, "sounds/splat");
    EXPECT_DOUBLE_EQ(splat->volume, 0.5);
    EXPECT_EQ(splat->pan, -300);
    // -1 marks a sound without a number, and parsing alone never assigns one.
    EXPECT_EQ(splat->soundId, -1);
    // An explicit 0 is stored as given, distinct from the unset default.
    EXPECT_DOUBLE_EQ(rm->FindSoundRes("SND_QUIET")->volume, 0.0);

    auto* font = rm->FindFontRes("FNT_MAIN");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->path, "fonts/main.txt");
    EXPECT_EQ(font->imagePath, "fonts/main.png"); // the default path does not apply
    EXPECT_EQ(font->tags, "bold, shadow");

    // Defaults carry into later groups; "!" paths are kept as written.
    auto* logo = rm->FindImageRes("FNT_LOGO");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->path, "!program");
    EXPECT_TRUE(logo->fromProgram);
    EXPECT_EQ(logo->group, "Game");
    auto* ref = rm->FindImageRes("FNT_REF");
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->path, "!ref:other");
    // Only "!program" marks a record as supplied by the program; "!ref:" does not.
    EXPECT_FALSE(ref->fromProgram);
}

TEST(ResourceManager, ImageFlagsCountByPresence) {
    auto rm = Parse(Manifest(R"(<Resources id="g">
  <Image id="A" path="a.png"/>
  <Image id="B" path="b.png" nopal="false" a4r4g4b4="no" ddsurface="" a8r8g8b8="0" minsubdivide="x" noalpha="0"
         alphaimage="b_alpha.png" alphagrid="b_grid.png" rows=" +3xyz" cols="-2"/>
  <SetDefaults path="img"/>
  <Image id="C" path="c.png" alphaimage="c_a.png" rows="" cols="q"/>
</Resources>
)"));
    ASSERT_FALSE(rm->HasFailed()) << rm->GetErrorText();
    auto* a = rm->FindImageRes("A");
    // An image with no extra attributes keeps the defaults: palettised, alpha found automatically,
    // one row and one column, and no animation.
    EXPECT_TRUE(a->palettize);
    EXPECT_TRUE(a->autoFindAlpha);
    EXPECT_FALSE(a->a4r4g4b4 || a->a8r8g8b8 || a->ddSurface || a->minSubdivide);
    EXPECT_EQ(a->rows, 1);
    EXPECT_EQ(a->cols, 1);
    EXPECT_EQ(a->alphaImagePath, "");
    EXPECT_EQ(a->animInfo.animType, Vell::AnimNone);
    auto* b = rm->FindImageRes("B");
    // Presence alone sets a flag, whatever the value: "false", "no", "0" and "" all count.
    EXPECT_FALSE(b->palettize);
    EXPECT_FALSE(b->autoFindAlpha);
    EXPECT_TRUE(b->a4r4g4b4 && b->a8r8g8b8 && b->ddSurface && b->minSubdivide);
    EXPECT_EQ(b->alphaImagePath, "b_alpha.png");
    EXPECT_EQ(b->alphaGridPath, "b_grid.png");
    // Numbers are read with leading spaces and a sign accepted, stopping at the first non-digit,
    // so " +3xyz" gives 3.
    EXPECT_EQ(b->rows, 3);
    // A negative count is stored as written.
    EXPECT_EQ(b->cols, -2);
    auto* c = rm->FindImageRes("C");
    // The alpha image path gets the same default prefix as the main path.
    EXPECT_EQ(c->path, "img/c.png");
    EXPECT_EQ(c->alphaImagePath, "img/c_a.png");
    // An empty or non-numeric value gives 0, unlike the default of 1 when the attribute is absent.
    EXPECT_EQ(c->rows, 0);
    EXPECT_EQ(c->cols, 0);
}

TEST(ResourceManager, Animations) {
    auto rm = Parse(Manifest(R"(<Resources id="g">
  <Image id="PP" path="a.png" anim="PingPong" rows="4" framedelay="0"/>
  <Image id="LOOP" path="b.png" anim="LOOP" cols="3" framedelay="5" begindelay="20" enddelay="30"/>
  <Image id="ONCE" path="c.png" anim="once" cols="4" perframedelay="2,,7" framemap="3,2,1"/>
  <Image id="NONE" path="d.png" anim="None" cols="4" framedelay="9"/>
</Resources>
)"));
    ASSERT_FALSE(rm->HasFailed()) << rm->GetErrorText();
    const auto& pp = rm->FindImageRes("PP")->animInfo;
    EXPECT_EQ(pp.animType, Vell::AnimPingPong);
    // Ping-pong over 4 rows runs 0 to 3 and back without repeating the ends, giving 4 + 4 - 2 = 6
    // cels.
    EXPECT_EQ(pp.numCels, 6);
    EXPECT_EQ(pp.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    // A frame delay of 0 is raised to 1, so the total is 6 * 1.
    EXPECT_EQ(pp.frameDelay, 1);
    EXPECT_EQ(pp.totalTime, 6);

    const auto& loop = rm->FindImageRes("LOOP")->animInfo;
    EXPECT_EQ(loop.animType, Vell::AnimLoop);
    EXPECT_EQ(loop.numCels, 3);
    // The first cel's delay is replaced by begindelay and the last cel's by enddelay: 20 + 5 + 30
    // = 55.
    EXPECT_EQ(loop.perFrameDelay, (std::vector<int>{20, 5, 30}));
    EXPECT_EQ(loop.totalTime, 55);

    const auto& once = rm->FindImageRes("ONCE")->animInfo;
    EXPECT_EQ(once.animType, Vell::AnimOnce);
    EXPECT_EQ(once.numCels, 3); // the frame map's length
    // The empty middle item of "2,,7" ends up as 1, so the total is 2 + 1 + 7 = 10.
    EXPECT_EQ(once.perFrameDelay, (std::vector<int>{2, 1, 7}));
    EXPECT_EQ(once.totalTime, 10);
    EXPECT_EQ(once.frameMap, (std::vector<int>{3, 2, 1}));

    const auto& none = rm->FindImageRes("NONE")->animInfo;
    EXPECT_EQ(none.animType, Vell::AnimNone);
    EXPECT_EQ(none.frameDelay, 1); // delays are only read for animations
}

// Error texts of a manifest named "res.xml", each with its line and file suffix.
TEST(ResourceManager, ManifestErrors) {
    struct {
        const char* what;
        std::string text;
        std::string error; // before the suffix
        int line;
    } cases[] = {
        {"root of another name", "<Data>\n</Data>", "Expecting ResourceManifest tag", 1},
        {"empty file", "", "Expecting ResourceManifest tag", 1},
        {"only an instruction", "<?xml?>\n\n", "Expecting ResourceManifest tag", 3},
        {"group without id", "<ResourceManifest>\n<Resources>", "No id specified.", 2},
        {"group with empty id", "<ResourceManifest><Resources id=\"\">", "No id specified.", 1},
        {"unknown group element", "<ResourceManifest>\n<Group id=\"x\"/>",
         "Invalid Section 'Group'", 2},
        {"text between groups", "<ResourceManifest>\n  stray words\n<Resources id=\"x\">",
         "Element Not Expected 'stray words'", 3},
        {"unknown entry", "<ResourceManifest><Resources id=\"g\">\n<Picture path=\"a\"/>",
         "Invalid Section 'Picture'", 2},
        {"text in a group", "<ResourceManifest><Resources id=\"g\">oops<Image path=\"a\"/>",
         "Element Not Expected 'oops'", 1},
        {"entry with a child",
         "<ResourceManifest><Resources id=\"g\">\n<Image path=\"a.png\"><Sound "
         "path=\"s\"/></Image>",
         "Unexpected element found.", 2},
        {"entry with text inside",
         "<ResourceManifest><Resources id=\"g\">\n<Image path=\"a.png\">x</Image>",
         "Unexpected element found.", 2},
        {"entry without path", "<ResourceManifest><Resources id=\"g\">\n\n<Sound id=\"S\"/>",
         "No path specified.", 3},
        {"entry with empty path", "<ResourceManifest><Resources id=\"g\"><Font path=\"\"/>",
         "No path specified.", 1},
        {"same image id twice",
         "<ResourceManifest><Resources id=\"g\">\n<Image id=\"A\" path=\"a\"/>\n<Image id=\"A\" "
         "path=\"b\"/>",
         "Resource already defined.", 3},
        {"same id through the file name",
         "<ResourceManifest><Resources id=\"g\"><Image path=\"x/a.png\"/><Image path=\"y/a.jpg\"/>",
         "Resource already defined.", 1},
        {"bad anim", "<ResourceManifest><Resources id=\"g\">\n<Image path=\"a\" anim=\"bounce\"/>",
         "Invalid animation type.", 2},
        {"empty anim", "<ResourceManifest><Resources id=\"g\"><Image path=\"a\" anim=\"\"/>",
         "Invalid animation type.", 1},
        {"XML error", "<ResourceManifest>\n<Resources id=\"g\">\n</ResourceManifest>",
         "End 'ResourceManifest' Doesn't Match Start 'Resources'", 3},
        {"XML error before the root", "\n>", "Unexpected '>'", 2},
        {"XML error after the root closed", "<ResourceManifest></ResourceManifest>\n</Extra>",
         "Unexpected End", 2},
    };
    // Every case is written to its own file, so the expected suffix quotes that case's path.
    for (const auto& c : cases) {
        bool ok = true;
        std::string path;
        auto rm = Parse(c.text, &ok, &path);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(rm->HasFailed()) << c.what;
        // Each text has the form "<message> on Line <n> in File '<path>'".
        EXPECT_EQ(rm->GetErrorText(),
                  c.error + " on Line " + std::to_string(c.line) + " in File '" + path + "'")
            << c.what;
    }
}

TEST(ResourceManager, RecordsBeforeAnErrorStay) {
    bool ok = true;
    auto rm = Parse("<ResourceManifest><Resources id=\"g\"><Image id=\"A\" path=\"a\"/>"
                    "<Image id=\"B\" path=\"b\" anim=\"wobble\"/><Image id=\"C\" path=\"c\"/>",
                    &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(rm->FindImageRes("A"));
    EXPECT_TRUE(rm->FindImageRes("B")); // entered before its anim was read
    // Parsing stops at the bad anim, so C is never recorded.
    EXPECT_FALSE(rm->FindImageRes("C"));
}

TEST(ResourceManager, IdsAreUniquePerKindOnly) {
    bool ok = false;
    auto rm = Parse(Manifest(R"(<Resources id="g"><Image id="X" path="a"/><Sound id="X" path="b"/>
<Font id="X" path="c"/></Resources>)"),
                    &ok);
    EXPECT_TRUE(ok) << rm->GetErrorText();
    // There is one record per kind, because the same id in another kind is not a duplicate.
    EXPECT_EQ(rm->GetImageMap().size(), 1u);
    EXPECT_EQ(rm->GetSoundMap().size(), 1u);
    EXPECT_EQ(rm->GetFontMap().size(), 1u);
}

TEST(ResourceManager, FileEndingInsideAGroupAfterCompleteEntries) {
    bool ok = false;
    // There are no closing tags at all, yet the complete Image entry is recorded and the parse
    // succeeds.
    auto rm = Parse("<ResourceManifest>\n<Resources id=\"g\">\n<Image path=\"a.png\"/>\n", &ok);
    EXPECT_TRUE(ok) << rm->GetErrorText();
    EXPECT_TRUE(rm->FindImageRes("a"));
}

TEST(ResourceManager, FirstErrorWins) {
    bool ok = true;
    // Both the root name and the empty group id are wrong, but only the first error reported is
    // kept.
    auto rm = Parse("<Data><Resources id=\"\">", &ok);
    EXPECT_FALSE(ok);
    // rfind at position 0 checks that the text starts with the root error.
    EXPECT_EQ(rm->GetErrorText().rfind("Expecting ResourceManifest tag on Line 1", 0), 0u);
}

TEST(ResourceManager, MissingManifest) {
    auto rm = std::make_unique<ResourceManager>(nullptr);
    // The folder does not exist, so opening fails before any XML is read.
    std::string missing = ScratchDir() + "\\properties\\resources.xml";
    EXPECT_FALSE(rm->ParseManifest(missing));
    // No line and no file suffix after a failed open; the file named as a
    // person types it to look for it.
    EXPECT_EQ(rm->GetErrorText(),
              "Resource file not found: " + ScratchDir() + "/properties/resources.xml");
}

// The file is named as a person types it to look for it: with '/', and
// from the root when it was given relative to the current folder.
TEST(ResourceManager, BackslashManifestPathOpensAndIsNamedAsTyped) {
    std::string dir = ScratchDir();
    fs::create_directories(dir + "/properties");
    // The root element is wrong, so parsing fails with a text that quotes the path that was
    // opened.
    WriteText(dir, "properties/resources.xml", "<Data/>");
    ResourceManager rm(nullptr);
    std::string winPath = dir + "\\properties\\resources.xml";
    EXPECT_FALSE(rm.ParseManifest(winPath));
    EXPECT_EQ(rm.GetErrorText(), "Expecting ResourceManifest tag on Line 1 in File '" + dir +
                                     "/properties/resources.xml'");
    const fs::path before = fs::current_path();
    // The working folder is switched so that the relative backslash path resolves against dir.
    fs::current_path(dir);
    ResourceManager relative(nullptr);
    EXPECT_FALSE(relative.ParseManifest("properties\\resources.xml"));
    // This is read before restoring, and is used instead of dir because the manager joins the
    // relative path onto the working folder as the system spells it.
    const std::string here = fs::current_path().string();
    // The folder is restored before the check, so later tests do not run in the scratch folder.
    fs::current_path(before);
    EXPECT_EQ(relative.GetErrorText(), "Expecting ResourceManifest tag on Line 1 in File '" + here +
                                           "/properties/resources.xml'");
}

TEST(ResourceManager, SetDefaultsPaths) {
    auto rm = Parse(Manifest(R"(<Resources id="g">
<SetDefaults path="images\"/><Image path="a.png"/>
<SetDefaults path="deep/er//"/><Image path="b.png"/>
<SetDefaults path=""/><Image path="c.png"/>
</Resources>
)"));
    ASSERT_FALSE(rm->HasFailed()) << rm->GetErrorText();
    EXPECT_EQ(rm->FindImageRes("a")->path, "images/a.png");
    EXPECT_EQ(rm->FindImageRes("b")->path, "deep/er//b.png"); // only one slash is dropped
    // An empty path resets the prefix rather than making paths absolute.
    EXPECT_EQ(rm->FindImageRes("c")->path, "c.png");
}

TEST(ResourceManager, LookupsThrowWithTheErrorText) {
    auto rm = Parse(Manifest(R"(<Resources id="g"><Image id="I" path="a"/><Sound id="S" path="b"/>
<Font id="FONT_A" path="c"/></Resources>)"));
    ASSERT_FALSE(rm->HasFailed());
    // Existing but never loaded counts as missing.
    try {
        // FONT_A is recorded but has no font object, so the lookup throws.
        rm->GetFontOrThrow("FONT_A");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: FONT_A");
    }
    EXPECT_EQ(rm->GetErrorText(), "Font resource not found: FONT_A");
    // The first error stays: later exceptions carry it.
    try {
        rm->GetImageOrThrow("I");
        FAIL() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: FONT_A");
    }
    // FindFont returns null instead of throwing, for an unloaded id and an unknown id alike.
    EXPECT_EQ(rm->FindFont("FONT_A"), nullptr);
    EXPECT_EQ(rm->FindFont("NOPE"), nullptr);

    // The id "%s%d" checks that ids are copied into the error text literally.
    struct {
        std::function<void(ResourceManager&)> call;
        const char* text;
    } cases[] = {
        {[](ResourceManager& m) { m.GetImageOrThrow("I"); }, "Image resource not found: I"},
        {[](ResourceManager& m) { m.GetSoundOrThrow("S"); }, "Sound resource not found: S"},
        {[](ResourceManager& m) { m.GetFontOrThrow("%s%d"); }, "Font resource not found: %s%d"},
    };
    // Each case uses a fresh manager, so its exception carries its own first error rather than an
    // earlier one.
    for (const auto& c : cases) {
        ResourceManager fresh(nullptr);
        try {
            c.call(fresh);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const ResourceManagerException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

TEST(ResourceManager, LookupsReturnLoadedObjects) {
    auto rm = Parse(Manifest(R"(<Resources id="g"><Image id="I" path="a"/><Sound id="S" path="b"/>
<Font id="F" path="c"/></Resources>)"));
    // A minimal Font subclass that supplies Duplicate, so a font object can be put into a record
    // without loading any file.
    struct TestFont : Vell::Font {
        Vell::Font* Duplicate() override { return new TestFont(*this); }
    };
    auto* img = rm->FindImageRes("I");
    // Objects are placed into the records by hand, so the lookups are checked without any loading.
    img->image = std::make_unique<Vell::Image>();
    rm->FindSoundRes("S")->soundId = 7;
    rm->FindFontRes("F")->font = std::make_unique<TestFont>();
    EXPECT_EQ(rm->GetImageOrThrow("I"), img->image.get());
    EXPECT_EQ(rm->GetSoundOrThrow("S"), 7);
    EXPECT_EQ(rm->GetFontOrThrow("F"), rm->FindFontRes("F")->font.get());
    EXPECT_EQ(rm->FindFont("F"), rm->FindFontRes("F")->font.get());
    EXPECT_FALSE(rm->HasFailed());
    // Unloading keeps the record and drops the object.
    rm->UnloadGroup("g");
    EXPECT_EQ(rm->FindImageRes("I")->image, nullptr);
    EXPECT_EQ(rm->FindSoundRes("S")->soundId, -1);
    EXPECT_EQ(rm->FindFont("F"), nullptr);
}

TEST(ResourceManager, CountsPerGroup) {
    auto rm =
        Parse(Manifest(R"(<Resources id="a"><Image id="I1" path="x"/><Image id="P" path="!program"/>
<Sound id="S" path="s"/></Resources><Resources id="b"><Font id="F" path="f"/></Resources>)"));
    ASSERT_FALSE(rm->HasFailed()) << rm->GetErrorText();
    EXPECT_EQ(rm->CountImages("a"), 1); // program-supplied images are not counted in a group
    // The count is I1 and S; the program-supplied P is left out.
    EXPECT_EQ(rm->CountResources("a"), 2);
    EXPECT_EQ(rm->CountResources("b"), 1);
    EXPECT_EQ(rm->CountImages(""), 2); // the whole map
    // The whole-map count includes P: I1, P, S and F.
    EXPECT_EQ(rm->CountResources(""), 4);
}

TEST(ResourceManagerHelpers, PathFileName) {
    // The cases cover both separators in either order, dots in folder names, and a name that is
    // only an extension.
    struct {
        const char* path;
        bool noExt;
        const char* out;
    } cases[] = {
        {"images/Ball.png", true, "Ball"},
        {"images/Ball.png", false, "Ball.png"},
        {"images\\a\\b.c.d", true, "b.c"},
        {"dir.x/file", true, "file"},
        {"a/b\\c.png", true, "c"},
        {"a\\b/c.png", true, "c"},
        {"plain", true, "plain"},
        {"plain.txt", true, "plain"},
        {"dir/", true, ""},
        {"", true, ""},
        {".hidden", true, ""},
        {"dir.v2\\name", false, "name"},
    };
    // For example, "images\\a\\b.c.d" with noExt takes b.c.d after the last separator and drops
    // only its last extension, leaving b.c. ".hidden" loses everything from its leading dot and
    // becomes empty.
    for (const auto& c : cases)
        EXPECT_EQ(Vell::PathFileName(c.path, c.noExt), c.out) << c.path << " " << c.noExt;
}

TEST(ResourceManagerHelpers, RemoveTrailingSlash) {
    EXPECT_EQ(Vell::RemoveTrailingSlash("a/"), "a");
    EXPECT_EQ(Vell::RemoveTrailingSlash("a\\"), "a");
    // Exactly one trailing separator is removed per call.
    EXPECT_EQ(Vell::RemoveTrailingSlash("a//"), "a/");
    EXPECT_EQ(Vell::RemoveTrailingSlash("a"), "a");
    EXPECT_EQ(Vell::RemoveTrailingSlash(""), "");
}

TEST(ResourceManagerHelpers, ParseIntList) {
    // Empty items and non-numbers give 0, and a trailing comma adds a 0. Spaces around numbers are
    // skipped, and out-of-range values clamp to the int limits.
    struct {
        const char* text;
        std::vector<int> out;
    } cases[] = {
        {"1,2,3", {1, 2, 3}},
        {"", {0}},
        {",", {0, 0}},
        {" 4 , -5,x6", {4, -5, 0}},
        {"7,", {7, 0}},
        {"99999999999", {2147483647}},
        {"-99999999999", {-2147483647 - 1}},
    };
    for (const auto& c : cases) {
        // The list starts non-empty, so each case also shows that parsing replaces the old
        // contents instead of appending to them.
        std::vector<int> list = {42};
        Vell::ParseIntList(c.text, list);
        EXPECT_EQ(list, c.out) << c.text;
    }
}

TEST(AnimInfo, ComputeAnim) {
    Vell::AnimInfo a;
    a.animType = Vell::AnimPingPong;
    a.frameDelay = 3;
    a.ComputeAnim(4, 0, 0);
    EXPECT_EQ(a.frameMap, (std::vector<int>{0, 1, 2, 3, 2, 1}));
    // Ping-pong doubles back to 6 cels, each 3 long: 6 * 3 = 18.
    EXPECT_EQ(a.totalTime, 18);

    Vell::AnimInfo one;
    one.animType = Vell::AnimPingPong;
    one.ComputeAnim(0, 0, 0); // fewer than one cel counts as one, no map
    EXPECT_EQ(one.numCels, 1);
    EXPECT_TRUE(one.frameMap.empty());
    EXPECT_EQ(one.totalTime, 1);

    Vell::AnimInfo single;
    single.animType = Vell::AnimLoop;
    single.frameDelay = -4;
    single.ComputeAnim(1, 10, 20); // one cel: begin and end delay fall on the same step
    // The end delay of 20 overrides both the begin delay of 10 and the negative frame delay, so
    // the total is 20.
    EXPECT_EQ(single.perFrameDelay, (std::vector<int>{20}));
    EXPECT_EQ(single.totalTime, 20);

    Vell::AnimInfo longList;
    longList.animType = Vell::AnimOnce;
    longList.perFrameDelay = {5, 5, 5, 5, 5};
    longList.ComputeAnim(2, 0, 0); // resized to the cel count
    EXPECT_EQ(longList.perFrameDelay, (std::vector<int>{5, 5}));
    EXPECT_EQ(longList.totalTime, 10);

    Vell::AnimInfo plain;
    // With no arguments, the numCels already set is used with the frame delay: 5 * 2 = 10.
    plain.numCels = 5;
    plain.frameDelay = 2;
    plain.ComputeAnim();
    EXPECT_EQ(plain.totalTime, 10);
}

TEST(AnimInfo, HostileCelCountsStayBounded) {
    Vell::AnimInfo a;
    a.animType = Vell::AnimPingPong;
    a.frameDelay = 2000000000;
    // The cel count, the frame delay and the end delay are all near the int limit.
    a.ComputeAnim(2000000000, 0, 2000000000);
    // The cel count is capped before the ping-pong map doubles back, giving 2 * MaxCels - 2 cels.
    EXPECT_EQ(a.numCels, 2 * Vell::AnimInfo::MaxCels - 2);
    EXPECT_EQ(a.frameMap.size(), std::size_t(a.numCels));
    EXPECT_EQ(a.totalTime, 2147483647); // saturates instead of overflowing
}

} // namespace

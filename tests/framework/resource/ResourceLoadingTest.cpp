// Group loading: the walk order, counting, unloading and reloading, the alpha
// companions, the per-image options, the sound numbering, the three font
// kinds, and every error text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../sound/SoundTestFiles.h"
#include "ResourceTestUtil.h"
#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/platform/null/NullAudioDevice.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundInstance.h"
#include "framework/sound/SoundManager.h"

using namespace Vell;
using namespace ResourceTest;

namespace {

// Accepts every file whose name does not contain "bad"; logs the calls.
class RecordingSoundManager : public SoundManager {
  public:
    // Each load, release, volume and pan call is appended here as text, so a test can compare the
    // exact sequence of calls. A load logs only the file name of its path.
    std::vector<std::string> log;
    bool Initialized() override { return true; }
    bool LoadSound(int id, const std::string& path) override {
        log.push_back("load " + std::to_string(id) + " " + fs::path(path).filename().string());
        // A false return here is what the manager turns into "Failed to load sound". The error
        // case whose sound path is "bad" depends on it.
        return path.find("bad") == std::string::npos;
    }
    void ReleaseSound(int id) override { log.push_back("release " + std::to_string(id)); }
    void SetVolume(double) override {}
    bool SetSoundVolume(int id, double v) override {
        char text[64];
        // Two decimals keep the logged volume stable. For example, 0 is logged as "volume 0 0.00"
        // and the reset after an unload as "volume 0 1.00".
        std::snprintf(text, sizeof text, "volume %d %.2f", id, v);
        log.push_back(text);
        return true;
    }
    bool SetSoundPan(int id, int pan) override {
        log.push_back("pan " + std::to_string(id) + " " + std::to_string(pan));
        return true;
    }
    // No playable instance is ever handed out. The test that needs playback swaps in a
    // DSoundManager.
    SoundInstance* GetSoundInstance(int) override { return nullptr; }
    void ReleaseSounds() override {}
    void ReleaseChannels() override {}
    double GetMasterVolume() override { return 1; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void SetCooperativeWindow(void*, bool) override {}
    void StopAllSounds() override {}
};

// A PNG of w by h whose pixel (x, y) is colour(x, y).
template <class F> void WritePng(const std::string& path, int w, int h, F colour) {
    auto img = ImageLib::Image::Create(w, h);
    ASSERT_TRUE(img);
    // The fill is row-major: pixel (x, y) sits at index y * w + x of the image's bits.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img->GetBits()[y * w + x] = colour(x, y);
    ASSERT_TRUE(ImageLib::SavePNG(path, *img));
}

void WriteSolidPng(const std::string& path, int w, int h, uint32_t c = 0xFF102030) {
    // Every pixel gets c. The default is only a filler, and tests that inspect pixels pass their
    // own colour.
    WritePng(path, w, h, [c](int, int) { return c; });
}

// This folder holds the shadowed font descriptor and its glyph image, which SetUp copies into each
// scratch folder.
const std::string kFontDir = std::string(VELL_TEST_DATA_DIR) + "/fonts/";

class ResourceLoading : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fresh scratch folder per test keeps files written by one test from satisfying another
        // test's paths.
        dir = ScratchDir();
        // The recording manager is installed before any parsing, so every sound load reaches it
        // unless a test swaps it out.
        rm.SetSoundManager(&sounds);
        // These are copied next to the manifest, so a Font entry with path "shadowed.txt" resolves
        // under the SetDefaults folder.
        for (const char* f : {"shadowed.txt", "shadowed_glyphs.png"})
            fs::copy_file(kFontDir + f, dir + "/" + f);
    }
    // Parses a manifest whose body is the given Resources elements.
    void Parse(const std::string& body) {
        // The body sits inside group "G", after a SetDefaults that points at the scratch folder,
        // so relative entry paths resolve there. A body may also close "G" and open further
        // groups.
        std::string path =
            WriteText(dir, "resources.xml",
                      "<ResourceManifest>\n<Resources id=\"G\">\n<SetDefaults path=\"" + dir +
                          "\"/>\n" + body + "</Resources>\n</ResourceManifest>\n");
        // On failure the manager's error text is printed, showing which entry was rejected.
        ASSERT_TRUE(rm.ParseManifest(path)) << rm.GetErrorText();
    }
    MemoryImage* Loaded(const std::string& id) {
        // The id must exist because FindImageRes is dereferenced. The result is null when nothing
        // is loaded or when the image is not a MemoryImage.
        return dynamic_cast<MemoryImage*>(rm.FindImageRes(id)->image.get());
    }

    std::string dir;
    RecordingSoundManager sounds;
    // This is declared after sounds, so it is destroyed first and never outlives the manager it
    // points at.
    ResourceManager rm{nullptr};
};

// The entries are listed neither by kind nor by id, so the order of the walk comes from the
// manager and not from the manifest.
TEST_F(ResourceLoading, WalksImagesThenSoundsThenFontsInIdOrder) {
    WriteSolidPng(dir + "/b.png", 2, 2);
    WriteSolidPng(dir + "/a.png", 2, 2);
    Parse("<Font id=\"F1\" path=\"shadowed.txt\"/>\n"
          "<Sound id=\"S2\" path=\"two\"/>\n"
          "<Image id=\"IB\" path=\"b.png\"/>\n"
          "<Sound id=\"S1\" path=\"one\"/>\n"
          "<Image id=\"IA\" path=\"a.png\"/>\n");
    // Two images, two sounds and one font make five.
    ASSERT_EQ(rm.CountResources("G"), 5);

    rm.StartGroupLoad("G");
    std::vector<std::string> order;
    int trues = 0;
    // Each true return should mean exactly one more resource became loaded. After each call, every
    // record is checked to find which one it was.
    while (rm.LoadNextResource()) {
        ++trues;
        // What became loaded with this call.
        for (const char* id : {"IA", "IB"})
            if (rm.FindImageRes(id)->image &&
                std::find(order.begin(), order.end(), id) == order.end())
                order.push_back(id);
        for (const char* id : {"S1", "S2"})
            if (rm.FindSoundRes(id)->soundId != -1 &&
                std::find(order.begin(), order.end(), id) == order.end())
                order.push_back(id);
        if (rm.FindFontRes("F1")->font &&
            std::find(order.begin(), order.end(), "F1") == order.end())
            order.push_back("F1");
        // If one call loaded two resources, order would grow faster than trues and the test stops
        // here.
        ASSERT_EQ(static_cast<int>(order.size()), trues) << "one resource per call";
    }
    EXPECT_FALSE(rm.HasFailed()) << rm.GetErrorText();
    EXPECT_EQ(trues, 5);
    // Images come first, then sounds, then fonts, each kind in id order. IA precedes IB even
    // though IB appears earlier in the manifest.
    EXPECT_EQ(order, (std::vector<std::string>{"IA", "IB", "S1", "S2", "F1"}));
    // Sound numbers follow load order, so S1, loaded before S2, gets 0.
    EXPECT_EQ(rm.FindSoundRes("S1")->soundId, 0);
    EXPECT_EQ(rm.FindSoundRes("S2")->soundId, 1);
    EXPECT_NE(rm.GetFontOrThrow("F1"), nullptr);
    EXPECT_NE(rm.GetImageOrThrow("IA"), nullptr);
}

TEST_F(ResourceLoading, UnloadReleasesSoundsAndReloadReusesTheirNumbers) {
    WriteSolidPng(dir + "/a.png", 2, 2);
    Parse("<Image id=\"IA\" path=\"a.png\"/>\n"
          "<Sound id=\"S0\" path=\"zero\" volume=\"0\"/>\n"
          "<Sound id=\"S1\" path=\"plain\" pan=\"-300\"/>\n"
          "<Font id=\"F1\" path=\"shadowed.txt\"/>\n");
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    // Volume 0 is passed on; the default -1 is not, and pan 0 is not.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"load 0 zero", "volume 0 0.00", "load 1 plain",
                                                    "pan 1 -300"}));

    sounds.log.clear();
    rm.UnloadGroup("G");
    // The manager lets go of each sound, and its number keeps no volume or pan of it.
    EXPECT_EQ(sounds.log, (std::vector<std::string>{"release 0", "volume 0 1.00", "pan 0 0",
                                                    "release 1", "volume 1 1.00", "pan 1 0"}));
    EXPECT_EQ(rm.FindImageRes("IA")->image, nullptr);
    EXPECT_EQ(rm.FindSoundRes("S0")->soundId, -1);
    EXPECT_EQ(rm.FindFontRes("F1")->font, nullptr);
    // With its image gone the record counts as missing, so the lookup throws.
    EXPECT_THROW(rm.GetImageOrThrow("IA"), ResourceManagerException);

    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    // The numbers freed by the unload are handed out again in the same order.
    EXPECT_EQ(rm.FindSoundRes("S0")->soundId, 0);
    EXPECT_EQ(rm.FindSoundRes("S1")->soundId, 1);
    EXPECT_NE(rm.FindImageRes("IA")->image, nullptr);
    EXPECT_NE(rm.FindFontRes("F1")->font, nullptr);
}

TEST_F(ResourceLoading, GroupsLoadedAndUnloadedAThousandTimesStillPlay) {
    // A real sound manager on the test device: 256 numbers, 10 sounds that stay
    // and 20 that come and go.
    NullAudioDevice device;
    DSoundManager manager(&device, false);
    manager.SetWriteCache(false);
    rm.SetSoundManager(&manager);
    SoundTest::WavSpec wav;
    wav.data = SoundTest::Pcm16(std::vector<int16_t>(64, 9000));
    SoundTest::WriteFile(dir + "/beep.wav", SoundTest::MakeWav(wav));
    // The body first closes "G", leaving it empty, so the sounds sit in groups "Stay" and "Level".
    std::string body = "</Resources>\n<Resources id=\"Stay\">\n";
    for (int i = 0; i < 10; ++i)
        body += "<Sound id=\"STAY" + std::to_string(i) + "\" path=\"beep\"/>\n";
    body += "</Resources>\n<Resources id=\"Level\">\n";
    for (int i = 0; i < 20; ++i)
        body += "<Sound id=\"LEVEL" + std::to_string(i) + "\" path=\"beep\"/>\n";
    Parse(body);
    ASSERT_TRUE(rm.LoadGroup("Stay")) << rm.GetErrorText();
    // Each round loads and unloads the 20 level sounds. If unloading did not free their numbers,
    // the 246 numbers left after the 10 staying sounds would run out in round 13.
    for (int round = 0; round < 1000; ++round) {
        ASSERT_TRUE(rm.LoadGroup("Level")) << "round " << round << ": " << rm.GetErrorText();
        rm.UnloadGroup("Level");
    }
    ASSERT_TRUE(rm.LoadGroup("Level")) << rm.GetErrorText();
    const int id = rm.GetSoundOrThrow("LEVEL19");
    // 10 staying sounds plus 20 level sounds need only the numbers 0 to 29 when freed numbers are
    // reused.
    EXPECT_LT(id, 30);
    SoundInstance* sound = manager.GetSoundInstance(id);
    ASSERT_NE(sound, nullptr);
    // Playing shows that the reused number leads to a live, loaded sound.
    ASSERT_TRUE(sound->Play(false, true));
    // The first pulled output holds the beep's constant sample value 9000 in both entries.
    EXPECT_EQ(device.Pull(1), (std::vector<int16_t>{9000, 9000}));
    // device and manager are locals destroyed at the end of this test, before the fixture's rm, so
    // rm is pointed back at the recording manager.
    rm.SetSoundManager(&sounds);
}

TEST_F(ResourceLoading, GroupsAndProgramSuppliedRecords) {
    WriteSolidPng(dir + "/a.png", 2, 2);
    // The manifest is written by hand instead of through Parse because it needs two top-level
    // groups and no group "G".
    std::string path =
        WriteText(dir, "two.xml",
                  "<ResourceManifest><Resources id=\"One\"><SetDefaults path=\"" + dir +
                      "\"/><Image id=\"A\" path=\"a.png\"/><Image id=\"P\" path=\"!program\"/>"
                      "</Resources><Resources id=\"Two\"><Image id=\"B\" path=\"a.png\"/>"
                      "</Resources></ResourceManifest>");
    ASSERT_TRUE(rm.ParseManifest(path)) << rm.GetErrorText();
    // Group counts skip the program-supplied record P, so "One" counts only A.
    EXPECT_EQ(rm.CountImages("One"), 1);
    EXPECT_EQ(rm.CountImages("Two"), 1);
    EXPECT_EQ(rm.CountImages(""), 3); // the whole map, program-supplied included
    // An unknown group counts as zero rather than failing.
    EXPECT_EQ(rm.CountResources("Nope"), 0);

    ASSERT_TRUE(rm.LoadGroup("One"));
    EXPECT_NE(rm.FindImageRes("A")->image, nullptr);
    // A record whose path is "!program" is not loaded by the manager, even when its group is.
    EXPECT_EQ(rm.FindImageRes("P")->image, nullptr);
    EXPECT_EQ(rm.FindImageRes("B")->image, nullptr);
    ASSERT_TRUE(rm.LoadGroup("")); // every group; the program's record is still skipped
    EXPECT_NE(rm.FindImageRes("B")->image, nullptr);
    EXPECT_EQ(rm.FindImageRes("P")->image, nullptr);
}

TEST_F(ResourceLoading, AlphaGridIsRepeatedIntoEveryCell) {
    // 128 by 64 split into 4 columns and 2 rows gives 32 by 32 cells, which matches grid.png.
    // short.png is one row short: 2 * 31 = 62, not 64.
    WriteSolidPng(dir + "/sheet.png", 128, 64, 0xFF804020);
    WritePng(dir + "/grid.png", 32, 32,
             [](int x, int y) { return 0xFF000000u | ((x * 8 + y) & 0xFF); });
    WritePng(dir + "/short.png", 32, 31, [](int, int) { return 0xFF0000FFu; });
    Parse(
        "<Image id=\"GOOD\" path=\"sheet.png\" alphagrid=\"grid.png\" cols=\"4\" rows=\"2\" "
        "nopal=\"\"/>\n"
        "<Image id=\"SHORT\" path=\"sheet.png\" alphagrid=\"short.png\" cols=\"4\" rows=\"2\"/>\n");
    rm.StartGroupLoad("G");
    // GOOD loads first because images go in id order and "GOOD" sorts before "SHORT".
    ASSERT_TRUE(rm.LoadNextResource()) << rm.GetErrorText();
    MemoryImage* img = Loaded("GOOD");
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->numCols, 4);
    EXPECT_EQ(img->numRows, 2);
    const uint32_t* bits = img->GetBits();
    bool same = true;
    // same ends both loops at the first mismatch, so a wrong grid reports one failure instead of
    // thousands.
    for (int y = 0; y < 64 && same; ++y)
        for (int x = 0; x < 128 && same; ++x) {
            // The grid's low byte becomes the alpha, repeated in every cell. For example, pixel
            // (33, 2) is local (1, 2) in the second cell, so its alpha is 1 * 8 + 2 = 10 over the
            // sheet's colour 0x804020.
            uint32_t want =
                (static_cast<uint32_t>(((x % 32) * 8 + y % 32) & 0xFF) << 24) | 0x804020;
            same = bits[y * 128 + x] == want;
            EXPECT_EQ(bits[y * 128 + x], want) << "at " << x << "," << y;
        }

    // The second image's grid does not fit, so this call reports failure instead of a loaded
    // resource.
    EXPECT_FALSE(rm.LoadNextResource());
    EXPECT_EQ(rm.GetErrorText(), "GridAlphaImage size mismatch between " + dir + "/sheet.png and " +
                                     dir + "/short.png");
    EXPECT_EQ(rm.FindImageRes("SHORT")->image, nullptr);
    EXPECT_NE(rm.FindImageRes("GOOD")->image, nullptr) << "loaded before the error stays loaded";
}

TEST_F(ResourceLoading, AlphaImageAndItsSizeCheck) {
    WriteSolidPng(dir + "/pic.png", 4, 2, 0xFF112233);
    WritePng(dir + "/mask.png", 4, 2,
             [](int x, int y) { return 0xFF000000u | static_cast<uint32_t>(x * 60 + y); });
    WriteSolidPng(dir + "/wide.png", 5, 2);
    Parse("<Image id=\"A\" path=\"pic.png\" alphaimage=\"mask.png\" nopal=\"\"/>\n"
          "<Image id=\"B\" path=\"pic.png\" alphaimage=\"wide.png\"/>\n");
    // B fails its size check, 5 wide against 4, so the group load fails. A was loaded first and
    // keeps its pixels.
    EXPECT_FALSE(rm.LoadGroup("G"));
    MemoryImage* img = Loaded("A");
    ASSERT_NE(img, nullptr);
    // The alpha comes from the mask's low byte. At (0, 0) that byte is 0 * 60 + 0 = 0, which
    // leaves only the colour.
    EXPECT_EQ(img->GetBits()[0], 0x00112233u);
    // Index 4 + 3 is pixel (3, 1) of the 4-wide image, whose mask byte is 3 * 60 + 1 = 181.
    EXPECT_EQ(img->GetBits()[4 + 3], (static_cast<uint32_t>(3 * 60 + 1) << 24) | 0x112233u);
    EXPECT_EQ(rm.GetErrorText(),
              "AlphaImage size mismatch between " + dir + "/pic.png and " + dir + "/wide.png");
}

TEST_F(ResourceLoading, ImageOptionsReachTheImage) {
    WriteSolidPng(dir + "/cels.png", 8, 2);
    // An 8 by 2 image split into 4 columns yields 4 cels, and a frame delay of 3 gives a total of
    // 4 * 3 = 12.
    Parse("<Image id=\"A\" path=\"cels.png\" cols=\"4\" anim=\"loop\" framedelay=\"3\" "
          "minsubdivide=\"\" "
          "a8r8g8b8=\"\"/>\n"
          "<Image id=\"B\" path=\"cels.png\" nopal=\"\" a4r4g4b4=\"\" ddsurface=\"\"/>\n");
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    MemoryImage* a = Loaded("A");
    MemoryImage* b = Loaded("B");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->numCols, 4);
    ASSERT_NE(a->animInfo, nullptr);
    EXPECT_EQ(a->animInfo->animType, AnimLoop);
    EXPECT_EQ(a->animInfo->numCels, 4);
    EXPECT_EQ(a->animInfo->totalTime, 12);
    // Equality checks that exactly the two named flags are set and that no other flag is added.
    EXPECT_EQ(a->imageFlags, IMAGE_FLAG_MINSUBDIVIDE | IMAGE_FLAG_A8R8G8B8);
    EXPECT_NE(a->palette, nullptr) << "palettised by default";
    EXPECT_EQ(b->animInfo, nullptr);
    // B's ddsurface sets no image flag. Its effect is checked through hasAlpha and hasTrans below.
    EXPECT_EQ(b->imageFlags, IMAGE_FLAG_A4R4G4B4);
    EXPECT_EQ(b->palette, nullptr);
    EXPECT_FALSE(b->hasAlpha); // the ddsurface summary of an opaque image
    EXPECT_FALSE(b->hasTrans);
}

TEST_F(ResourceLoading, FontKinds) {
    // The left half is white and the right half black; this is the glyph strip for the font loaded
    // from strip.txt.
    WritePng(dir + "/strip.png", 6, 5,
             [](int x, int) { return x < 3 ? 0xFFFFFFFFu : 0xFF000000u; });
    // Each line after the first gives a letter and its width, so A and B are 3 wide each and "AB"
    // measures 6.
    WriteText(dir, "strip.txt", "3 4\nA 3\nB 3\n");
    // The tags mix a comma, a space and a tab as separators and use mixed case. All of them are
    // split and upper-cased.
    Parse("<Font id=\"FONT_A\" path=\"shadowed.txt\" tags=\"bold, Big\tshadow\"/>\n"
          "<Font id=\"FONT_B\" path=\"!ref:FONT_A\"/>\n"
          "<Font id=\"FONT_C\" path=\"strip.txt\" image=\"" +
          dir + "/strip.png\"/>\n");
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    auto* a = dynamic_cast<ImageFont*>(rm.GetFontOrThrow("FONT_A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->tags, (std::vector<std::string>{"BOLD", "BIG", "SHADOW"}));
    Font* b = rm.GetFontOrThrow("FONT_B");
    // A "!ref:" entry gets its own font object rather than the referenced one's pointer, yet it
    // measures the same.
    EXPECT_NE(b, a) << "a reference is a copy";
    EXPECT_EQ(b->StringWidth("AB"), a->StringWidth("AB"));
    Font* c = rm.GetFontOrThrow("FONT_C");
    EXPECT_EQ(c->StringWidth("AB"), 6);
    // A font loaded with an image attribute keeps its strip image in the record, and unloading
    // clears it.
    EXPECT_NE(rm.FindFontRes("FONT_C")->image, nullptr);
    rm.UnloadGroup("G");
    EXPECT_EQ(rm.FindFontRes("FONT_C")->image, nullptr);
}

TEST_F(ResourceLoading, EitherSeparatorReachesEveryFile) {
    // Folders named the Windows way in the manifest and in what it names.
    fs::create_directories(dir + "/fd");
    fs::create_directories(dir + "/sd");
    for (const char* f : {"shadowed.txt", "shadowed_glyphs.png"})
        fs::copy_file(kFontDir + f, dir + "/fd/" + f);
    WritePng(dir + "/fd/strip.png", 6, 5, [](int, int) { return 0xFFFFFFFFu; });
    WriteText(dir + "/fd", "strip.txt", "3 4\nA 3\nB 3\n");
    WriteSolidPng(dir + "/fd/pic.png", 2, 2);
    // Every path here uses backslashes, including the absolute image path built from dir.
    Parse("<Font id=\"DESCRIBED\" path=\"fd\\shadowed.txt\"/>\n"
          "<Font id=\"LEGACY\" path=\"fd\\strip.txt\" image=\"" +
          dir +
          "\\fd\\strip.png\"/>\n"
          "<Image id=\"PIC\" path=\"fd\\pic\"/>\n"
          "<Sound id=\"SND\" path=\"sd\\boom\"/>\n");
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    // The font built from a full descriptor and the strip font give different widths, showing that
    // each was read from its own files.
    EXPECT_EQ(rm.GetFontOrThrow("DESCRIBED")->StringWidth("AB"), 7);
    EXPECT_EQ(rm.GetFontOrThrow("LEGACY")->StringWidth("AB"), 6);
    EXPECT_EQ(rm.GetImageOrThrow("PIC")->GetWidth(), 2);
    // The sound path reaches the manager with its backslash as written, and the logged file name
    // keeps it.
    EXPECT_EQ(sounds.log.front(), "load 0 sd\\boom");

    // A descriptor named with a backslash is found by the font itself too.
    ImageFont direct(static_cast<VellAppBase*>(nullptr), dir + "\\fd\\shadowed.txt");
    EXPECT_TRUE(direct.fontData->initialized);
}

TEST_F(ResourceLoading, RefCopyOfAFontOutlivesItsSourceGroup) {
    // A font with its own strip in one group, a "!ref:" copy of it in another: once the
    // first group is unloaded the copy still draws the same (under AddressSanitizer a
    // copy drawing from a freed strip fails here).
    WritePng(dir + "/strip.png", 6, 5,
             [](int x, int y) { return x < 3 ? 0xFFFFFFFFu : 0xFF000000u | (y * 40u); });
    WriteText(dir, "strip.txt", "3 4\nA 3\nB 3\n");
    // FONT_A has its own strip image and FONT_D uses the copied shadowed descriptor, so a copy of
    // each font kind is checked.
    Parse("<Font id=\"FONT_A\" path=\"strip.txt\" image=\"" + dir +
          "/strip.png\"/>\n"
          "<Font id=\"FONT_D\" path=\"shadowed.txt\"/>\n"
          "</Resources>\n<Resources id=\"Copies\">\n"
          "<Font id=\"FONT_B\" path=\"!ref:FONT_A\"/>\n"
          "<Font id=\"FONT_E\" path=\"!ref:FONT_D\"/>\n");
    ASSERT_TRUE(rm.LoadGroup("G")) << rm.GetErrorText();
    ASSERT_TRUE(rm.LoadGroup("Copies")) << rm.GetErrorText();
    // Renders "ABBA" onto a fresh 20 by 10 image and returns all 200 pixels, so two renderings can
    // be compared pixel for pixel.
    auto draw = [](Font* font) {
        MemoryImage dest;
        dest.Create(20, 10);
        Graphics g(&dest);
        font->DrawString(&g, 1, 6, "ABBA", Color::White, g.clipRect);
        return std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 200);
    };
    const auto before = draw(rm.GetFontOrThrow("FONT_B"));
    const auto beforeDescribed = draw(rm.GetFontOrThrow("FONT_E"));
    // This guards against comparing two blank images, which would match whether or not the copy
    // still drew anything.
    EXPECT_NE(before, std::vector<uint32_t>(200, 0));
    rm.UnloadGroup("G");
    // The source font is gone after the unload, and only the copies remain to draw.
    EXPECT_EQ(rm.FindFont("FONT_A"), nullptr);
    EXPECT_EQ(draw(rm.GetFontOrThrow("FONT_B")), before);
    EXPECT_EQ(draw(rm.GetFontOrThrow("FONT_E")), beforeDescribed);
    rm.UnloadGroup("Copies");
}

// Each row gives the generated test's name, the entries to parse, and the exact error text
// expected.
struct ErrorCase {
    const char* name;
    std::string body;  // Resources content; $D stands for the scratch folder
    std::string error; // expected text; $D as above
};

class ResourceLoadingErrors : public ResourceLoading,
                              public ::testing::WithParamInterface<ErrorCase> {};

// Replaces every "$D" with the scratch folder, searching again from the start after each
// replacement.
std::string Expand(std::string text, const std::string& dir) {
    for (size_t p; (p = text.find("$D")) != std::string::npos;)
        text.replace(p, 2, dir);
    return text;
}

TEST_P(ResourceLoadingErrors, FirstErrorStopsTheWalk) {
    WriteSolidPng(dir + "/ok.png", 2, 2);
    // An entry that would load fine is appended. For the image cases its id sorts after "A", so it
    // is still pending when the error stops the walk.
    Parse(Expand(GetParam().body, dir) + "<Image id=\"ZZZ_LATE\" path=\"ok.png\"/>\n");
    rm.StartGroupLoad("G");
    int loaded = 0;
    while (rm.LoadNextResource())
        ++loaded;
    EXPECT_TRUE(rm.HasFailed());
    EXPECT_EQ(rm.GetErrorText(), Expand(GetParam().error, dir));
    // After a failure, further calls load nothing.
    EXPECT_FALSE(rm.LoadNextResource()) << "stays stopped until LoadGroup";
    EXPECT_FALSE(rm.LoadGroup("G"));
}

// In FontImage, the font's image is loaded, and fails, before its descriptor m.txt is read. In
// RefNotLoadedYet, fonts load in id order, so A_REF comes before FONT_B and finds nothing loaded
// to copy.
INSTANTIATE_TEST_SUITE_P(
    Texts, ResourceLoadingErrors,
    ::testing::Values(
        ErrorCase{"MissingImage", "<Image id=\"A\" path=\"none.png\"/>\n",
                  "Failed to load image: $D/none.png"},
        ErrorCase{"MissingAlpha", "<Image id=\"A\" path=\"ok.png\" alphaimage=\"gone.png\"/>\n",
                  "Failed to load image: $D/gone.png"},
        ErrorCase{"MissingGrid", "<Image id=\"A\" path=\"ok.png\" alphagrid=\"gone.png\"/>\n",
                  "Failed to load image: $D/gone.png"},
        ErrorCase{"Sound", "<Sound id=\"S\" path=\"bad\"/>\n", "Failed to load sound: $D/bad"},
        ErrorCase{"FontImage", "<Font id=\"F\" path=\"m.txt\" image=\"$D/gone.png\"/>\n",
                  "Failed to load image: $D/gone.png"},
        ErrorCase{"RefNotLoadedYet",
                  "<Font id=\"A_REF\" path=\"!ref:FONT_B\"/>\n<Font id=\"FONT_B\" "
                  "path=\"shadowed.txt\"/>\n",
                  "Ref font not found: FONT_B"},
        ErrorCase{"Descriptor", "<Font id=\"F\" path=\"gone.txt\"/>\n",
                  "Failed to load font: $D/gone.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResourceLoading, NoSoundManagerFailsTheSound) {
    // Without a sound manager a sound cannot load, and the failure uses the same text as a failed
    // load.
    rm.SetSoundManager(nullptr);
    Parse("<Sound id=\"S\" path=\"any\"/>\n");
    EXPECT_FALSE(rm.LoadGroup("G"));
    EXPECT_EQ(rm.GetErrorText(), "Failed to load sound: " + dir + "/any");
}

} // namespace

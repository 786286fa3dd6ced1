// The game data made by assetgen: the build's own data folder must list every
// resource the game binds, in the right groups, and load through the real
// resource manager; the pictures must suit the way the game uses them; and the
// generator must give the same bytes every time.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "ToolRunner.h"
#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/imagelib/ImageLib.h"
#include "framework/resource/ResourceManager.h"
#include "framework/sound/DSoundManager.h"
#include "framework/sound/SoundDecoder.h"
#include "music/MusicEngine.h"

using namespace ToolTest;

namespace {

struct Expected {
    const char* kind;
    const char* id;
    const char* group;
};

// Every id the game fetches, with its kind and group.
const Expected kTable[] = {
    {"font", "FNT_SPATTIX", "Init"},
    {"font", "FNT_MAIN", "Init"},
    {"image", "IMG_LOGO", "Init"},
    {"image", "IMG_LOADER_BAR", "LoadScreen"},
    {"image", "IMG_LOADER_BG", "LoadScreen"},
    {"image", "IMG_LOADER_OUTLINE", "LoadScreen"},
    {"font", "FNT_POINTS", "Game"},
    {"font", "FNT_SCORE", "Game"},
    {"image", "IMG_BG_PARCHMENT", "Game"},
    {"image", "IMG_BUTTON_DOWN", "Game"},
    {"image", "IMG_BUTTON_NORMAL", "Game"},
    {"image", "IMG_BUTTON_OVER", "Game"},
    {"image", "IMG_CHECKBOX", "Game"},
    {"image", "IMG_COUNT_LIST", "Game"},
    {"image", "IMG_DIALOG_BOX", "Game"},
    {"image", "IMG_DIALOG_BTN", "Game"},
    {"image", "IMG_DRIP_LIST", "Game"},
    {"image", "IMG_PARTICLE", "Game"},
    {"image", "IMG_SLIDER_THUMB", "Game"},
    {"image", "IMG_SLIDER_TRACK", "Game"},
    {"sound", "SND_DROP", "Game"},
    {"sound", "SND_EDGE", "Game"},
    {"sound", "SND_SCAN", "Game"},
    {"sound", "SND_BONUS_70", "Game"},
    {"sound", "SND_BONUS_80", "Game"},
    {"sound", "SND_BONUS_90", "Game"},
    {"sound", "SND_BONUS_100", "Game"},
    {"sound", "SND_COUNT", "Game"},
    {"sound", "SND_LEVEL_UP", "Game"},
    {"sound", "SND_LEVEL_DOWN", "Game"},
    {"sound", "SND_CLICK", "Game"},
};
const char* const kGroups[] = {"Init", "LoadScreen", "Game"};

std::string DataDir() {
    return VELL_BUILD_DIR;
}

// Runs a body with the data folder as the current folder, as the game does.
class InDataDir {
  public:
    InDataDir() : previous(fs::current_path()) { fs::current_path(DataDir()); }
    ~InDataDir() { fs::current_path(previous); }

  private:
    fs::path previous;
};

// The build's data loaded group by group through the resource manager.
class GameData : public ::testing::Test {
  protected:
    void SetUp() override {
        InDataDir here;
        // Sounds load into a manager without an audio device, as on a machine with none.
        manager.SetSoundManager(&sounds);
        ASSERT_TRUE(manager.ParseManifest("properties/resources.xml")) << manager.GetErrorText();
        for (const char* group : kGroups)
            ASSERT_TRUE(manager.LoadGroup(group)) << group << ": " << manager.GetErrorText();
    }

    Vell::MemoryImage* Image(const std::string& id) {
        auto* img = dynamic_cast<Vell::MemoryImage*>(manager.GetImageOrThrow(id));
        EXPECT_NE(img, nullptr) << id;
        return img;
    }
    Vell::ImageFont* Font(const std::string& id) {
        auto* font = dynamic_cast<Vell::ImageFont*>(manager.GetFontOrThrow(id));
        EXPECT_NE(font, nullptr) << id;
        return font;
    }
    static uint32_t Pixel(Vell::MemoryImage* img, int x, int y) {
        return img->GetBits()[static_cast<size_t>(y) * img->width + x];
    }

    Vell::DSoundManager sounds{nullptr, false};
    Vell::ResourceManager manager{nullptr};
};

// One line of `vell-tool manifest`: kind, id, group and path, tab-separated.
struct ManifestRow {
    std::string kind, id, group, path;
};

// The game's manifest as vell-tool lists it.
std::vector<ManifestRow> ListedManifest() {
    Result r = RunTool({"manifest", DataDir() + "/properties/resources.xml"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<ManifestRow> rows;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        ManifestRow row;
        std::getline(fields, row.kind, '\t');
        std::getline(fields, row.id, '\t');
        std::getline(fields, row.group, '\t');
        std::getline(fields, row.path, '\t');
        rows.push_back(row);
    }
    return rows;
}

TEST(GameDataManifest, VellToolListsEveryIdInItsGroup) {
    std::set<std::string> listed;
    for (const ManifestRow& row : ListedManifest()) {
        listed.insert(row.kind + " " + row.id + " " + row.group);
        // Every path is relative to the program's folder.
        EXPECT_FALSE(row.path.empty() || row.path[0] == '/' || row.path[0] == '!') << row.id;
    }
    std::set<std::string> expected;
    for (const Expected& e : kTable)
        expected.insert(std::string(e.kind) + " " + e.id + " " + e.group);
    EXPECT_EQ(listed, expected);
}

TEST_F(GameData, EveryGroupLoadsAndEveryIdIsBound) {
    for (const char* group : kGroups) {
        int count = 0;
        for (const Expected& e : kTable)
            count += std::string(e.group) == group;
        EXPECT_EQ(manager.CountResources(group), count) << group;
    }
    for (const Expected& e : kTable) {
        if (std::string(e.kind) == "image")
            EXPECT_NO_THROW(Image(e.id)) << e.id;
        else if (std::string(e.kind) == "sound")
            EXPECT_NO_THROW(manager.GetSoundOrThrow(e.id)) << e.id;
        else
            EXPECT_NO_THROW(Font(e.id)) << e.id;
    }
    // A second load after unloading works too (the game unloads at the end).
    manager.UnloadGroup("");
    InDataDir here;
    EXPECT_TRUE(manager.LoadGroup("")) << manager.GetErrorText();
}

TEST_F(GameData, ImagesHaveTheSizesAndGridsTheScreensUse) {
    struct Size {
        const char* id;
        int w, h, cols, rows;
    };
    // 0 leaves a value unchecked.
    const Size sizes[] = {
        {"IMG_BUTTON_NORMAL", 130, 32, 1, 1}, {"IMG_BUTTON_OVER", 130, 32, 1, 1},
        {"IMG_BUTTON_DOWN", 130, 32, 1, 1},   {"IMG_COUNT_LIST", 0, 0, 3, 1},
        {"IMG_DRIP_LIST", 0, 0, 4, 2},        {"IMG_BG_PARCHMENT", 0, 0, 3, 1},
    };
    for (const Size& s : sizes) {
        Vell::MemoryImage* img = Image(s.id);
        if (s.w) {
            EXPECT_EQ(img->width, s.w) << s.id;
        }
        if (s.h) {
            EXPECT_EQ(img->height, s.h) << s.id;
        }
        EXPECT_EQ(img->numCols, s.cols) << s.id;
        EXPECT_EQ(img->numRows, s.rows) << s.id;
    }
    Vell::MemoryImage* drips = Image("IMG_DRIP_LIST");
    EXPECT_EQ(drips->GetCelWidth(), 64);
    EXPECT_EQ(drips->GetCelHeight(), 64);
    // Cels divide their images exactly; halves and thirds are cut by the controls.
    EXPECT_EQ(Image("IMG_COUNT_LIST")->width % 3, 0);
    EXPECT_EQ(Image("IMG_DIALOG_BTN")->height % 3, 0);
    EXPECT_EQ(Image("IMG_SLIDER_TRACK")->width % 3, 0);
    EXPECT_EQ(Image("IMG_CHECKBOX")->width % 2, 0);
    EXPECT_EQ(Image("IMG_DIALOG_BOX")->width % 3, 0);
    EXPECT_EQ(Image("IMG_DIALOG_BOX")->height % 3, 0);
    // The parchment covers the 640 by 480 field in whole cels.
    Vell::MemoryImage* paper = Image("IMG_BG_PARCHMENT");
    EXPECT_EQ(640 % paper->GetCelWidth(), 0);
    EXPECT_EQ(480 % paper->GetCelHeight(), 0);
    // The logo fits above the loading bar at y 300 and the menu text below it.
    Vell::MemoryImage* logo = Image("IMG_LOGO");
    EXPECT_GE(logo->width, 360);
    EXPECT_LE(logo->width, 440);
    EXPECT_LE(50 + logo->height, 300 - 40);
}

TEST_F(GameData, DripCelsAreInkWithSoftEdges) {
    Vell::MemoryImage* drips = Image("IMG_DRIP_LIST");
    const int cw = drips->GetCelWidth(), ch = drips->GetCelHeight();
    for (int row = 0; row < drips->numRows; ++row)
        for (int col = 0; col < drips->numCols; ++col) {
            int ink = 0, soft = 0, opaque = 0;
            bool borderClear = true;
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    const uint32_t p = Pixel(drips, col * cw + x, row * ch + y);
                    const int a = static_cast<int>(p >> 24), b = static_cast<int>(p & 0xFF);
                    // Drawn over white, as the board renders its ink.
                    const int blue = b * a / 255 + 255 * (255 - a) / 255;
                    ink += blue < 240;
                    soft += a > 0 && a < 255;
                    opaque += a == 255;
                    if ((x == 0 || y == 0 || x == cw - 1 || y == ch - 1) && a != 0)
                        borderClear = false;
                }
            SCOPED_TRACE(::testing::Message() << "cel " << col << "," << row);
            // The middle of the cel is ink, and so is a good part of it.
            const uint32_t mid = Pixel(drips, col * cw + cw / 2, row * ch + ch / 2);
            EXPECT_EQ(mid >> 24, 255u);
            EXPECT_LT(static_cast<int>(mid & 0xFF), 80);
            EXPECT_GT(ink, cw * ch / 8);
            // Edges fall off through partial alpha instead of a hard cut ...
            EXPECT_GT(soft, opaque / 10);
            // ... and nothing touches the cel edge, so a stretched cel shows no square.
            EXPECT_TRUE(borderClear);
        }
}

// The icon the desktop shows: a 64-pixel tile with clear round corners,
// parchment at its edges and ink in the middle.
TEST(GameIcon, IsABlotOnAParchmentTile) {
    auto icon = ImageLib::DecodePNG(DataDir() + "/images/icon.png");
    ASSERT_TRUE(icon);
    ASSERT_EQ(icon->width, 64);
    ASSERT_EQ(icon->height, 64);
    auto at = [&](int x, int y) { return icon->GetBits()[y * 64 + x]; };
    for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}})
        EXPECT_EQ(at(x, y) >> 24, 0u) << "corner " << x << "," << y;
    const uint32_t edge = at(32, 1), mid = at(32, 32);
    EXPECT_EQ(edge >> 24, 255u);
    EXPECT_GT(static_cast<int>(edge >> 16 & 0xFF), 180); // light paper
    EXPECT_EQ(mid >> 24, 255u);
    EXPECT_LT(static_cast<int>(mid >> 16 & 0xFF), 80); // dark ink
}

TEST_F(GameData, ParchmentCelsWrapWithoutASeam) {
    // Where a cel meets a copy of itself, the step across the seam is no
    // larger than a step between neighbouring pixels inside the paper (taken
    // across a JPEG block edge too, as the seam is).
    Vell::MemoryImage* paper = Image("IMG_BG_PARCHMENT");
    const int cw = paper->GetCelWidth(), ch = paper->GetCelHeight();
    auto diff = [&](uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift = 0; shift < 24; shift += 8)
            d += std::abs(static_cast<int>((a >> shift) & 0xFF) -
                          static_cast<int>((b >> shift) & 0xFF));
        return d;
    };
    for (int cel = 0; cel < paper->numCols; ++cel) {
        SCOPED_TRACE(cel);
        const int x0 = cel * cw;
        double seamX = 0, insideX = 0, seamY = 0, insideY = 0;
        for (int y = 0; y < ch; ++y) {
            seamX += diff(Pixel(paper, x0, y), Pixel(paper, x0 + cw - 1, y));
            insideX += diff(Pixel(paper, x0 + cw / 2 - 1, y), Pixel(paper, x0 + cw / 2, y));
        }
        for (int x = 0; x < cw; ++x) {
            seamY += diff(Pixel(paper, x0 + x, 0), Pixel(paper, x0 + x, ch - 1));
            insideY += diff(Pixel(paper, x0 + x, ch / 2 - 1), Pixel(paper, x0 + x, ch / 2));
        }
        EXPECT_LT(seamX / ch, insideX / ch * 1.5 + 2);
        EXPECT_LT(seamY / cw, insideY / cw * 1.5 + 2);
    }
}

TEST_F(GameData, CountdownCelsGrowFromOneToThree) {
    // Cel 0 shows "1", the thinnest numeral; every cel holds a solid numeral.
    Vell::MemoryImage* count = Image("IMG_COUNT_LIST");
    const int cw = count->GetCelWidth();
    std::vector<int> solid;
    for (int cel = 0; cel < 3; ++cel) {
        int n = 0;
        for (int y = 0; y < count->height; ++y)
            for (int x = 0; x < cw; ++x) {
                const uint32_t p = Pixel(count, cel * cw + x, y);
                n += (p >> 24) == 255 && (p & 0xFF) < 100;
            }
        solid.push_back(n);
        EXPECT_GT(n, cw * count->height / 20) << cel;
    }
    EXPECT_LT(solid[0], solid[1]);
    EXPECT_LT(solid[0], solid[2]);
}

TEST_F(GameData, CompanionAlphaReachesTheLoadedImages) {
    // The logo's JPEG colours get their shape from "_logo.png".
    Vell::MemoryImage* logo = Image("IMG_LOGO");
    EXPECT_EQ(Pixel(logo, 0, 0) >> 24, 0u);
    int opaque = 0;
    for (int y = 0; y < logo->height; ++y)
        for (int x = 0; x < logo->width; ++x)
            opaque += (Pixel(logo, x, y) >> 24) == 255;
    EXPECT_GT(opaque, logo->width * logo->height / 10);
    // The sparkle exists only as a "_" companion: white, its alpha the grey.
    Vell::MemoryImage* spark = Image("IMG_PARTICLE");
    EXPECT_EQ(Pixel(spark, spark->width / 2, spark->height / 2) | 0x00FFFFFFu,
              Pixel(spark, spark->width / 2, spark->height / 2));
    EXPECT_GT(Pixel(spark, spark->width / 2, spark->height / 2) >> 24, 200u);
    EXPECT_EQ(Pixel(spark, 0, 0) >> 24, 0u);
    // The dialog button's three looks share the one alpha cel of the grid.
    Vell::MemoryImage* btn = Image("IMG_DIALOG_BTN");
    const int lh = btn->height / 3;
    for (int y = 0; y < lh; ++y)
        for (int x = 0; x < btn->width; ++x) {
            const uint32_t a = Pixel(btn, x, y) >> 24;
            ASSERT_EQ(Pixel(btn, x, y + lh) >> 24, a);
            ASSERT_EQ(Pixel(btn, x, y + 2 * lh) >> 24, a);
        }
    EXPECT_EQ(Pixel(btn, 0, 0) >> 24, 0u);
    EXPECT_EQ(Pixel(btn, btn->width / 2, lh / 2) >> 24, 255u);
}

TEST_F(GameData, FontsMeasureLikeTheirFaces) {
    struct Metrics {
        const char* id;
        int minHeight, maxHeight;
    };
    const Metrics fonts[] = {{"FNT_MAIN", 15, 24},
                             {"FNT_SPATTIX", 40, 72},
                             {"FNT_SCORE", 20, 44},
                             {"FNT_POINTS", 14, 32}};
    for (const Metrics& m : fonts) {
        SCOPED_TRACE(m.id);
        Vell::ImageFont* f = Font(m.id);
        EXPECT_GE(f->GetHeight(), m.minHeight);
        EXPECT_LE(f->GetHeight(), m.maxHeight);
        EXPECT_GT(f->GetAscent(), f->GetHeight() / 2);
        // Proportional advances, a blank space, and the face's kerning.
        EXPECT_LT(f->CharWidth('i'), f->CharWidth('W'));
        EXPECT_GT(f->CharWidth(' '), 0);
        EXPECT_LT(f->StringWidth("AV"), f->CharWidth('A') + f->CharWidth('V'));
        EXPECT_EQ(f->StringWidth("Loading..."), f->StringWidth("Loading") + f->StringWidth("..."));
        // Every printable character has a glyph or is the space.
        const Vell::FontLayer& face = *f->fontData->layers.front();
        for (int c = 33; c < 127; ++c)
            EXPECT_GT(face.chars[c].imageRect.width, 0) << static_cast<char>(c);
    }
    // The display face lies on a shadow layer that is drawn first.
    Vell::ImageFont* big = Font("FNT_SPATTIX");
    ASSERT_EQ(big->fontData->layers.size(), 2u);
    EXPECT_LT(big->fontData->layers[1]->baseOrder, big->fontData->layers[0]->baseOrder);
    EXPECT_EQ(big->fontData->layers[1]->colorMult.red, 0);
    // The timer is drawn with its baseline at height - 20: its digits must not
    // start above the screen.
    const Vell::FontLayer& face = *big->fontData->layers.front();
    EXPECT_GE(big->GetHeight() - 20 + face.chars['1'].offset.y - face.ascent, 0);
}

// The sound effects: mono 16-bit WAV files, short, loud enough and never
// clipped, each its own sound (no two alike), and quiet at both ends (no click).
TEST(GameSounds, AreShortCleanAndAllDifferent) {
    // The manifest's paths, by id (sounds are named without their extension).
    std::map<std::string, std::string> paths;
    for (const ManifestRow& row : ListedManifest())
        paths[row.id] = row.path;
    std::map<std::string, std::vector<int16_t>> seen;
    for (const Expected& e : kTable) {
        if (std::string(e.kind) != "sound") continue;
        SCOPED_TRACE(e.id);
        ASSERT_TRUE(paths.count(e.id));
        const std::string file = DataDir() + "/" + paths[e.id] + ".wav";
        const std::string bytes = ReadAll(file);
        auto clip = Vell::SoundDecoder::DecodeWav(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                  bytes.size(), nullptr);
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->format.channels, 1);
        EXPECT_EQ(clip->format.bitsPerSample, 16);
        const double seconds = static_cast<double>(clip->Frames()) / clip->format.samplesPerSecond;
        EXPECT_GT(seconds, 0.02);
        EXPECT_LT(seconds, 2.5);
        std::vector<int16_t> samples(clip->Frames());
        std::memcpy(samples.data(), clip->bytes.data(), samples.size() * 2);
        int peak = 0;
        for (int16_t v : samples)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 16000);
        EXPECT_LT(peak, 32000) << "headroom for several at once";
        EXPECT_LT(std::abs(static_cast<int>(samples.back())), 400) << "ends quietly";
        for (const auto& [other, s] : seen)
            EXPECT_NE(s, samples) << "the same as " << other;
        seen[e.id] = samples;
    }
    EXPECT_EQ(seen.size(), 11u);
}

// The music: a module our music library's engine loads and plays, audible
// from its first moment, going round when it ends.
TEST(GameMusic, ThemeLoadsAndPlaysInTheMusicEngine) {
    VellMusic::MusicEngine engine;
    const uint32_t module = engine.LoadModule(DataDir() + "/music/spattix.mod");
    ASSERT_NE(module, 0u);
    engine.PlayModule(module, 0, 1, true);
    std::vector<int16_t> block(2 * 4410);
    int quietBlocks = 0, blocks = 0;
    // Two minutes: longer than the loop, so the module must have gone round.
    for (int i = 0; i < 1200; ++i, ++blocks) {
        engine.Render(block.data(), 4410);
        int peak = 0;
        for (int16_t v : block)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        quietBlocks += peak < 200;
    }
    EXPECT_TRUE(engine.IsModulePlaying(module)) << "it loops";
    EXPECT_LT(quietBlocks, blocks / 20) << "hardly ever silent";
}

// Where in the preview's stage picture the words of the bonus show, column by
// column: how many pixels of each column of the band are the message's purple.
std::vector<double> PurpleColumns(const std::function<uint32_t(int, int)>& pixel, int top,
                                  int bottom) {
    std::vector<double> columns(640, 0.0);
    for (int x = 0; x < 640; ++x)
        for (int y = top; y < bottom; ++y) {
            const uint32_t p = pixel(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (std::abs(r - 175) < 30 && std::abs(g - 57) < 30 && std::abs(b - 137) < 30)
                columns[x] += 1;
        }
    return columns;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b) {
    double ma = 0, mb = 0;
    for (size_t i = 0; i < a.size(); ++i)
        ma += a[i], mb += b[i];
    ma /= a.size();
    mb /= b.size();
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - ma) * (b[i] - mb);
        saa += (a[i] - ma) * (a[i] - ma);
        sbb += (b[i] - mb) * (b[i] - mb);
    }
    return saa > 0 && sbb > 0 ? sab / std::sqrt(saa * sbb) : 0;
}

// The preview of a stage shows the bonus in the game's words ("80% Bonus!"),
// where and as the board draws it: its letters fall in the columns of that
// text set in the same font, and not in those of the words turned round.
TEST_F(GameData, PreviewShowsTheGamesBonusText) {
    std::unique_ptr<ImageLib::Image> sheet =
        ImageLib::DecodeImageFile(DataDir() + "/data-preview/screens.png", false);
    ASSERT_TRUE(sheet);
    Vell::ImageFont* big = Font("FNT_SPATTIX");
    const int baseline = 240 + 100, top = baseline - big->GetAscent(), bottom = baseline + 4;
    // The stage is the third picture of the sheet: left column, second row.
    const std::vector<double> shown = PurpleColumns(
        [&](int x, int y) {
            return sheet->GetBits()[static_cast<size_t>(490 + y) * sheet->GetWidth() + x];
        },
        top, bottom);
    auto typeset = [&](const std::string& text) {
        Vell::MemoryImage image;
        image.Create(640, 480);
        Vell::Graphics g(&image);
        g.SetColor(Vell::Color::White);
        g.FillRect(0, 0, 640, 480);
        g.SetFont(big);
        g.SetColor(Vell::Color(175, 57, 137));
        g.DrawString(text, 320 - big->StringWidth(text) / 2, baseline);
        return PurpleColumns(
            [&](int x, int y) { return image.GetBits()[static_cast<size_t>(y) * 640 + x]; }, top,
            bottom);
    };
    const double right = Correlation(shown, typeset("80% Bonus!"));
    const double turned = Correlation(shown, typeset("Bonus 80%!"));
    EXPECT_GT(right, 0.9);
    EXPECT_LT(turned, right - 0.2) << "right " << right << ", turned round " << turned;
}

std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).string()] = ReadAll(entry.path().string());
    return files;
}

TEST(Assetgen, TwoRunsWriteTheSameBytes) {
    const std::string dir = ScratchDir();
    const std::string tool = std::string(VELL_BUILD_DIR) + "/assetgen";
    ASSERT_EQ(std::system((Quote(tool) + " " + Quote(dir + "/a")).c_str()), 0);
    ASSERT_EQ(std::system((Quote(tool) + " " + Quote(dir + "/b")).c_str()), 0);
    const auto a = Files(dir + "/a"), b = Files(dir + "/b");
    EXPECT_GE(a.size(), 20u);
    for (const char* made : {"sounds/drop.wav", "sounds/bonus100.wav", "music/spattix.mod"})
        EXPECT_EQ(a.count(made), 1u) << made << " is made with the rest";
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_TRUE(it->second == bytes) << name << " differs between runs";
    }
    // And the same bytes as the build's own data folder.
    for (const auto& [name, bytes] : a)
        EXPECT_TRUE(ReadAll(DataDir() + "/" + name) == bytes)
            << name << " differs from the build's copy";
}

TEST(Assetgen, BadUsage) {
    const std::string tool = std::string(VELL_BUILD_DIR) + "/assetgen";
    const int status = std::system((Quote(tool) + " >/dev/null 2>&1").c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace

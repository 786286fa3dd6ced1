// assetgen: makes the game's data folder (the resource manifest, the images
// and the bitmap fonts, with the program's icon images/icon.png) from code and the DejaVu TrueType faces. The output
// depends on nothing but this program and the fonts: the same inputs always
// give the same bytes.
//
//   assetgen OUTDIR [--fonts DEJAVU_DIR] [--preview PREVIEW_DIR] [--icons ICON_DIR]
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "DataSet.h"
#include "FontBaker.h"
#include "InkArt.h"
#include "Preview.h"
#include "UiArt.h"
#include "framework/imagelib/ImageLib.h"

using namespace AssetGen;

namespace {

// Adds one manifest entry of kind "Image"; the attributes are moved into the entry.
void Image(DataSet& data, const std::string& id, const std::string& group, const std::string& path,
           std::vector<std::pair<std::string, std::string>> attributes, const std::string& note) {
    data.Add({"Image", id, group, path, std::move(attributes), note});
}

// Writes every image, then adds its manifest entry. The first failed write returns false at once,
// and files already written remain.
bool MakeImages(DataSet& data, const std::string& fontDir) {
    TextRasterizer serifBold, serifBoldItalic;
    // Each face must open and accept its size before any drawing; a failure passes that
    // rasterizer's error text to data.
    if (!serifBold.Open(fontDir + "/DejaVuSerif-Bold.ttf") || !serifBold.SetPixelSize(118 * 4))
        return data.Fail(serifBold.Error());
    if (!serifBoldItalic.Open(fontDir + "/DejaVuSerif-BoldItalic.ttf") || !serifBoldItalic.SetPixelSize(92 * 4))
        return data.Fail(serifBoldItalic.Error());

    // "Init": the logo is a JPEG for its colours plus a lossless "_" companion for its alpha.
    {
        // The logo is made opaque over the dark ink colour for the JPEG, and its coverage is saved
        // separately as a grey PNG.
        Canvas logo = InkArt::Logo(serifBoldItalic, 400, 160);
        if (!data.WriteJPEG("images/logo.jpg", *logo.ToOpaqueImage(InkArt::InkDark()))) return false;
        if (!data.WritePNG("images/_logo.png", *GreyImage(logo.Alpha()))) return false;
        // The entry's path has no extension, because it stands for the pair of files.
        Image(data, "IMG_LOGO", "Init", "images/logo", {},
              "colours in logo.jpg, alpha in the companion _logo.png");
    }

    // "LoadScreen": the loading bar.
    if (!data.WritePNG("images/loader_bg.png", *UiArt::LoaderBackground(300, 22).ToImage())) return false;
    if (!data.WritePNG("images/loader_bar.png", *UiArt::LoaderBar(300, 22).ToImage())) return false;
    if (!data.WritePNG("images/loader_outline.png", *UiArt::LoaderOutline(300, 22).ToImage())) return false;
    Image(data, "IMG_LOADER_BAR", "LoadScreen", "images/loader_bar.png", {}, "");
    Image(data, "IMG_LOADER_BG", "LoadScreen", "images/loader_bg.png", {}, "");
    Image(data, "IMG_LOADER_OUTLINE", "LoadScreen", "images/loader_outline.png", {}, "");

    // "Game".
    {
        // cels owns the images, and ptrs only borrows them for Grid, so cels must outlive that
        // call.
        std::vector<std::unique_ptr<ImageLib::Image>> cels;
        std::vector<const ImageLib::Image*> ptrs;
        for (int tone = 0; tone < 3; ++tone) {
            cels.push_back(UiArt::Parchment(640, 480, tone).ToImage());
            ptrs.push_back(cels.back().get());
        }
        // The three tones, in tone order, go into one image with three columns; "cols" in the
        // entry says the same.
        if (!data.WriteJPEG("images/parchment.jpg", *Grid(ptrs, 3))) return false;
        Image(data, "IMG_BG_PARCHMENT", "Game", "images/parchment.jpg", {{"cols", "3"}, {"noalpha", ""}},
              "three papers, one per column, each wrapping at its edges");
    }
    // The loop unpacks each tuple; file is a plain character pointer, which is why the path is
    // built from std::string("images/").
    for (auto [id, file, look] : {std::tuple{"IMG_BUTTON_NORMAL", "button_normal.png", UiArt::Look::Normal},
                                  std::tuple{"IMG_BUTTON_OVER", "button_over.png", UiArt::Look::Over},
                                  std::tuple{"IMG_BUTTON_DOWN", "button_down.png", UiArt::Look::Down}}) {
        if (!data.WritePNG(std::string("images/") + file, *UiArt::Button(130, 32, look).ToImage())) return false;
        Image(data, id, "Game", std::string("images/") + file, {}, "");
    }
    // Checkbox(24) returns a canvas 48 by 24 holding the two cels.
    if (!data.WritePNG("images/checkbox.png", *UiArt::Checkbox(24).ToImage())) return false;
    Image(data, "IMG_CHECKBOX", "Game", "images/checkbox.png", {}, "left half empty, right half ticked");
    if (!data.WritePNG("images/count.png", *InkArt::CountList(serifBold, 128))) return false;
    Image(data, "IMG_COUNT_LIST", "Game", "images/count.png", {{"cols", "3"}}, "cels \"1\", \"2\", \"3\"");
    if (!data.WritePNG("images/dialog_box.png", *UiArt::DialogBox(120).ToImage())) return false;
    Image(data, "IMG_DIALOG_BOX", "Game", "images/dialog_box.png", {}, "");
    {
        // The three looks share one outline: one cel of alpha serves all three.
        Canvas looks = UiArt::DialogButton(120, 30);
        // The looks are flattened over the ink colour used for outlines; their transparency is
        // carried only by the separate alpha image.
        if (!data.WritePNG("images/dialog_button.png", *looks.ToOpaqueImage(Rgba::Bytes(28, 20, 38))))
            return false;
        // The alpha image is one look high, and the "alphagrid" attribute names it for all three
        // rows.
        if (!data.WritePNG("images/dialog_button_alpha.png", *GreyImage(UiArt::DialogButtonShape(120, 30))))
            return false;
        Image(data, "IMG_DIALOG_BTN", "Game", "images/dialog_button.png",
              {{"rows", "3"}, {"alphagrid", "images/dialog_button_alpha.png"}},
              "normal, over and down stacked; one alpha cel for all three");
    }
    // The blots go out as TGA, in the same 4 by 2 layout as the cols and rows attributes.
    if (!data.WriteTGA("images/drips.tga", *InkArt::DripList(4, 2, 64))) return false;
    Image(data, "IMG_DRIP_LIST", "Game", "images/drips.tga", {{"cols", "4"}, {"rows", "2"}},
          "eight ink blots of 64 by 64");
    {
        // Only the "_" companion exists: the loader makes it a white sparkle
        // whose alpha is the companion's grey.
        if (!data.WriteGIF("images/_particle.gif", *GreyImage(InkArt::Sparkle(24)))) return false;
        Image(data, "IMG_PARTICLE", "Game", "images/particle", {},
              "white, alpha from the grey levels of _particle.gif");
    }
    if (!data.WritePNG("images/slider_thumb.png", *UiArt::SliderThumb(20, 26).ToImage())) return false;
    Image(data, "IMG_SLIDER_THUMB", "Game", "images/slider_thumb.png", {}, "");
    if (!data.WritePNG("images/slider_track.png", *UiArt::SliderTrack(12, 14).ToImage())) return false;
    Image(data, "IMG_SLIDER_TRACK", "Game", "images/slider_track.png", {}, "left cap, middle, right cap");
    return true;
}

// Each style is paired with its manifest id and group: two fonts go in "Init" and two in "Game".
bool MakeFonts(DataSet& data, const std::string& fontDir) {
    std::vector<std::pair<FontStyle, std::pair<std::string, std::string>>> fonts;
    {
        FontStyle s;
        s.name = "spattix";
        s.fontFile = fontDir + "/DejaVuSerif-Bold.ttf";
        s.faceName = "DejaVu Serif Bold";
        s.pixels = 46;
        // The title font gets a soft offset shadow, and the same face's "inkedFace" option, set
        // only here.
        s.shadow = true;
        s.shadowX = 2;
        s.shadowY = 3;
        s.shadowBlur = 2.5;
        s.shadowAlpha = 0.6;
        s.inkedFace = true;
        fonts.push_back({s, {"FNT_SPATTIX", "Init"}});
    }
    {
        FontStyle s;
        s.name = "main";
        s.fontFile = fontDir + "/DejaVuSans-Bold.ttf";
        s.faceName = "DejaVu Sans Bold";
        s.pixels = 15;
        fonts.push_back({s, {"FNT_MAIN", "Init"}});
    }
    {
        FontStyle s;
        s.name = "points";
        s.fontFile = fontDir + "/DejaVuSans-Bold.ttf";
        s.faceName = "DejaVu Sans Bold";
        s.pixels = 18;
        s.shadow = true;
        s.shadowX = 1;
        s.shadowY = 1;
        s.shadowBlur = 1.2;
        s.shadowAlpha = 0.7;
        fonts.push_back({s, {"FNT_POINTS", "Game"}});
    }
    {
        FontStyle s;
        s.name = "score";
        s.fontFile = fontDir + "/DejaVuSerif-Bold.ttf";
        s.faceName = "DejaVu Serif Bold";
        s.pixels = 26;
        // The score font gets a light, warm halo around its glyphs instead of a shadow.
        s.halo = true;
        s.haloSpread = 2.0;
        s.haloAlpha = 0.75;
        s.haloColor[0] = 0.99f;
        s.haloColor[1] = 0.96f;
        s.haloColor[2] = 0.87f;
        fonts.push_back({s, {"FNT_SCORE", "Game"}});
    }
    for (const auto& [style, idGroup] : fonts) {
        std::string error;
        // Each font is baked into the output's fonts folder under its style name; the manifest
        // path fonts/NAME.txt must match that name.
        if (!FontBaker::Bake(style, data.Root() + "/fonts", error)) return data.Fail(error);
        data.Add({"Font", idGroup.first, idGroup.second, "fonts/" + style.name + ".txt", {}, ""});
    }
    return true;
}

// The desktop's icons in the hicolor theme's sizes: ICON_DIR/NxN/apps/spattix.png.
bool WriteIcons(DataSet& data, const std::string& iconDir) {
    // One icon per size, each drawn at its own size rather than scaled from one image.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string folder =
            iconDir + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        // Existing folders are not an error; other failures set ec and are reported instead of
        // thrown.
        std::filesystem::create_directories(folder, ec);
        if (ec || !ImageLib::SavePNG(folder + "/spattix.png", *InkArt::Icon(size)))
            return data.Fail("cannot write " + folder + "/spattix.png");
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::string out, fontDir = "/usr/share/fonts/truetype/dejavu", previewDir, iconDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A flag without a value falls through to the last branch and ends in the usage message.
        if ((a == "--fonts" || a == "--preview" || a == "--icons") && i + 1 < argc) {
            (a == "--fonts" ? fontDir : a == "--preview" ? previewDir : iconDir) = argv[++i];
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            out.clear();
            break;
        }
    }
    if (out.empty()) {
        std::fprintf(stderr, "usage: assetgen OUTDIR [--fonts DEJAVU_DIR] [--preview PREVIEW_DIR] "
                             "[--icons ICON_DIR]\n");
        return 2;
    }
    DataSet data(out);
    // The steps short-circuit in this order. The manifest comes after all Add calls so it lists
    // every entry, and the icon folder is written only when one was given.
    bool ok = data.MakeFolders() && MakeImages(data, fontDir) && MakeFonts(data, fontDir) &&
              data.WriteManifest({"Init", "LoadScreen", "Game"}) &&
              data.WritePNG("images/icon.png", *InkArt::Icon(64)) &&
              (iconDir.empty() || WriteIcons(data, iconDir));
    if (ok && !previewDir.empty()) {
        std::string error;
        // The previews are made only after everything else has succeeded.
        ok = Preview::Write(data, previewDir, error) || data.Fail(error);
    }
    if (!ok) {
        // Exit code 1 marks a failed step and 2 a usage error.
        std::fprintf(stderr, "assetgen: %s\n", data.Error().c_str());
        return 1;
    }
    return 0;
}

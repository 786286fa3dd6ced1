/*
 * Draws three PNG previews of a written data set using the framework's MemoryImage, Graphics and
 * ImageFont. Write loads every Image and Font entry into a Loaded and stops at the first one that
 * fails. It then runs ContactSheet, Fonts and Screens in that order, and each of them draws onto a
 * MemoryImage and copies the pixels out to PNG. The screen helpers look up fixed manifest ids in
 * the Loaded maps and expect those entries to have loaded.
 */
#include "Preview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "framework/font/ImageFont.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/StageRules.h"

namespace AssetGen {

namespace {

using Vell::Color;
using Vell::Graphics;
using Vell::MemoryImage;
using Vell::Rect;

// Holds the loaded images and fonts, keyed by manifest id. fontFiles keeps each font's relative
// path for the labels on the font sheet.
struct Loaded {
    std::map<std::string, std::unique_ptr<MemoryImage>> images;
    std::map<std::string, std::unique_ptr<Vell::ImageFont>> fonts;
    std::map<std::string, std::string> fontFiles;
};

// Returns the value of the first attribute whose key matches, or an empty string when none does.
// *present is set true whenever the key exists, even with an empty value, so a flag such as
// noalpha works by its presence alone.
std::string Attr(const ManifestEntry& e, const std::string& key, bool* present = nullptr) {
    for (const auto& [k, v] : e.attributes)
        if (k == key) {
            if (present) *present = true;
            return v;
        }
    if (present) *present = false;
    return {};
}

// Loads an image the way the resource manager does: companion search unless
// told otherwise, then the alpha grid cell replicated over the cels.
std::unique_ptr<MemoryImage> LoadLikeTheGame(const DataSet& data, const ManifestEntry& e, std::string& error) {
    bool noAlpha = false;
    const std::string grid = Attr(e, "alphagrid");
    Attr(e, "noalpha", &noAlpha);
    // The second argument is true only when neither noalpha nor alphagrid is given.
    auto img = ImageLib::DecodeImageFile(data.Root() + "/" + e.path, !noAlpha && grid.empty());
    if (!img) {
        error = "preview: " + e.path + " does not load";
        return nullptr;
    }
    const std::string rows = Attr(e, "rows"), cols = Attr(e, "cols");
    // Missing rows or cols count as 1. std::stoi throws on text that is not a number.
    const int r = rows.empty() ? 1 : std::stoi(rows), c = cols.empty() ? 1 : std::stoi(cols);
    if (!grid.empty()) {
        auto g = ImageLib::DecodeImageFile(data.Root() + "/" + grid, true);
        // The grid must be exactly one cel. For example, a 256x128 image with cols 4 and rows 2
        // needs a 64x64 grid.
        if (!g || g->width != img->width / c || g->height != img->height / r) {
            error = "preview: " + grid + " is not one cel of " + e.path;
            return nullptr;
        }
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x) {
                uint32_t& p = img->GetBits()[static_cast<size_t>(y) * img->width + x];
                // Alpha is taken from the low byte of the grid pixel at (x mod grid width, y mod
                // grid height), so every cel gets the same mask.
                const uint32_t a = g->GetBits()[static_cast<size_t>(y % g->height) * g->width + x % g->width] & 0xFF;
                // Keeps the low 24 colour bits of the pixel and replaces only the top byte with
                // the new alpha.
                p = (p & 0xFFFFFFu) | (a << 24);
            }
    }
    auto mem = std::make_unique<MemoryImage>();
    mem->SetBits(img->GetBits(), img->width, img->height);
    // The row and column counts let cel queries and the contact sheet's cel lines cut the image
    // into its grid.
    mem->numRows = r;
    mem->numCols = c;
    return mem;
}

void Checker(Graphics& g, const Rect& r) {
    for (int y = r.y; y < r.y + r.height; y += 8)
        for (int x = r.x; x < r.x + r.width; x += 8) {
            // Squares alternate relative to the rect's corner. FillRect is clipped with min so
            // edge squares stay inside the rect.
            const bool dark = ((x - r.x) / 8 + (y - r.y) / 8) % 2;
            g.SetColor(dark ? Color(196, 196, 204) : Color(232, 232, 238));
            g.FillRect(x, y, std::min(8, r.x + r.width - x), std::min(8, r.y + r.height - y));
        }
}

void Text(Graphics& g, Vell::Font* font, const std::string& s, int x, int y, const Color& c) {
    g.SetFont(font);
    g.SetColor(c);
    g.DrawString(s, x, y);
}

bool ContactSheet(const DataSet& data, Loaded& l, const std::string& file, std::string& error) {
    const int sheetW = 1000;
    // First pass measures, second draws.
    struct Item {
        std::string id;
        MemoryImage* img;
        int w, h, x, y;
    };
    std::vector<Item> items;
    // The layout flows left to right from (10, 10) and starts a new row when a box would pass x =
    // 990. The next row sits 12 px below the tallest box of the current one.
    int x = 10, y = 10, rowH = 0;
    for (const ManifestEntry& e : data.Entries()) {
        if (e.kind != "Image") continue;
        MemoryImage* img = l.images[e.id].get();
        int w = img->width, h = img->height;
        // Small pieces are shown three times their size, so their detail shows.
        if (w < 100 && h < 100) {
            w *= 3;
            h *= 3;
        }
        if (w > sheetW - 20) {
            // Scales down proportionally to a width of 980. For example, 1960x400 becomes 980x200.
            h = h * (sheetW - 20) / w;
            w = sheetW - 20;
        }
        // Each box is at least 190 wide so the label fits. The extra 24 rows hold the label, which
        // is drawn at y+14, above the image at y+20.
        const int boxW = std::max(w, 190), boxH = h + 24;
        if (x + boxW > sheetW - 10) {
            x = 10;
            y += rowH + 12;
            rowH = 0;
        }
        items.push_back({e.id, img, w, h, x, y});
        x += boxW + 12;
        rowH = std::max(rowH, boxH);
    }
    MemoryImage sheet;
    // The height follows the last row's top plus its tallest box and a 10 px margin.
    sheet.Create(sheetW, y + rowH + 10);
    Graphics g(&sheet);
    g.SetColor(Color(250, 250, 250));
    g.FillRect(0, 0, sheet.width, sheet.height);
    Vell::Font* font = l.fonts["FNT_MAIN"].get();
    for (const Item& it : items) {
        Text(g, font, it.id, it.x, it.y + 14, Color(20, 20, 20));
        const Rect r(it.x, it.y + 20, it.w, it.h);
        Checker(g, r);
        g.DrawImage(it.img, r, Rect(0, 0, it.img->width, it.img->height));
        // Cel lines show how the grid is cut.
        g.SetColor(Color(0, 160, 255, 120));
        // The lines sit at fractions of the drawn rect, not the source image. For example, 4 cols
        // in a 96 px wide rect give lines at 24, 48 and 72.
        for (int c = 1; c < it.img->numCols; ++c) g.FillRect(r.x + r.width * c / it.img->numCols, r.y, 1, r.height);
        for (int c = 1; c < it.img->numRows; ++c) g.FillRect(r.x, r.y + r.height * c / it.img->numRows, r.width, 1);
    }
    auto out = ImageLib::Image::Create(sheet.width, sheet.height);
    // Copies width × height 32-bit pixels straight across into the PNG image.
    std::copy(sheet.GetBits(), sheet.GetBits() + out->PixelCount(), out->GetBits());
    if (!ImageLib::SavePNG(file, *out)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

bool Save(MemoryImage& img, const std::string& file, std::string& error) {
    auto out = ImageLib::Image::Create(img.width, img.height);
    std::copy(img.GetBits(), img.GetBits() + out->PixelCount(), out->GetBits());
    if (!ImageLib::SavePNG(file, *out)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

void Parchment(Graphics& g, MemoryImage* p, int cel, int w, int h) {
    // Tiles cel (cel, 0) from the top-left corner. The last row and column of tiles may run past w
    // or h.
    for (int x = 0; x < w; x += p->GetCelWidth())
        for (int y = 0; y < h; y += p->GetCelHeight()) g.DrawImageCel(p, x, y, cel, 0);
}

bool Fonts(Loaded& l, const std::string& file, std::string& error) {
    MemoryImage sheet;
    sheet.Create(1000, 620);
    Graphics g(&sheet);
    Parchment(g, l.images["IMG_BG_PARCHMENT"].get(), 2, 1000, 620);
    const Color purple(175, 57, 137), black(0, 0, 0);
    Vell::Font* label = l.fonts["FNT_MAIN"].get();
    int y = 30;
    // std::map iterates in id order. Each font gets a label line in FNT_MAIN, then two sample
    // lines spaced by that font's own ascent and height.
    for (const auto& [id, font] : l.fonts) {
        Text(g, label, id + "  (" + l.fontFiles[id] + ", height " + std::to_string(font->GetHeight()) +
                           ", ascent " + std::to_string(font->GetAscent()) + ")",
             16, y, Color(90, 60, 40));
        y += font->GetAscent() + 8;
        // Fonts taller than 40 px get short purple samples. All others get pangram and symbol
        // lines.
        const bool big = font->GetHeight() > 40;
        const Color c = big ? purple : black;
        Text(g, font.get(), big ? "Splendid! 0123456789" : "The quick brown fox jumps over the lazy dog.", 16, y, c);
        y += font->GetHeight();
        Text(g, font.get(), big ? "Paused AVATAR Toy 'ink'" : "AVATAR Wave Toy 0123456789 \"Paused\" 'ink' {[(&@#%?!)]}", 16,
             y, big ? Color(192, 192, 255) : Color(60, 30, 80));
        y += font->GetHeight() + 18;
    }
    return Save(sheet, file, error);
}

// A stage of play as the board draws it: parchment, ink made from the drip
// cels the way the board renders and composites it, particles, texts.
void Board(Graphics& g, Loaded& l, bool paused) {
    MemoryImage* drips = l.images["IMG_DRIP_LIST"].get();
    Parchment(g, l.images["IMG_BG_PARCHMENT"].get(), paused ? 1 : 0, 640, 480);
    // The ink is first drawn as dark drips on a white canvas, then turned into an alpha mask at
    // 315.
    MemoryImage ink;
    ink.Create(640, 480);
    Graphics ig(&ink);
    ig.SetColor(Color::White);
    ig.FillRect(0, 0, 640, 480);
    uint32_t seed = 7;
    // A fixed-seed linear congruential step, so the board is the same on every run. The >> 16
    // keeps the higher bits.
    auto next = [&]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int arm = 0; arm < 8; ++arm) {
        const double a = arm * 3.14159265 / 4;
        for (int k = 0; k < 6; ++k) {
            // There are 8 arms at 45° steps, each with 6 blots. Blot k sits 30 + 32k px from (320,
            // 240) plus up to 11 more, so for k = 5 that is 190 to 201 px.
            const double d = 30 + k * 32 + next() % 12;
            const int size = 64 + static_cast<int>(next() % 70);
            const int cx = 320 + static_cast<int>(std::cos(a) * d), cy = 240 + static_cast<int>(std::sin(a) * d);
            const int cel = static_cast<int>(next() % 8);
            // cel 0..7 picks column cel % 4 and row cel / 4, so it draws from the first four
            // columns of two rows.
            ig.DrawImage(drips, Rect(cx - size / 2, cy - size / 2, size, size), drips->GetCelRect(cel % 4, cel / 4));
        }
    }
    uint32_t* px = ink.GetBits();
    // Near-white pixels (low byte 240 or more) become fully transparent. The others become black
    // with alpha equal to the inverted low byte. For example, a low byte of 40 gives alpha 215 and
    // RGB 0.
    for (int i = 0; i < 640 * 480; ++i) px[i] = (px[i] & 0xFF) >= 240 ? 0u : (~px[i]) << 24;
    // The pixels were written directly, so the image has to be told they changed.
    ink.BitsChanged();
    if (!paused) g.DrawImage(&ink, 0, 0);
    MemoryImage* particle = l.images["IMG_PARTICLE"].get();
    // With colorizing on, each particle is tinted by the current colour, whose alpha is random in
    // 120..254. Particle centres fall in 200..439 by 150..329.
    g.SetColorizeImages(true);
    for (int i = 0; i < 14; ++i) {
        g.SetColor(Color(255, 255, 255, 120 + static_cast<int>(next() % 135)));
        g.DrawImage(particle, 200 + static_cast<int>(next() % 240) - particle->width / 2,
                    150 + static_cast<int>(next() % 180) - particle->height / 2);
    }
    g.SetColorizeImages(false);
    Vell::Font* score = l.fonts["FNT_SCORE"].get();
    // The score is right-aligned 20 px from the right edge and 20 px from the bottom.
    Text(g, score, "12345", 640 - score->StringWidth("12345") - 20, 480 - 20, Color(0, 0, 0));
    Vell::Font* big = l.fonts["FNT_SPATTIX"].get();
    Text(g, big, "16", 320 - big->StringWidth("16") / 2, big->GetHeight() - 20, Color(175, 57, 137));
    if (paused) {
        g.SetColor(Color(0, 0, 32, 128));
        g.FillRect(0, 0, 640, 480);
        Text(g, big, "Paused", 320 - big->StringWidth("Paused") / 2, 240 + big->GetHeight() / 2,
             Color(192, 192, 255));
    } else {
        // The game's own words for the bonus, where the board puts them.
        const std::string bonus = Vell::BonusForCoverage(85.0f).message;
        Text(g, big, bonus, 320 - big->StringWidth(bonus) / 2, 240 + 100, Color(175, 57, 137));
    }
}

void Title(Graphics& g, Loaded& l) {
    g.SetColor(Color::White);
    g.FillRect(0, 0, 640, 480);
    MemoryImage* logo = l.images["IMG_LOGO"].get();
    g.DrawImage(logo, 320 - logo->width / 2, 50);
    MemoryImage* bar = l.images["IMG_LOADER_BAR"].get();
    const int x = 320 - bar->width / 2, filled = bar->width * 6 / 10;
    g.DrawImage(l.images["IMG_LOADER_BG"].get(), x, 300);
    // Draws only the left 60 percent of the bar, between the background and the outline, to show a
    // part-loaded state.
    g.DrawImage(bar, x, 300, Rect(0, 0, filled, bar->height));
    g.DrawImage(l.images["IMG_LOADER_OUTLINE"].get(), x, 300);
    Vell::Font* f = l.fonts["FNT_MAIN"].get();
    Text(g, f, "Loading...", 320 - f->StringWidth("Loading...") / 2, 480 - 80, Color::Black);
}

void Menu(Graphics& g, Loaded& l) {
    g.SetColor(Color::White);
    g.FillRect(0, 0, 640, 480);
    MemoryImage* logo = l.images["IMG_LOGO"].get();
    g.DrawImage(logo, 320 - logo->width / 2, 50);
    Vell::Font* f = l.fonts["FNT_MAIN"].get();
    Text(g, f, "Game Options", 320 - f->StringWidth("Game Options") / 2, logo->height + f->GetHeight() + 50,
         Color::Black);
    const char* ids[3] = {"IMG_BUTTON_NORMAL", "IMG_BUTTON_OVER", "IMG_BUTTON_DOWN"};
    const char* labels[3] = {"Start Game", "Options", "Quit"};
    for (int i = 0; i < 3; ++i) {
        // The three 130-wide buttons are centred and stacked 40 px apart from y = 320. Each one
        // uses a different state image.
        const int bx = 320 - 65, by = 480 - 160 + 40 * i;
        g.DrawImage(l.images[ids[i]].get(), bx, by);
        const int tx = bx + (130 - f->StringWidth(labels[i])) / 2 + (i == 2 ? 1 : 0);
        // Centres the label vertically in a 32 px high button. The third button's label moves 1 px
        // right and down, matching its pressed image.
        const int ty = by + (f->GetAscent() + 32 - f->GetAscent() / 6) / 2 + (i == 2 ? 1 : 0);
        Text(g, f, labels[i], tx, ty, i == 0 ? Color::Black : Color::White);
    }
}

void Options(Graphics& g, Loaded& l) {
    // The paused board is the backdrop. The 400x350 dialog sits at (120, 65).
    Board(g, l, true);
    MemoryImage* box = l.images["IMG_DIALOG_BOX"].get();
    const int dx = 120, dy = 65, dw = 400, dh = 350;
    g.DrawImageBox(Rect(dx, dy, dw, dh), box);
    Vell::Font* f = l.fonts["FNT_MAIN"].get();
    Text(g, f, "Game Options", dx + (dw - f->StringWidth("Game Options")) / 2, dy + 4 + f->GetAscent(), Color::Black);
    MemoryImage* track = l.images["IMG_SLIDER_TRACK"].get();
    MemoryImage* thumb = l.images["IMG_SLIDER_THUMB"].get();
    const int sx = dx + 23 + 50;
    for (int i = 0; i < 2; ++i) {
        const int sy = dy + 75 + i * (thumb->height + 40);
        Text(g, f, i == 0 ? "Music volume:" : "Sound volume:", sx, sy - 10, Color::Black);
        // The track is cut into three equal columns: a left cap, a middle that repeats, and a
        // right cap, spanning 250 px. For example, a 30 px track gives cw 10, caps at 0 and 240,
        // and middles filling 10..239, with the last middle clipped by min.
        const int cw = track->width / 3, ty = sy + (thumb->height - track->height) / 2;
        g.DrawImage(track, sx, ty, Rect(0, 0, cw, track->height));
        for (int x = cw; x < 250 - cw; x += cw)
            g.DrawImage(track, x + sx, ty, Rect(cw, 0, std::min(cw, 250 - cw - x), track->height));
        g.DrawImage(track, sx + 250 - cw, ty, Rect(2 * cw, 0, cw, track->height));
        // The thumbs are placed at 70 and 35 percent of their travel.
        g.DrawImage(thumb, sx + static_cast<int>((250 - thumb->width) * (i == 0 ? 0.7 : 0.35)), sy);
    }
    MemoryImage* check = l.images["IMG_CHECKBOX"].get();
    const int cy = dy + 75 + 2 * thumb->height + 40 + 50;
    const int c1 = sx + 55, c2 = c1 + check->width / 2 + 80;
    Text(g, f, "3D Mode:", c1 - 25, cy - 10, Color::Black);
    Text(g, f, "Full Screen:", c2 - 25, cy - 10, Color::Black);
    // The checkbox image holds two states side by side. The two boxes use its left and right
    // halves.
    g.DrawImage(check, c1, cy, Rect(0, 0, check->width / 2, check->height));
    g.DrawImage(check, c2, cy, Rect(check->width / 2, 0, check->width / 2, check->height));
    MemoryImage* btn = l.images["IMG_DIALOG_BTN"].get();
    // The dialog button image holds three cels stacked vertically. Return uses the second and Quit
    // the first, 8 px above it.
    const int bw = btn->width, bh = btn->height / 3;
    const int bx = dx + dw / 2 - bw / 2, by = dy + dh - 40;
    g.DrawImageBox(Rect(0, bh, bw, bh), Rect(bx, by, bw, bh), btn);
    g.DrawImageBox(Rect(0, 0, bw, bh), Rect(bx, by - 8 - bh, bw, bh), btn);
    const int ty = (f->GetAscent() + bh - f->GetAscent() / 6 - 1) / 2;
    Text(g, f, "Return", bx + (bw - f->StringWidth("Return")) / 2, by + ty, Color::White);
    Text(g, f, "Quit", bx + (bw - f->StringWidth("Quit")) / 2, by - 8 - bh + ty, Color::Black);
}

bool Screens(Loaded& l, const std::string& file, std::string& error) {
    MemoryImage sheet;
    sheet.Create(1290, 970);
    Graphics all(&sheet);
    all.SetColor(Color(60, 60, 60));
    all.FillRect(0, 0, sheet.width, sheet.height);
    for (int i = 0; i < 4; ++i) {
        // Each quarter draws through its own copy of the Graphics, translated and clipped to
        // 640x480. The 2x2 grid with 10 px gaps fills exactly 1290x970.
        Graphics g(all);
        g.Translate(i % 2 ? 650 : 0, i / 2 ? 490 : 0);
        g.ClipRect(0, 0, 640, 480);
        if (i == 0) Title(g, l);
        if (i == 1) Menu(g, l);
        if (i == 2) Board(g, l, false);
        if (i == 3) Options(g, l);
    }
    return Save(sheet, file, error);
}

} // namespace

bool Preview::Write(const DataSet& data, const std::string& dir, std::string& error) {
    std::error_code ec;
    // Errors from creating the directory are dropped into ec. A directory that cannot be made
    // shows up later, when SavePNG fails.
    std::filesystem::create_directories(dir, ec);
    Loaded l;
    for (const ManifestEntry& e : data.Entries()) {
        if (e.kind == "Image") {
            l.images[e.id] = LoadLikeTheGame(data, e, error);
            // Returns at once and keeps the message LoadLikeTheGame set.
            if (!l.images[e.id]) return false;
        } else if (e.kind == "Font") {
            auto font = std::make_unique<Vell::ImageFont>(static_cast<Vell::VellAppBase*>(nullptr), data.Root() + "/" + e.path);
            if (!font->fontData || !font->fontData->initialized) {
                error = "preview: font " + e.path + " does not load: " +
                        (font->fontData ? font->fontData->GetErrorText() : std::string());
                return false;
            }
            l.fontFiles[e.id] = e.path;
            l.fonts[e.id] = std::move(font);
        }
    }
    // && stops at the first sheet that fails, so its error message is the one returned.
    return ContactSheet(data, l, dir + "/contact-sheet.png", error) && Fonts(l, dir + "/fonts.png", error) &&
           Screens(l, dir + "/screens.png", error);
}

} // namespace AssetGen

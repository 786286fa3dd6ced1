#include "SpattixScreens.h"

#include <algorithm>
#include <cstdlib>

namespace Desktop::Spattix {

namespace {

int Red(uint32_t p) {
    return static_cast<int>((p >> 16) & 0xFF);
}
int Green(uint32_t p) {
    return static_cast<int>((p >> 8) & 0xFF);
}
int Blue(uint32_t p) {
    return static_cast<int>(p & 0xFF);
}

// The link's ink (175, 57, 137; 187, 45, 71 under the pointer), also where
// its letters' soft edges mix it with the white page: far more red than green.
bool LinkInk(uint32_t p) {
    return Red(p) - Green(p) > 60 && Blue(p) - Green(p) > 10;
}

bool White(uint32_t p) {
    return Red(p) > 245 && Green(p) > 245 && Blue(p) > 245;
}

} // namespace

Spot ContinueLink(const Picture& screen) {
    if (screen.width != kWidth || screen.height != kHeight) return {};
    // Below the loading bar (y 300), above the bottom margin of 80.
    int left = kWidth, right = -1, top = kHeight, bottom = -1, count = 0;
    for (int y = 330; y < 410; ++y)
        for (int x = 100; x < 540; ++x)
            if (LinkInk(screen.At(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                ++count;
            }
    // Seventeen letters leave hundreds of such pixels; a stray few are not the link.
    if (count < 200) return {};
    return {(left + right) / 2, (top + bottom) / 2};
}

bool MenuShown(const Picture& screen) {
    if (screen.width != kWidth || screen.height != kHeight) return false;
    for (Spot button : {kStartButton, kOptionsButton, kQuitButton}) {
        int inked = 0, total = 0;
        for (int y = button.y - 12; y < button.y + 12; ++y)
            for (int x = button.x - 60; x < button.x + 60; ++x, ++total)
                if (!White(screen.At(x, y))) ++inked;
        if (inked * 4 < total) return false;
    }
    return true;
}

bool InkPointerAt(const Picture& screen, int x, int y) {
    constexpr uint32_t kInk = 0xFF962874u, kPaper = 0xFFFFF6DEu;
    if (x < 0 || y < 0 || x + 12 > screen.width || y + 19 > screen.height) return false;
    for (int dy = 0; dy < 17; ++dy)
        if (screen.At(x, y + dy) != kInk) return false;
    // The fill widens row by row below the tip.
    for (int dy = 2; dy < 11; ++dy)
        for (int dx = 1; dx < dy; ++dx)
            if (screen.At(x + dx, y + dy) != kPaper) return false;
    return screen.At(x + 1, y + 1) == kInk && screen.At(x + 11, y + 11) == kInk;
}

Spot OptionsDialog(const Picture& screen) {
    if (screen.width != kWidth || screen.height != kHeight) return {};
    auto dark = [](uint32_t p) { return Red(p) < 80 && Green(p) < 80 && Blue(p) < 80; };
    auto parchment = [](uint32_t p) { return Red(p) > 190 && Green(p) > 170 && Blue(p) > 130; };
    // A dark line with the dialog's parchment just inside it, all the way
    // down: ink on the playfield never rules such a column.
    auto edge = [&](int x, int inside) {
        int rows = 0;
        for (int y = 120; y < 360; ++y)
            if (dark(screen.At(x, y)) && parchment(screen.At(x + inside, y))) ++rows;
        return rows >= 230;
    };
    constexpr int kEdgeDistance = 517 - 122;
    for (int x = 0; x + kEdgeDistance < kWidth - 4; ++x)
        if (edge(x, 4) && edge(x + kEdgeDistance, -4)) return {x, kOptionsTitle.y};
    return {};
}

bool FocusMarkOn(const Picture& screen, Spot button) {
    if (screen.width != kWidth || screen.height != kHeight) return false;
    // The button is 130 by 32 around the spot; the mark's outer lines lie
    // three and four pixels inside its edges.
    const int left = button.x - 65, top = button.y - 16;
    auto purple = [&](int x, int y) {
        uint32_t p = screen.At(x, y);
        return std::abs(Red(p) - 150) < 25 && std::abs(Green(p) - 40) < 25 &&
               std::abs(Blue(p) - 116) < 25;
    };
    return purple(left + 3, button.y) && purple(left + 4, button.y) && purple(button.x, top + 3) &&
           purple(left + 126, button.y);
}

bool InkCovers(const Picture& screen) {
    if (screen.width != kWidth || screen.height != kHeight) return false;
    int dark = 0;
    for (int y = 0; y < kHeight; y += 2)
        for (int x = 0; x < kWidth; x += 2)
            if (Red(screen.At(x, y)) + Green(screen.At(x, y)) + Blue(screen.At(x, y)) < 180) ++dark;
    return dark * 2 > (kWidth / 2) * (kHeight / 2);
}

} // namespace Desktop::Spattix

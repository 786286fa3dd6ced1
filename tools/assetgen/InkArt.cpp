/*
 * Draws ink-splatter art from signed distance functions, which are negative inside a shape. Shapes
 * are evaluated at 3x or 4x resolution into soft masks, downsampled, and painted with per-pixel
 * ink colours varied by fractal noise. Blot builds one random splat from a seed; DripList and Icon
 * render blots into a grid or onto a parchment tile. Inkify roughens any mask so type looks
 * hand-inked, and CountList and Logo combine inkified text with dots, drips, splashes and a swash.
 * Each seed is a constant or is derived from the cel or digit index.
 */
#include "InkArt.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Noise.h"
#include "Random.h"
#include "Shapes.h"
#include "UiArt.h"

namespace AssetGen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A run of ink hanging from (x, y): length is how far it falls and radius is the width of its
// stem.
struct Drip {
    double x, y, length, radius;
};

// One organic blot: a wavy round body with lobes, splatter spikes, loose
// droplets and drips running down. Coordinates are cel pixels.
struct Blot {
    // cx, cy and r0 are the centre and base radius of the body. Harmonics 2 to 6 shape the
    // outline, and slots 0 and 1 stay zero.
    double cx = 0, cy = 0, r0 = 0;
    double harmAmp[7] = {}, harmPhase[7] = {};
    std::vector<std::array<double, 3>> lobes;      // x, y, radius
    std::vector<std::array<double, 6>> spikes;     // ax, ay, bx, by, ra, rb
    std::vector<std::array<double, 3>> droplets;   // x, y, radius
    std::vector<Drip> drips;
    // The noise is seeded in the constructor and used both for the outline wobble and for the fine
    // paper ripple.
    Noise edge{0};

    // s scales every size from a 64-pixel reference cel. With cel 64, r0 is 13.5 to 17.5 pixels;
    // with cel 128 it doubles.
    explicit Blot(uint64_t seed, int cel) : edge(seed * 31 + 7) {
        Random rnd(seed);
        const double s = cel / 64.0;
        cx = cel / 2.0 + rnd.Range(-1.5, 1.5) * s;
        cy = cel / 2.0 + rnd.Range(-2.5, 0.5) * s;
        r0 = rnd.Range(13.5, 17.5) * s;
        for (int k = 2; k < 7; ++k) {
            // The amplitude falls with k, at most 0.13 / 1.1 ≈ 0.118 for k = 2 and 0.13 / 3.3 ≈
            // 0.039 for k = 6, so higher harmonics only wrinkle the edge.
            harmAmp[k] = rnd.Range(0.0, 0.13) / (k * 0.55);
            harmPhase[k] = rnd.Range(0, 2 * kPi);
        }
        const int lobeCount = rnd.Int(3, 6);
        for (int i = 0; i < lobeCount; ++i) {
            // Lobes sit 0.6 to 0.95 r0 from the centre with a radius of 0.28 to 0.48 r0, so they
            // reach from just inside the body edge to well past it.
            const double a = rnd.Range(0, 2 * kPi), d = r0 * rnd.Range(0.6, 0.95);
            lobes.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d, r0 * rnd.Range(0.28, 0.48)});
        }
        const int spikeCount = rnd.Int(0, 3);
        for (int i = 0; i < spikeCount; ++i) {
            const double a = rnd.Range(0, 2 * kPi), len = r0 * rnd.Range(0.35, 0.8);
            // Each spike runs outward along angle a, from inside the body at 0.8 r0 to len beyond
            // its edge, tapering from ra to rb.
            const double ax = cx + std::cos(a) * r0 * 0.8, ay = cy + std::sin(a) * r0 * 0.8;
            const double bx = cx + std::cos(a) * (r0 + len), by = cy + std::sin(a) * (r0 + len);
            spikes.push_back({ax, ay, bx, by, rnd.Range(1.8, 2.8) * s, rnd.Range(0.45, 0.9) * s});
            // A droplet flung off the end of most spikes.
            if (rnd.Unit() < 0.7) {
                const double dd = r0 + len + rnd.Range(2.5, 5.0) * s;
                droplets.push_back({cx + std::cos(a) * dd, cy + std::sin(a) * dd, rnd.Range(0.8, 1.7) * s});
            }
        }
        const int dropCount = rnd.Int(4, 11);
        for (int i = 0; i < dropCount; ++i) {
            const double a = rnd.Range(0, 2 * kPi);
            const double d = r0 * rnd.Range(1.15, 1.85);
            // Squaring the unit value weights the radii towards the low end of the 0.55 s to 2.45
            // s span.
            const double r = std::pow(rnd.Unit(), 2.0) * 1.9 * s + 0.55 * s;
            droplets.push_back({cx + std::cos(a) * d, cy + std::sin(a) * d, r});
        }
        // When Unit() is below 0.2 there are no drips; otherwise there are one or two.
        const int dripCount = rnd.Unit() < 0.2 ? 0 : rnd.Int(1, 2);
        for (int i = 0; i < dripCount; ++i) {
            // Angles gather around π/2, which points down with y growing downwards, so drips leave
            // from the lower part of the body.
            const double a = kPi / 2 + rnd.Range(-0.9, 0.9);
            const double x = cx + std::cos(a) * r0 * 0.75;
            const double y = cy + std::sin(a) * r0 * 0.75;
            // room is the space down to the bottom margin. The drip takes 45 to 90 percent of it,
            // but never less than 4 s.
            const double room = cel - 3.5 * s - y;
            drips.push_back({x, y, std::max(4.0 * s, room * rnd.Range(0.45, 0.9)), rnd.Range(1.6, 2.6) * s});
        }
        // Everything stays inside the cel with a pixel to spare.
        const double lo = 2.0 * s, hi = cel - 2.0 * s;
        // Droplet centres are held in by their own radius, and spike ends are held one pixel
        // inside the margin.
        for (auto& d : droplets) {
            d[0] = std::clamp(d[0], lo + d[2], hi - d[2]);
            d[1] = std::clamp(d[1], lo + d[2], hi - d[2]);
        }
        for (auto& sp : spikes) {
            sp[2] = std::clamp(sp[2], lo + 1, hi - 1);
            sp[3] = std::clamp(sp[3], lo + 1, hi - 1);
        }
    }

    // Signed distance to the blot, negative inside. The body radius varies with angle through the
    // harmonics and through noise read along a ring, where (theta + π) / 2π · 9 maps a full turn
    // onto 0 to 9.
    double Distance(double x, double y) const {
        const double dx = x - cx, dy = y - cy;
        const double theta = std::atan2(dy, dx);
        double r = r0;
        for (int k = 2; k < 7; ++k) r += r0 * harmAmp[k] * std::sin(k * theta + harmPhase[k]);
        r += r0 * 0.06 * edge.At((theta + kPi) / (2 * kPi) * 9, 0.5, 9);
        double d = std::hypot(dx, dy) - r;
        // Lobes blend smoothly with a radius of 0.3 r0 and spikes with 1.5 pixels, while droplets
        // below use plain min so they stay separate dots.
        for (const auto& l : lobes) d = Shapes::SmoothUnion(d, Shapes::Circle(x, y, l[0], l[1], l[2]), r0 * 0.3);
        for (const auto& sp : spikes)
            d = Shapes::SmoothUnion(d, Shapes::Capsule(x, y, sp[0], sp[1], sp[2], sp[3], sp[4], sp[5]), 1.5);
        for (const Drip& dr : drips) {
            // Each drip leans sideways by 4 percent of its length and ends in a bulb 1.2 times its
            // radius. The bulb merges into the stem, and the stem into the body.
            const double ex = dr.x + dr.length * 0.04, ey = dr.y + dr.length;
            const double stem = Shapes::Capsule(x, y, dr.x, dr.y, ex, ey, dr.radius, dr.radius * 0.75);
            const double bulb = Shapes::Circle(x, y, ex, ey, dr.radius * 1.2);
            d = Shapes::SmoothUnion(d, Shapes::SmoothUnion(stem, bulb, 1.2), 2.5);
        }
        for (const auto& dp : droplets) d = std::min(d, Shapes::Circle(x, y, dp[0], dp[1], dp[2]));
        // A faint high-frequency ripple makes the edge look absorbed by paper.
        d += 0.35 * edge.At(x * 0.45, y * 0.45);
        return d;
    }
};

// Ink is not flat: it pools darker at the rim and thins a little inside.
Rgba InkAt(double inside, double grain) {
    // inside is the depth into the shape in pixels. At the edge the colour is the dark rim, and
    // from 6 pixels in it is the body colour, eased by smoothstep; inside 3 gives t = 0.5 before
    // grain. Grain times 0.25 then shifts t.
    const Rgba rim = Rgba::Bytes(6, 4, 10), body = Rgba::Bytes(26, 18, 30);
    double t = std::clamp(inside / 6.0, 0.0, 1.0);
    t = t * t * (3 - 2 * t);
    t = std::clamp(t + grain * 0.25, 0.0, 1.0);
    return {static_cast<float>(rim.r + (body.r - rim.r) * t), static_cast<float>(rim.g + (body.g - rim.g) * t),
            static_cast<float>(rim.b + (body.b - rim.b) * t), 1.f};
}

} // namespace

// Each cel gets its own blot seed (1000 + i × 7919) and grain seed, is drawn alone, and is placed
// in a grid of cols cells per row. cels owns the images while ptrs hands plain pointers to Grid.
std::unique_ptr<ImageLib::Image> InkArt::DripList(int cols, int rows, int cel) {
    std::vector<std::unique_ptr<ImageLib::Image>> cels;
    std::vector<const ImageLib::Image*> ptrs;
    for (int i = 0; i < cols * rows; ++i) {
        const Blot blot(1000 + static_cast<uint64_t>(i) * 7919, cel);
        const int ss = 3; // supersampling of the edge
        // Distances are measured in the large mask's own pixels, hence the division by ss on input
        // and the multiplication by ss on output.
        Mask hi = Mask::FromDistance(cel * ss, cel * ss, 1.6 * ss, [&](double x, double y) {
            return blot.Distance(x / ss, y / ss) * ss;
        });
        Mask m = hi.Downsample(ss);
        const Noise grain(4242 + static_cast<uint64_t>(i));
        Canvas c(cel, cel);
        c.PaintWith(m, 0, 0, [&](int x, int y) {
            // The colour comes from the exact distance at the pixel centre, so the rim darkening
            // follows the true outline rather than the downsampled mask.
            const double d = blot.Distance(x + 0.5, y + 0.5);
            return InkAt(-d, grain.Fractal(x / 9.0, y / 9.0, 3));
        });
        cels.push_back(c.ToImage());
        ptrs.push_back(cels.back().get());
    }
    return Grid(ptrs, cols);
}

// Makes a parchment tile with rounded corners cut through its alpha, then draws the first blot of
// DripList (seed 1000, grain 4242) at 7/8 of the tile, centred. For example, size 64 gives a
// 56-pixel cel at offset 4.
std::unique_ptr<ImageLib::Image> InkArt::Icon(int size) {
    const int ss = 3;
    const double radius = size * 0.18;
    Mask tileHi = Mask::FromDistance(size * ss, size * ss, 1.0 * ss, [&](double x, double y) {
        // The tile fills the square from 0.5 to size - 0.5 with a corner radius of 0.18 × size.
        return Shapes::RoundRect(x / ss, y / ss, 0.5, 0.5, size - 0.5, size - 0.5, radius) * ss;
    });
    Canvas icon = UiArt::Parchment(size, size, 0);
    icon.MultiplyAlpha(tileHi.Downsample(ss));

    // The first cel of the blot list, a little smaller than the tile.
    const int cel = size * 7 / 8, at = (size - cel) / 2;
    const Blot blot(1000, cel);
    Mask hi = Mask::FromDistance(cel * ss, cel * ss, 1.6 * ss, [&](double x, double y) {
        return blot.Distance(x / ss, y / ss) * ss;
    });
    const Noise grain(4242);
    icon.PaintWith(hi.Downsample(ss), at, at, [&](int x, int y) {
        // Pixel coordinates are shifted by at, so the blot and the grain use the cel's own origin
        // as in DripList.
        const double d = blot.Distance(x - at + 0.5, y - at + 0.5);
        return InkAt(-d, grain.Fractal((x - at) / 9.0, (y - at) / 9.0, 3));
    });
    return icon.ToImage();
}

Mask InkArt::Inkify(const Mask& shape, uint64_t seed, double unit) {
    const Noise warpX(seed), warpY(seed + 1), rough(seed + 2);
    const double amp = 1.1 * unit, scale = 1.0 / (14.0 * unit);
    Mask warped(shape.Width(), shape.Height());
    for (int y = 0; y < shape.Height(); ++y)
        for (int x = 0; x < shape.Width(); ++x) {
            const double ox = amp * warpX.Fractal(x * scale, y * scale, 2);
            const double oy = amp * warpY.Fractal(x * scale, y * scale, 2);
            warped.At(x, y) = shape.Sample(x + 0.5 + ox, y + 0.5 + oy);
        }
    // Blurring and cutting again rounds the corners the way ink fills them.
    warped.Blur(0.9 * unit);
    Mask out(shape.Width(), shape.Height());
    for (int y = 0; y < shape.Height(); ++y)
        for (int x = 0; x < shape.Width(); ++x) {
            const double n = rough.Fractal(x / (2.5 * unit), y / (2.5 * unit), 2);
            const double t = 0.5 + 0.12 * n;
            // The cut is a threshold of 0.5 + 0.12 × noise with a ramp 0.18 wide, then smoothstep.
            // A warped value equal to t gives 0.5, and t + 0.09 or more gives full ink.
            const double v = (warped.At(x, y) - t) / 0.18 + 0.5;
            const double c = std::clamp(v, 0.0, 1.0);
            out.At(x, y) = static_cast<float>(c * c * (3 - 2 * c));
        }
    return out;
}

// Draws the numerals 1 to 3, each in its own cel at 4x resolution. Each numeral is roughened with
// Inkify and given dots, an optional drip, a pale halo and grainy ink, and the three cels are laid
// out in one row.
std::unique_ptr<ImageLib::Image> InkArt::CountList(const TextRasterizer& numerals, int cel) {
    const int ss = 4;
    std::vector<std::unique_ptr<ImageLib::Image>> cels;
    std::vector<const ImageLib::Image*> ptrs;
    for (int digit = 1; digit <= 3; ++digit) {
        int baseline = 0;
        const Mask text = numerals.RenderLine(std::string(1, static_cast<char>('0' + digit)), 0, baseline);
        Mask shape(cel * ss, cel * ss);
        const int ox = (shape.Width() - text.Width()) / 2;
        // The numeral is centred and then lifted 6 cel pixels, leaving room below for the drip.
        const int oy = (shape.Height() - text.Height()) / 2 - 6 * ss;
        shape.Union(text, ox, oy);
        Mask ink = Inkify(shape, 77 + static_cast<uint64_t>(digit), ss);

        // A few flicks of the pen around the numeral and one drip.
        Random rnd(500 + static_cast<uint64_t>(digit));
        // This is the numeral's bottom in cel pixels. The drip starts 7 pixels above it, inside
        // the glyph.
        const double bottom = (oy + text.Height()) / static_cast<double>(ss);
        std::vector<std::array<double, 3>> dots;
        for (int i = 0; i < 9; ++i) {
            const double a = rnd.Range(0, 2 * kPi), d = rnd.Range(0.36, 0.47) * cel;
            dots.push_back({cel / 2.0 + std::cos(a) * d * 0.9, cel / 2.0 - 6 + std::sin(a) * d,
                            std::pow(rnd.Unit(), 2.0) * 2.6 + 0.8});
        }
        const double dripX = cel / 2.0 + rnd.Range(-0.12, 0.12) * cel;
        // dripLen is 8 to 14 pixels, capped so the drip ends at least 6 pixels above the cel
        // bottom.
        const double dripTop = bottom - 7, dripLen = std::min(cel - 6.0 - dripTop, rnd.Range(8.0, 14.0));
        // The drip only hangs where the numeral has ink just above it.
        bool inkAbove = false;
        // Scans the 6 cel pixels above dripTop on the drip's column at mask resolution, where any
        // sample above half coverage counts as ink.
        for (int y = static_cast<int>((dripTop - 6) * ss); y < static_cast<int>(dripTop * ss); ++y)
            if (ink.Get(static_cast<int>(dripX * ss), y) > 0.5f) inkAbove = true;
        Mask extra = Mask::FromDistance(cel * ss, cel * ss, 1.5 * ss, [&](double x, double y) {
            x /= ss;
            y /= ss;
            double d = 1e9;
            for (const auto& dt : dots) d = std::min(d, Shapes::Circle(x, y, dt[0], dt[1], dt[2]));
            if (inkAbove)
                d = std::min(d, Shapes::SmoothUnion(
                                    Shapes::Capsule(x, y, dripX, dripTop, dripX + 0.5, dripTop + dripLen, 2.6, 2.0),
                                    Shapes::Circle(x, y, dripX + 0.5, dripTop + dripLen, 3.0), 1.0));
            return d * ss;
        });
        ink.Union(extra);
        Mask m = ink.Downsample(ss);
        const Noise grain(900 + static_cast<uint64_t>(digit));
        Canvas c(cel, cel);
        // A pale halo keeps the numeral readable over ink and parchment alike.
        Mask halo = m;
        halo.Blur(3.0);
        halo.Scale(1.8f);
        halo.Clamp();
        c.Paint(halo, Rgba::Bytes(250, 240, 215, 150));
        c.PaintWith(m, 0, 0, [&](int x, int y) {
            const double g = grain.Fractal(x / 7.0, y / 7.0, 3);
            const double t = std::clamp(0.5 + 0.5 * g, 0.0, 1.0);
            // As t goes from 0 to 1, the ink moves from bytes (20, 12, 30) to (50, 22, 66).
            return Rgba{static_cast<float>((20 + 30 * t) / 255), static_cast<float>((12 + 10 * t) / 255),
                        static_cast<float>((30 + 36 * t) / 255), 1.f};
        });
        cels.push_back(c.ToImage());
        ptrs.push_back(cels.back().get());
    }
    return Grid(ptrs, 3);
}

// Builds the title art on a width × height canvas: the word is rendered at 4x, inkified, and given
// drips from the letters' feet, over a purple splash and swash. Painting goes splash first, then a
// pale gap, then the letters.
Canvas InkArt::Logo(const TextRasterizer& face, int width, int height) {
    const int ss = 4;
    int baseline = 0;
    const Mask text = face.RenderLine("Spattix", 0, baseline);
    const int w = width * ss, h = height * ss;
    const int ox = (w - text.Width()) / 2 + 8 * ss;
    // Places the text so its baseline lands 100 canvas pixels down, the same value that base
    // repeats below.
    const int oy = 100 * ss - baseline;
    Mask shape(w, h);
    shape.Union(text, ox, oy);
    Mask letters = Inkify(shape, 4711, ss);

    Random rnd(2026);
    // The splash: a purple blot behind the capital, thrown up and to the left.
    const double sx = (ox + text.Width() * 0.09) / ss, sy = 72;
    std::vector<std::array<double, 3>> splashDrops;
    for (int i = 0; i < 16; ++i) {
        // Angles from -1.05π to 0.25π throw the drops mostly up and to the left, with their
        // vertical distance squashed by 0.8.
        const double a = rnd.Range(-kPi * 1.05, kPi * 0.25), d = rnd.Range(40, 66);
        splashDrops.push_back({sx + std::cos(a) * d, sy + std::sin(a) * d * 0.8, std::pow(rnd.Unit(), 2.0) * 3.2 + 0.9});
    }
    const Noise splashEdge(99);
    Mask splash = Mask::FromDistance(w, h, 1.6 * ss, [&](double x, double y) {
        x /= ss;
        y /= ss;
        // dy is stretched by 1.15, which flattens the splash. Its radius is 38 pixels plus two
        // sine wobbles and noise.
        const double dx = x - sx, dy = (y - sy) * 1.15;
        const double theta = std::atan2(dy, dx);
        double r = 38 + 7 * std::sin(3 * theta + 1.2) + 4 * std::sin(5 * theta + 0.3) +
                   6 * splashEdge.At((theta + kPi) / (2 * kPi) * 11, 0.5, 11);
        double d = std::hypot(dx, dy) - r;
        for (int i = 0; i < 6; ++i) {
            // Six tapered capsules fan out at angles from -2.6 to 0.15 radians, with lengths of 14
            // ± 6.
            const double a = -2.6 + i * 0.55, len = 14 + 6 * std::sin(i * 2.3);
            d = Shapes::SmoothUnion(
                d,
                Shapes::Capsule(x, y, sx + std::cos(a) * 30, sy + std::sin(a) * 26, sx + std::cos(a) * (42 + len),
                                sy + std::sin(a) * (36 + len), 4.2, 0.8),
                3.0);
        }
        for (const auto& dp : splashDrops) d = std::min(d, Shapes::Circle(x, y, dp[0], dp[1], dp[2]));
        return d * ss;
    });

    // Drips run down from the feet of a few letters: the runs of ink just
    // above the baseline show where the letters stand.
    const double base = 100;
    std::vector<std::pair<int, int>> feet; // first column, width (mask pixels)
    {
        // Reads one mask row 1.5 pixels above the baseline and records each run of ink at least 3
        // cel pixels wide as a foot. x runs to w inclusive, so a run that touches the right edge
        // is still closed.
        const int row = static_cast<int>((base - 1.5) * ss);
        int start = -1;
        for (int x = 0; x <= w; ++x) {
            const bool on = x < w && letters.At(x, row) > 0.5f;
            if (on && start < 0) start = x;
            if (!on && start >= 0) {
                if (x - start >= 3 * ss) feet.push_back({start, x - start});
                start = -1;
            }
        }
    }
    std::vector<Drip> drips;
    for (double frac : {0.2, 0.55, 0.85}) {
        if (feet.empty()) break;
        // Picks feet at 20, 55 and 85 percent of the list, rounded to the nearest index: with 5
        // feet these are indices 1, 2 and 3. With one foot, all three drips share it.
        const auto& foot = feet[static_cast<size_t>(frac * (feet.size() - 1) + 0.5)];
        const double x = (foot.first + foot.second * rnd.Range(0.35, 0.65)) / ss;
        // The drip radius is 36 percent of the foot width, held between 2 and 3.2 pixels.
        const double r = std::clamp(foot.second / double(ss) * 0.36, 2.0, 3.2);
        drips.push_back({x, base - 3, rnd.Range(12, 22), r});
    }
    Mask dripMask = Mask::FromDistance(w, h, 1.4 * ss, [&](double x, double y) {
        x /= ss;
        y /= ss;
        double d = 1e9;
        for (const Drip& dr : drips) {
            const double ex = dr.x + 0.4, ey = dr.y + dr.length;
            // Stems start 2 pixels above the drip's top, so they overlap the letter they hang
            // from.
            const double stem = Shapes::Capsule(x, y, dr.x, dr.y - 2, ex, ey, dr.radius * 1.15, dr.radius * 0.8);
            d = std::min(d, Shapes::SmoothUnion(stem, Shapes::Circle(x, y, ex, ey, dr.radius * 1.3), 1.5));
        }
        return d * ss;
    });
    letters.Union(dripMask);
    // A brush swash under the word, thick in the middle and thinning out.
    const double x0 = (ox + text.Width() * 0.12) / ss, x1 = (ox + text.Width() * 1.0) / ss;
    Mask swash = Mask::FromDistance(w, h, 1.3 * ss, [&](double x, double y) {
        x /= ss;
        y /= ss;
        // t runs from 0 to 1 between x0 and x1. The centre line dips 7 pixels midway and drops 4
        // overall, and the thickness is 0.3 at both ends and about 3.8 at t = 0.5.
        const double t = std::clamp((x - x0) / (x1 - x0), 0.0, 1.0);
        const double cy = base + 27 - 7 * std::sin(t * kPi) + 4 * t;
        const double thick = 0.3 + 4.2 * std::pow(std::sin(t * kPi), 0.8) * (1 - 0.35 * t);
        // Outside x0..x1, the distance grows with the horizontal overshoot, which closes both
        // ends.
        const double along = std::max(x0 - x, x - x1);
        return std::max(std::abs(y - cy) - thick, along) * ss;
    });
    splash.Union(swash);
    // Where the splash lies under the letters, a thin pale cut keeps them apart.
    Mask gap = letters;
    gap.Blur(1.2 * ss);
    gap.Scale(2.0f);
    gap.Clamp();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) gap.At(x, y) *= splash.At(x, y);

    Mask splashLo = splash.Downsample(ss);
    Mask lettersLo = letters.Downsample(ss);
    Canvas c(width, height);
    const Noise grain(31337);
    c.PaintWith(splashLo, 0, 0, [&](int x, int y) {
        const double g = grain.Fractal(x / 11.0, y / 11.0, 3);
        // The splash has alpha 0.92, and its brightness factor is 0.9 + 0.12 × grain.
        const Rgba p = InkPurple();
        const float k = static_cast<float>(0.9 + 0.12 * g);
        return Rgba{p.r * k, p.g * k, p.b * k, 0.92f};
    });
    c.Paint(gap.Downsample(ss), Rgba::Bytes(255, 250, 240, 150));
    c.PaintWith(lettersLo, 0, 0, [&](int x, int y) {
        const double g = grain.Fractal(x / 6.0 + 40, y / 6.0, 3);
        const double t = std::clamp(0.45 + 0.5 * g, 0.0, 1.0);
        return Rgba{static_cast<float>((16 + 26 * t) / 255), static_cast<float>((10 + 12 * t) / 255),
                    static_cast<float>((26 + 34 * t) / 255), 1.f};
    });
    return c;
}

// Draws a star of light in a size × size mask: a tight Gaussian core, a wider glow, two long rays
// along the axes and two shorter, thinner ones on the diagonals. The parts are summed and clamped
// to 1.
Mask InkArt::Sparkle(int size) {
    Mask m(size, size);
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const double r2 = dx * dx + dy * dy;
            double v = std::exp(-r2 / (2 * 1.6 * 1.6));                // hot core
            v += 0.45 * std::exp(-r2 / (2 * 4.2 * 4.2));               // glow
            v += 0.9 * std::exp(-dy * dy / 0.5) * std::exp(-std::abs(dx) / (size * 0.2)); // rays
            v += 0.9 * std::exp(-dx * dx / 0.5) * std::exp(-std::abs(dy) / (size * 0.2));
            // u and w rotate the coordinates by 45°, so the diagonal rays use the same form as the
            // axis rays.
            const double u = (dx + dy) / std::sqrt(2.0), w = (dx - dy) / std::sqrt(2.0);
            v += 0.35 * std::exp(-u * u / 0.45) * std::exp(-std::abs(w) / (size * 0.1));
            v += 0.35 * std::exp(-w * w / 0.45) * std::exp(-std::abs(u) / (size * 0.1));
            // Fade to nothing at the border so the square never shows.
            const double edge = std::clamp((c - std::max(std::abs(dx), std::abs(dy))) / 2.0, 0.0, 1.0);
            m.At(x, y) = static_cast<float>(std::clamp(v, 0.0, 1.0) * edge);
        }
    return m;
}

} // namespace AssetGen

/*
 * Draws the game's interface art procedurally into Canvases: parchment sheets, button faces, a
 * check box, a dialog frame, slider and loading-bar pieces. Every shape is a signed-distance
 * lambda from Shapes turned into a coverage Mask by Mask::FromDistance. It is then filled with a
 * flat colour through Paint or a per-pixel colour through PaintWith, and later layers are painted
 * over earlier ones. Colours come from small helpers that blend, scale and add noise grain. Noise
 * and Random generators are built from fixed seeds, so every call with the same arguments gives
 * the same pixels.
 */
#include "UiArt.h"

#include <algorithm>
#include <cmath>

#include "InkArt.h"
#include "Noise.h"
#include "Random.h"
#include "Shapes.h"

namespace AssetGen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Smoothstep: 0 below lo, 1 above hi, with an S-curve between; lo and hi must differ. Example: lo
// 0, hi 0.22, v 0.11 gives t 0.5 and a result of 0.5.
double Smooth(double lo, double hi, double v) {
    const double t = std::clamp((v - lo) / (hi - lo), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Linear blend of all four channels, alpha included; t is clamped to 0..1, so callers may pass
// sums that run past either end.
Rgba Mix(const Rgba& a, const Rgba& b, double t) {
    const float k = static_cast<float>(std::clamp(t, 0.0, 1.0));
    return {a.r + (b.r - a.r) * k, a.g + (b.g - a.g) * k, a.b + (b.b - a.b) * k, a.a + (b.a - a.a) * k};
}

// Scales only the colour channels and clamps them to 0..1, keeping alpha; f above 1 lightens and
// below 1 darkens.
Rgba Shade(const Rgba& c, double f) {
    const float k = static_cast<float>(f);
    return {std::clamp(c.r * k, 0.f, 1.f), std::clamp(c.g * k, 0.f, 1.f), std::clamp(c.b * k, 0.f, 1.f), c.a};
}

const Rgba kPaper = Rgba::Bytes(244, 233, 205);
const Rgba kInk = Rgba::Bytes(28, 20, 38);

// The fill of a paper control: warm, lighter at the top, with a fine grain
// that repeats every period pixels (0: no repeat needed).
Rgba PaperAt(const Noise& grain, int x, int y, int height, int period) {
    // The grain is sampled at x / 4, so one noise cell spans 4 pixels, and a repeat of period
    // pixels needs period / 4 cells.
    const int cells = period > 0 ? period / 4 : 0;
    const double g = grain.Fractal(x / 4.0, y / 4.0, 2, 0.5, cells, cells);
    // Brightness falls linearly from 1.03 at the top row to 0.96 at the bottom, with a grain of
    // plus or minus 0.025 added; a zero height uses the middle value.
    const double light = 1.03 - 0.07 * (height > 0 ? y / static_cast<double>(height) : 0.5) + 0.025 * g;
    return Shade(kPaper, light);
}

// A pen line along the outline of a shape: |distance| within half the width.
Mask Outline(int w, int h, double width, const std::function<double(double, double)>& distance) {
    // The result is at most zero only within width / 2 of the shape's edge, on either side, which
    // turns any shape into a band of that width.
    return Mask::FromDistance(w, h, 1.1, [&](double x, double y) { return std::abs(distance(x, y)) - width / 2; });
}

} // namespace

Canvas UiArt::Parchment(int width, int height, int tone) {
    // A negative tone would give a negative index here, so callers keep tone at 0 or above.
    const Rgba tones[3] = {Rgba::Bytes(238, 224, 189), Rgba::Bytes(233, 214, 174), Rgba::Bytes(241, 231, 205)};
    const Rgba base = tones[tone % 3];
    const Rgba aged = Rgba::Bytes(196, 160, 106);
    // Each tone takes five consecutive seeds, seed to seed + 4, and tones are 17 apart, so no two
    // tones share a generator; tone 2 uses 134 to 138.
    const uint64_t seed = 100 + static_cast<uint64_t>(tone) * 17;
    const Noise mottle(seed), stain(seed + 1), grain(seed + 2), fibreNoise(seed + 3);
    // Noise cells that divide the picture evenly keep every layer wrapping.
    const int big = 160, mid = 80, fine = 4;

    // Fibres: short hairline strokes, mostly along the sheet, wrapped at the edges.
    Mask lightFibres(width, height), darkFibres(width, height);
    Random rnd(seed + 4);
    // About one fibre per 500 pixels: a 640 by 480 sheet gets 614.
    const int fibreCount = width * height / 500;
    for (int i = 0; i < fibreCount; ++i) {
        const double x0 = rnd.Range(0, width), y0 = rnd.Range(0, height);
        // Angles cluster around horizontal with a spread of 0.35 radians, and 15 percent of fibres
        // are turned a quarter circle to run across the sheet.
        const double a = rnd.Gauss() * 0.35 + (rnd.Unit() < 0.15 ? kPi / 2 : 0);
        const double len = rnd.Range(5, 28), bend = rnd.Range(-0.04, 0.04);
        const double r = rnd.Range(0.25, 0.6);
        Mask& target = rnd.Unit() < 0.55 ? lightFibres : darkFibres;
        const float strength = static_cast<float>(rnd.Range(0.25, 1.0));
        for (double t = 0; t < len; t += 0.5) {
            const double ang = a + bend * t;
            const double px = x0 + std::cos(ang) * t, py = y0 + std::sin(ang) * t;
            // Each pen point touches the 5 by 5 block of pixels around it, which is enough for
            // radii up to 0.6 plus the one-pixel edge.
            for (int yy = static_cast<int>(std::floor(py - 2)); yy <= static_cast<int>(py + 2); ++yy)
                for (int xx = static_cast<int>(std::floor(px - 2)); xx <= static_cast<int>(px + 2); ++xx) {
                    const double d = std::hypot(xx + 0.5 - px, yy + 0.5 - py) - r;
                    const double cov = std::clamp(0.5 - d, 0.0, 1.0) * strength *
                                       std::sin(std::clamp(t / len, 0.0, 1.0) * kPi);
                    // The modulo is done twice, so negative coordinates wrap too: with width 640,
                    // column -1 becomes 639, and a fibre crossing an edge continues on the
                    // opposite side.
                    const int wx = ((xx % width) + width) % width, wy = ((yy % height) + height) % height;
                    float& v = target.At(wx, wy);
                    // Taking the maximum keeps crossing strokes and overlapping pen steps from
                    // adding up past 1.
                    v = std::max(v, static_cast<float>(cov));
                }
        }
    }

    Canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each layer is sampled at its own cell size, 160, 80 or 4 pixels, and given
            // whole-cell repeat counts for each side; a 640 by 480 sheet has 4 by 3 big cells.
            const double m = mottle.Fractal(x / double(big), y / double(big), 6, 0.55, width / big, height / big);
            const double s = stain.Fractal(x / double(mid), y / double(mid), 4, 0.5, width / mid, height / mid);
            const double g = grain.Fractal(x / double(fine), y / double(fine), 2, 0.5, width / fine, height / fine);
            Rgba col = Mix(base, aged, 0.16 + 0.22 * m);
            // Tea-coloured stains with a darker tide line where they dried.
            const double st = Smooth(0.28, 0.42, s);
            // A narrow Gaussian peak at s = 0.30 marks the stain's edge: s = 0.33 gives exp(-1),
            // about 0.37, and the peak fades to nearly nothing within 0.1 either way.
            const double rim = std::exp(-std::pow((s - 0.30) / 0.03, 2.0));
            col = Mix(col, aged, 0.22 * st + 0.14 * rim);
            col = Shade(col, 1.0 + 0.035 * g);
            // The sheet darkens softly towards its edges; opposite edges match,
            // so tiles meet in a soft fold rather than a seam.
            const double ex = std::min(x + 0.5, width - x - 0.5) / width;
            const double ey = std::min(y + 0.5, height - y - 0.5) / height;
            // Darkening starts within 22 percent of an edge; in corners the two terms add, and the
            // cap at 1 keeps the blend weight at 0.20 or below.
            const double vig = (1 - Smooth(0.0, 0.22, ex)) + (1 - Smooth(0.0, 0.22, ey));
            col = Mix(col, aged, 0.20 * std::min(1.0, vig));
            col = Mix(col, Rgba::Bytes(252, 246, 228), 0.45 * lightFibres.At(x, y));
            col = Mix(col, Rgba::Bytes(150, 118, 78), 0.22 * darkFibres.At(x, y));
            // Every blend above may have moved alpha, so the sheet is forced fully opaque.
            col.a = 1;
            c.Set(x, y, col);
        }
    // A few specks of dirt and old ink.
    for (int i = 0; i < width * height / 9000; ++i) {
        const double x = rnd.Range(2, width - 2), y = rnd.Range(2, height - 2), r = rnd.Range(0.3, 1.0);
        Mask dot = Mask::FromDistance(width, height, 1.0, [&](double px, double py) {
            // Pixels more than 4 away from the speck return a far distance, so each full-size mask
            // holds only the small dot.
            return std::abs(px - x) > 4 || std::abs(py - y) > 4 ? 10.0 : Shapes::Circle(px, py, x, y, r);
        });
        c.Paint(dot, Rgba::Bytes(90, 66, 44, static_cast<int>(rnd.Range(60, 140))));
    }
    return c;
}

Canvas UiArt::Button(int width, int height, Look look) {
    const double radius = 7;
    // The face is inset one pixel on every side, leaving room for the outline's soft edge inside
    // the canvas.
    auto shape = [&](double x, double y) { return Shapes::RoundRect(x, y, 1, 1, width - 1, height - 1, radius); };
    const Mask body = Mask::FromDistance(width, height, 1.1, shape);
    // Each look has its own grain seed, 11, 12 or 13, so the three faces do not share a pattern.
    const Noise grain(look == Look::Normal ? 11 : look == Look::Over ? 12 : 13);
    Canvas c(width, height);
    c.PaintWith(body, 0, 0, [&](int x, int y) {
        const double t = y / static_cast<double>(height);
        const double g = grain.Fractal(x / 5.0, y / 5.0, 2);
        switch (look) {
        case Look::Normal:
            // The Normal face uses the shared paper fill with no repeat, while the other looks use
            // the coloured gradients below.
            return PaperAt(grain, x, y, height, 0);
        case Look::Over:
            // Deep enough for a white label at 4.5:1 and more everywhere.
            return Shade(Mix(Rgba::Bytes(158, 48, 124), Rgba::Bytes(128, 36, 100), t), 1.0 + 0.04 * g);
        case Look::Down:
        default:
            return Shade(Mix(Rgba::Bytes(92, 26, 72), Rgba::Bytes(126, 38, 98), t), 1.0 + 0.04 * g);
        }
    });
    if (look == Look::Down) {
        // The face sinks: a soft shadow under the top edge.
        const Mask shadow = Mask::FromDistance(width, height, 4.0, [&](double x, double y) {
            // The maximum of two distances intersects their shapes: the face and the half-plane
            // from y 3.5 down, softened over 4 pixels.
            return std::max(shape(x, y), -(y - 3.5));
        });
        c.Paint(shadow, Rgba::Bytes(30, 6, 24, 110));
    } else {
        // A highlight along the top inside the rim.
        const Mask shine = Mask::FromDistance(width, height, 1.0, [&](double x, double y) {
            return std::max(std::abs(shape(x, y) + 3.0) - 0.6, y - height / 2.0);
        });
        c.Paint(shine, Rgba::Bytes(255, 255, 255, look == Look::Normal ? 150 : 80));
    }
    // The outline is painted last, so it covers the edges of the fill, shadow and highlight.
    c.Paint(Outline(width, height, 2.0, shape), kInk);
    return c;
}

Canvas UiArt::Checkbox(int cel) {
    // Both cels are drawn on one canvas, and the second is offset by ox; every mask spans the
    // whole canvas, but each box lies in its own cel.
    Canvas c(cel * 2, cel);
    // A 20 percent inset on each side: with cel 24, the box runs from 4.8 to 19.2 within its cel.
    const double inset = cel * 0.2;
    for (int k = 0; k < 2; ++k) {
        const double ox = k * cel;
        auto box = [&](double x, double y) {
            return Shapes::RoundRect(x, y, ox + inset, inset, ox + cel - inset, cel - inset, 3);
        };
        const Noise grain(70 + static_cast<uint64_t>(k));
        c.PaintWith(Mask::FromDistance(cel * 2, cel, 1.0, box), 0, 0,
                    [&](int x, int y) { return PaperAt(grain, x, y, cel, 0); });
        c.Paint(Outline(cel * 2, cel, 1.8, box), kInk);
        if (k == 1) {
            // The tick: a quick pen stroke, heavy where it turns, reaching past the box.
            const double ax = ox + cel * 0.26, ay = cel * 0.52, bx = ox + cel * 0.45, by = cel * 0.74;
            const double ex = ox + cel * 0.92, ey = cel * 0.08;
            const Mask tick = Mask::FromDistance(cel * 2, cel, 1.1, [&](double x, double y) {
                // The capsule radii taper from 1.2 to 2.1 and then 2.1 to 0.7, so the stroke is
                // thickest at the shared turning point, where the smooth union rounds the join.
                return Shapes::SmoothUnion(Shapes::Capsule(x, y, ax, ay, bx, by, 1.2, 2.1),
                                           Shapes::Capsule(x, y, bx, by, ex, ey, 2.1, 0.7), 1.0);
            });
            c.Paint(tick, Rgba::Bytes(120, 30, 92));
        }
    }
    return c;
}

Canvas UiArt::DialogBox(int size) {
    // With size 120, a third is 40 pixels; every periodic layer below is scaled so that it repeats
    // a whole number of times in 40 pixels.
    const int third = size / 3;
    // The pen line wobbles with a period of one third, so every tiled edge
    // piece continues the one before it.
    const Noise wobble(300), grain(301), tint(302);
    auto shape = [&](double x, double y) { return Shapes::RoundRect(x, y, 0.5, 0.5, size - 0.5, size - 0.5, 9); };
    auto wob = [&](double x, double y) {
        // x / (third / 4) puts 4 noise cells in each third, and the repeat count of 4 makes the
        // wobble wrap at one third.
        return 0.35 * wobble.At(x / (third / 4.0), y / (third / 4.0), 4, 4);
    };
    Canvas c(size, size);
    const Mask body = Mask::FromDistance(size, size, 1.1, shape);
    c.PaintWith(body, 0, 0, [&](int x, int y) {
        // Grain cells are 4 pixels, so a third holds third / 4 of them: 10 when size is 120.
        const double g = grain.Fractal(x / 4.0, y / 4.0, 2, 0.5, third / 4, third / 4);
        // Tint cells are half a third wide, so its repeat count of 2 also closes every third.
        const double m = tint.Fractal(x / (third / 2.0), y / (third / 2.0), 2, 0.5, 2, 2);
        return Shade(Mix(kPaper, Rgba::Bytes(226, 204, 160), 0.25 + 0.15 * m), 1.0 + 0.03 * g);
    });
    // Inside the frame the paper darkens a little towards the rim.
    const Mask rimShade = Mask::FromDistance(size, size, 6.0, [&](double x, double y) { return -shape(x, y) - 5; });
    Mask shade(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) shade.At(x, y) = body.At(x, y) * (1.f - rimShade.At(x, y));
    c.Paint(shade, Rgba::Bytes(160, 120, 70, 60));
    c.Paint(Outline(size, size, 2.6, [&](double x, double y) { return shape(x, y) + 2.0 + wob(x, y); }), kInk);
    // A few ink spots in each corner, as if the pen had rested there.
    for (int corner = 0; corner < 4; ++corner) {
        // corner % 2 picks the right side and corner / 2 the bottom, so the four values reach the
        // four corners, each 11 pixels in from both edges.
        const double cx = corner % 2 ? size - 11.0 : 11.0, cy = corner / 2 ? size - 11.0 : 11.0;
        // The signs mirror the offsets, so in every corner the smaller spots spread towards the
        // middle of the box.
        const double sx = corner % 2 ? -1 : 1, sy = corner / 2 ? -1 : 1;
        const Mask dots = Mask::FromDistance(size, size, 1.1, [&](double x, double y) {
            double d = Shapes::Circle(x, y, cx, cy, 2.4);
            d = std::min(d, Shapes::Circle(x, y, cx + sx * 6, cy + sy * 2, 1.1));
            d = std::min(d, Shapes::Circle(x, y, cx + sx * 2, cy + sy * 6.5, 0.9));
            d = std::min(d, Shapes::Circle(x, y, cx + sx * 9, cy + sy * 8, 0.7));
            return d;
        });
        c.Paint(dots, InkArt::InkPurple());
    }
    return c;
}

Mask UiArt::DialogButtonShape(int width, int lookHeight) {
    return Mask::FromDistance(width, lookHeight, 1.1, [&](double x, double y) {
        // The rounded rectangle of one look, inset 1 pixel with radius 8, as a coverage mask only.
        return Shapes::RoundRect(x, y, 1, 1, width - 1, lookHeight - 1, 8);
    });
}

Canvas UiArt::DialogButton(int width, int lookHeight) {
    // The canvas is three looks tall; look i is composited at row i * lookHeight, in the order
    // Normal, Over, Down.
    Canvas c(width, lookHeight * 3);
    const Look looks[3] = {Look::Normal, Look::Over, Look::Down};
    for (int i = 0; i < 3; ++i) {
        Canvas look = Button(width, lookHeight, looks[i]);
        c.Composite(look, 0, i * lookHeight);
    }
    return c;
}

Canvas UiArt::SliderTrack(int cell, int height) {
    const int width = cell * 3;
    auto shape = [&](double x, double y) {
        // The groove is 7 pixels tall, centred vertically and spanning all three cells: with
        // height 14 it runs from 3.5 to 10.5.
        return Shapes::RoundRect(x, y, 1, height * 0.5 - 3.5, width - 1, height * 0.5 + 3.5, 3.5);
    };
    Canvas c(width, height);
    c.Paint(Mask::FromDistance(width, height, 1.0, shape), Rgba::Bytes(214, 192, 150));
    // The groove is deeper at the top.
    c.Paint(Mask::FromDistance(width, height, 1.5, [&](double x, double y) {
                // Cutting the groove at 1.5 above its centre row leaves only its upper part for
                // the darker wash.
                return std::max(shape(x, y), y - (height * 0.5 - 1.5));
            }),
            Rgba::Bytes(120, 90, 60, 120));
    c.Paint(Outline(width, height, 1.4, shape), kInk);
    return c;
}

Canvas UiArt::SliderThumb(int width, int height) {
    // A drop of ink: round below, drawn to a point above.
    const double cx = width / 2.0, r = width / 2.0 - 1.5, cy = height - r - 1.5;
    auto shape = [&](double x, double y) {
        return Shapes::SmoothUnion(Shapes::Circle(x, y, cx, cy, r),
                                   Shapes::Capsule(x, y, cx, cy, cx, 2.0, r * 0.55, 0.6), 3.0);
    };
    Canvas c(width, height);
    const Mask drop = Mask::FromDistance(width, height, 1.1, shape);
    // A blurred copy of the drop, offset by 1, 1, is painted first, so it reads as a shadow under
    // the fill.
    Mask soft = drop;
    soft.Blur(1.5);
    c.Paint(soft, Rgba::Bytes(0, 0, 0, 70), 1, 1);
    c.PaintWith(drop, 0, 0, [&](int, int y) {
        // The colour runs from light at the top to dark at the bottom; the 2-pixel shift matches
        // the tip's start.
        const double t = std::clamp((y - 2.0) / height, 0.0, 1.0);
        return Mix(Rgba::Bytes(140, 40, 108), Rgba::Bytes(36, 14, 40), t);
    });
    c.Paint(Mask::FromDistance(width, height, 1.2,
                               [&](double x, double y) {
                                   // A small highlight up and to the left of the circle's centre,
                                   // about a quarter of the radius across.
                                   return Shapes::Circle(x, y, cx - r * 0.35, cy - r * 0.35, r * 0.28);
                               }),
            Rgba::Bytes(255, 240, 250, 140));
    return c;
}

Canvas UiArt::LoaderBackground(int width, int height) {
    // The corner radius is half the inset height, so the ends are full semicircles: with height
    // 22, the rectangle is 20 tall and the radius is 10.
    auto shape = [&](double x, double y) { return Shapes::RoundRect(x, y, 1, 1, width - 1, height - 1, height / 2.0 - 1); };
    const Noise grain(400);
    Canvas c(width, height);
    c.PaintWith(Mask::FromDistance(width, height, 1.1, shape), 0, 0,
                [&](int x, int y) { return Shade(PaperAt(grain, x, y, height, 0), 0.93); });
    c.Paint(Mask::FromDistance(width, height, 3.0, [&](double x, double y) {
                // A soft shadow limited to the top 4 rows of the inside of the track.
                return std::max(shape(x, y), y - 4.0);
            }),
            Rgba::Bytes(120, 90, 60, 70));
    c.Paint(Outline(width, height, 1.0, shape), Rgba::Bytes(160, 136, 100));
    return c;
}

Canvas UiArt::LoaderBar(int width, int height) {
    // This is the same pill as in LoaderBackground and LoaderOutline, so the three pieces line up
    // when drawn at one size.
    auto shape = [&](double x, double y) { return Shapes::RoundRect(x, y, 1, 1, width - 1, height - 1, height / 2.0 - 1); };
    const Noise wash(410), grain(411);
    Canvas c(width, height);
    c.PaintWith(Mask::FromDistance(width, height, 1.1, shape), 0, 0, [&](int x, int y) {
        // Wash cells are 18 by 6 pixels, stretched along the bar.
        const double w = wash.Fractal(x / 18.0, y / 6.0, 4);
        const double t = y / static_cast<double>(height);
        // The blend weight can run past 0..1; Mix clamps it.
        Rgba col = Mix(Rgba::Bytes(190, 70, 150), Rgba::Bytes(110, 30, 88), t * 0.8 + 0.25 * w);
        return Shade(col, 1.0 + 0.05 * grain.Fractal(x / 3.0, y / 3.0, 2));
    });
    c.Paint(Mask::FromDistance(width, height, 1.0, [&](double x, double y) {
                // A band 3 pixels inside the rim, limited to the top 40 percent, as a sheen.
                return std::max(std::abs(shape(x, y) + 3.0) - 0.7, y - height * 0.4);
            }),
            Rgba::Bytes(255, 230, 245, 90));
    return c;
}

Canvas UiArt::LoaderOutline(int width, int height) {
    const Noise wobble(420);
    auto shape = [&](double x, double y) {
        // The noise is added to the distance, so the outline drifts in and out by a fraction of a
        // pixel along its length.
        return Shapes::RoundRect(x, y, 1, 1, width - 1, height - 1, height / 2.0 - 1) +
               0.3 * wobble.At(x / 7.0, y / 7.0);
    };
    Canvas c(width, height);
    c.Paint(Outline(width, height, 2.0, shape), kInk);
    return c;
}

} // namespace AssetGen

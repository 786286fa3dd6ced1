/*
 * Maps a rotated blit between destination and source. SetUp checks the inputs, rotates the four
 * source corners about (cx, cy), shifts them by (x, y), and clips their bounding box to the clip
 * and destination. It also stores the 16.16 per-column steps. RowSpan depends on those stored
 * fields: it maps a row's first column back into the source with the inverse rotation, then
 * intersects, through SpanWithin, the column runs where u and where v stay inside their limits.
 */
#include "framework/graphics/RotationGeometry.h"

#include <algorithm>
#include <cmath>

namespace Vell {

namespace {

// The interval of k in [0, count) with 0 <= u0 + k*du < limit (one linear run).
void SpanWithin(int64_t u0, int64_t du, int64_t limit, int count, int& k0, int& k1) {
    // C++ division truncates toward zero, so one is subtracted when there is a remainder and the
    // signs differ: floorDiv(-7, 2) is -3 - 1 = -4.
    auto floorDiv = [](int64_t a, int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    };
    // ceilDiv(7, 2) = -floorDiv(-7, 2) = 4.
    auto ceilDiv = [&](int64_t a, int64_t b) { return -floorDiv(-a, b); };
    int64_t lo = 0, hi = count;
    // With no step the value is the same for every k, so either all count columns qualify or none.
    if (du == 0) {
        if (u0 < 0 || u0 >= limit) hi = 0;
    } else if (du > 0) {
        // Example: u0 = -5, du = 2, limit = 10 gives lo = ceilDiv(5, 2) = 3 (u = 1) and hi =
        // ceilDiv(15, 2) = 8 (u = 9 at k = 7, 11 at k = 8).
        lo = std::max<int64_t>(lo, ceilDiv(-u0, du));
        hi = std::min<int64_t>(hi, ceilDiv(limit - u0, du));
    } else {
        // u0 + k*du < limit  <=>  k > (limit - u0) / du ; u0 + k*du >= 0  <=>  k <= -u0 / du
        lo = std::max<int64_t>(lo, floorDiv(limit - u0, du) + 1);
        hi = std::min<int64_t>(hi, floorDiv(-u0, du) + 1);
    }
    // Clamping k1 to at least k0 turns an inverted interval into an empty one.
    k0 = static_cast<int>(std::clamp<int64_t>(lo, 0, count));
    k1 = static_cast<int>(std::clamp<int64_t>(hi, k0, count));
}

} // namespace

bool RotationGeometry::SetUp(const Rect& sr, float px, float py, const Rect& clip, int destWidth,
                             int destHeight, double angle, float pcx, float pcy) {
    // Zeroed first so that any false return leaves a box that Empty() reports as empty.
    x0 = x1 = y0 = y1 = 0;
    if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(pcx) || !std::isfinite(pcy) ||
        !std::isfinite(angle) || std::fabs(px) > 1e7f || std::fabs(py) > 1e7f)
        return false;
    x = px;
    y = py;
    cx = pcx;
    cy = pcy;
    co = std::cos(static_cast<float>(angle));
    si = std::sin(static_cast<float>(angle));
    const float w = static_cast<float>(sr.width), h = static_cast<float>(sr.height);
    const float cornerX[4] = {0, w, w, 0}, cornerY[4] = {0, 0, h, h};
    float minX = 10000000.0f, minY = 10000000.0f, maxX = -10000000.0f, maxY = -10000000.0f;
    for (int i = 0; i < 4; ++i) {
        const float qx = cornerX[i], qy = cornerY[i];
        // Corner relative to the centre, rotated by (co, si), moved back to the centre and shifted
        // by (x, y); RowSpan applies the transposed rotation to go the other way.
        const float tx = x + cx + co * (qx - cx) + si * (qy - cy);
        const float ty = y + cy + co * (qy - cy) - si * (qx - cx);
        minX = std::min(minX, tx);
        maxX = std::max(maxX, tx);
        minY = std::min(minY, ty);
        maxY = std::max(maxY, ty);
    }
    const float bx0 = std::max(minX, static_cast<float>(clip.x));
    const float bx1 = std::min(maxX, static_cast<float>(clip.x) + static_cast<float>(clip.width));
    const float by0 = std::max(minY, static_cast<float>(clip.y));
    const float by1 = std::min(maxY, static_cast<float>(clip.y) + static_cast<float>(clip.height));
    // The clipped float box must have positive width and height.
    if (!(bx1 > bx0) || !(by1 > by0)) return false;

    const Rect limit = clip.Intersection(Rect(0, 0, destWidth, destHeight));
    // Floor and ceil widen to whole pixels, e.g. 3.4 .. 7.2 becomes columns 3 .. 8, then the box
    // is cut to the clip inside the destination.
    x0 = std::max(static_cast<int>(std::floor(bx0)), limit.x);
    x1 = std::min(static_cast<int>(std::ceil(bx1)), limit.x + limit.width);
    y0 = std::max(static_cast<int>(std::floor(by0)), limit.y);
    y1 = std::min(static_cast<int>(std::ceil(by1)), limit.y + limit.height);

    // The 2 by 2 neighbourhood must stay inside the source rectangle.
    uLimit = static_cast<int64_t>(sr.width - 1) << 16;
    // A source one pixel wide or high gives a limit of 0, which Empty() treats as nothing to draw.
    vLimit = static_cast<int64_t>(sr.height - 1) << 16;
    // From RowSpan's formulas, one destination column to the right adds co to u and si to v; both
    // are rounded to the nearest 1/65536.
    du = std::llround(static_cast<double>(co) * 65536.0);
    dv = std::llround(static_cast<double>(si) * 65536.0);
    return true;
}

void RotationGeometry::RowSpan(int yy, int64_t& u0, int64_t& v0, int& k0, int& k1) const {
    const double p = static_cast<double>(x0) - x - cx;
    const double q = static_cast<double>(yy) - y - cy;
    // Floor rather than truncation, so that negative source positions round toward minus infinity
    // as floorDiv does.
    u0 = static_cast<int64_t>(std::floor((cx + co * p - si * q) * 65536.0));
    v0 = static_cast<int64_t>(std::floor((cy + si * p + co * q) * 65536.0));
    int ku0, ku1, kv0, kv1;
    SpanWithin(u0, du, uLimit, x1 - x0, ku0, ku1);
    SpanWithin(v0, dv, vLimit, x1 - x0, kv0, kv1);
    // Each coordinate is linear in k, so each gives a single run and their intersection is one
    // run; k1 <= k0 means the row has nothing to visit.
    k0 = std::max(ku0, kv0);
    k1 = std::min(ku1, kv1);
}

} // namespace Vell

#pragma once
// Where a rotated blit lands and how it walks its source: the destination box
// of the four rotated corners, and per destination row the source position in
// 16.16 fixed point with the span of columns whose 2 by 2 source
// neighbourhood lies inside the source rectangle. Shared by the memory and
// the display-format rotations so that both visit the same pixels.
#include <cstdint>

#include "framework/graphics/Rect.h"

namespace Vell {

class RotationGeometry {
  public:
    // Destination box [x0, x1) x [y0, y1), inside clip and the destination.
    int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    // Source limits of the neighbourhood's top-left corner and the per-column steps.
    int64_t uLimit = 0, vLimit = 0, du = 0, dv = 0;

    // sr: the source rectangle (already inside the source image). False when the
    // rotated bounds miss the clip, or a position or angle is not a usable number.
    bool SetUp(const Rect& sr, float x, float y, const Rect& clip, int destWidth, int destHeight,
               double angle, float cx, float cy);
    // True when no row can have a pixel to visit.
    bool Empty() const { return !(x1 > x0) || uLimit <= 0 || vLimit <= 0; }
    // Row yy: source position (u0, v0) of column x0, and the columns x0 + k0 ..
    // x0 + k1 - 1 to visit; column x0 + k is at (u0 + k * du, v0 + k * dv).
    void RowSpan(int yy, int64_t& u0, int64_t& v0, int& k0, int& k1) const;

  private:
    float x = 0, y = 0, cx = 0, cy = 0, co = 1, si = 0;
};

} // namespace Vell

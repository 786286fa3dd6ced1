/*
 * Integer value types for points, insets and rectangles, all constexpr-constructible with
 * memberwise equality. A Rect covers the half-open area [x, x + width) by [y, y + height), and
 * Intersection, Contains, Intersects and IsEmpty all read it that way.
 */
#pragma once
#include <algorithm>

namespace Vell {

struct Point {
    int x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(int px, int py) : x(px), y(py) {}
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
    constexpr Insets() = default;
    constexpr Insets(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    friend constexpr bool operator==(const Insets&, const Insets&) = default;
};

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(int rx, int ry, int w, int h) : x(rx), y(ry), width(w), height(h) {}

    // A negative width or height gives (0, 0, 0, 0); a zero one keeps x and y.
    constexpr Rect Intersection(const Rect& o) const {
        int nx = std::max(x, o.x);
        int nw = std::min(x + width, o.x + o.width) - nx;
        int ny = std::max(y, o.y);
        int nh = std::min(y + height, o.y + o.height) - ny;
        if (nw < 0 || nh < 0) return Rect();
        return Rect(nx, ny, nw, nh);
    }
    // A rectangle with zero or negative width or height contains no point, since both bounds
    // cannot hold.
    constexpr bool Contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    // Positive sizes are required on both sides, whereas Intersection of (0, 0, 10, 10) with (10,
    // 0, 5, 5) still returns (10, 0, 0, 5).
    constexpr bool Intersects(const Rect& o) const {
        return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.x + o.width &&
               o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    constexpr bool IsEmpty() const { return width <= 0 || height <= 0; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

} // namespace Vell

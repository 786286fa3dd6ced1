#pragma once
// Signed distances (negative inside) of the simple shapes the art is built
// from, and the smooth union that lets them merge like wet ink.
#include <algorithm>
#include <cmath>

namespace AssetGen::Shapes {

inline double Circle(double x, double y, double cx, double cy, double r) {
    return std::hypot(x - cx, y - cy) - r;
}

// A stroke from (ax, ay) to (bx, by) whose radius runs from ra to rb.
inline double Capsule(double x, double y, double ax, double ay, double bx, double by, double ra,
                      double rb) {
    const double vx = bx - ax, vy = by - ay;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((x - ax) * vx + (y - ay) * vy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (ax + vx * t), y - (ay + vy * t)) - (ra + (rb - ra) * t);
}

inline double RoundRect(double x, double y, double left, double top, double right, double bottom,
                        double radius) {
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    const double hx = (right - left) / 2 - radius, hy = (bottom - top) / 2 - radius;
    const double qx = std::abs(x - cx) - hx, qy = std::abs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// Polynomial smooth minimum: k is the width of the blend.
inline double SmoothUnion(double a, double b, double k) {
    if (k <= 0) return std::min(a, b);
    const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return b + (a - b) * h - k * h * (1 - h);
}

} // namespace AssetGen::Shapes

// Plane geometry of the level tool: points, convex pieces and the tests the shape data must pass.
#pragma once

#include <cmath>
#include <string>
#include <vector>

namespace levelgen {

struct Vec {
    double x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec operator*(Vec a, double k) {
    return {a.x * k, a.y * k};
}
inline double cross(Vec a, Vec b) {
    return a.x * b.y - a.y * b.x;
}
inline double length(Vec a) {
    return std::hypot(a.x, a.y);
}
inline Vec unit(Vec a) {
    double l = length(a);
    return l > 0 ? a * (1 / l) : Vec{};
}
// With y downwards, the side a car drives on: the open space lies to the left of the travel direction
// and the solid to the right.
inline Vec outward(Vec dir) {
    return unit(Vec{-dir.y, dir.x});
}

using Polygon = std::vector<Vec>;

// Twice the signed area; positive when the vertices run clockwise on screen.
double signedArea2(const Polygon& p);
// Puts the vertices in clockwise order, drops repeated points; false when nothing with area is left.
bool normalise(Polygon& p);
bool isConvex(const Polygon& p);
bool contains(const Polygon& p, Vec q);  // for convex clockwise polygons
// Convex hull in clockwise order.
Polygon hull(std::vector<Vec> pts);

}  // namespace levelgen

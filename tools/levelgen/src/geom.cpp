// Small polygon helpers; the shape data only ever holds convex clockwise pieces.
#include "geom.hpp"

#include <algorithm>

namespace levelgen {

double signedArea2(const Polygon& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) a += cross(p[i], p[(i + 1) % p.size()]);
    return a;
}

// A point within half a unit of the last kept one counts as a repeat, and the end is also compared
// with the start, where the outline closes.
bool normalise(Polygon& p) {
    Polygon out;
    for (Vec v : p)
        if (out.empty() || length(v - out.back()) > 0.5) out.push_back(v);
    while (out.size() > 1 && length(out.front() - out.back()) <= 0.5) out.pop_back();
    // Returning here leaves p untouched; past this line p is replaced even when the result is
    // false. Since signedArea2 is doubled, the last test asks for more than one square unit.
    if (out.size() < 3) return false;
    if (signedArea2(out) < 0) std::reverse(out.begin(), out.end());
    p = out;
    return signedArea2(p) > 2;
}

bool isConvex(const Polygon& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        Vec a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        if (cross(b - a, c - b) < -1e-6) return false;
    }
    return true;
}

bool contains(const Polygon& p, Vec q) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        Vec a = p[i], b = p[(i + 1) % p.size()];
        // Zero is accepted, so a point on an edge counts as inside.
        if (cross(b - a, q - a) < 0) return false;
    }
    return true;
}

Polygon hull(std::vector<Vec> pts) {
    std::sort(pts.begin(), pts.end(), [](Vec a, Vec b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (pts.size() < 3) return pts;
    Polygon h(2 * pts.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 1] - h[k - 2], pts[i] - h[k - 2]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The way back adds the upper chain; t stops its pops from reaching into the lower one.
    for (std::size_t i = pts.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 1] - h[k - 2], pts[i - 1] - h[k - 2]) <= 0) --k;
        h[k++] = pts[i - 1];
    }
    // The way back ends on the first point again, so the last entry goes.
    h.resize(k - 1);
    // Monotone chain gives counter-clockwise order for y up, which is clockwise on screen.
    if (signedArea2(h) < 0) std::reverse(h.begin(), h.end());
    return h;
}

}  // namespace levelgen

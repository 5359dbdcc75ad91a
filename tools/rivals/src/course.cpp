/*
 * Turns a level's track into the loop of points a driver steers by, and tells whether a position
 * lies close to a surface. Points run floor, right bend, ceiling, left bend, each with its normal
 * at the same index, so both lists must grow together.
 */
#include "course.hpp"

#include <algorithm>
#include <string>

namespace rivals {

using levelgen::Vec;

namespace {
// Only walls taller than this (px) need their falls slowed.
constexpr double kTallWall = 3000;
}  // namespace

DriveCourse readCourse(const levelgen::Track& t) {
    DriveCourse c;
    c.zeroG = t.src.value("gravity", std::string("norm")) == "zero";
    const double up = c.zeroG ? kZeroUp : kGravityUp;
    auto add = [&](const levelgen::Surface& sf, double f, double lift) {
        c.pts.push_back(sf.above(f, lift));
        c.normals.push_back(unit(sf.above(f, lift) - sf.at(f)));
    };
    // The bound just over 1 keeps the end point at f = 1 despite the rounding that repeated steps
    // of 0.02 build up.
    for (double f = 0; f <= 1.0001; f += 0.02) add(t.floor, f, up);
    for (double f = 0.1; f <= 0.9; f += 0.2) add(t.bendRight, f, 150);
    c.ceilingFrom = c.pts.size();
    for (double f = 0; f <= 1.0001; f += 0.02) add(t.ceiling, f, up);
    c.ceilingTo = c.pts.size();
    for (double f = 0.1; f <= 0.9; f += 0.2) add(t.bendLeft, f, 150);
    // Only the first half, floor and right bend, is searched, so a ceiling point cannot become the
    // start.
    for (std::size_t i = 1; i < c.pts.size() / 2; ++i)
        if (length(c.pts[i] - Vec{0, -80}) < length(c.pts[c.start] - Vec{0, -80})) c.start = i;
    c.rightMid = (t.bendRight.pts.front().y + t.bendRight.pts.back().y) / 2;
    c.leftMid = (t.bendLeft.pts.front().y + t.bendLeft.pts.back().y) / 2;
    c.rightX = t.floor.pts.back().x, c.leftX = t.ceiling.pts.back().x;
    c.floorEndY = t.floor.pts.back().y, c.ceilingEndY = t.ceiling.pts.back().y;
    c.floorStartY = t.floor.pts.front().y, c.ceilingStartY = t.ceiling.pts.front().y;
    c.friction = t.src.value("friction", 3.0);
    // Both walls must exceed the limit: gaps of 3200 and 2900 px give false.
    c.tallWalls = std::min(c.floorEndY - c.ceilingStartY, c.floorStartY - c.ceilingEndY) > kTallWall;
    return c;
}

bool nearSurface(const levelgen::Surface& s, Vec p, double reach) {
    for (std::size_t i = 1; i < s.pts.size(); ++i) {
        const Vec a = s.pts[i - 1], b = s.pts[i], ab = b - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        // Clamping keeps the nearest point on the segment; a zero-length one is measured from its
        // first point.
        const double u = l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
        if (length(a + ab * u - p) < reach) return true;
    }
    return false;
}

}  // namespace rivals

// The course a driver follows, read from the level's track source: points along the floor, the far bend,
// the ceiling and the near bend, each with the way out of its surface, and the bends' marks.
#pragma once

#include <cstddef>
#include <vector>

#include "geom.hpp"
#include "track.hpp"

namespace rivals {

// Not the check's `Course` (check_course.hpp), which models the rock a replay runs through.
struct DriveCourse {
    std::vector<levelgen::Vec> pts, normals;
    std::size_t ceilingFrom = 0, ceilingTo = 0;  // the ceiling's points
    std::size_t start = 0;                       // the point nearest the car's place at GO
    double rightMid = 0, leftMid = 0, rightX = 0, leftX = 0;
    double floorEndY = 0, ceilingEndY = 0, floorStartY = 0, ceilingStartY = 0;
    double friction = 3;  // the level's track friction
    bool zeroG = false;
    bool tallWalls = false;  // walls so tall that a fall down them must be slowed
};

// In zero gravity the points lie this high over the surface (the car flies low, clear of narrow roofs);
// under gravity 120 px.
inline constexpr double kZeroUp = 55, kGravityUp = 120;

DriveCourse readCourse(const levelgen::Track& t);

// Within reach of a surface's polyline (a bend: the car is on it or just off it).
bool nearSurface(const levelgen::Surface& s, levelgen::Vec p, double reach = 150);

}  // namespace rivals

// Turns any outline into convex pieces that Box2D accepts (3 to 8 vertices, wound counter-clockwise).
#pragma once

#include <vector>

#include "engine/display/geometry.hpp"

namespace engine::physics {

inline constexpr int kMaxPolygonVertices = 8;

enum class PolygonIssue {
    None,             // already convex with 3 to 8 vertices: one piece
    TooManyVertices,  // split into pieces
    NonConvex,        // a simple concave outline: split into pieces
    Degenerate,       // fewer than 3 distinct points, no area, self-crossing or not finite: no piece
};

struct ConvexPieces {
    std::vector<std::vector<Vec2>> pieces;
    PolygonIssue issue = PolygonIssue::None;
};

// Points in content pixels, either winding. Collinear and repeated points are dropped first.
ConvexPieces convexPieces(const std::vector<Vec2>& outline);

const char* describe(PolygonIssue issue);

}  // namespace engine::physics

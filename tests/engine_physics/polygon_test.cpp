// Convex decomposition: what Box2D gets for convex, concave, long and broken outlines.
#include "engine/physics/polygon.hpp"

#include <gtest/gtest.h>

#include <cmath>

using engine::Vec2;
using namespace engine::physics;

namespace {

// Shoelace formula, with a sign: the result is positive for corners listed in the order of growing
// angle and negative for the reverse. The square (0,0), (10,0), (10,10), (0,10) sums to 0 + 100 +
// 100 + 0 and gives 100.
double area(const std::vector<Vec2>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i)
        a += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return a / 2;
}

// Takes the cross product of the two edges meeting at each corner. It must be strictly positive,
// so a collinear or repeated corner fails just as a turn the wrong way does.
bool convexCcw(const std::vector<Vec2>& p) {
    for (std::size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
        if ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) <= 0) return false;
    }
    return true;
}

std::vector<Vec2> regular(int n, double r) {
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) p.push_back({r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n)});
    return p;
}

struct Case {
    const char* name;
    std::vector<Vec2> outline;
    PolygonIssue issue;
    // Positive for either winding of the outline, because the pieces themselves must be
    // counter-clockwise. A 0 in effect asks for no pieces, since a strictly convex one would add
    // area.
    double area;  // of the outline; the pieces must cover exactly this
};

class Decomposition : public ::testing::TestWithParam<Case> {};

TEST_P(Decomposition, PiecesAreConvexSmallAndCoverTheOutline) {
    const Case& c = GetParam();
    ConvexPieces out = convexPieces(c.outline);
    // An issue does not by itself mean an empty result: NonConvex and TooManyVertices outlines
    // must still be covered in full by their pieces.
    EXPECT_EQ(out.issue, c.issue);
    double total = 0;
    for (const auto& piece : out.pieces) {
        EXPECT_GE(piece.size(), 3u);
        EXPECT_LE(piece.size(), static_cast<std::size_t>(kMaxPolygonVertices));
        EXPECT_TRUE(convexCcw(piece));
        total += area(piece);
    }
    // A gap lowers the sum and an overlap raises it. The tolerance is relative above an area of 1
    // and absolute below, which leaves some slack when 0 is expected.
    EXPECT_NEAR(total, c.area, 1e-6 * std::max(1.0, c.area));
}

// Screen-clockwise (y down) is what the level data holds; the reverse winding must work the same.
const std::vector<Vec2> kLShape{{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 30}, {0, 30}};
std::vector<Vec2> reversed(std::vector<Vec2> p) {
    return {p.rbegin(), p.rend()};
}
// A comb: ten vertices, two teeth on a strip.
const std::vector<Vec2> kComb{{0, 0},   {50, 0},  {50, 30}, {40, 30}, {40, 10},
                              {30, 10}, {30, 30}, {20, 30}, {20, 10}, {0, 10}};

// The comb is concave as well as long, and the vertex count is the issue reported. The bow tie's
// two triangles wind opposite ways, so its terms -100 and +100 cancel to 0. Case names become test
// names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Decomposition,
    ::testing::Values(
        Case{"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, PolygonIssue::None, 100},
        Case{"squareReversed", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, PolygonIssue::None, 100},
        Case{"octagon", regular(8, 10), PolygonIssue::None, area(regular(8, 10))},
        Case{"twentyGon", regular(20, 50), PolygonIssue::TooManyVertices, area(regular(20, 50))},
        Case{"lShape", kLShape, PolygonIssue::NonConvex, 500},
        Case{"lShapeReversed", reversed(kLShape), PolygonIssue::NonConvex, 500},
        Case{"comb", kComb, PolygonIssue::TooManyVertices, 900},
        Case{"collinearPointDropped", {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}}, PolygonIssue::None, 100},
        Case{"repeatedPointDropped",
             {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}},
             PolygonIssue::None,
             100},
        Case{"twoPoints", {{0, 0}, {10, 0}}, PolygonIssue::Degenerate, 0},
        Case{"allOnALine", {{0, 0}, {10, 0}, {20, 0}, {5, 0}}, PolygonIssue::Degenerate, 0},
        Case{"bowTie", {{0, 0}, {10, 10}, {10, 0}, {0, 10}}, PolygonIssue::Degenerate, 0},
        Case{"notANumber", {{0, 0}, {NAN, 0}, {10, 10}}, PolygonIssue::Degenerate, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

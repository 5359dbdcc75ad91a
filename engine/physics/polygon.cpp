// Convex decomposition by ear clipping followed by merging neighbours while they stay convex.
#include "engine/physics/polygon.hpp"

#include <cmath>
#include <cstddef>

namespace engine::physics {
namespace {

// Box2D welds points closer than a quarter of a centimetre; staying well above that keeps its hull intact.
constexpr double kWeldPixels = 0.1;
// Box2D asserts on pieces without area; anything under this is a sliver worth dropping.
constexpr double kMinAreaPixels = 0.05;

// Twice the signed area of the triangle o, a, b. Positive is the turn direction that the rest of
// the code treats as counter-clockwise: (0, 0), (10, 0), (10, 10) gives 100, and swapping the last
// two points gives -100.
double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The shoelace sum, with the last point joined to the first. The sign gives the winding, so
// callers that want only the size take the absolute value.
double signedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Vec2& u = p[i];
        const Vec2& v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a / 2;
}

bool near(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y) < kWeldPixels;
}

// A turn counts as straight when it bends less than this share of its edge lengths.
bool straight(Vec2 a, Vec2 b, Vec2 c) {
    // The cross product equals l1 * l2 times the sine of the turn, so the limit does not depend on
    // the outline's size. A corner that doubles straight back also has sine 0 and counts as
    // straight.
    double l1 = std::hypot(b.x - a.x, b.y - a.y), l2 = std::hypot(c.x - b.x, c.y - b.y);
    return std::fabs(cross(a, b, c)) <= 1e-9 * l1 * l2;
}

// Drops repeated points and then straight corners. The result can have fewer than three points,
// which the caller must check.
std::vector<Vec2> cleaned(const std::vector<Vec2>& in) {
    std::vector<Vec2> out;
    // Compares with the last point kept, not the last one read, so a row of points 0.06 apart
    // keeps about every second one instead of vanishing.
    for (const Vec2& p : in)
        if (out.empty() || !near(out.back(), p)) out.push_back(p);
    while (out.size() > 1 && near(out.front(), out.back())) out.pop_back();
    // Removing a corner changes the turn at its neighbours, and the point that slides into slot i
    // is passed over, so passes repeat until one removes nothing.
    bool changed = true;
    while (changed && out.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < out.size() && out.size() >= 3; ++i) {
            std::size_t n = out.size();
            if (straight(out[(i + n - 1) % n], out[i], out[(i + 1) % n])) {
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            }
        }
    }
    return out;
}

// Expects positive winding; a clockwise square fails at its first corner. Straight corners fail
// too, so the input must have been through cleaned.
bool isConvex(const std::vector<Vec2>& p) {
    std::size_t n = p.size();
    for (std::size_t i = 0; i < n; ++i)
        if (cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) <= 0) return false;
    return true;
}

// True only when each segment's ends lie strictly on opposite sides of the other. Touching at an
// end or running along each other gives a zero and does not count.
bool segmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool isSimple(const std::vector<Vec2>& p) {
    std::size_t n = p.size();
    // Compares edges that share no corner. With four edges these are the pairs 0 and 2, and 1 and
    // 3.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue;  // neighbours through the closing edge
            if (segmentsCross(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
        }
    return true;
}

// Needs a positively wound triangle. Points on the border count as inside, so an ear whose edge
// runs through another corner is not clipped.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Counter-clockwise triangles as index triples into `p`.
std::vector<std::vector<int>> earClip(const std::vector<Vec2>& p) {
    // The corners still to be cut, as indices into p. Each clipped ear takes one out.
    std::vector<int> idx(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) idx[i] = static_cast<int>(i);
    std::vector<std::vector<int>> tris;
    // A backstop: each round either removes a corner or leaves the loop, so the limit is not
    // reached in normal running.
    std::size_t guard = p.size() * p.size();
    while (idx.size() > 3 && guard-- > 0) {
        std::size_t n = idx.size();
        bool clipped = false;
        for (std::size_t i = 0; i < n; ++i) {
            int a = idx[(i + n - 1) % n], b = idx[i], c = idx[(i + 1) % n];
            // A corner that bends inwards or is flat cannot be an ear.
            if (cross(p[a], p[b], p[c]) <= 0) continue;
            bool empty = true;
            for (int k : idx)
                if (k != a && k != b && k != c && inTriangle(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            tris.push_back({a, b, c});
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            // The search starts again because n and the neighbours no longer match the shortened
            // list.
            break;
        }
        if (!clipped) break;  // only numerically flat corners remain
    }
    if (idx.size() == 3) tris.push_back(idx);
    return tris;
}

// Accepts straight corners, unlike isConvex, so that merging is not blocked by them;
// withoutStraightCorners takes them out afterwards.
bool convexIndices(const std::vector<Vec2>& p, const std::vector<int>& poly) {
    std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i)
        if (cross(p[poly[i]], p[poly[(i + 1) % n]], p[poly[(i + 2) % n]]) < 0) return false;
    return true;
}

// Joins two pieces across their shared edge when the result stays convex and small enough.
bool tryMerge(const std::vector<Vec2>& p, std::vector<int>& a, const std::vector<int>& b) {
    std::size_t na = a.size(), nb = b.size();
    // The two shared corners would be counted twice, hence the -2: pieces of 5 and 5 make 8 and
    // fit, 6 and 5 make 9 and do not.
    if (na + nb - 2 > static_cast<std::size_t>(kMaxPolygonVertices)) return false;
    for (std::size_t i = 0; i < na; ++i) {
        int u = a[i], v = a[(i + 1) % na];
        for (std::size_t j = 0; j < nb; ++j) {
            // Both pieces have the same winding, so the shared edge runs in opposite directions in
            // them. With a = {0, 1, 2} and b = {0, 2, 3} the edge is 2 to 0 in a and 0 to 2 in b,
            // and the result is {0, 1, 2, 3}.
            if (b[j] != v || b[(j + 1) % nb] != u) continue;
            std::vector<int> merged;
            for (std::size_t k = 0; k < na; ++k) merged.push_back(a[(i + 1 + k) % na]);  // v .. u
            for (std::size_t k = 2; k < nb; ++k) merged.push_back(b[(j + k) % nb]);  // after u .. before v
            if (!convexIndices(p, merged)) return false;
            // a changes only on success; b is left alone and the caller has to erase it.
            a = std::move(merged);
            return true;
        }
    }
    return false;
}

// Runs only after all merging, because tryMerge finds shared edges by their indices and a corner
// dropped earlier would hide them.
std::vector<Vec2> withoutStraightCorners(const std::vector<Vec2>& p, const std::vector<int>& poly) {
    std::vector<Vec2> pts;
    for (int i : poly) pts.push_back(p[i]);
    return cleaned(pts);
}

}  // namespace

// Cleans the outline, gives it positive winding, then takes the cheapest way that fits: one piece,
// a fan, or ear clipping with merging. Later steps rely on the earlier ones, so the order matters.
// Refused outlines return no pieces.
ConvexPieces convexPieces(const std::vector<Vec2>& outline) {
    ConvexPieces out;
    for (const Vec2& v : outline)
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
            out.issue = PolygonIssue::Degenerate;
            return out;
        }
    std::vector<Vec2> p = cleaned(outline);
    if (p.size() < 3 || std::fabs(signedArea(p)) < kMinAreaPixels) {
        out.issue = PolygonIssue::Degenerate;
        return out;
    }
    // Every test from here on reads a positive cross product as an outward corner.
    if (signedArea(p) < 0) std::vector<Vec2>(p.rbegin(), p.rend()).swap(p);

    if (isConvex(p)) {
        if (p.size() <= static_cast<std::size_t>(kMaxPolygonVertices)) {
            out.pieces.push_back(std::move(p));
            return out;
        }
        // A fan from the first vertex: every subset of a convex outline is convex.
        out.issue = PolygonIssue::TooManyVertices;
        // Each piece is p[0] plus up to seven points, and the step of 6 repeats the last point so
        // no gap opens. Ten vertices give p[0] to p[7], then p[0], p[7], p[8], p[9].
        for (std::size_t start = 1; start + 1 < p.size(); start += kMaxPolygonVertices - 2) {
            std::vector<Vec2> piece{p[0]};
            for (std::size_t k = start; k < p.size() && piece.size() < kMaxPolygonVertices; ++k)
                piece.push_back(p[k]);
            out.pieces.push_back(std::move(piece));
        }
        return out;
    }
    if (!isSimple(p)) {
        out.issue = PolygonIssue::Degenerate;
        return out;
    }
    // The vertex count takes precedence, so a concave outline with ten corners is reported as
    // TooManyVertices.
    out.issue = p.size() > static_cast<std::size_t>(kMaxPolygonVertices) ? PolygonIssue::TooManyVertices
                                                                         : PolygonIssue::NonConvex;
    std::vector<std::vector<int>> polys = earClip(p);
    // Starts over after each merge, since a grown piece may now fit an earlier neighbour. The L
    // shape (0, 0), (20, 0), (20, 10), (10, 10), (10, 20), (0, 20) is cut into four triangles and
    // ends as two pieces of four corners.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < polys.size() && !merged; ++i)
            for (std::size_t j = i + 1; j < polys.size(); ++j)
                if (tryMerge(p, polys[i], polys[j])) {
                    polys.erase(polys.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
    }
    for (const auto& poly : polys) {
        std::vector<Vec2> piece = withoutStraightCorners(p, poly);
        // The area is signed here, so slivers and pieces with reversed winding are both dropped.
        if (piece.size() >= 3 && signedArea(piece) >= kMinAreaPixels) out.pieces.push_back(std::move(piece));
    }
    return out;
}

// The text completes the log line that warn builds.
const char* describe(PolygonIssue issue) {
    switch (issue) {
        case PolygonIssue::None:
            return "convex";
        case PolygonIssue::TooManyVertices:
            return "more than 8 vertices, split into convex pieces";
        case PolygonIssue::NonConvex:
            return "not convex, split into convex pieces";
        case PolygonIssue::Degenerate:
            return "degenerate (no area, crossing itself or not finite), left out";
    }
    return "";
}

}  // namespace engine::physics

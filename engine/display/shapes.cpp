// The vector shapes: outlines, bounds and hit tests.
#include "engine/display/shapes.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/draw_context.hpp"

namespace engine {
namespace {

std::vector<Vec2> boxOutline(const Bounds& b) {
    return {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
}

// Enough segments that a curve looks round at its drawn size, and never so many that it costs.
int segmentsFor(double radiusPixels) {
    // A radius of 40 pixels gives 30 segments; up to 16 pixels it stays at 12, and from 128 pixels
    // on at 96.
    return std::clamp(static_cast<int>(radiusPixels * 0.75), 12, 96);
}

// Counts the edges crossed by a ray from p towards greater x: an odd count means inside. An empty
// outline gives false, since the loop never runs.
bool insidePolygon(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2& a = poly[i];
        const Vec2& b = poly[j];
        // One end must lie strictly beyond p.y and the other not, so a vertex shared by two edges
        // is not counted twice, and a level edge is skipped before its zero height could divide.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

double segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // t is the nearest point's place along the segment, clamped so that points past an end measure
    // to that end. A segment of no length measures to a.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return std::sqrt(ex * ex + ey * ey);
}

double pixelScale(const DrawContext& ctx, const Matrix& m) {
    // The determinant is the area scale, so its root is an average of both axes: 2 by 8 gives 4. A
    // mirrored matrix has a negative one, hence the abs.
    return std::sqrt(std::abs(m.determinant())) * ctx.pixelsPerContent();
}

}  // namespace

Bounds SizedObject::localBounds() const {
    // The anchor is the fraction of the size lying before the origin: a width of 100 with anchorX
    // 0.5 spans -50 to 50, with 0 it spans 0 to 100.
    return {-anchorX * width_, -anchorY * height_, (1 - anchorX) * width_, (1 - anchorY) * height_};
}

void SizedObject::describe(std::ostream& out) const {
    out << " w=" << width_ << " h=" << height_;
}

void Rect::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    drawShape(ctx, m, a, boxOutline(localBounds()), true);
}

void RoundedRect::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    Bounds b = localBounds();
    // Arcs larger than half the shorter side would overlap: a 100 x 40 box with radius 30 is drawn
    // with 20.
    double r = std::clamp(cornerRadius, 0.0, std::min(b.width(), b.height()) / 2);
    if (r <= 0) {
        drawShape(ctx, m, a, boxOutline(b), true);
        return;
    }
    // Each corner is a quarter of a circle: a drawn radius of 40 pixels gives 30 / 4 = 7 segments.
    int n = std::max(3, segmentsFor(r * pixelScale(ctx, m)) / 4);
    std::vector<Vec2> pts;
    // The order must match the start angles below: corner 0 turns from the yMin side to the xMax
    // side, and each next one starts where the last ended.
    const Vec2 centres[4] = {{b.xMax - r, b.yMin + r},
                             {b.xMax - r, b.yMax - r},
                             {b.xMin + r, b.yMax - r},
                             {b.xMin + r, b.yMin + r}};
    for (int corner = 0; corner < 4; ++corner) {
        double start = -M_PI / 2 + corner * M_PI / 2;
        // Both ends of the arc are included, so the straight sides arise between one corner's last
        // point and the next one's first.
        for (int i = 0; i <= n; ++i) {
            double t = start + (M_PI / 2) * i / n;
            pts.push_back({centres[corner].x + r * std::cos(t), centres[corner].y + r * std::sin(t)});
        }
    }
    drawShape(ctx, m, a, pts, true);
}

Bounds Circle::localBounds() const {
    double d = 2 * radius;
    return {-anchorX * d, -anchorY * d, (1 - anchorX) * d, (1 - anchorY) * d};
}

bool Circle::hitLocal(Vec2 p) const {
    Bounds b = localBounds();
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // Compares squares to spare the root; a point exactly on the rim counts as a hit.
    return (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy) <= radius * radius;
}

void Circle::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    Bounds b = localBounds();
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    int n = segmentsFor(radius * pixelScale(ctx, m));
    std::vector<Vec2> pts;
    pts.reserve(n);
    // Stops one step before the full turn, so the first point is not repeated.
    for (int i = 0; i < n; ++i) {
        double t = 2 * M_PI * i / n;
        pts.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
    }
    drawShape(ctx, m, a, pts, true);
}

void Circle::describe(std::ostream& out) const {
    out << " r=" << radius;
}

std::shared_ptr<Line> Line::create(Vec2 from, Vec2 to) {
    auto line = std::shared_ptr<Line>(new Line());
    line->x = from.x;
    line->y = from.y;
    // From (10, 20) to (40, 60) the line sits at (10, 20) with points (0, 0) and (30, 40).
    line->points = {{0, 0}, {to.x - from.x, to.y - from.y}};
    line->strokeWidth = 1;
    return line;
}

Bounds Line::localBounds() const {
    return boundsOf(points);
}

bool Line::hitLocal(Vec2 p) const {
    // A thin line can still be hit: width 1 reaches 2 units to each side, width 10 reaches 5.
    double reach = std::max(strokeWidth / 2, 2.0);
    for (std::size_t i = 1; i < points.size(); ++i)
        if (segmentDistance(p, points[i - 1], points[i]) <= reach) return true;
    return false;
}

void Line::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    if (points.size() < 2 || strokeWidth <= 0) return;
    Color s = strokeColor;
    // Fades a copy, so the line's own stroke colour is unchanged for the next frame.
    s.a = static_cast<float>(s.a * a);
    ctx.stroke(m, points, strokeWidth, s, false);
}

std::shared_ptr<Polygon> Polygon::create(std::vector<Vec2> vertices) {
    Bounds b = boundsOf(vertices);
    double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    // Vertices (0, 0), (10, 0), (0, 20) have their box centre at (5, 10) and become (-5, -10), (5,
    // -10), (-5, 10).
    for (auto& v : vertices) v = {v.x - cx, v.y - cy};
    return std::shared_ptr<Polygon>(new Polygon(std::move(vertices), b.width(), b.height()));
}

std::vector<Vec2> Polygon::shifted() const {
    // Centred vertices already suit an anchor of 0.5; anchor 0 moves them by half the size, so
    // that they fill localBounds().
    double dx = (0.5 - anchorX) * w_, dy = (0.5 - anchorY) * h_;
    std::vector<Vec2> out = vertices_;
    for (auto& v : out) v = {v.x + dx, v.y + dy};
    return out;
}

Bounds Polygon::localBounds() const {
    return {-anchorX * w_, -anchorY * h_, (1 - anchorX) * w_, (1 - anchorY) * h_};
}

bool Polygon::hitLocal(Vec2 p) const {
    // Tests the same shifted outline that drawSelf() draws, so hits follow the anchors.
    return vertices_.size() >= 3 && insidePolygon(shifted(), p);
}

void Polygon::drawSelf(DrawContext& ctx, const Matrix& m, double a) {
    if (vertices_.size() < 3) return;
    drawShape(ctx, m, a, shifted(), false);
}

}  // namespace engine

// Turns shapes in an object's own coordinates into triangles in output pixels.
#include "engine/display/draw_context.hpp"

#include <cmath>

namespace engine {
namespace {

// Twice the signed area of the triangle o, a, b. With (0,0), (1,0), (0,1) it is 1; swapping a and
// b gives -1, and three points on a line give 0.
double cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The point is inside when the three edge products do not have opposite signs, so either winding
// works. A point on an edge or corner gives a zero, which is neither sign, and counts as inside.
bool inTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Ear clipping: O(n^2), plenty for the few dozen vertices a game polygon has.
void triangulate(const std::vector<Vec2>& pts, std::vector<int>& out) {
    int n = static_cast<int>(pts.size());
    if (n < 3) return;
    double area = 0;
    // Shoelace sum, with j trailing i by one vertex: twice the area, positive for the winding in
    // which cross() is positive at convex corners.
    for (int i = 0, j = n - 1; i < n; j = i++) area += pts[j].x * pts[i].y - pts[i].x * pts[j].y;
    std::vector<int> idx(n);
    // The other winding is walked backwards (3, 2, 1, 0 for four points), so the ear test needs
    // only one sign. The entries still index the caller's points.
    for (int i = 0; i < n; ++i) idx[i] = area > 0 ? i : n - 1 - i;
    int guard = 0;
    // A pass either cuts one vertex or leaves the loop, so at most n - 3 passes run: two for a
    // pentagon.
    while (idx.size() > 3 && guard++ < n * n) {
        bool clipped = false;
        int m = static_cast<int>(idx.size());
        for (int i = 0; i < m; ++i) {
            int ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            // A reflex or straight corner cannot be an ear.
            if (cross(pts[ia], pts[ib], pts[ic]) <= 0) continue;
            bool empty = true;
            for (int k : idx) {
                if (k == ia || k == ib || k == ic) continue;
                if (inTriangle(pts[k], pts[ia], pts[ib], pts[ic])) {
                    empty = false;
                    break;
                }
            }
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Erasing shifts the later entries and changes the neighbours, so the scan starts
            // again from the front.
            idx.erase(idx.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) break;  // self-intersecting: draw what is left as a fan rather than nothing
    }
    // Normally three vertices remain and this adds the last triangle.
    for (std::size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
}

}  // namespace

// The arithmetic stays in double through both matrices and narrows to float only for the finished
// pixel position.
Vertex DrawContext::vertex(const Matrix& world, Vec2 local, Color color, float u, float v) const {
    Vec2 p = contentToPixels_.apply(world.apply(local));
    return {static_cast<float>(p.x), static_cast<float>(p.y), color, u, v};
}

void DrawContext::fillConvex(const Matrix& world, const std::vector<Vec2>& points, Color color) {
    if (points.size() < 3) return;
    vertices_.clear();
    indices_.clear();
    for (const auto& p : points) vertices_.push_back(vertex(world, p, color));
    // A fan around point 0: five points give (0,1,2), (0,2,3), (0,3,4). On a concave outline such
    // triangles could spill outside it.
    for (int i = 1; i + 1 < static_cast<int>(points.size()); ++i)
        indices_.insert(indices_.end(), {0, i, i + 1});
    renderer_.drawTriangles(vertices_, indices_, nullptr);
}

void DrawContext::fillPolygon(const Matrix& world, const std::vector<Vec2>& points, Color color,
                              Texture* texture, const Bounds& uvBox) {
    if (points.size() < 3) return;
    vertices_.clear();
    indices_.clear();
    // A box without width or height, such as the default one, divides by 1 instead of 0. For a box
    // from x 10 to 30, a point at 15 gets u = 0.25.
    double w = uvBox.width() != 0 ? uvBox.width() : 1, h = uvBox.height() != 0 ? uvBox.height() : 1;
    for (const auto& p : points) {
        float u = texture ? static_cast<float>((p.x - uvBox.xMin) / w) : 0.f;
        float v = texture ? static_cast<float>((p.y - uvBox.yMin) / h) : 0.f;
        vertices_.push_back(vertex(world, p, color, u, v));
    }
    // One vertex was pushed per point, in order, so indices into `points` fit `vertices_` as well.
    triangulate(points, indices_);
    renderer_.drawTriangles(vertices_, indices_, texture);
}

void DrawContext::texturedQuad(const Matrix& world, const Bounds& box, Texture* texture, Color tint,
                               const Bounds& uv, BlendMode blend) {
    vertices_.clear();
    indices_.clear();
    // Corners run around the box from (xMin, yMin), with uv in step, so the two triangles share
    // the diagonal from 0 to 2.
    vertices_.push_back(vertex(world, {box.xMin, box.yMin}, tint, float(uv.xMin), float(uv.yMin)));
    vertices_.push_back(vertex(world, {box.xMax, box.yMin}, tint, float(uv.xMax), float(uv.yMin)));
    vertices_.push_back(vertex(world, {box.xMax, box.yMax}, tint, float(uv.xMax), float(uv.yMax)));
    vertices_.push_back(vertex(world, {box.xMin, box.yMax}, tint, float(uv.xMin), float(uv.yMax)));
    indices_ = {0, 1, 2, 0, 2, 3};
    renderer_.drawTriangles(vertices_, indices_, texture, blend);
}

void DrawContext::stroke(const Matrix& world, const std::vector<Vec2>& points, double width, Color color,
                         bool closed) {
    std::size_t n = points.size();
    if (n < 2 || width <= 0) return;
    vertices_.clear();
    indices_.clear();
    double half = width / 2;
    // Four points make three segments, or four when closed; the modulo below brings the last one
    // back to point 0.
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        Vec2 a = points[i], b = points[(i + 1) % n];
        double dx = b.x - a.x, dy = b.y - a.y;
        double len = std::sqrt(dx * dx + dy * dy);
        // Repeated points give no direction, and dividing by their zero length would spoil the
        // vertices.
        if (len == 0) continue;
        // Square caps: each segment runs half the width past its ends, which fills the joints.
        double ux = dx / len * half, uy = dy / len * half;
        // u runs along the segment and n across it, both half the width long. From (0,0) to (10,0)
        // at width 4 the corners are (-2,2), (12,2), (12,-2), (-2,-2).
        double nx = -uy, ny = ux;
        // Taken from the buffer, not from i, because skipped segments add no vertices.
        int base = static_cast<int>(vertices_.size());
        vertices_.push_back(vertex(world, {a.x - ux + nx, a.y - uy + ny}, color));
        vertices_.push_back(vertex(world, {b.x + ux + nx, b.y + uy + ny}, color));
        vertices_.push_back(vertex(world, {b.x + ux - nx, b.y + uy - ny}, color));
        vertices_.push_back(vertex(world, {a.x - ux - nx, a.y - uy - ny}, color));
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (!indices_.empty()) renderer_.drawTriangles(vertices_, indices_, nullptr);
}

TexturePtr DrawContext::placeholderTexture() {
    return renderer_.cached("placeholder:checker", [] {
        PixelImage img;
        // Large cells keep the checker crisp when it is scaled to the asked size.
        constexpr int kSize = 64, kCell = 16;
        img.width = img.height = kSize;
        img.rgba.resize(kSize * kSize * 4);
        for (int yy = 0; yy < kSize; ++yy)
            for (int xx = 0; xx < kSize; ++xx) {
                // Four cells a side: pixel (20, 5) lies in cell (1, 0), an odd sum, so it is
                // black.
                bool magenta = ((xx / kCell) + (yy / kCell)) % 2 == 0;
                std::uint8_t* px = &img.rgba[(yy * kSize + xx) * 4];
                px[0] = magenta ? 255 : 0;
                px[1] = 0;
                px[2] = magenta ? 255 : 0;
                px[3] = 255;
            }
        return img;
    });
}

}  // namespace engine

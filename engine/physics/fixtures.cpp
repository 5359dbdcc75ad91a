// Fixture definitions turned into Box2D shapes, with the checks that keep bad outlines out of Box2D.
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/display/display_object.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/polygon.hpp"
#include "engine/physics/units.hpp"

namespace engine::physics {

// Builds the shape and material pieces that a body's Box2D fixtures are made from. The factory
// methods only record what the caller asks for; makePieces later checks each definition and
// converts it to metres. Boxes and object bounds become four-cornered outlines and take the same
// route as polygons, through convexPieces, which may split an outline or refuse it. Circles bypass
// that route and are checked on the spot. A definition that fails is logged and skipped, while its
// place in the list stays its element number.
FixtureDef FixtureDef::polygon(std::vector<Vec2> points) {
    FixtureDef f;
    f.kind = Kind::Polygon;
    f.shape = std::move(points);
    return f;
}

// Reads x, y pairs. A leftover last number is ignored: {0, 0, 10, 0, 10} gives two points. The
// test uses i + 1 because size() - 1 would wrap round on an empty list.
FixtureDef FixtureDef::polygon(const std::vector<double>& flat) {
    std::vector<Vec2> points;
    for (std::size_t i = 0; i + 1 < flat.size(); i += 2) points.push_back({flat[i], flat[i + 1]});
    return polygon(std::move(points));
}

FixtureDef FixtureDef::circle(double radius, Vec2 offset) {
    FixtureDef f;
    f.kind = Kind::Circle;
    f.radius = radius;
    f.offset = offset;
    return f;
}

// Sizes are stored unchecked, since makePieces rejects bad ones. The angle is in degrees.
FixtureDef FixtureDef::box(double width, double height, Vec2 offset, double angle) {
    FixtureDef f;
    f.kind = Kind::Box;
    f.width = width;
    f.height = height;
    f.offset = offset;
    f.angle = angle;
    return f;
}

namespace {

bool finite(double v) {
    return std::isfinite(v);
}

// Negative values count as 0. So does NaN, because std::max returns its first argument when the
// comparison fails, so 0.0 has to stay first. The shape pointer stays null here, as the shape
// lives in the piece and its address changes when the piece moves.
b2FixtureDef materialOf(const FixtureDef& f, int element) {
    b2FixtureDef m;
    m.density = static_cast<float>(std::max(0.0, f.density));
    m.friction = static_cast<float>(std::max(0.0, f.friction));
    m.restitution = static_cast<float>(std::max(0.0, f.bounce));
    m.isSensor = f.isSensor;
    m.filter.categoryBits = f.filter.categoryBits;
    m.filter.maskBits = f.filter.maskBits;
    m.filter.groupIndex = f.filter.groupIndex;
    // Travels with the fixture so that elementOf can read the number back in contact callbacks.
    m.userData.pointer = static_cast<uintptr_t>(element);
    return m;
}

void warn(const DisplayObject& object, int element, const std::string& what) {
    std::string who = object.name.empty() ? std::string(object.kind()) : "\"" + object.name + "\"";
    log::warn("physics: fixture " + std::to_string(element) + " of " + who + ": " + what);
}

// The four corners of a box, turned and moved, as a polygon outline.
std::vector<Vec2> boxOutline(double w, double h, Vec2 centre, double degrees) {
    Matrix m = Matrix::translate(centre.x, centre.y) * Matrix::rotateDegrees(degrees);
    // The corners go round in order, as an outline must. A 40 by 20 box at (100, 50) without a
    // turn gives (80, 40), (120, 40), (120, 60), (80, 60).
    return {m.apply({-w / 2, -h / 2}), m.apply({w / 2, -h / 2}), m.apply({w / 2, h / 2}),
            m.apply({-w / 2, h / 2})};
}

// All pieces of one outline share the material and so the element number, which lets a split
// polygon still count as one element. A degenerate outline adds nothing.
void addPolygon(std::vector<Body::Piece>& out, const std::vector<Vec2>& outline, const b2FixtureDef& material,
                const DisplayObject& object, int element) {
    ConvexPieces split = convexPieces(outline);
    if (split.issue != PolygonIssue::None) warn(object, element, describe(split.issue));
    for (const auto& piece : split.pieces) {
        // Large enough because convexPieces never returns a piece with more than
        // kMaxPolygonVertices points.
        b2Vec2 v[kMaxPolygonVertices];
        for (std::size_t i = 0; i < piece.size(); ++i) v[i] = toMetres(piece[i]);
        b2PolygonShape shape;
        shape.Set(v, static_cast<int32>(piece.size()));
        out.push_back({shape, material});
    }
}

}  // namespace

std::vector<Body::Piece> makePieces(const BodyDef& def, const DisplayObject& object) {
    std::vector<Body::Piece> out;
    // A copy, so that the default fixture can be added without touching the caller's definition.
    std::vector<FixtureDef> fixtures = def.fixtures;
    if (fixtures.empty()) fixtures.push_back(FixtureDef::bounds());
    out.reserve(fixtures.size());
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const FixtureDef& f = fixtures[i];
        // Taken from the list position, not from out.size(): if fixture 2 is skipped or split, the
        // third is still 3.
        int element = static_cast<int>(i) + 1;
        b2FixtureDef material = materialOf(f, element);
        switch (f.kind) {
            case FixtureDef::Kind::Polygon:
                addPolygon(out, f.shape, material, object, element);
                break;
            case FixtureDef::Kind::Box:
                // Written as a negated test so that NaN fails it too.
                if (!(f.width > 0 && f.height > 0 && finite(f.width) && finite(f.height))) {
                    warn(object, element, "box without size, left out");
                    break;
                }
                addPolygon(out, boxOutline(f.width, f.height, f.offset, f.angle), material, object, element);
                break;
            case FixtureDef::Kind::Bounds: {
                Bounds b = object.localBounds();
                // A mirrored object has a negative scale but still needs a positive size: width 40
                // at xScale -2 gives 80.
                double sx = std::fabs(object.xScale), sy = std::fabs(object.yScale);
                Vec2 centre{(b.xMin + b.xMax) / 2 * sx, (b.yMin + b.yMax) / 2 * sy};
                if (!(b.width() * sx > 0 && b.height() * sy > 0)) {
                    warn(object, element, "object without size, left out");
                    break;
                }
                addPolygon(out, boxOutline(b.width() * sx, b.height() * sy, centre, 0), material, object,
                           element);
                break;
            }
            case FixtureDef::Kind::Circle: {
                // The offset is checked here as well, because a circle never passes the finite
                // test in convexPieces.
                if (!(f.radius > 0 && finite(f.radius) && finite(f.offset.x) && finite(f.offset.y))) {
                    warn(object, element, "circle without radius, left out");
                    break;
                }
                b2CircleShape shape;
                shape.m_radius = toMetres(f.radius);
                shape.m_p = toMetres(f.offset);
                // GCC's optimiser follows the piece's move into the polygon alternative, whose unused vertex
                // slots Box2D leaves unset, and warns of a read that never happens for a circle.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
                out.push_back({shape, material});
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
                break;
            }
        }
    }
    return out;
}

}  // namespace engine::physics

// Builds fresh, scaled body tables from a level's shape data and reads that data from its file.
#include <cmath>

#include "levels/level_layout_read.hpp"

namespace qv {

const FixtureList& LevelPhysics::get(const std::string& name) const {
    // The static empty list gives the returned reference something that outlives the call when the
    // name is unknown.
    static const FixtureList none;
    auto it = data.find(name);
    return it == data.end() ? none : it->second;
}

std::string LevelPhysics::getFixtureId(const std::string& name, int index) const {
    const FixtureList& list = get(name);
    // The range is checked on the signed value, because 0 or a negative index would wrap to a huge
    // one after the cast. With two fixtures, 1 and 2 are answered, while 0 and 3 give empty text.
    if (index < 1 || index > static_cast<int>(list.size())) return "";
    return list[static_cast<std::size_t>(index - 1)].pe_fixture_id;
}

LevelPhysics LevelShape::physicsData(double scale) const {
    LevelPhysics out;
    out.data = bodies_;  // a copy, so scaling never touches the module's own numbers
    for (auto& [name, list] : out.data)
        for (Fixture& f : list) {
            // One branch applies per fixture: the coordinates if there is a shape, else the
            // radius. A scale of 2 turns the vertex (10, -4) into (20, -8), or a radius of 6 into
            // 12.
            if (!f.shape.empty())
                for (double& v : f.shape) v *= scale;
            else if (f.radius)
                *f.radius *= scale;
        }
    return out;
}

std::string polygonProblem(const std::vector<double>& flat) {
    if (flat.size() % 2 != 0) return "odd number of coordinates";
    const std::size_t n = flat.size() / 2;
    if (n < 3 || n > 8) return "has " + std::to_string(n) + " vertices (3 to 8 allowed)";
    // This has to run before the geometry below: comparisons with NaN are false, so a NaN
    // coordinate would pass each of those tests and the polygon would be accepted.
    for (double v : flat)
        if (!std::isfinite(v)) return "has a coordinate that is not a finite number";
    double area2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t j = (i + 1) % n, k = (i + 2) % n;
        const double ax = flat[2 * i], ay = flat[2 * i + 1];
        const double bx = flat[2 * j], by = flat[2 * j + 1];
        const double cx = flat[2 * k], cy = flat[2 * k + 1];
        if (std::hypot(bx - ax, by - ay) < 0.25) return "has an edge shorter than a quarter pixel";
        // Sums to twice the signed area. The square (0,0), (10,0), (10,10), (0,10) adds 0, 100,
        // 100 and 0, giving 200, and each of its corners turns by +100. Listed the other way
        // round, its first corner gives -100 and is refused.
        area2 += ax * by - bx * ay;
        // With y downwards a clockwise turn has a positive cross product.
        if ((bx - ax) * (cy - by) - (by - ay) * (cx - bx) < -1e-6) return "is not convex and clockwise";
    }
    // Vertices all on one line pass the turn test, whose small tolerance lets straight corners
    // through, and are caught here. The limit of 0.5 on the doubled area means a quarter of a
    // square pixel.
    if (area2 <= 0.5) return "is not clockwise on screen (or has no area)";
    return "";
}

LevelShape readLevelShape(const nlohmann::json& doc) {
    detail::JsonReader r(doc, "", {});
    const auto& bodies = r.at("bodies");
    if (!bodies.is_array()) r.fail("bodies", "expected a list");
    std::map<std::string, FixtureList> out;
    // The map sorts by name, so the order of the file is kept separately for bodyNames().
    std::vector<std::string> order;
    for (std::size_t b = 0; b < bodies.size(); ++b) {
        // Error paths count from 1, so the first body is reported as bodies[1].
        detail::JsonReader body(bodies[b], "bodies[" + std::to_string(b + 1) + "]", {});
        const std::string name = body.str("name");
        if (name.empty()) body.fail("name", "empty body name");
        // Without this check, emplace would drop the second body silently while `order` listed its
        // name twice.
        if (out.count(name)) body.fail("name", "body \"" + name + "\" is listed twice");
        // Material and filter are written once per body and copied into each of its fixtures.
        Fixture base;
        base.density = body.num("density");
        base.friction = body.num("friction");
        base.bounce = body.num("bounce");
        {
            const auto& f = body.at("filter");
            if (!f.is_array() || f.size() != 3 || !f[0].is_number_integer() || !f[1].is_number_integer() ||
                !f[2].is_number_integer())
                body.fail("filter", "expected [categoryBits, maskBits, groupIndex]");
            base.filter = {f[0].get<int>(), f[1].get<int>(), f[2].get<int>()};
        }
        FixtureList list;
        const auto& polys = body.at("polygons");
        if (!polys.is_array()) body.fail("polygons", "expected a list");
        for (std::size_t i = 0; i < polys.size(); ++i) {
            const std::string where = body.field("polygons") + "[" + std::to_string(i + 1) + "]";
            if (!polys[i].is_array()) throw detail::FieldError(where, "expected a list of numbers");
            Fixture f = base;
            for (const auto& v : polys[i]) {
                if (!v.is_number()) throw detail::FieldError(where, "expected a list of numbers");
                f.shape.push_back(v.get<double>());
            }
            if (auto problem = polygonProblem(f.shape); !problem.empty())
                throw detail::FieldError(where, problem);
            list.push_back(std::move(f));
        }
        // Circles may be left out. They are appended after the polygons, so in a body with two
        // polygons and one circle the circle is fixture 3 for getFixtureId.
        if (body.has("circles")) {
            const auto& circles = body.at("circles");
            if (!circles.is_array()) body.fail("circles", "expected a list");
            for (std::size_t i = 0; i < circles.size(); ++i) {
                const std::string where = body.field("circles") + "[" + std::to_string(i + 1) + "]";
                if (!circles[i].is_number() || !(circles[i].get<double>() > 0))
                    throw detail::FieldError(where, "expected a positive radius");
                Fixture f = base;
                f.radius = circles[i].get<double>();
                list.push_back(std::move(f));
            }
        }
        order.push_back(name);
        out.emplace(name, std::move(list));
    }
    return LevelShape(std::move(out), std::move(order));
}

}  // namespace qv

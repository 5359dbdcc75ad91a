// Level shape modules: the named static bodies of a level as lists of convex fixture records.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct FixtureFilter {
    int categoryBits = 1;
    int maskBits = 65535;
    int groupIndex = 0;
};

// One convex piece of a body. A fixture has either `shape` (x1, y1, x2, y2, ... in pixels about the
// carrier's origin, clockwise on screen) or `radius`.
struct Fixture {
    std::string pe_fixture_id;
    double density = 2;
    double friction = 3;
    double bounce = 0;
    FixtureFilter filter;
    std::vector<double> shape;
    std::optional<double> radius;
};

using FixtureList = std::vector<Fixture>;

// What `physicsData` builds: its own copy of every body, so callers may change it freely.
struct LevelPhysics {
    std::map<std::string, FixtureList> data;

    // Every fixture of one body, in list order; a name the level does not define yields none.
    const FixtureList& get(const std::string& name) const;
    // `pe_fixture_id` of fixture `index` (from 1) of body `name`; empty text when there is none.
    std::string getFixtureId(const std::string& name, int index) const;
};

// The loaded shape module of one level.
class LevelShape {
  public:
    LevelShape() = default;
    explicit LevelShape(std::map<std::string, FixtureList> bodies, std::vector<std::string> order)
        : bodies_(std::move(bodies)), order_(std::move(order)) {}

    // Fresh records on every call, every coordinate and radius multiplied by `scale`.
    LevelPhysics physicsData(double scale = 1) const;

    // Body names in the order the module lists them (the first is the level's main body).
    const std::vector<std::string>& bodyNames() const { return order_; }

  private:
    std::map<std::string, FixtureList> bodies_;
    std::vector<std::string> order_;
};

}  // namespace qv

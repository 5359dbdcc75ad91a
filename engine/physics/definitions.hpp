// Definition structs for bodies and their fixtures, in content units (pixels, degrees).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/display/geometry.hpp"

namespace engine::physics {

enum class BodyType { Static, Kinematic, Dynamic };

// Which fixtures may touch: two fixtures collide when each one's mask has the other's category bit, unless
// they share a group index (positive: always collide, negative: never).
struct Filter {
    std::uint16_t categoryBits = 0x0001;
    std::uint16_t maskBits = 0xFFFF;
    std::int16_t groupIndex = 0;
};

// One element of a body. Positions are content pixels relative to the display object's origin (its x, y).
struct FixtureDef {
    enum class Kind {
        Bounds,   // a box covering the display object's own bounds (its size and anchor)
        Polygon,  // `shape`: 3 to 8 convex vertices; others are split into convex pieces or refused
        Circle,   // `radius` around `offset`
        Box,      // `width` x `height` centred on `offset`, turned by `angle` degrees
    };
    Kind kind = Kind::Bounds;
    std::vector<Vec2> shape;
    double radius = 0;
    double width = 0, height = 0, angle = 0;
    Vec2 offset;

    double density = 1;
    double friction = 0.3;
    double bounce = 0.2;
    Filter filter;
    bool isSensor = false;

    static FixtureDef bounds() { return {}; }
    static FixtureDef polygon(std::vector<Vec2> points);
    // The flat form of the level data: x1, y1, x2, y2, ... (an odd trailing number is ignored).
    static FixtureDef polygon(const std::vector<double>& flat);
    static FixtureDef circle(double radius, Vec2 offset = {});
    static FixtureDef box(double width, double height, Vec2 offset = {}, double angle = 0);

    // Material in one call, for the usual density / friction / bounce triple.
    FixtureDef& material(double d, double f, double b) {
        density = d;
        friction = f;
        bounce = b;
        return *this;
    }
    FixtureDef& sensor(bool on = true) {
        isSensor = on;
        return *this;
    }
};

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    // The elements, numbered from 1 in this order in collision events. Empty: one Bounds fixture.
    std::vector<FixtureDef> fixtures;
    double gravityScale = 1;
    double linearDamping = 0;
    double angularDamping = 0;
    bool isFixedRotation = false;
    bool isBullet = false;
    bool isSleepingAllowed = true;
    // Also sleeps once it, and every moving body joined to or touching it, has been still for Box2D's
    // sleep time, though the solver has not closed all its joints' error: a chain of pivots sagging onto
    // the ground keeps a solver velocity of a pixel a second while it hardly moves, and by Box2D's own
    // rule never sleeps. Still is judged by where the body is (World::sleepStillGroups). Every such body
    // in the group must have it. Woken, as any sleeping body, by a touch or a moved neighbour.
    bool sleepsWhenStill = false;
    bool isAwake = true;
    bool isActive = true;
};

}  // namespace engine::physics

// A world stepped by hand, frame by frame, and a log catcher for the warnings of bad input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/display/group.hpp"
#include "engine/display/shapes.hpp"
#include "engine/physics/world.hpp"
#include "tests/support/log_capture.hpp"

namespace physics = engine::physics;
using engine::Vec2;

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() : world(worldDef()) { world.start(); }

    static physics::WorldDef worldDef() {
        physics::WorldDef d;
        d.hookFrame = false;
        d.positionIterations = 16;
        return d;
    }

    // One frame as the loop runs it: the physics phase, then the sync phase.
    void frames(int n) { frames(world, n); }
    static void frames(physics::World& w, int n) {
        for (int i = 0; i < n; ++i) {
            w.step(engine::Clock::kFrameMs);
            w.sync();
        }
    }

    std::shared_ptr<engine::Rect> rect(double x, double y, double w, double h) {
        auto r = engine::Rect::create(w, h);
        r->x = x;
        r->y = y;
        layer->insert(r);
        return r;
    }

    std::shared_ptr<engine::Circle> circle(double x, double y, double radius) {
        auto c = engine::Circle::create(radius);
        c->x = x;
        c->y = y;
        layer->insert(c);
        return c;
    }

    // A static strip 40 px deep centred at `y`, in the fixture's world or in another one.
    std::shared_ptr<engine::Rect> ground(double y = 300, double friction = 0.3) {
        return ground(world, y, friction);
    }
    std::shared_ptr<engine::Rect> ground(physics::World& w, double y, double friction, double width = 4000) {
        auto g = rect(0, y, width, 40);
        physics::BodyDef def;
        def.type = physics::BodyType::Static;
        def.fixtures = {physics::FixtureDef::bounds().material(1, friction, 0)};
        w.addBody(*g, def);
        return g;
    }

    static physics::BodyDef dynamic(physics::FixtureDef f = physics::FixtureDef::bounds()) {
        physics::BodyDef def;
        def.fixtures = {f};
        return def;
    }

    engine::GroupPtr layer = engine::Group::create();
    physics::World world;
};

// Collects warnings while alive.
using LogCatcher = testsupport::LogCapture;

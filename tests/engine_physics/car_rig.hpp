// A car on two motor-driven wheels over a long static track of many convex pieces (tests and benchmarks).
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/display/group.hpp"
#include "engine/display/shapes.hpp"
#include "engine/physics/world.hpp"

namespace rig {

using engine::Vec2;
namespace physics = engine::physics;

inline double trackTop(double x) {
    return 200 + 40 * std::sin(x / 400);
}

// `pieces` quads of 20 px along x from -200, wavy on top, 200 px deep: one static body.
inline physics::BodyDef trackDef(int pieces) {
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    def.fixtures.reserve(pieces);
    for (int i = 0; i < pieces; ++i) {
        double x0 = -200 + 20.0 * i, x1 = x0 + 20;
        def.fixtures.push_back(
            physics::FixtureDef::polygon({{x0, trackTop(x0)}, {x1, trackTop(x1)}, {x1, 400}, {x0, 400}})
                .material(2, 3, 0));
    }
    return def;
}

struct Car {
    engine::GroupPtr layer;
    std::shared_ptr<engine::Rect> body;
    std::shared_ptr<engine::Circle> backWheel, frontWheel;
    physics::BodyPtr bodyBody, backBody, frontBody;
    std::shared_ptr<physics::PivotJoint> backJoint, frontJoint;
    std::shared_ptr<physics::DistanceJoint> distance;

    void setSpeed(double degreesPerSecond) {
        backJoint->setMotorSpeed(degreesPerSecond);
        frontJoint->setMotorSpeed(degreesPerSecond);
    }
    // One frame of the drive loop's ramp: the light body would flip over on a sudden full motor speed.
    void rampTowards(double degreesPerSecond, double stepPerFrame = 12) {
        double now = backJoint->motorSpeed();
        setSpeed(now < degreesPerSecond ? std::min(degreesPerSecond, now + stepPerFrame)
                                        : std::max(degreesPerSecond, now - stepPerFrame));
    }
};

// The car's three bodies and three joints, as the race builds them, with its wheels resting near y.
inline Car buildCar(physics::World& world, engine::Group& layer, double x, double y) {
    Car car;
    const double wheelRadius = 30, back = 36, front = 36;
    car.body = engine::Rect::create(110, 40);
    car.body->x = x;
    car.body->y = y - 30;
    car.backWheel = engine::Circle::create(wheelRadius);
    car.backWheel->x = x - back;
    car.backWheel->y = y;
    car.frontWheel = engine::Circle::create(wheelRadius);
    car.frontWheel->x = x + front;
    car.frontWheel->y = y;
    layer.insert(car.body);
    layer.insert(car.backWheel);
    layer.insert(car.frontWheel);

    physics::BodyDef bodyDef;
    bodyDef.fixtures = {
        physics::FixtureDef::polygon({{-55, -20}, {55, -20}, {55, 10}, {-55, 10}}).material(0.07, 0.5, 0)};
    bodyDef.angularDamping = 100;
    bodyDef.isBullet = true;
    bodyDef.isSleepingAllowed = false;
    car.bodyBody = world.addBody(*car.body, bodyDef);

    physics::BodyDef wheelDef;
    wheelDef.fixtures = {physics::FixtureDef::circle(wheelRadius).material(1, 1.5, 0.3),
                         physics::FixtureDef::box(25, 25).material(0, 0, 0).sensor()};
    wheelDef.angularDamping = 1;
    wheelDef.isBullet = true;
    wheelDef.isSleepingAllowed = false;
    car.backBody = world.addBody(*car.backWheel, wheelDef);
    car.frontBody = world.addBody(*car.frontWheel, wheelDef);

    physics::PivotJointDef pivot;
    pivot.bodyA = car.bodyBody;
    pivot.isMotorEnabled = true;
    pivot.maxMotorTorque = 10000;
    pivot.bodyB = car.backBody;
    pivot.anchor = {car.backWheel->x, car.backWheel->y};
    car.backJoint = world.newPivotJoint(pivot);
    pivot.bodyB = car.frontBody;
    pivot.anchor = {car.frontWheel->x, car.frontWheel->y};
    car.frontJoint = world.newPivotJoint(pivot);

    physics::DistanceJointDef dist;
    dist.bodyA = car.backBody;
    dist.bodyB = car.frontBody;
    dist.anchorA = {car.backWheel->x, car.backWheel->y};
    dist.anchorB = {car.frontWheel->x, car.frontWheel->y};
    dist.frequency = 1;
    dist.dampingRatio = 0.1;
    car.distance = world.newDistanceJoint(dist);
    return car;
}

}  // namespace rig

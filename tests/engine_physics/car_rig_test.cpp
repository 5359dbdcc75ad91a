// The race's car rig drives along a track of 3,000 convex pieces without falling through it.
#include "tests/engine_physics/car_rig.hpp"

#include "tests/engine_physics/physics_fixture.hpp"

namespace {

TEST_F(PhysicsTest, CarRigDrivesAlongALongManyPieceTrack) {
    auto track = engine::Group::create();
    layer->insert(track);
    auto trackBody = world.addBody(*track, rig::trackDef(3000));
    EXPECT_EQ(trackBody->elementCount(), 3000);
    rig::Car car = rig::buildCar(world, *layer, 0, rig::trackTop(0) - 32);

    int wheelContacts = 0;
    world.addCollisionListener(*car.backWheel, [&](const physics::CollisionEvent& e) {
        if (e.phase == physics::CollisionPhase::Began && e.other == track.get() && e.selfElement == 1)
            ++wheelContacts;
        EXPECT_GE(e.otherElement, 1);
        EXPECT_LE(e.otherElement, 3000);
        return true;
    });
    frames(60);  // settle on the wheels
    for (int i = 0; i < 600; ++i) {
        car.rampTowards(720);
        frames(1);
    }
    double x = car.body->x;
    EXPECT_GT(x, 2500);  // ten seconds at up to two turns a second of 30 px wheels (377 px/s)
    EXPECT_LT(car.body->y, rig::trackTop(x));
    EXPECT_LT(std::fabs(car.body->rotation), 30);  // still on its wheels
    EXPECT_LT(car.backWheel->y, rig::trackTop(car.backWheel->x));
    EXPECT_GT(wheelContacts, 0);
    EXPECT_NEAR(car.distance->length(), 72, 1e-9);
    car.setSpeed(0);
    car.distance->setDampingRatio(1);  // the zero-gravity setting, changed while it runs
    frames(120);
    EXPECT_NEAR(car.bodyBody->linearVelocity().x, 0, 60);
}

}  // namespace

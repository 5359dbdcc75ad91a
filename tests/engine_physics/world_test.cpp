// Bodies and display objects: gravity, body types, run-time settings, teleports, pause and removal.
#include <box2d/b2_timer.h>

#include <chrono>
#include <thread>

#include "engine/core/loop.hpp"
#include "tests/engine_physics/physics_fixture.hpp"

namespace {

TEST_F(PhysicsTest, DynamicBodyFallsAndMovesItsObject) {
    auto box = rect(100, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    frames(60);
    // One second of gravity 15 m/s^2 from rest: about 7.5 m, 225 px.
    EXPECT_NEAR(box->y, 225, 10);
    EXPECT_NEAR(box->x, 100, 1e-4);  // the simulation keeps floats
    EXPECT_NEAR(body->linearVelocity().y, 15 * 30, 5);
}

TEST_F(PhysicsTest, NegativeGravityScaleLiftsABody) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    body->setGravityScale(-1);
    frames(30);
    EXPECT_LT(box->y, -40);
}

TEST_F(PhysicsTest, StaticBodySwitchedToDynamicFalls) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, physics::BodyType::Static);
    frames(30);
    EXPECT_DOUBLE_EQ(box->y, 0);
    body->setType(physics::BodyType::Dynamic);
    frames(30);
    EXPECT_GT(box->y, 40);
    body->setType(physics::BodyType::Static);
    double stopped = box->y;
    frames(30);
    EXPECT_DOUBLE_EQ(box->y, stopped);
}

TEST_F(PhysicsTest, PauseStopsMotionAndResumeContinuesIt) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    frames(20);
    double y = box->y, vy = body->linearVelocity().y;
    world.pause();
    frames(30);
    EXPECT_DOUBLE_EQ(box->y, y);
    EXPECT_DOUBLE_EQ(body->linearVelocity().y, vy);
    world.resume();
    frames(1);
    EXPECT_GT(box->y, y);
}

// The portal hold: world paused, the car made a sensor and carried by transitions, then let go.
TEST_F(PhysicsTest, ObjectsMovedWhileThePauseLastsKeepTheirPlace) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    frames(10);
    world.pause();
    body->setSensor(true);
    for (int i = 1; i <= 30; ++i) {
        box->x = 10.0 * i;  // as a transition would
        frames(1);
        EXPECT_DOUBLE_EQ(box->x, 10.0 * i);
    }
    EXPECT_NEAR(body->position().x, 300, 1e-3);
    body->setSensor(false);
    EXPECT_FALSE(body->isSensor());
    world.resume();
    frames(1);
    EXPECT_NEAR(box->x, 300, 1e-3);
}

TEST_F(PhysicsTest, GravityCanChangeWhileBodiesSleep) {
    ground(300);
    auto box = rect(0, 270, 20, 20);
    world.addBody(*box, dynamic());
    frames(240);  // long enough to fall asleep on the ground
    world.setGravity(0, -15);
    frames(30);
    EXPECT_LT(box->y, 250);
}

TEST_F(PhysicsTest, SettingAnObjectsPositionTeleportsItsDynamicBody) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    frames(10);
    box->x = 500;
    box->y = -100;
    box->rotation = 90;
    frames(1);
    EXPECT_NEAR(body->position().x, 500, 1e-3);
    EXPECT_NEAR(box->x, 500, 1e-3);
    EXPECT_NEAR(box->y, -100, 5);  // one frame of falling from there
    EXPECT_NEAR(body->angle(), 90, 1e-3);
}

TEST_F(PhysicsTest, StaticBodyFollowsItsObjectAndCarriesWhatRestsOnIt) {
    auto platform = rect(0, 100, 200, 20);
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    auto body = world.addBody(*platform, def);
    auto box = rect(0, 80, 20, 20);
    world.addBody(*box, dynamic());
    frames(90);  // asleep by now
    EXPECT_NEAR(box->y, 80, 2);
    platform->y = 400;  // as a transition would
    frames(120);
    EXPECT_NEAR(body->position().y, 400, 1e-3);
    EXPECT_NEAR(box->y, 380, 2);
}

TEST_F(PhysicsTest, TimeStepFollowsTheFrameOrIsFixed) {
    auto a = rect(0, 0, 20, 20);
    auto body = world.addBody(*a, dynamic());
    world.step(2 * engine::Clock::kFrameMs);  // time-based: a long frame covers twice the time
    double longFrame = body->linearVelocity().y;
    body->setLinearVelocity(0, 0);
    world.setTimeStep(-1);  // frame-based: one 1/60 s step whatever the frame took
    world.step(2 * engine::Clock::kFrameMs);
    EXPECT_NEAR(longFrame, 2 * body->linearVelocity().y, 1e-3);
}

TEST_F(PhysicsTest, RunTimeSettingsReachTheSimulation) {
    auto a = rect(0, 0, 20, 20);
    auto body = world.addBody(*a, dynamic());
    body->setFixedRotation(true);
    body->applyTorque(1000);
    body->setLinearDamping(5);
    frames(30);
    EXPECT_DOUBLE_EQ(a->rotation, 0);
    EXPECT_LT(a->y, 40);  // heavily damped fall
    body->setActive(false);
    double y = a->y;
    frames(10);
    EXPECT_DOUBLE_EQ(a->y, y);
    EXPECT_FALSE(body->isActive());
    body->setActive(true);
    body->setAwake(true);
    frames(10);
    EXPECT_GT(a->y, y);
}

TEST_F(PhysicsTest, ImpulseAndVelocityAreInPixelsPerSecond) {
    world.setGravity(0, 0);
    auto a = rect(0, 0, 30, 30);  // 1 m square, density 1: 1 kg
    auto body = world.addBody(*a, dynamic());
    EXPECT_NEAR(body->mass(), 1, 1e-4);
    body->applyLinearImpulse(2, 0, 0, 0);  // 2 m/s = 60 px/s
    frames(1);
    EXPECT_NEAR(body->linearVelocity().x, 60, 1e-3);
    body->setLinearVelocity(0, -90);
    body->setAngularVelocity(180);
    frames(60);
    EXPECT_NEAR(a->y, -90, 0.5);
    EXPECT_NEAR(a->rotation, 180, 0.5);
}

TEST_F(PhysicsTest, RemovingTheObjectRemovesItsBodyAndLeavesTheHandleInert) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    EXPECT_EQ(world.bodyCount(), 1u);
    box->removeSelf();
    EXPECT_EQ(world.bodyCount(), 0u);
    EXPECT_TRUE(body->isRemoved());
    EXPECT_EQ(body->object(), nullptr);
    body->setLinearVelocity(10, 10);
    body->applyForce(1, 1, 0, 0);
    body->removeSelf();
    frames(5);
    EXPECT_EQ(world.bodyOf(*box), nullptr);
}

TEST_F(PhysicsTest, RemovingAGroupRemovesTheBodiesOfItsChildren) {
    auto inner = engine::Group::create();
    layer->insert(inner);
    auto box = engine::Rect::create(20, 20);
    inner->insert(box);
    world.addBody(*box, dynamic());
    inner->removeSelf();
    EXPECT_EQ(world.bodyCount(), 0u);
}

TEST_F(PhysicsTest, BodyRemovedButObjectStays) {
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    frames(10);
    double y = box->y;
    EXPECT_TRUE(world.removeBody(*box));
    frames(10);
    EXPECT_DOUBLE_EQ(box->y, y);
    EXPECT_FALSE(box->isRemoved());
    EXPECT_NE(world.addBody(*box, dynamic()), nullptr);  // a new body can follow
}

TEST_F(PhysicsTest, TheFrameLoopStepsAndSyncsAHookedWorld) {
    physics::World hooked;  // hooks itself into the frame's Physics and Sync phases
    hooked.start();
    auto box = rect(0, 0, 20, 20);
    hooked.addBody(*box, dynamic());
    engine::Clock clock;
    engine::Loop loop(clock);
    for (int i = 0; i < 10; ++i) loop.frame();
    EXPECT_GT(box->y, 5);
}

TEST_F(PhysicsTest, KinematicBodyMovesByItsVelocityAndCarriesALoad) {
    world.setGravity(0, 15);
    auto lift = rect(0, 300, 200, 20);
    auto liftBody = world.addBody(*lift, physics::BodyType::Kinematic);
    auto box = rect(0, 280, 20, 20);
    world.addBody(*box, dynamic());
    frames(30);
    liftBody->setLinearVelocity(0, -60);
    frames(60);
    EXPECT_NEAR(lift->y, 240, 1);  // gravity does not move it; its velocity does
    EXPECT_NEAR(box->y, 220, 2);
}

// Filters as the level data gives them: category, mask and group.
TEST_F(PhysicsTest, FiltersDecideWhatCollides) {
    auto floor = rect(0, 300, 1000, 20);
    physics::BodyDef fd;
    fd.type = physics::BodyType::Static;
    physics::FixtureDef ff = physics::FixtureDef::bounds();
    ff.filter = {0x0002, 0xFFFF, -1};
    fd.fixtures = {ff};
    world.addBody(*floor, fd);
    struct Case {
        physics::Filter filter;
        bool lands;
    };
    std::vector<Case> cases{{{0x0001, 0xFFFF, 0}, true},
                            {{0x0001, 0xFFFD, 0}, false},   // mask leaves out the floor's category
                            {{0x0001, 0xFFFF, -1}, false},  // same negative group: never
                            {{0x0004, 0xFFFF, 1}, true}};
    std::vector<std::shared_ptr<engine::Rect>> boxes;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto box = rect(-300 + 200.0 * i, 250, 20, 20);
        physics::FixtureDef f = physics::FixtureDef::bounds();
        f.filter = cases[i].filter;
        world.addBody(*box, dynamic(f));
        boxes.push_back(box);
    }
    frames(60);
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(boxes[i]->y < 300, cases[i].lands) << "case " << i;
}

}  // namespace

namespace {

// A run after renew() is the run a fresh world gives, whatever bodies came and went before.
TEST_F(PhysicsTest, RenewStartsAfreshOnceEveryBodyIsGone) {
    auto run = [&] {
        auto floor = rect(0, 200, 400, 20);
        world.addBody(*floor, physics::BodyType::Static);
        std::vector<std::shared_ptr<engine::DisplayObject>> boxes;
        for (int i = 0; i < 6; ++i) {
            boxes.push_back(rect(-100 + 37 * i, 60 - 25 * i, 20, 20));
            world.addBody(*boxes.back(), dynamic());
        }
        frames(90);
        std::vector<double> at;
        for (const auto& b : boxes) at.push_back(b->x), at.push_back(b->y), at.push_back(b->rotation);
        for (const auto& b : boxes) b->removeSelf();
        floor->removeSelf();
        return at;
    };
    auto stray = rect(0, 0, 10, 10);
    world.addBody(*stray, dynamic());
    EXPECT_FALSE(world.renew());  // a body is still there
    stray->removeSelf();
    ASSERT_TRUE(world.renew());
    const auto first = run();
    ASSERT_TRUE(world.renew());
    EXPECT_EQ(run(), first);
    EXPECT_NEAR(world.gravity().y, 15, 1e-6);  // kept
}

}  // namespace

// A fixture whose filter meets nothing is given no Box2D fixture, yet its mass counts: a chain of such
// links swings exactly as the same chain of links that could meet things, a type change keeps that mass,
// and such a body falls through the ground.
TEST_F(PhysicsTest, LinksThatMeetNothingSwingExactlyAsLinksThatCouldAndPassThroughTheGround) {
    auto swing = [this](std::uint16_t mask, bool retype) {
        physics::World w(worldDef());
        w.start();
        auto anchor = rect(0, 0, 4, 4);
        physics::BodyPtr prev = w.addBody(*anchor, physics::BodyType::Static);
        std::vector<std::shared_ptr<engine::Rect>> links;
        for (int i = 1; i <= 5; ++i) {
            auto link = rect(20.0 * i, 0, 4, 4);  // small and spaced: no two links ever touch
            physics::BodyDef def = dynamic();
            def.fixtures.push_back(physics::FixtureDef::circle(1, {1, 0}));  // a second piece off the centre
            for (auto& f : def.fixtures) f.filter.maskBits = mask;
            auto body = w.addBody(*link, def);
            if (retype)
                body->setType(physics::BodyType::Kinematic), body->setType(physics::BodyType::Dynamic);
            physics::DistanceJointDef d;
            d.bodyA = prev;
            d.bodyB = body;
            d.anchorA = {20.0 * (i - 1), 0};
            d.anchorB = {20.0 * i, 0};
            w.newDistanceJoint(d);
            prev = body;
            links.push_back(link);
        }
        std::vector<double> path;
        for (int f = 0; f < 90; ++f) {
            frames(w, 1);
            for (const auto& l : links)
                path.push_back(l->x), path.push_back(l->y), path.push_back(l->rotation);
        }
        return std::pair{path, w.bodyOf(*links.back())->mass()};
    };
    const auto [meets, meetsMass] = swing(0xFFFF, false);
    const auto [none, noneMass] = swing(0, false);
    const auto [retyped, retypedMass] = swing(0, true);
    EXPECT_GT(meetsMass, 0);
    EXPECT_EQ(noneMass, meetsMass);
    EXPECT_EQ(retypedMass, meetsMass) << "a type change keeps the mass";
    ASSERT_EQ(none.size(), meets.size());
    bool same = true;
    for (std::size_t i = 0; i < none.size(); ++i)
        same = same && none[i] == meets[i] && retyped[i] == meets[i];
    EXPECT_TRUE(same) << "the same swing, to the bit";

    ground(100);
    auto box = rect(0, 0, 20, 20);
    auto f = physics::FixtureDef::bounds();
    f.filter.maskBits = 0;
    world.addBody(*box, dynamic(f));
    frames(60);
    EXPECT_GT(box->y, 150) << "it meets nothing";
}

// Box2D's own profiling timer, which its step calls some eighty times a frame, reads no clock in a program
// that links the engine's world: its step costs no system time calls.
TEST(PhysicsClock, BoxTwoDsStepTimerReadsNoClock) {
    b2Timer timer;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_EQ(timer.GetMilliseconds(), 0.0f);
}

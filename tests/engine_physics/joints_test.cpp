// Joints: motors in degrees per second, limits, distance springs changed after creation, weld, rope, removal.
#include <algorithm>
#include <cmath>

#include "tests/engine_physics/physics_fixture.hpp"

namespace {

double dist(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Gravity is zero here, so a body moves only through the velocity, impulse or position a test
// gives it and through its joints. Tests that need a fall turn gravity on again themselves. The
// static anchor at the origin serves as body A.
class JointTest : public PhysicsTest {
  protected:
    JointTest() {
        world.setGravity(0, 0);
        anchor = rect(0, 0, 10, 10);
        physics::BodyDef def;
        def.type = physics::BodyType::Static;
        anchorBody = world.addBody(*anchor, def);
    }
    std::shared_ptr<engine::Rect> anchor;
    physics::BodyPtr anchorBody;
};

TEST_F(JointTest, PivotMotorTurnsAtTheSpeedGivenInDegreesPerSecond) {
    auto wheel = circle(0, 0, 15);
    auto body = world.addBody(*wheel, dynamic(physics::FixtureDef::circle(15)));
    // The pivot point is given in world pixels. At the wheel's own centre, the motor spins the
    // wheel in place.
    physics::PivotJointDef def{anchorBody, body, {0, 0}};
    def.isMotorEnabled = true;
    def.motorSpeed = 90;
    def.maxMotorTorque = 10000;
    auto joint = world.newPivotJoint(def);
    // Sixty frames are one second, so 90 degrees per second ends near 90 degrees.
    frames(60);
    EXPECT_NEAR(wheel->rotation, 90, 2);
    EXPECT_NEAR(joint->jointSpeed(), 90, 0.5);
    joint->setMotorSpeed(-180);
    EXPECT_DOUBLE_EQ(joint->motorSpeed(), -180);
    // Another second at -180 leads from 90 to -90.
    frames(60);
    EXPECT_NEAR(wheel->rotation, -90, 4);
    joint->setMotorEnabled(false);
    EXPECT_FALSE(joint->isMotorEnabled());
}

TEST_F(JointTest, PivotLimitsStopTheTurn) {
    // Centred at x = 50 and 100 long, the arm has its left end on the pivot.
    auto arm = rect(50, 0, 100, 10);
    auto body = world.addBody(*arm, dynamic());
    physics::PivotJointDef def{anchorBody, body, {0, 0}};
    def.isLimitEnabled = true;
    def.lowerLimit = -30;
    def.upperLimit = 45;
    auto joint = world.newPivotJoint(def);
    body->setAngularVelocity(720);
    double highest = -1e9;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        highest = std::max(highest, joint->jointAngle());
        // Checked in each frame because the arm may swing back from the upper limit and reach the
        // lower one. The two degrees are slack for the solver.
        EXPECT_GE(joint->jointAngle(), -32);
    }
    EXPECT_NEAR(highest, 45, 2);
    // The limits are put in order before use, since Box2D asserts that the lower one is not above
    // the upper one.
    joint->setRotationLimits(10, -10);  // given the wrong way round
    EXPECT_DOUBLE_EQ(joint->lowerLimit(), -10);
    body->setAngularVelocity(-720);
    // The arm may stand outside the narrower range when it is set, so it gets ten frames to come
    // inside before the checks begin.
    frames(10);
    for (int i = 0; i < 60; ++i) {
        frames(1);
        EXPECT_GE(joint->jointAngle(), -12);
        EXPECT_LE(joint->jointAngle(), 12);
    }
}

TEST_F(JointTest, RigidDistanceJointHoldsItsLength) {
    auto ball = circle(100, 0, 10);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    auto joint =
        world.newDistanceJoint({.bodyA = anchorBody, .bodyB = body, .anchorA = {0, 0}, .anchorB = {100, 0}});
    // No length was given: it comes from the distance between the two anchors.
    EXPECT_DOUBLE_EQ(joint->length(), 100);
    body->setLinearVelocity(0, 300);  // swings round the anchor
    frames(60);
    EXPECT_NEAR(dist({ball->x, ball->y}, {0, 0}), 100, 1);
    joint->setLength(60);
    frames(60);
    EXPECT_NEAR(dist({ball->x, ball->y}, {0, 0}), 60, 1);
}

TEST_F(JointTest, DistanceSpringSettingsChangeAfterCreation) {
    auto ball = circle(100, 0, 10);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    physics::DistanceJointDef def{.bodyA = anchorBody, .bodyB = body, .anchorA = {0, 0}, .anchorB = {100, 0}};
    def.frequency = 1;
    def.dampingRatio = 0.1;
    auto joint = world.newDistanceJoint(def);
    // Moving the display object carries its body along at the next frame, while the joint keeps
    // its rest length of 100.
    ball->x = 200;  // stretched: the spring pulls it back, overshooting with little damping
    // Half a second is half a period at 1 Hz, so the ball has passed the rest length and is near
    // the far end of its swing, well below 150.
    frames(30);
    double swing = ball->x;
    EXPECT_LT(swing, 150);
    joint->setDampingRatio(1);
    joint->setFrequency(4);
    EXPECT_DOUBLE_EQ(joint->dampingRatio(), 1);
    ball->x = 200;
    // Clears the speed left from the first swing, so that the second run starts from rest.
    body->setLinearVelocity(0, 0);
    frames(120);
    EXPECT_NEAR(ball->x, 100, 2);  // critically damped: settles without swinging on
}

TEST_F(JointTest, WeldKeepsTheBodiesTogether) {
    auto plate = rect(40, 0, 40, 10);
    auto body = world.addBody(*plate, dynamic());
    // No handle is kept: the weld has to hold without one.
    world.newWeldJoint({anchorBody, body, {20, 0}});
    // Pushing at the plate's far end both shifts and turns it, so the weld must resist both.
    body->applyLinearImpulse(0, 5, 60, 0);
    frames(60);
    EXPECT_NEAR(plate->x, 40, 1);
    EXPECT_NEAR(plate->y, 0, 1);
    EXPECT_NEAR(plate->rotation, 0, 1);
}

TEST_F(JointTest, RopeLimitsOnlyTheFarDistance) {
    auto ball = circle(50, 0, 10);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    physics::RopeJointDef def{.bodyA = anchorBody, .bodyB = body, .anchorA = {0, 0}, .anchorB = {50, 0}};
    def.maxLength = 120;
    auto rope = world.newRopeJoint(def);
    // Without the rope, half a second at 600 px/s would take the ball from 50 to 350.
    body->setLinearVelocity(600, 0);
    frames(30);
    EXPECT_NEAR(dist({ball->x, ball->y}, {0, 0}), 120, 1.5);
    // 30 px inwards in half a second: from about 120 to 90.
    body->setLinearVelocity(-60, 0);
    frames(30);
    EXPECT_LT(dist({ball->x, ball->y}, {0, 0}), 110);  // slack: free to come closer
    rope->setMaxLength(200);
    EXPECT_DOUBLE_EQ(rope->maxLength(), 200);
}

TEST_F(JointTest, RemovedJointAndJointOfARemovedBodyAreInert) {
    auto ball = circle(100, 0, 10);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    auto joint =
        world.newDistanceJoint({.bodyA = anchorBody, .bodyB = body, .anchorA = {0, 0}, .anchorB = {100, 0}});
    EXPECT_EQ(world.jointCount(), 1u);
    joint->removeSelf();
    EXPECT_EQ(world.jointCount(), 0u);
    body->setLinearVelocity(600, 0);
    frames(30);
    // With the joint gone nothing holds the ball: 100 plus 300 px in half a second is about 400.
    EXPECT_GT(ball->x, 300);

    auto other = circle(0, 100, 10);
    auto otherBody = world.addBody(*other, dynamic(physics::FixtureDef::circle(10)));
    auto pivot = world.newPivotJoint({body, otherBody, {ball->x, ball->y}});
    // Removing the object takes its body along, and the joint with it, although the test still
    // holds handles to both.
    other->removeSelf();
    EXPECT_TRUE(pivot->isRemoved());
    EXPECT_EQ(world.jointCount(), 0u);
    // Calls on a removed joint must do nothing. There is no value to check; getting past them is
    // the test.
    pivot->setMotorSpeed(100);
    pivot->removeSelf();
    EXPECT_EQ(world.newPivotJoint({body, otherBody, {0, 0}}), nullptr);
}

TEST_F(JointTest, JointMadeInsideAnEventWaitsForItsBodies) {
    auto ball = circle(0, 100, 10);
    world.setGravity(0, 15);
    auto floor = rect(0, 300, 400, 20);
    physics::BodyDef fd;
    fd.type = physics::BodyType::Static;
    world.addBody(*floor, fd);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    std::shared_ptr<physics::PivotJoint> joint;
    world.addCollisionListener(*ball, [&](const physics::CollisionEvent& e) {
        // Only the first contact makes a joint; later ones find it set.
        if (e.phase != physics::CollisionPhase::Began || joint) return true;
        auto hat = circle(ball->x, ball->y - 30, 5);
        auto hatBody = world.addBody(*hat, dynamic(physics::FixtureDef::circle(5)));
        // The world is locked during the event, so the joint can be made only after the step, once
        // the hat's body exists. The handle is returned at once all the same.
        joint = world.newPivotJoint({body, hatBody, {ball->x, ball->y}});
        return true;
    });
    frames(60);
    ASSERT_NE(joint, nullptr);
    EXPECT_FALSE(joint->isRemoved());
    // The anchor was set at the ball's centre, so it must still be there after the ball has moved
    // on.
    EXPECT_NEAR(joint->anchorA().x, ball->x, 1);
}

TEST_F(JointTest, JointWhoseBodyGoesBeforeItIsMadeIsDropped) {
    world.setGravity(0, 15);
    auto floor = rect(0, 300, 400, 20);
    world.addBody(*floor, physics::BodyType::Static);
    auto ball = circle(0, 250, 10);
    auto body = world.addBody(*ball, dynamic(physics::FixtureDef::circle(10)));
    std::shared_ptr<physics::PivotJoint> joint;
    world.addCollisionListener(*ball, [&](const physics::CollisionEvent& e) {
        if (e.phase != physics::CollisionPhase::Began || joint) return true;
        auto hat = circle(ball->x, ball->y - 30, 5);
        joint = world.newPivotJoint({body, world.addBody(*hat, dynamic()), {ball->x, ball->y}});
        // Both bodies were valid when the joint was asked for, so the caller already has a handle.
        // It must then report itself removed instead of joining a body that is gone.
        hat->removeSelf();  // gone again before the step is over
        return true;
    });
    frames(60);
    ASSERT_NE(joint, nullptr);
    EXPECT_TRUE(joint->isRemoved());
    EXPECT_EQ(world.jointCount(), 0u);
}

}  // namespace

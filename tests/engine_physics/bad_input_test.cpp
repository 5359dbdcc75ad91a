// Fixtures that cannot be made: one warning each, the rest of the body made, elements keep their numbers.
#include <cmath>
#include <map>
#include <set>

#include "tests/engine_physics/physics_fixture.hpp"

namespace {

TEST_F(PhysicsTest, BadFixturesWarnOnceEachAndTheRestIsBuilt) {
    LogCatcher log;
    auto floor = rect(0, 300, 1, 1);
    floor->name = "track";
    physics::BodyDef def;
    def.type = physics::BodyType::Static;
    std::vector<Vec2> longEdge;  // 12 vertices across the top of a wide strip: split, not dropped
    for (int i = 0; i <= 10; ++i) longEdge.push_back({-250 + 50.0 * i, -10});
    longEdge.push_back({250, 10});
    longEdge.push_back({-250, 10});
    std::vector<Vec2> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({-200 + 30 * std::cos(i * M_PI / 6), 30 * std::sin(i * M_PI / 6)});
    def.fixtures = {
        physics::FixtureDef::polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}}),            // 1: crosses itself
        physics::FixtureDef::polygon(std::vector<double>{0, 0, 5, 0}),                 // 2: two points
        physics::FixtureDef::circle(0),                                                // 3: no radius
        physics::FixtureDef::box(-5, 10),                                              // 4: no size
        physics::FixtureDef::polygon(twelve),                                          // 5: 12-gon, split
        physics::FixtureDef::polygon({{100, -10}, {200, -10}, {200, 10}, {100, 10}}),  // 6: fine
        physics::FixtureDef::polygon(
            {{300, 0}, {330, 0}, {330, 10}, {310, 10}, {310, 30}, {300, 30}}),  // 7: concave
    };
    auto body = world.addBody(*floor, def);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->elementCount(), 7);
    ASSERT_EQ(log.lines.size(), 6u);
    EXPECT_NE(log.lines[0].find("fixture 1 of \"track\""), std::string::npos);
    EXPECT_NE(log.lines[4].find("split"), std::string::npos);

    // Balls dropped on the split 12-gon and on the plain box hit elements 5 and 6.
    std::map<engine::DisplayObject*, std::set<int>> hit;
    world.addCollisionListener(*floor, [&](const physics::CollisionEvent& e) {
        hit[e.other].insert(e.selfElement);
        return true;
    });
    auto a = circle(-200, 200, 5);
    world.addBody(*a, dynamic(physics::FixtureDef::circle(5)));
    auto b = circle(150, 200, 5);
    world.addBody(*b, dynamic(physics::FixtureDef::circle(5)));
    frames(60);
    EXPECT_EQ(hit[a.get()], std::set<int>{5});
    EXPECT_EQ(hit[b.get()], std::set<int>{6});
    EXPECT_LT(a->y, 300);  // held up by the pieces
}

TEST_F(PhysicsTest, BadCallsWarnAndChangeNothing) {
    LogCatcher log;
    auto box = rect(0, 0, 20, 20);
    auto body = world.addBody(*box, dynamic());
    EXPECT_EQ(world.addBody(*box, dynamic()), body);  // one body per object
    auto gone = rect(0, 0, 20, 20);
    gone->removeSelf();
    EXPECT_EQ(world.addBody(*gone, dynamic()), nullptr);
    EXPECT_EQ(world.newPivotJoint({body, body, {0, 0}}), nullptr);
    EXPECT_EQ(world.newDistanceJoint({.bodyA = body, .bodyB = nullptr, .anchorA = {0, 0}, .anchorB = {1, 1}}),
              nullptr);
    auto flat = rect(0, 0, 0, 20);
    world.addBody(*flat, dynamic());  // no size: a body without fixtures
    EXPECT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(world.bodyCount(), 2u);
    frames(5);
}

// Box2D asserts on these; they must reach it as something sane.
TEST_F(PhysicsTest, NotANumberPositionsAndNegativeDampingAreKeptFromBox2D) {
    LogCatcher log;
    auto box = rect(NAN, 0, 20, 20);
    physics::BodyDef def = dynamic();
    def.linearDamping = -3;
    def.angularDamping = NAN;
    auto body = world.addBody(*box, def);
    EXPECT_EQ(log.lines.size(), 1u);
    frames(2);
    EXPECT_NEAR(box->x, 0, 1e-6);
    box->y = NAN;  // code that divided by zero
    frames(2);
    EXPECT_TRUE(std::isfinite(body->position().y));
    body->setAngularDamping(-1);
    box->y = 0;
    frames(2);
    EXPECT_NEAR(body->position().y, 0, 5);
    body->setLinearVelocity(NAN, 0);
    body->applyLinearImpulse(0, INFINITY, 0, 0);
    frames(2);
    EXPECT_TRUE(std::isfinite(box->x) && std::isfinite(box->y));
    EXPECT_EQ(log.lines.size(), 3u);
}

}  // namespace

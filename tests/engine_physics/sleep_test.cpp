// Bodies that sleep once still though their joints never quite close: a bridge of planks on pivots that
// sags onto the ground, as level 15's do.
#include <cmath>

#include "tests/engine_physics/physics_fixture.hpp"

namespace {

class StillSleepTest : public PhysicsTest {
  protected:
    struct Bridge {
        std::vector<std::shared_ptr<engine::Rect>> planks, posts;
    };
    // Seven loose 60 x 20 planks on pivots between two posts, lying on ground that meets their bottoms,
    // with a rope bridge's material and damping, starting at x = `left`.
    Bridge bridge(double left, bool sleepsWhenStill) {
        Bridge b;
        auto g = rect(left + 300, 30, 700, 40);
        world.addBody(*g, physics::BodyType::Static, {physics::FixtureDef::bounds().material(1, 3, 0)});
        std::shared_ptr<engine::Rect> prev;
        for (int i = 1; i <= 9; ++i) {
            const bool end = i == 1 || i == 9;
            auto plank = rect(left + i * 61, 0, 60, 20);
            physics::BodyDef d;
            if (end) {
                d.type = physics::BodyType::Static;
                d.fixtures = {physics::FixtureDef::circle(5).material(1, 3, 0.3)};
                b.posts.push_back(plank);
            } else {
                d.fixtures = {physics::FixtureDef::bounds().material(1, 3, 0.3)};
                d.linearDamping = 5;
                d.angularDamping = 10;
                d.sleepsWhenStill = sleepsWhenStill;
                b.planks.push_back(plank);
            }
            world.addBody(*plank, d);
            if (prev)
                world.newPivotJoint({world.bodyOf(*prev), world.bodyOf(*plank), {prev->x + 30, prev->y}});
            prev = plank;
        }
        return b;
    }
    int awake(const Bridge& b) {
        int n = 0;
        for (const auto& p : b.planks) n += world.bodyOf(*p)->isAwake();
        return n;
    }
    static double lowest(const Bridge& b) {
        double y = -1e9;
        for (const auto& p : b.planks) y = std::max(y, p->y);
        return y;
    }
};

// Box2D never puts such a bridge to sleep (its pivots never close to its tolerance), though nothing on
// it moves; one whose planks sleep when still does, once it has stopped creeping: put to sleep while it
// still crept, it would hold a shape it had not reached (a step at its post for a car to hang on). So in
// the second before it sleeps no plank moves a twentieth of a pixel.
TEST_F(StillSleepTest, ABridgeLyingOnTheGroundSleepsOnceItHasStopped) {
    const Bridge plain = bridge(0, false), sleeper = bridge(5000, true);
    std::vector<std::vector<Vec2>> track;  // the sleeper's planks, a frame at a time
    auto places = [&] {
        std::vector<Vec2> at;
        for (const auto& p : sleeper.planks) at.push_back({p->x, p->y});
        return at;
    };
    track.push_back(places());
    for (; track.size() < 30 * 60 && awake(sleeper) > 0;) {
        frames(1);
        track.push_back(places());
    }
    EXPECT_EQ(awake(sleeper), 0) << "asleep within 30 s";
    ASSERT_GT(track.size(), 61u);
    const auto& secondBefore = track[track.size() - 61];
    for (std::size_t i = 0; i < sleeper.planks.size(); ++i) {
        EXPECT_NEAR(track.back()[i].x, secondBefore[i].x, 0.05) << "plank " << i;
        EXPECT_NEAR(track.back()[i].y, secondBefore[i].y, 0.05) << "plank " << i;
    }
    frames(40 * 60 - static_cast<int>(track.size()));
    EXPECT_EQ(awake(plain), 7) << "Box2D's own rule";
    EXPECT_EQ(awake(sleeper), 0);
}

// Asleep, a bridge follows a post moved by code (the end of a bridge let down), and wakes to take a load
// dropped on it.
TEST_F(StillSleepTest, ASleepingBridgeFollowsItsPostAndWakesUnderALoad) {
    const Bridge lifted = bridge(0, true), loaded = bridge(5000, true);
    frames(30 * 60);
    ASSERT_EQ(awake(lifted) + awake(loaded), 0);
    const double before = lifted.planks.back()->y;
    lifted.posts.back()->y -= 40;
    auto load = rect(loaded.planks[3]->x, loaded.planks[3]->y - 60, 40, 40);
    world.addBody(*load, dynamic(physics::FixtureDef::bounds().material(5, 0.3, 0)));
    frames(60);
    EXPECT_LT(lifted.planks.back()->y - before, -15) << "the plank beside the post came up with it";
    EXPECT_EQ(awake(loaded), 7);
    EXPECT_NEAR(load->y, loaded.planks[3]->y - 30, 1) << "the load rests on the bridge";
}

}  // namespace

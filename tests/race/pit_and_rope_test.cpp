// How level 15's ball pit and level 18's roped gold ball feel to a player, through the physics world: the
// pit carries the car, and the roped ball is pulled along by the car and swings round it. (The pit's return
// of a ball is in friction_test and driven_rules_test.)
#include <cmath>

#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/boss_battle.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;

class StubResults : public engine::Scene {};

class PitAndRope : public RaceTest {
  protected:
    PitAndRope() {
        placeholder::registerPlaceholderScenes();
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [] { return std::make_unique<StubResults>(); });
    }
    engine::physics::World& world() { return engine::physics::World::current(); }
    // Level 15 past GO, its pit filled and left alone for `settleMs`.
    void pitRace(double settleMs) {
        enter(15);
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
        h->advance(settleMs);
        ASSERT_EQ(static_cast<int>((*race().kind<race::Bridges>()).pitBalls.size()),
                  race().levelLoad->ballPit.front().count);
    }
    // The car set down still, level, with its body at (x, y).
    void setCarDown(double x, double y) {
        auto& r = race();
        const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
        r.bodyGroup->rotation = 0;
        for (const auto& p : {r.bodyGroup, r.backWheel, r.frontWheel}) p->x += dx, p->y += dy;
        for (auto* b : {&r.bodyPhys, &r.backWheelPhys, &r.frontWheelPhys})
            if (*b) (*b)->setLinearVelocity(0, 0), (*b)->setAngularVelocity(0);
    }
    double lowestPitBallTop() {
        double top = -1e9;
        for (const auto& b : (*race().kind<race::Bridges>()).pitBalls)
            top = std::max(top, b->y - race().levelLoad->ballPit[0].radius);
        return top;
    }
    double highestPitBallTop() {
        double top = 1e9;
        for (const auto& b : (*race().kind<race::Bridges>()).pitBalls)
            top = std::min(top, b->y - race().levelLoad->ballPit[0].radius);
        return top;
    }
    // Level 18's fight as its start makes it, the car beside the gold ball and roped to it (or, without
    // `rope`, clear of it).
    race::BossBattle& ropedFight(bool rope = true) {
        enter({.level = 18, .kind = RaceKind::Battle, .circuit = 1, .seed = 7});
        h->advance(1100);
        auto* b = race::bossBattle();
        if (!b) throw std::runtime_error("no battle");
        globals().coinsCollected = 100000;
        race().gameIsActive = RaceActivity::Running;
        race().bossFightStarted = true;
        b->cyclePig();
        h->frames(2);
        race().gravityMode = "zeroGravity";
        world().setGravity(0, 0);
        // Beside the ball, as when the car has just touched it (or well clear of it).
        setCarDown(b->goldBall->x - (rope ? 140 : 600), b->goldBall->y);
        h->frames(1);
        if (rope && !race::makeRope(*b, b->goldBall, 0)) throw std::runtime_error("no rope");
        return *b;
    }
    // The car pushed away from the ball for `frames` by a steady thrust; its speed then.
    double pushedSpeed(int frames) {
        auto& r = race();
        const double thrust = 8 * (r.bodyPhys->mass() + r.backWheelPhys->mass() + r.frontWheelPhys->mass());
        for (int f = 0; f < frames; ++f) {
            r.bodyPhys->applyForce(-thrust, 0, r.bodyPhys->position().x, r.bodyPhys->position().y);
            h->frames(1);
        }
        return length({r.bodyPhys->linearVelocity().x, r.bodyPhys->linearVelocity().y});
    }
    engine::Vec2 carAt() { return {race().bodyGroup->x, race().bodyGroup->y}; }
    static double length(engine::Vec2 v) { return std::hypot(v.x, v.y); }
};

// Left alone, the pit comes to rest and sleeps, though the coins over it bob without end: Box2D steps no
// ball of it until something touches it.
TEST_F(PitAndRope, APitLeftAloneSleepsUnderItsBobbingCoins) {
    pitRace(40000);
    int awake = 0;
    for (const auto& b : (*race().kind<race::Bridges>()).pitBalls) awake += world().bodyOf(*b)->isAwake();
    EXPECT_EQ(awake, 0);
}

// Left alone, the level's bridges come to rest and sleep, bridge 5, which lies on the ground at one end
// where Box2D's solver never closes its pivots, and bridge 2 under the start included. (The car is taken
// out of the world.)
TEST_F(PitAndRope, BridgesLeftAloneSleepWhereTheyLie) {
    pitRace(0);
    for (auto* b : {&race().bodyPhys, &race().backWheelPhys, &race().frontWheelPhys})
        if (*b) (*b)->setActive(false);
    h->advance(40000);
    const auto& bridges = race().levelLoad->bridges;
    const auto& planks = (*race().kind<race::Bridges>()).bridgePlanks;
    ASSERT_EQ(bridges.size(), 5u);
    std::size_t first = 0;
    for (std::size_t k = 0; k < bridges.size(); first += static_cast<std::size_t>(bridges[k].count), ++k) {
        int awake = 0;
        for (int i = 1; i < bridges[k].count - 1; ++i)  // the end planks are static
            awake += world().bodyOf(*planks[first + static_cast<std::size_t>(i)])->isAwake();
        EXPECT_EQ(awake, 0) << "bridge " << k + 1;
    }
    ASSERT_EQ(first, planks.size());
}

// The car dropped onto the middle of the settled pit rests on the balls, not on the floor beneath them,
// and the balls under it give way: they move, sleeping or not. (The bridge over the pit is set aside, so
// the car comes down on the balls themselves.)
TEST_F(PitAndRope, TheSettledPitTakesTheCarsWeight) {
    pitRace(40000);
    const auto& pit = race().levelLoad->ballPit.front();
    for (const auto& p : (*race().kind<race::Bridges>()).bridgePlanks)
        if (std::abs(p->x - pit.x) < 400 && std::abs(p->y - pit.y) < 400)
            if (auto body = world().bodyOf(*p)) body->setActive(false);
    std::vector<engine::Vec2> before;
    for (const auto& b : (*race().kind<race::Bridges>()).pitBalls) before.push_back({b->x, b->y});
    const double floorY = lowestPitBallTop() + 2 * pit.radius;  // the pit's floor, under its lowest ball
    const double dropY = highestPitBallTop() - 60;              // the car just over the heap
    setCarDown(pit.x + pit.count / 2.0, dropY);
    h->advance(2500);
    const double wheelBottom = std::max(race().backWheel->y, race().frontWheel->y) + 17;
    EXPECT_LT(wheelBottom, floorY - pit.radius) << "the wheels stand on the balls, above the floor";
    EXPECT_GT(race().bodyGroup->y, dropY) << "the car came down onto them";
    // The trench holds the balls close, so they shift by less than a pixel, but they shift.
    int moved = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        moved += length({(*race().kind<race::Bridges>()).pitBalls[i]->x - before[i].x,
                         (*race().kind<race::Bridges>()).pitBalls[i]->y - before[i].y}) > 0.2;
    EXPECT_GE(moved, 2) << "the balls under the car give way";
}

// The car driven away from the roped ball pulls it along once the rope is taut, the rope never longer than
// its 31 links of 10 px (and their give); driven across the rope, it swings the ball round behind it.
TEST_F(PitAndRope, TheRopedGoldBallIsPulledAlongAndSwings) {
    auto& b = ropedFight();
    h->advance(500);
    const double maxLength = 31 * 10 * 1.1;  // the links stretch a little under the pull
    auto arm = [&] { return engine::Vec2{b.goldBall->x - carAt().x, b.goldBall->y - carAt().y}; };
    auto driveFor = [&](engine::Vec2 v, int frames, double& longest) {
        for (int f = 0; f < frames; ++f) {
            for (auto* p : {&race().bodyPhys, &race().backWheelPhys, &race().frontWheelPhys})
                (*p)->setLinearVelocity(v.x, v.y), (*p)->setAngularVelocity(0);
            h->frames(1);
            longest = std::max(longest, length(arm()));
        }
    };
    double longest = 0;
    const engine::Vec2 start{b.goldBall->x, b.goldBall->y};
    driveFor({-300, 0}, 90, longest);  // 450 px to the left, away from the ball
    EXPECT_LT(b.goldBall->x - start.x, -100) << "the car pulls the ball after it";
    EXPECT_LT(longest, maxLength) << "held by the rope";
    const double before = std::atan2(arm().y, arm().x);
    driveFor({0, 300}, 40, longest);  // across the rope
    const double turned = std::remainder(std::atan2(arm().y, arm().x) - before, 2 * M_PI);
    EXPECT_LT(turned, -0.3) << "the ball swings round behind the car";
    EXPECT_LT(longest, maxLength);
}

// What a player sees of the rope while the car tows and swings the ball: 30 steel balls in a chain from the
// car to the ball, none farther from the next than a stretched link.
TEST_F(PitAndRope, TheDrawnChainJoinsTheCarToTheBall) {
    auto& b = ropedFight();
    ASSERT_TRUE(b.rope);
    ASSERT_EQ(b.rope->numChildren(), 30u);
    h->advance(500);
    double widest = 0;
    int worstFrame = -1;
    auto check = [&](int frame) {
        std::vector<engine::Vec2> chain{carAt()};
        for (const auto& link : b.rope->children()) chain.push_back({link->x, link->y});
        chain.push_back({b.goldBall->x, b.goldBall->y});
        for (std::size_t i = 1; i < chain.size(); ++i) {
            const double gap = length({chain[i].x - chain[i - 1].x, chain[i].y - chain[i - 1].y});
            if (gap > widest) widest = gap, worstFrame = frame;
        }
    };
    int frame = 0;
    for (engine::Vec2 v : {engine::Vec2{-300, 0}, engine::Vec2{0, 300}, engine::Vec2{300, -200}}) {
        for (int f = 0; f < 60; ++f, ++frame) {
            for (auto* p : {&race().bodyPhys, &race().backWheelPhys, &race().frontWheelPhys})
                (*p)->setLinearVelocity(v.x, v.y), (*p)->setAngularVelocity(0);
            h->frames(1);
            check(frame);
        }
    }
    EXPECT_LT(widest, 10 * 1.5) << "at frame " << worstFrame;
    for (const auto& link : b.rope->children()) EXPECT_TRUE(link->isVisible && link->alpha > 0);
}

// The rope is light beside the car: towing the ball, the boost still brings the car to most of the speed
// it reaches alone (a rope several times the car's weight held a towing car to a crawl).
TEST_F(PitAndRope, ARopedCarStillGathersSpeed) {
    auto& b = ropedFight(false);
    const double alone = pushedSpeed(90);
    ASSERT_GT(alone, 100) << "the thrust moves the car";
    ASSERT_FALSE(race().jointMade);
    setCarDown(b.goldBall->x - 140, b.goldBall->y);
    world().bodyOf(*b.goldBall)->setLinearVelocity(0, 0);
    h->frames(1);
    ASSERT_TRUE(race::makeRope(b, b.goldBall, 0));
    h->frames(1);
    const double towing = pushedSpeed(90);
    EXPECT_GT(towing, 0.75 * alone) << "alone " << alone << " px/s";
    EXPECT_LT(length({b.goldBall->x - carAt().x, b.goldBall->y - carAt().y}), 31 * 10 * 1.1)
        << "the ball came along";
}

// A hit throws the gold ball off the boss at up to 2000 px/s; the arena is a room (roof, walls, deck), so
// thrown at the roof, a wall or along the deck from the boss's spots over the deck, the ball stays where
// the car can fetch it (with an open top it flew to the cave's ceiling, 2000 px up, and past the deck's
// ends onto the lower deck).
TEST_F(PitAndRope, AStruckGoldBallStaysInTheArenaRoom) {
    struct Throw {
        engine::Vec2 from, velocity;
    };
    const Throw throws[] = {
        {{-980, -3167}, {-114, -1557}},   // up from spot 4, as a hit threw it in a lost race
        {{980, -3167}, {700, -1800}},     // up and right from spot 1
        {{0, -3100}, {-2000, 60}},        // left along the deck from spot 5
        {{-980, -3167}, {-1400, -1400}},  // into the top left corner, over the way in
    };
    auto& b = ropedFight(false);
    for (const Throw& t : throws) {
        SCOPED_TRACE(testing::Message() << "from (" << t.from.x << ", " << t.from.y << ") at ("
                                        << t.velocity.x << ", " << t.velocity.y << ")");
        auto* ball = world().bodyOf(*b.goldBall).get();
        ASSERT_NE(ball, nullptr);
        b.goldBall->x = t.from.x, b.goldBall->y = t.from.y;
        h->frames(1);
        ball->setLinearVelocity(t.velocity.x, t.velocity.y);
        double top = 0, left = 0, right = 0;
        for (int f = 0; f < 180; ++f) {
            h->frames(1);
            top = std::min(top, b.goldBall->y), left = std::min(left, b.goldBall->x);
            right = std::max(right, b.goldBall->x);
        }
        EXPECT_GT(top, -3880) << "under the roof";
        EXPECT_GT(left, -1440) << "inside the left wall";
        EXPECT_LT(right, 1440) << "inside the right wall";
        EXPECT_LT(b.goldBall->y, -2820) << "over the deck";
    }
}

}  // namespace
}  // namespace qv::racetest

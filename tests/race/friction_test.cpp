// Surface grip by gravity, view rotation and split wheels; the ball pit's return.
#include "engine/display/display.hpp"
#include "engine/time/transition.hpp"
#include "race/level_objects.hpp"
#include "race/surface_friction.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

// One case of the table: ground and ceiling are what surfaceFriction must return with its first
// argument false and true. An empty optional expects no value at all, which differs from an
// expected 0.0.
struct Row {
    const char* name;
    race::GripState s;
    std::optional<double> ground, ceiling;
};

// Builds a state with the wheels on different surfaces: bwCeiling and fwGround are set, so a case
// differs from another only in the arguments it passes.
race::GripState split(bool gravityOn, bool zero = false, bool rotationLevel = false, double rotation = 0) {
    race::GripState s;
    s.zeroGravity = zero;
    s.rotationLevel = rotationLevel;
    s.rotation = rotation;
    s.gravityOn = gravityOn;
    s.bwCeiling = true;
    s.fwGround = true;
    return s;
}

}  // namespace

TEST(SurfaceFriction, ByGravityViewAndWheels) {
    // Clearing bwCeiling and setting bwGround puts both wheels on the ground, so this state shows
    // that gravityOn alone forces no value.
    race::GripState together = split(true);
    together.bwCeiling = false;
    together.bwGround = true;
    race::GripState zeroTogether = together;
    zeroTogether.zeroGravity = true;
    const std::nullopt_t same = std::nullopt;
    // A rotation that counts as upturned swaps the two answers: split(true) gives no value and
    // 0.0, and the same state at 180 gives 0.0 and no value. The cases at 0 and 90 fix both limits
    // as upturned, with 45 between them upright. Zero gravity overrides both rotation and wheels.
    const Row rows[] = {
        {"zero gravity", zeroTogether, 0.15, 0.15},
        {"zero gravity in a rotation race, split", split(false, true, true, 180), 0.15, 0.15},
        {"split, gravity to the floor", split(true), same, 0.0},
        {"split, gravity flipped", split(false), 0.0, same},
        {"wheels together", together, same, same},
        {"rotation 180, split, gravityOn", split(true, false, true, 180), 0.0, same},
        {"rotation 180, split, flipped", split(false, false, true, 180), same, 0.0},
        {"rotation 45 (upright), split, gravityOn", split(true, false, true, 45), same, 0.0},
        {"rotation exactly 90 counts as upturned", split(true, false, true, 90), 0.0, same},
        {"rotation exactly 0 counts as upturned", split(true, false, true, 0), 0.0, same},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(race::surfaceFriction(false, r.s), r.ground) << r.name;
        EXPECT_EQ(race::surfaceFriction(true, r.s), r.ceiling) << r.name;
    }
}

class BallPit : public RaceTest {
  protected:
    BallPit() { placeholder::registerPlaceholderScenes(); }
};

TEST_F(BallPit, ABallFadesOutAndIsBackInThePitAndAPauseHoldsOnlyTheFade) {
    enter(15);
    ASSERT_FALSE(race().levelLoad->ballPit.empty());
    const auto& pit = race().levelLoad->ballPit.front();
    // The ball starts 900 to the side of the pit at the pit's own y, so its x alone tells whether
    // it has been brought back.
    auto ball = engine::display::newCircle(race().levelObjectsMiddle.get(), pit.x + 900, pit.y, 10);
    race::returnBall(race(), ball);
    h->advance(1500);
    engine::transition::pause(std::string("pause"));
    // These 5000 ms must not count: the fade has run 1500 ms before them and reaches 2900 ms after
    // the next 1400, still short of its end.
    h->advance(5000);
    EXPECT_GT(ball->alpha, 0.3) << "the fade holds";
    engine::transition::resume(std::string("pause"));
    h->advance(1400);
    EXPECT_NEAR(ball->x, pit.x + 900, 1e-6) << "not before the fade ends";
    h->advance(250);  // the fade's end, 20 ms back into the pit, 20 ms to show again, frame by frame
    EXPECT_DOUBLE_EQ(ball->x, pit.x);
    EXPECT_DOUBLE_EQ(ball->y, pit.y);
    EXPECT_DOUBLE_EQ(ball->alpha, 1);
}

// The level objects' own return sensors carry the rule from GO on: a pit ball that reaches one fades out;
// before GO it stays.
TEST_F(BallPit, APitBallInALevelsReturnSensorFadesFromGoOn) {
    enter(15);
    h->advance(6000);  // the car built, the pit filled
    auto* objects = race().kind<race::Bridges>();
    // Two balls are needed so that front and back are different ones: the first is tried before
    // GO, the second after it.
    ASSERT_TRUE(objects && objects->ballSensorL && objects->pitBalls.size() >= 2);
    auto early = objects->pitBalls.front(), late = objects->pitBalls.back();
    ASSERT_TRUE(early && late);
    early->x = objects->ballSensorL->x;
    early->y = objects->ballSensorL->y;
    h->advance(1500);
    EXPECT_DOUBLE_EQ(early->alpha, 1) << "not before GO";
    // The frame limit turns a race that never starts into a failed assertion below instead of an
    // endless loop.
    for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
    ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    late->x = objects->ballSensorR->x;
    late->y = objects->ballSensorR->y;
    h->advance(1500);
    EXPECT_LT(late->alpha, 0.9);
}

}  // namespace qv::racetest

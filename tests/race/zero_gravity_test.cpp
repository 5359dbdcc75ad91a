// Zero gravity through the real race on level 4: the stick's aim and push in each view, the boost's hold
// on the car's turn and its flames, the aim following the car at rest, the start verdicts, the surge zone.
#include <cmath>
#include <string>
#include <vector>

#include "race/driving.hpp"
#include "race/thumb_dial.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;
constexpr int kStick = 7, kBoost = 8;

class ZeroGravityTest : public RaceTest {
  protected:
    ZeroGravityTest() { placeholder::registerPlaceholderScenes(); }
    race::Drive& drive() {
        auto* d = race::currentDrive();
        if (!d) throw std::runtime_error("no drive");
        return *d;
    }
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    void toCountdown(double ms) {
        for (int i = 0; i < 2000 && drive().countdownStartedAt < 0; ++i) h->frames(1);
        ASSERT_GE(drive().countdownStartedAt, 0);
        while (h->now() < drive().countdownStartedAt + ms) h->frames(1);
    }
    // The stick pushed to its rim toward `deg` (clockwise from up), as a finger drags it.
    void aim(double deg) {
        const engine::Vec2 c = drive().stick->group()->localToContent({0, 0});
        const double a = deg * 3.14159265358979323846 / 180;
        if (!stickDown_) h->touchAt(c.x, c.y, TouchPhase::Began, kStick), stickDown_ = true;
        h->touchAt(c.x + 200 * std::sin(a), c.y - 200 * std::cos(a), TouchPhase::Moved, kStick);
    }
    // Lets the stick go and waits for its spring-back.
    void letGo() {
        const engine::Vec2 c = drive().stick->group()->localToContent({0, 0});
        h->touchAt(c.x, c.y, TouchPhase::Ended, kStick), stickDown_ = false;
        for (int i = 0; i < 20 && drive().stick->getPercent() > 0; ++i) h->frames(1);
        ASSERT_EQ(drive().stick->getPercent(), 0);
    }
    void boost(bool down) {
        ASSERT_TRUE(h->touch("gasButton", down ? TouchPhase::Began : TouchPhase::Ended, kBoost));
    }
    engine::Vec2 velocity() const { return race::currentRace()->bodyPhys->linearVelocity(); }
    double bodyRotation() { return race().bodyGroup->rotation; }
    double arrowRotation() { return drive().gasBoost->rotation; }
    bool stickDown_ = false;
};

// D's direction for an angle, as a unit vector.
engine::Vec2 along(double deg) {
    const engine::Vec2 d = race::diamond(deg, 1);
    const double n = std::hypot(d.x, d.y);
    return {d.x / n, d.y / n};
}

}  // namespace

// The stick held with the boost: the car turns by the view's rule and is pushed so it moves on the screen
// the way the stick points; the boost holds the car's turn and plays its flames.
TEST_F(ZeroGravityTest, BoostTurnsAndPushesByTheView) {
    struct Case {
        launch::RaceStyleKind style;
        double stick;   // the stick's direction
        double body;    // the body's rotation it gives (rotation levels: before the view's turn is taken off)
        double waitMs;  // after GO, for the rotating view to turn
    };
    const Case cases[] = {
        {launch::RaceStyleKind::Normal, 90, 90, 0},
        {launch::RaceStyleKind::Mirror, 90, -90, 0},
        {launch::RaceStyleKind::Invert, 135, 45, 0},
        {launch::RaceStyleKind::Rotation, 90, 90, 10100},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.style));
        enter(launch::RaceSetup{.level = 4, .style = k.style});
        toGo();
        h->advance(k.waitMs);
        const double view = race().rotation;
        if (k.style == launch::RaceStyleKind::Rotation) {
            ASSERT_GT(view, 20);
        }
        boost(true);
        aim(k.stick);
        h->frames(1);
        const double want = k.body - (k.style == launch::RaceStyleKind::Rotation ? view : 0);
        EXPECT_NEAR(bodyRotation(), want, 0.01);
        EXPECT_TRUE(race().bodyPhys->isFixedRotation());
        EXPECT_EQ(race().body3->sequence(), "boosting");
        const engine::Vec2 v0 = velocity();
        h->frames(10);
        const engine::Vec2 v1 = velocity();
        const engine::Vec2 dv{v1.x - v0.x, v1.y - v0.y};
        const double n = std::hypot(dv.x, dv.y);
        ASSERT_GT(n, 1) << "pushed";
        // The push is along D of the world direction the view makes of the stick.
        engine::Vec2 dir = along(k.stick);
        if (k.style == launch::RaceStyleKind::Mirror) dir.x = -dir.x;
        if (k.style == launch::RaceStyleKind::Invert) dir.y = -dir.y;
        if (k.style == launch::RaceStyleKind::Rotation) dir = along(want);
        EXPECT_GT((dv.x * dir.x + dv.y * dir.y) / n, 0.95) << dv.x << ", " << dv.y;
        if (k.style != launch::RaceStyleKind::Rotation) {
            EXPECT_NEAR(arrowRotation(), k.stick, 1e-6);
        }
        boost(false);
        letGo();
        h->frames(1);
        EXPECT_FALSE(race().bodyPhys->isFixedRotation());
        EXPECT_EQ(race().body3->sequence(), "noBoost");
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// While the race waits (the countdown) the stick and boost turn the car but nothing pushes it.
TEST_F(ZeroGravityTest, NoPushBeforeGo) {
    enter(4);
    toCountdown(500);
    ASSERT_EQ(race().gameIsActive, RaceActivity::Held);
    boost(true);
    aim(90);
    h->frames(20);  // the turn may knock the body off the rock it rested on
    EXPECT_NEAR(bodyRotation(), 90, 0.01);
    const engine::Vec2 v0 = velocity();
    h->frames(30);
    ASSERT_EQ(race().gameIsActive, RaceActivity::Held);
    const engine::Vec2 v1 = velocity();
    EXPECT_LT(std::hypot(v1.x - v0.x, v1.y - v0.y), 0.5);
}

// Aiming without the boost: the shared aim takes the stick's whole degrees, the car turns to it and is held
// there; at rest the car turns freely and the aim and arrow follow it, by the view's rule.
TEST_F(ZeroGravityTest, AimWithoutBoostAndTheAimFollowingTheCar) {
    struct Case {
        launch::RaceStyleKind style;
        double body;                      // body rotation for the stick at 90
        double angleOf(double r) const {  // the shared aim for a body at rest at r
            if (style == launch::RaceStyleKind::Mirror) return -r;
            if (style == launch::RaceStyleKind::Invert) return 180 - r;
            return r;
        }
    };
    const Case cases[] = {{launch::RaceStyleKind::Normal, 90},
                          {launch::RaceStyleKind::Mirror, -90},
                          {launch::RaceStyleKind::Invert, 90}};
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.style));
        enter(launch::RaceSetup{.level = 4, .style = k.style});
        toGo();
        aim(90);
        h->frames(1);
        EXPECT_DOUBLE_EQ(race().angle, 90);
        EXPECT_NEAR(bodyRotation(), k.body, 0.01);
        EXPECT_NEAR(arrowRotation(), 90, 1e-6);
        EXPECT_TRUE(race().bodyPhys->isFixedRotation());
        EXPECT_EQ(race().body3->sequence(), "noBoost");
        letGo();
        h->frames(30);
        EXPECT_FALSE(race().bodyPhys->isFixedRotation());
        const double r = bodyRotation();
        EXPECT_NEAR(race().angle, k.angleOf(r), 0.01);
        EXPECT_NEAR(arrowRotation(), k.angleOf(r), 0.01);
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// A rotating view: the aim notes the view's turn when the stick last aimed, and at rest the aim adds the
// view's turn since then while the arrow shows the car as the turned view does.
TEST_F(ZeroGravityTest, RotatingViewKeepsTheTurnSinceTheLastAim) {
    enter(launch::RaceSetup{.level = 4, .style = launch::RaceStyleKind::Rotation});
    toGo();
    h->advance(4000);
    aim(90);
    h->frames(1);
    // The view turns a little later in each frame than the stick reads it.
    const double aimedAt = drive().aimViewRotation;
    EXPECT_NEAR(aimedAt, race().rotation, 0.1);
    EXPECT_NEAR(bodyRotation(), 90 - aimedAt, 0.01);
    EXPECT_NEAR(arrowRotation(), 90, 1e-6);
    letGo();
    const double lastAim = drive().aimViewRotation;  // the spring-back still aims
    h->advance(4000);
    h->frames(1);
    double delta = race().rotation - lastAim;
    if (delta < 0) delta += 360;
    ASSERT_GT(delta, 5);
    EXPECT_NEAR(drive().rotateDelta, delta, 0.1);
    EXPECT_NEAR(race().angle, bodyRotation() + drive().rotateDelta, 0.01);
    EXPECT_NEAR(arrowRotation(), race().rotation + bodyRotation(), 0.1);
}

// A start verdict is spent on the frame after it is raised, even when the boost was let go meanwhile.
TEST_F(ZeroGravityTest, StartVerdictsDoNotWaitForTheBoost) {
    struct Case {
        double pressAt;
        bool perfect;
    };
    for (const Case& k : {Case{2500, true}, Case{500, false}}) {
        SCOPED_TRACE(k.perfect);
        enter(4);
        toCountdown(k.pressAt);
        boost(true);
        toGo();
        for (int i = 0; i < 5 && !race().perfectStart && !race().wipeOutStart; ++i) h->frames(1);
        ASSERT_TRUE(k.perfect ? race().perfectStart : race().wipeOutStart);
        boost(false);
        const engine::Vec2 v0 = race().backWheelPhys->linearVelocity();
        h->frames(1);
        EXPECT_FALSE(race().perfectStart);
        EXPECT_FALSE(race().wipeOutStart);
        if (k.perfect) {
            EXPECT_EQ(race().boosted, 0);
            const engine::Vec2 v1 = race().backWheelPhys->linearVelocity();
            EXPECT_GT(std::hypot(v1.x - v0.x, v1.y - v0.y), 1.0);
        } else {
            EXPECT_DOUBLE_EQ(race().bodyPhys->linearDamping(), 30);
            h->advance(2100);
            EXPECT_DOUBLE_EQ(race().bodyPhys->linearDamping(), 0.75);
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// The surge zone over the boost zone: a second press within 300 ms fires one surge, paid from the tank,
// and none fires for 1000 ms after it, nor with the tank empty.
TEST_F(ZeroGravityTest, SurgeZonePairsWithinTheirTimes) {
    struct Case {
        const char* what;
        int fill;
        std::vector<double> gaps;  // ms before each press after the first
        int surges;
    };
    const Case cases[] = {
        {"two presses 200 ms apart", 3, {200}, 1},
        {"three presses within 300 ms", 3, {100, 100}, 1},
        {"two presses 400 ms apart", 3, {400}, 0},
        {"an empty tank", 0, {200}, 0},
        {"a second pair within 1000 ms of a surge", 3, {200, 500, 200}, 1},
        {"a second pair after 1000 ms", 3, {200, 1100, 200}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        globals().carTable(globals().CAR_SELECTION).NITRO_FILL = k.fill;
        enter(4);
        toGo();
        const std::string tank = race().nitroText->text();
        auto press = [&] {
            ASSERT_TRUE(h->touch("surgeButton", TouchPhase::Began, kBoost));
            h->frames(1);
            ASSERT_TRUE(h->touch("surgeButton", TouchPhase::Ended, kBoost));
        };
        press();
        for (double gap : k.gaps) {
            h->advance(gap);
            press();
        }
        EXPECT_EQ(race().nitroLeft, k.fill - k.surges);
        EXPECT_EQ(globals().nitrosUsed, k.surges);
        if (k.surges == 0) {
            EXPECT_EQ(race().nitroText->text(), tank);
        } else {
            EXPECT_EQ(race().nitroText->text(), "= " + std::to_string(k.fill - k.surges));
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// The gravity button flips gravity in every race state but the end, so also during the countdown; the
// tutorial holds it until its lesson teaches it.
TEST_F(ZeroGravityTest, GravityButtonDuringTheCountdownAndTheTutorialsLock) {
    enter(3);
    toCountdown(500);
    ASSERT_EQ(race().gameIsActive, RaceActivity::Held);
    const bool floor = race().gravityOn;
    ASSERT_TRUE(h->tap("gravity", 3));
    EXPECT_NE(race().gravityOn, floor) << "a press in the countdown flips";
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter(launch::RaceSetup{.level = 1, .kind = launch::RaceKind::Tutorial});
    passTutorialIntro();
    ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    ASSERT_FALSE(globals().gravityButtonHit);
    ASSERT_TRUE(race().gravityOn);
    ASSERT_TRUE(h->tap("gravity", 3));
    EXPECT_TRUE(race().gravityOn) << "the tutorial's lesson has not taught it yet";
    EXPECT_EQ(race().gravityFlipped, 0);
    globals().gravityButtonHit = true;  // what the lesson's sensor sets
    ASSERT_TRUE(h->tap("gravity", 3));
    EXPECT_FALSE(race().gravityOn);
    EXPECT_EQ(race().gravityFlipped, 1);
}

}  // namespace qv::racetest

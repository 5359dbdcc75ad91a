// The tutorial's path blocks on level 1 as a new player meets them: driven into with the pedals through the
// real race, each bars the way until its lesson is done, and the last three stay for the whole race.
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/sensor_rules.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;
using launch::RaceKind;

class TutorialPath : public RaceTest {
  protected:
    TutorialPath() {
        placeholder::registerPlaceholderScenes();
        enter({.level = 1, .kind = RaceKind::Tutorial});
        passTutorialIntro();
    }
    engine::DisplayObject* sensor(const std::string& type) {
        for (const auto& s : race().kind<race::TutorialSensors>()->tutorialSensors)
            if (race::objType(s.get()) == type) return s.get();
        return nullptr;
    }
    double carX() { return race().bodyGroup->x; }
    bool talking() { return !globals().tutorialGroup.expired(); }
    bool gone(const char* name) {
        auto* o = h->find(name);
        return !o || o->isRemoved();
    }
    // The car set down at rest with its middle at (x, y), upside down when `ceiling`.
    void setCarAt(double x, double y, bool ceiling = false) {
        auto& r = race();
        const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
        for (const auto& part : {r.bodyGroup, r.backWheel, r.frontWheel}) part->x += dx, part->y += dy;
        if (ceiling) {
            r.bodyGroup->rotation = 180;
            for (const auto& w : {r.backWheel, r.frontWheel}) w->y = 2 * y - w->y, w->x = 2 * x - w->x;
        }
        for (const auto& body : {r.bodyPhys, r.backWheelPhys, r.frontWheelPhys})
            if (body) body->setLinearVelocity(0, 0), body->setAngularVelocity(0);
    }
    // Gravity turned by the player's button (it works once the gravity lesson has begun).
    void turnGravity() {
        ASSERT_TRUE(h->tap("gravity"));
        h->frames(2);
    }
    // Holds a pedal for `ms` of race time, tapping each tutorial dialog away once it takes taps; returns
    // the lessons' dialogs it met (their keys in kDialogs), in order.
    std::vector<std::string> drive(const char* pedal, double ms) {
        std::vector<std::string> met;
        h->touch(pedal, TouchPhase::Began, 1);
        for (double t = 0; t < ms; t += 100) {
            h->advance(100);
            if (!talking()) continue;
            for (const auto& [key, text] : kDialogs)
                if (h->showsText(text)) met.push_back(key);
            h->advance(1500);
            h->touch(pedal, TouchPhase::Ended, 1);
            h->tap("bgBlurTutorialTalk");
            h->frames(1);
            h->touch(pedal, TouchPhase::Began, 1);
        }
        h->touch(pedal, TouchPhase::Ended, 1);
        h->advance(300);
        return met;
    }
    static inline const std::pair<const char*, const char*> kDialogs[] = {
        {"go back left",
         "Nice Job!\n\n\nNow press and hold the Arrow on the left side of the screen to go back over to the "
         "left."},
        {"go right again", "Very Nice!\n\nNow let's go back over to the right."},
        {"gravity on",
         "\n\nGood! Now for the Important Part!!!\n\n\nYour Gravity Button has been activated.\n\nTap the "
         "Gravity Button to invert gravity.  Tap again to invert back."},
        {"surge reminder", "To continue, Double Tap the Right or Left arrow to Surge Right or Left."},
        {"surge passed", "\n\nFantastic!\n\nYou're catching on!\n\n\nLet\u2019s keep going."},
    };
};

}  // namespace

TEST_F(TutorialPath, TheTunnelStaysShutUntilTheGravityLessonBegins) {
    ASSERT_TRUE(h->find("pathBlock1"));
    // Right from the start: past sensor 1 and up the climb, where the block shuts the tunnel.
    EXPECT_EQ(drive("gasButton", 9000), std::vector<std::string>{"go back left"});
    EXPECT_GT(carX(), sensor("tutSense1")->x);
    EXPECT_LT(carX(), 1595) << "the block leaves the car no way into the tunnel";
    EXPECT_TRUE(globals().firstSensorHit);
    // Back left to sensor 2, then right to sensor 1 again: the gravity lesson opens the tunnel.
    EXPECT_EQ(drive("brakeButton", 7000), std::vector<std::string>{"go right again"});
    EXPECT_FALSE(globals().gravityButtonHit);
    EXPECT_EQ(drive("gasButton", 2500), std::vector<std::string>{"gravity on"});
    EXPECT_TRUE(gone("pathBlock1"));
    drive("gasButton", 7000);
    EXPECT_GT(carX(), 1830) << "through the tunnel and over the drop";
}

TEST_F(TutorialPath, TheCeilingOverTheLoopStaysShutUntilTheSurgeIsSpent) {
    globals().gravityButtonHit = true;  // the gravity lesson has begun
    turnGravity();
    setCarAt(2250, -440, true);
    race().nitroLeft = 1;  // the surge granted after sensor 3, not yet used
    // Upside down the gas drives right: onto sensor 4 (the reminder), then against the block.
    // Thrown back off the block, the car may meet the sensor again: the reminder, at most once per spell.
    const auto met = drive("gasButton", 5000);
    ASSERT_FALSE(met.empty());
    for (const auto& m : met) EXPECT_EQ(m, "surge reminder");
    EXPECT_GT(carX(), sensor("tutSense4")->x);
    EXPECT_LT(carX(), 2505) << "the block bars the ceiling";
    EXPECT_FALSE(gone("pathBlock2"));
    // The surge spent, back onto sensor 4: the block goes and the way on along the ceiling is open.
    race().nitroLeft = 0;
    h->advance(1600);
    EXPECT_EQ(drive("brakeButton", 1500), std::vector<std::string>{"surge passed"});
    EXPECT_TRUE(gone("pathBlock2"));
    drive("gasButton", 5000);
    EXPECT_GT(carX(), 2891) << "on along the ceiling, over block 3, which walls only the floor";
}

TEST_F(TutorialPath, TheLastThreeBlocksStayOnceBothLessonsArePassed) {
    Globals& g = globals();
    g.firstSensorHit = g.secondSensorHit = true;
    // Both lessons through their sensors' rules, as the car meets them.
    for (const char* s : {"tutSense1", "tutSense4"}) {
        engine::physics::CollisionEvent e;
        e.phase = engine::physics::CollisionPhase::Began;
        e.other = sensor(s);
        e.selfElement = 1;
        race().nitroLeft = 0;
        race::sensorRules(race(), e);
        h->advance(1600);
        h->tap("bgBlurTutorialTalk");
        h->frames(1);
    }
    EXPECT_TRUE(gone("pathBlock1"));
    EXPECT_TRUE(gone("pathBlock2"));
    for (const char* b : {"pathBlock3", "pathBlock4", "pathBlock5"}) EXPECT_FALSE(gone(b)) << b;
    struct Case {
        const char* what;
        double x, y;
        bool ceiling;
        const char* pedal;
        double limit;  // the car stays left of it (right of it when negative)
    };
    const Case cases[] = {
        {"block 3 walls the floor after the loop", 2770, 170, false, "gasButton", 2829},
        {"block 5 bars the high road over the zero-gravity stretch", 4700, -390, true, "brakeButton", -4560},
        {"block 4 bars the underside of the stretch's rock shelf", 4050, -100, true, "brakeButton", -3906},
    };
    for (const Case& c : cases) {
        if (c.ceiling != (race().gravityFlipped == 1)) turnGravity();
        setCarAt(c.x, c.y, c.ceiling);
        drive(c.pedal, 5000);
        if (c.limit > 0)
            EXPECT_LT(carX(), c.limit) << c.what;
        else
            EXPECT_GT(carX(), -c.limit) << c.what;
    }
    // Block 4 is passed on the floor: gravity down, and on to the left under it.
    turnGravity();
    drive("brakeButton", 4000);
    EXPECT_LT(carX(), 3844);
}

TEST_F(TutorialPath, WithItsBlocksStandingTheTutorialStillFinishes) {
    // Each lap's checkpoints and line, met where the race built them; no block stands on one.
    const std::vector<engine::DisplayObject*> marks = {
        race().kind<race::Checkpoints>()->checkPointSensors[0].get(),
        race().kind<race::Checkpoints>()->checkPointSensors[1].get(),
        race().kind<race::Finish>()->finishSensor.get()};
    for (int lap = 0; lap < 2 && race().gameIsActive != qv::RaceActivity::Over; ++lap)
        for (const engine::DisplayObject* s : marks) {
            setCarAt(s->x, s->y);
            h->advance(500);
        }
    EXPECT_EQ(race().gameIsActive, qv::RaceActivity::Over);
    for (const char* b : {"pathBlock3", "pathBlock4", "pathBlock5"}) EXPECT_FALSE(gone(b)) << b;
    h->advance(2600);
    EXPECT_EQ(engine::composer::currentName(), "menu");
}

}  // namespace qv::racetest

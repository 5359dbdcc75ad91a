// Level 1 played from GO to the finish through the keys a window sends, as a player at a keyboard does.
#include "engine/core/engine.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "race/driving.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/level_one_driver.hpp"

namespace qv::racetest {
namespace {

using KeysDrive = RaceTest;

TEST_F(KeysDrive, LevelOneFinishesOnTheKeys) {
    // A new player's car: the starter car at its first stats.
    enter(launch::RaceSetup{.level = 1, .seed = 7});
    testsupport::LevelOneKeyDriver driver;
    race::RaceContext* r = &race();
    int frames = 0;
    for (; frames < 60 * 320 && driver.step(h->engine(), *r); ++frames) h->frames(1);
    ASSERT_EQ(r->gameIsActive, RaceActivity::Over)
        << "not finished after " << frames / 60 << " s, at x " << r->bodyGroup->x;
    ASSERT_TRUE(globals().levelTime);
    EXPECT_EQ(race().lapText->text(), "Finished");
    EXPECT_EQ(r->lapCount, 2);
    EXPECT_GT(*globals().levelTime, 10);
    EXPECT_NEAR(globals().lap1Time + globals().lap2Time, *globals().levelTime, 1e-9);
}

// A gravity gate builds the controls afresh: what the player holds through it goes on working on the new
// ones, a key (the keyboard's Left: the stick's left in zero gravity, the brake under gravity) as well as a
// finger on the gas (the boost in zero gravity). Level 1 raced in zero gravity runs under gravity between
// its gates; the far one stands over the flat floor at x 5606.
class HeldThroughGate : public RaceTest {
  protected:
    HeldThroughGate() {
        launch::applyRaceSetup({.level = 1}, globals());
        LevelLibrary::shared().chooseGravity(1, "zero");
        globals().playingOpp = true;
        engine::composer::gotoScene("game");
        for (int i = 0; i < 2000 && race::currentActivity() != RaceActivity::Running; ++i) h->frames(1);
    }
    ~HeldThroughGate() override { LevelLibrary::shared().restoreGravity(1); }
    // Carries the car through the far gate at 700 px/s, the way `vx` says, and sets it down at rest on
    // the other side.
    void crossFarGate(double vx) {
        carryCar(kGateX - (vx > 0 ? 150 : -150), 450, vx, kGateX + (vx > 0 ? 150 : -150), 60);
        auto& r = race();
        for (const auto& body : {r.bodyPhys, r.backWheelPhys, r.frontWheelPhys})
            body->setLinearVelocity(0, 0), body->setAngularVelocity(0);
    }
    static constexpr double kGateX = 5606;
};

TEST_F(HeldThroughGate, AKeyHeldThroughTheGateKeepsDrivingAndLetsGoWhenLifted) {
    auto& g = race();
    ASSERT_EQ(race().gravityMode, "zeroGravity");
    h->key("left", engine::KeyPhase::Down);
    ASSERT_FALSE(g.MyStick.expired());
    EXPECT_NEAR(race().drive->stick->getPercent(), 1, 1e-9) << "Left pushes the stick";
    crossFarGate(-700);
    ASSERT_EQ(race().gravityMode, "norm");
    EXPECT_EQ(g.brakePressed1, 1) << "the held key presses the new brake";
    // On the flat floor the car backs away to the left on its own power.
    h->advance(600);
    const double x = race().bodyGroup->x;
    h->advance(1500);
    EXPECT_LT(race().bodyGroup->x, x - 60) << "the brake drives the car on";
    // Back out into zero gravity with the key still down: the new stick is pushed left.
    crossFarGate(700);
    ASSERT_EQ(race().gravityMode, "zeroGravity");
    ASSERT_TRUE(race().drive->stick);
    EXPECT_NEAR(race().drive->stick->getPercent(), 1, 1e-9);
    EXPECT_NEAR(race().drive->stick->angle(), 270, 1);
    // And lifted, nothing stays held: in again under gravity, no pedal is down.
    h->key("left", engine::KeyPhase::Up);
    h->advance(1000);
    EXPECT_LT(race().drive->stick->getPercent(), 0.01) << "the stick springs back";
    crossFarGate(-700);
    EXPECT_EQ(g.brakePressed1, 0);
    EXPECT_EQ(g.gasPressed1, 0);
}

TEST_F(HeldThroughGate, AFingerOnTheGasIsHandedToTheBoostAndBack) {
    auto& g = race();
    crossFarGate(-700);
    ASSERT_EQ(race().gravityMode, "norm");
    struct Case {
        const char* what;
        double vx;
        const char* mode;
        int gas, boost;  // gasPressed1 (the pedal) and gasPressed (the boost) after the crossing
    };
    ASSERT_TRUE(h->touch("gasButton", engine::TouchPhase::Began, 1));
    ASSERT_EQ(g.gasPressed1, 1);
    for (const Case& c : {Case{"out into zero gravity: the boost", 700, "zeroGravity", 0, 1},
                          Case{"in again: the gas pedal", -700, "norm", 1, 0}}) {
        crossFarGate(c.vx);
        ASSERT_EQ(race().gravityMode, c.mode) << c.what;
        EXPECT_EQ(g.gasPressed1, c.gas) << c.what;
        EXPECT_EQ(g.gasPressed, c.boost) << c.what;
    }
    // The finger comes up: the pedal it was handed to lets go, and nothing keeps the finger.
    h->touch("gasButton", engine::TouchPhase::Ended, 1);
    EXPECT_EQ(g.gasPressed1, 0);
    EXPECT_EQ(engine::Engine::current().stage().focus(1), nullptr);
}

}  // namespace
}  // namespace qv::racetest

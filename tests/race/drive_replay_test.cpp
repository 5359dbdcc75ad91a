// Determinism: a closed-loop driver races level 1's two laps while its input is recorded as a script; the
// script, played in a fresh harness, finishes with the same time and the same ghost rows to the last digit.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/race_scene.hpp"
#include "race/driving.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;
using engine::testing::ScriptRecorder;

// The car with the stats of a new car, which the course was laid out for.
void newCarStats() {
    auto& t = globals().carTable(globals().CAR_SELECTION);
    t.TOP_SPEED = 1930, t.JUMP_POWER = 1.439, t.WHEEL_STICKY = 0.3376, t.CAR_WEIGHT = 0.296, t.ACCEL_RATE = 1.06;
}

struct Outcome {
    double clock = 0;
    std::string ghost, ghost2;
    int lap = 0;
};

Outcome outcome(race::Drive& d) {
    return {globals().roundedTime, race::ghostTableJson(d.ghost.rows).dump(), race::ghostTable2Json(d.ghost.rows2).dump(),
            globals().lapCount};
}

// Holds the pedal that turns the wheels forward and taps gravity where the level generator's autopilot turns it: through the top of a
// loop, up the far bend's wall, and down again at the near bend.
bool driveStep(int frame, ScriptRecorder& rec, race::RaceContext& r, bool& flipped, int& slow) {
    if (frame < 800) return true;  // the start light
    if (frame == 800) return rec.touch("gasButton", TouchPhase::Began, 1), true;
    if (!r.carReady || !r.bodyPhys) return true;
    const double x = r.bodyGroup->x;
    const double vx = r.bodyPhys->linearVelocity().x, vy = r.bodyPhys->linearVelocity().y;
    auto in = [&](const char* t) {
        for (const auto& b : r.levelLoad->levelBlockSensors)
            if (b.objType == t && std::abs(x - b.x) < b.width / 2 + 25 && std::abs(r.bodyGroup->y - b.y) < b.height / 2 + 25)
                return true;
        return false;
    };
    const bool loopUp = in("loopSensor1Box") && !flipped, loopDown = in("loopSensor3Box") && flipped && globals().loopSensor2Count;
    const bool farWall = !flipped && x > 7050 && vy < -100, nearBend = flipped && x < 400 && !in("loopSensor3Box") && x > -400;
    // Stalled on a crest with the wheels on the ground (no air torque there): a jump frees it.
    slow = std::hypot(vx, vy) < 40 ? slow + 1 : std::min(slow, 0);
    if (slow >= 30) rec.tap("jumpButton", 3), slow = -60;
    if (loopUp || loopDown || farWall || nearBend) {
        // The wheels keep turning the same way, as the autopilot's do: on the ceiling that is the brake.
        rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Ended, 1);
        rec.tap("gravity", 2);
        flipped = !flipped;
        rec.touch(flipped ? "brakeButton" : "gasButton", TouchPhase::Began, 1);
    }
    return globals().gameIsActive != 3;
}

}  // namespace

class ReplayTest : public RaceTest {
protected:
    // What the fixture does, again: a new engine, shell state and shared table.
    void freshHarness() {
        h.reset();
        h = std::make_unique<engine::testing::Harness>();
        shell::resetShellState();
        auto& s = shell::shellState();
        s.W = engine::display::contentWidth();
        s.H = engine::display::contentHeight();
        globals() = Globals();
        globals().ratio = s.H / s.W;
        engine::SceneManager::current().setRecycleOnSceneChange(true);
        race::registerRaceScene();
        engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<engine::Scene>(); });
    }
};

TEST_F(ReplayTest, RecordedScriptReplaysToTheLastGhostDigit) {
    newCarStats();
    enter(race::RaceSetup{.level = 1, .seed = 7});
    ScriptRecorder rec(*h);
    bool flipped = false;
    int slow = 0;
    race::RaceContext* r = &race();
    rec.run(800 + 60 * 300, [&](int f, ScriptRecorder& s) { return driveStep(f, s, *r, flipped, slow); });
    // It finishes both laps.
    ASSERT_EQ(globals().gameIsActive, 3);
    ASSERT_TRUE(globals().levelTime);
    EXPECT_EQ(race().lapText->text(), "Finished");
    EXPECT_NEAR(globals().lap1Time + globals().lap2Time, *globals().levelTime, 1e-9);
    const Outcome first = outcome(*race::currentDrive());
    const double levelTime = *globals().levelTime;
    const std::string handed = globals().ghostTable.dump() + globals().ghostTable2.dump();
    const std::string script = rec.script();
    EXPECT_NE(script.find("touch gravity began 2"), std::string::npos);

    // A fresh harness and shared table, the same race set-up, the script played back.
    freshHarness();
    newCarStats();
    enter(race::RaceSetup{.level = 1, .seed = 7});
    std::string error;
    ASSERT_TRUE(engine::testing::playScript(*h, script, &error)) << error;
    const Outcome again = outcome(*race::currentDrive());
    ASSERT_TRUE(globals().levelTime);
    EXPECT_EQ(*globals().levelTime, levelTime);
    EXPECT_EQ(globals().ghostTable.dump() + globals().ghostTable2.dump(), handed);
    EXPECT_EQ(again.clock, first.clock);
    EXPECT_EQ(again.lap, first.lap);
    EXPECT_EQ(again.ghost, first.ghost);
    EXPECT_EQ(again.ghost2, first.ghost2);
}

TEST(ScriptDriver, ReadsWritesAndRefuses) {
    std::vector<engine::testing::ScriptStep> steps;
    const std::string text = "# a comment\n3 touch gasButton began 1\n3 touchAt 240.5 160 ended 2\n9 key right down\n10 shake\n12 end\n";
    ASSERT_TRUE(engine::testing::parseScript(text, steps));
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(engine::testing::formatScript(steps), text.substr(text.find('\n') + 1));
    std::string error;
    EXPECT_FALSE(engine::testing::parseScript("5 touch a began 1\n4 shake\n", steps, &error));
    EXPECT_EQ(error, "line 2: frames go back");
    EXPECT_FALSE(engine::testing::parseScript("1 fly away\n", steps, &error));
    EXPECT_FALSE(engine::testing::parseScript("1 key left sideways\n", steps, &error));
}

}  // namespace qv::racetest

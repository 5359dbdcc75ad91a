// Determinism: a closed-loop driver races level 1 while its input is recorded as a script; the script,
// played in a fresh harness, gives the same clock and the same ghost rows to the last digit.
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

// Holds the gas, lets it go while the nose points up in the air, and taps gravity through a loop's top and
// wherever the climb stalls, as the level generator's autopilot does.
bool driveStep(int frame, ScriptRecorder& rec, race::RaceContext& r, int& stall, bool& flipped, bool& gas) {
    if (frame < 800) return true;  // the start light
    if (frame == 800) return rec.touch("gasButton", TouchPhase::Began, 1), gas = true, true;
    if (!r.carReady) return true;
    const double v = std::atof(r.speedText->text().c_str());
    stall = v < 15 ? stall + 1 : 0;
    const double tilt = race::foldCarRotation(race::foldCarRotation(r.bodyGroup->rotation) - (flipped ? 180 : 0));
    const bool noseUp = tilt > 235 && tilt < 330;
    if (noseUp && gas) rec.touch("gasButton", TouchPhase::Ended, 1), gas = false;
    else if (!noseUp && !gas) rec.touch("gasButton", TouchPhase::Began, 1), gas = true;
    auto in = [&](const char* t) {
        for (const auto& b : r.levelLoad->levelBlockSensors)
            if (b.objType == t && std::abs(r.bodyGroup->x - b.x) < b.width / 2 + 25 && std::abs(r.bodyGroup->y - b.y) < b.height / 2 + 25)
                return true;
        return false;
    };
    if ((in("loopSensor1Box") && !flipped) || (in("loopSensor3Box") && flipped) || stall > 20) {
        rec.tap("gravity", 2);
        flipped = !flipped;
        stall = 0;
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
    int stall = 0;
    bool flipped = false, gas = false;
    race::RaceContext* r = &race();
    rec.run(800 + 60 * 40, [&](int f, ScriptRecorder& s) { return driveStep(f, s, *r, stall, flipped, gas); });
    const Outcome first = outcome(*race::currentDrive());
    ASSERT_GT(first.clock, 20);  // 40 s of racing: 23.6 race seconds
    ASSERT_GT(race::currentDrive()->ghost.rows.size(), 200u);
    const std::string script = rec.script();
    EXPECT_NE(script.find("touch gravity began 2"), std::string::npos);

    // A fresh harness and shared table, the same race set-up, the script played back.
    freshHarness();
    newCarStats();
    enter(race::RaceSetup{.level = 1, .seed = 7});
    std::string error;
    ASSERT_TRUE(engine::testing::playScript(*h, script, &error)) << error;
    const Outcome again = outcome(*race::currentDrive());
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

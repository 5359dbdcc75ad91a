// Determinism: a closed-loop driver races level 1's two laps while its input is recorded as a script; the
// script, played in a fresh harness, finishes with the same time and the same ghost rows to the last digit.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/driving.hpp"
#include "race/race_scene.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/level_one_driver.hpp"

namespace qv::racetest {

namespace {

using engine::testing::ScriptRecorder;
using testsupport::LevelOneDriver;

void newCarStats() {
    testsupport::newCarStats(globals().CAR_SELECTION);
}

struct Outcome {
    double clock = 0;
    std::string ghost, ghost2;
    int lap = 0;
};

Outcome outcome(race::Drive& d) {
    return {d.ctx->roundedTime, ghostTableJson(d.ghost.rows).dump(), ghostTable2Json(d.ghost.rows2).dump(),
            d.ctx->lapCount};
}

}  // namespace

class ReplayTest : public RaceTest {
  protected:
    // What the fixture does, again: a new engine, shell state and shared table.
    void freshHarness() {
        h.reset();
        h = race::newRaceHarness();
    }
};

TEST_F(ReplayTest, RecordedScriptReplaysToTheLastGhostDigit) {
    newCarStats();
    enter(launch::RaceSetup{.level = 1, .seed = 7});
    ScriptRecorder rec(*h);
    LevelOneDriver driver;
    race::RaceContext* r = &race();
    rec.run(800 + 60 * 300, [&](int f, ScriptRecorder& s) { return driver.step(f, s, *r); });
    // It finishes both laps.
    ASSERT_EQ(r->gameIsActive, RaceActivity::Over);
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
    enter(launch::RaceSetup{.level = 1, .seed = 7});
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
    const std::string text =
        "# a comment\n3 touch gasButton began 1\n3 touchAt 240.5 160 ended 2\n9 key right down\n10 shake\n12 "
        "end\n";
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

// Level 1 played from GO to the finish through the keys a window sends, as a player at a keyboard does.
#include "engine/core/engine.hpp"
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

}  // namespace
}  // namespace qv::racetest

// The joined path: a real race on level 1 driven to the finish by the closed-loop driver, handed by the race
// itself to the real results scene, and the save file read afterwards.
#include <cstdio>

#include "app/launch/race_setup.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/race_scene.hpp"
#include "results/results_scene.hpp"
#include "tests/results/results_fixture.hpp"
#include "tests/support/level_one_driver.hpp"

namespace qv::resultstest {
namespace {

Json parsed(const std::optional<std::string>& text) {
    return text ? Json::parse(*text, nullptr, false) : Json();
}

class JoinedTest : public ResultsTest {};

TEST_F(JoinedTest, ARaceDrivenToTheFinishIsKeptInTheSaveFile) {
    race::registerRaceScene();  // the real race in place of the fixture's stand-in
    testsupport::newCarStats(1);
    launch::applyRaceSetup(
        launch::RaceSetup{.level = 1, .car = 1, .color = 3, .wheel = 4, .decal = 5, .seed = 7}, g());
    g().CURRENCY = 1000;
    engine::composer::gotoScene("game");
    h->frames(1);
    auto* r = race::currentRace();
    ASSERT_NE(r, nullptr);
    engine::testing::ScriptRecorder rec(*h);
    testsupport::LevelOneDriver driver;
    rec.run(800 + 60 * 300, [&](int f, engine::testing::ScriptRecorder& s) { return driver.step(f, s, *r); });
    ASSERT_EQ(r->gameIsActive, RaceActivity::Over) << "the driver did not finish";
    ASSERT_TRUE(g().levelTime);
    const double time = *g().levelTime;
    const Json ghost = g().ghostTable, ghost2 = g().ghostTable2;
    ASSERT_GT(ghost.size(), 100u);

    // The race hands over on its own; the results judge, show and save.
    for (int i = 0; i < 3000 && !button(results::kMenuButton); ++i) h->frames(1);
    ASSERT_EQ(scene(), "raceFinished");
    ASSERT_TRUE(live(results::kMenuButton));
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f", time);
    EXPECT_EQ(text(results::kTimeText), shown);
    EXPECT_EQ(text("resultsRecord1"), shown);
    EXPECT_TRUE(h->isShown(results::kNewRecordBadge));
    h->advance(6000);  // the tally counted in
    const long long paid = g().CURRENCY;
    EXPECT_GT(paid, 1000);  // the level's first record pays its bonus
    EXPECT_EQ(text(results::kCurrencyText), std::to_string(paid));

    // The save file: the record, its ghost in the three rows of level 1, the balance.
    const Json record = parsed(row(5));
    ASSERT_TRUE(record.is_object());
    EXPECT_DOUBLE_EQ(record["records"][0]["a"].get<double>(), time);
    EXPECT_EQ(record["CURRENCY"], paid);
    EXPECT_EQ(parsed(row(6))["normal"], ghost);
    EXPECT_EQ(parsed(row(7))["normal"], ghost2);
    EXPECT_EQ(parsed(row(8))["normal"], Json::array({1, 3, 4, 5}));
}

}  // namespace
}  // namespace qv::resultstest

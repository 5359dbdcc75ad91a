// The race scene's life: every level in every style builds, the same seed gives the same race, the pause
// stand-in's exits, and a fresh race after each.
#include "app/shell/shell_state.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/race_scene.hpp"
#include "race/world.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using race::RaceKind;
using race::RaceStyleKind;

class RaceScene : public RaceTest {
protected:
    void leave() {
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
};

TEST_F(RaceScene, EveryLevelBuildsInEveryStyleAndTheBattlesAndTheTutorial) {
    std::vector<race::RaceSetup> setups;
    for (int level = 1; level <= 18; ++level)
        for (auto style : {RaceStyleKind::Normal, RaceStyleKind::Mirror, RaceStyleKind::Invert, RaceStyleKind::Rotation})
            setups.push_back({.level = level, .style = style});
    setups.push_back({.level = 9, .kind = RaceKind::Battle});
    setups.push_back({.level = 18, .kind = RaceKind::Battle, .circuit = 3});
    setups.push_back({.level = 1, .kind = RaceKind::Tutorial});
    for (const auto& s : setups) {
        enter(s);
        ASSERT_NE(race::currentRace(), nullptr) << s.level;
        h->advance(1100);
        EXPECT_TRUE(race().carReady) << s.level;
        EXPECT_TRUE(race().bodyPhys && !race().bodyPhys->isRemoved()) << s.level;
        EXPECT_EQ(race().camera->parent(), race().sceneView.get());
        EXPECT_EQ(race().carGroup->parent(), race().camera.get()) << "show put the car into the camera";
        leave();
        EXPECT_EQ(race::currentRace(), nullptr);
    }
}

TEST_F(RaceScene, MirrorRaceTakesItsPoseAtOnceAndLeavesTheHudAlone) {
    enter({.level = 18, .style = RaceStyleKind::Mirror});
    EXPECT_EQ(race().sceneView->xScale, -1);
    EXPECT_EQ(race().sceneView->x, race().W);
    EXPECT_EQ(race().hudGroup->xScale, 1);
    EXPECT_EQ(race().flipGroup->xScale, -1);
}

TEST_F(RaceScene, SameSeedOrAnotherWallClockGivesTheSameRace) {
    auto run = [&](std::uint32_t seed, double osTime) {
        h->setOsTime(osTime);
        enter({.level = 6, .seed = seed});
        h->frames(300);
        std::string d = h->dump();
        leave();
        return d;
    };
    const std::string a = run(11, 1.0e9);
    const std::string b = run(11, 1.7e9);
    EXPECT_EQ(a, b);
}

TEST_F(RaceScene, ShakeShowsRestartAndMainMenu) {
    enter(1);
    EXPECT_FALSE(h->isShown(race::kRestartButton));
    h->shake();
    h->frames(1);
    EXPECT_TRUE(h->isShown(race::kRestartButton));
    EXPECT_TRUE(h->isShown(race::kMenuButton));
    EXPECT_TRUE(h->showsText("Restart"));
    EXPECT_TRUE(h->showsText("Main Menu"));
}

TEST_F(RaceScene, MainMenuThenLevelTwoBuildsAFreshRace) {
    enter(1);
    h->advance(1100);
    globals().coinsCollected = 12;  // as the rules would
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kMenuButton));
    EXPECT_EQ(globals().gameIsActive, 3);
    h->advance(2600);
    h->advance(500);
    EXPECT_EQ(engine::composer::currentName(), "menu");
    EXPECT_TRUE(engine::SceneManager::current().isLoaded("game")) << "Main Menu keeps the race scene loaded";
    enter(2);
    EXPECT_EQ(race().level, 2);
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(globals().gameIsActive, 0);
    EXPECT_EQ(race().carScale, -1);
    h->advance(1100);
    EXPECT_TRUE(race().carReady);
}

TEST_F(RaceScene, RestartRebuildsTheRace) {
    int loads = 0;
    race::addRaceExtension("count", [&](race::RaceContext&) { ++loads; });
    enter(3);
    globals().coinsCollected = 9;
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    EXPECT_TRUE(globals().justRestarted);
    h->advance(2600);
    EXPECT_EQ(engine::composer::currentName(), "restart");
    h->advance(1500 + 5500 + 700);
    EXPECT_EQ(engine::composer::currentName(), "game");
    ASSERT_NE(race::currentRace(), nullptr);
    EXPECT_EQ(loads, 2) << "a fresh module load";
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(race().level, 3);
    h->advance(1100);
    EXPECT_TRUE(race().carReady);
    race::removeRaceExtension("count");
}

TEST_F(RaceScene, TutorialLeftEitherWayKeepsThePlayersStats) {
    for (const char* exit : {race::kMenuButton, race::kRestartButton}) {
        globals().CAR_SELECTION = 1;
        globals().car1Table.TOP_SPEED = 1555;
        globals().car1Table.NITRO_FILL = 3;
        enter({.level = 1, .kind = RaceKind::Tutorial});
        EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, 1930);
        h->shake();
        h->frames(1);
        ASSERT_TRUE(h->tap(exit));
        h->advance(3000);
        EXPECT_DOUBLE_EQ(*globals().car1Table.TOP_SPEED, 1555) << exit;
        EXPECT_EQ(*globals().car1Table.NITRO_FILL, 3) << exit;
        h->advance(8000);
        leave();
    }
}

TEST_F(RaceScene, ExtensionsInstallTheirHooksOnEveryFreshRace) {
    std::vector<std::string> seen;
    race::addRaceExtension("probe", [&](race::RaceContext& c) {
        c.hooks.afterWorld.push_back([&](race::RaceContext&) { seen.push_back("world"); });
        c.hooks.showDid.push_back([&](race::RaceContext&) { seen.push_back("shown"); });
        c.hooks.carBuilt.push_back([&](race::RaceContext& r) {
            seen.push_back(r.setSpeed ? "car" : "car without motor");
        });
        c.hooks.hide.push_back([&](race::RaceContext&) { seen.push_back("hide"); });
        c.hooks.destroy.push_back([&](race::RaceContext&) { seen.push_back("destroy"); });
        c.hooks.afterWorld.push_back([](race::RaceContext& r) {
            r.addFrameListener([](const engine::FrameEvent&) {});
        });
    });
    enter(4);
    h->advance(1100);
    leave();
    race::removeRaceExtension("probe");
    EXPECT_EQ(seen, (std::vector<std::string>{"world", "shown", "car", "hide", "destroy"}));
}

}  // namespace
}  // namespace qv::racetest

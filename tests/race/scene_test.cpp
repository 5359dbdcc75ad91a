// The race scene's life: every level in every style builds, the same seed gives the same race, the pause
// stand-in's exits, and a fresh race after each.
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "race/race_scene.hpp"
#include "race/world.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

// Adds a way out of the scene to what RaceTest provides. Several tests enter more than one race in
// the same harness, so whatever one race left behind would show up in the next.
class RaceScene : public RaceTest {
  protected:
    // Runs two frames after asking for the menu so that the scene change is over on return; the
    // first test relies on this when it expects no current race right afterwards.
    void leave() {
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
};

TEST_F(RaceScene, EveryLevelBuildsInEveryStyleAndTheBattlesAndTheTutorial) {
    std::vector<launch::RaceSetup> setups;
    // 18 levels in four styles give 72 setups; the two battles and the tutorial bring the run to
    // 75 races in a row.
    for (int level = 1; level <= 18; ++level)
        for (auto style :
             {RaceStyleKind::Normal, RaceStyleKind::Mirror, RaceStyleKind::Invert, RaceStyleKind::Rotation})
            setups.push_back({.level = level, .style = style});
    setups.push_back({.level = 9, .kind = RaceKind::Battle});
    setups.push_back({.level = 18, .kind = RaceKind::Battle, .circuit = 3});
    setups.push_back({.level = 1, .kind = RaceKind::Tutorial});
    for (const auto& s : setups) {
        enter(s);
        // Ends the test at once if nothing was built, because the checks below reach into the
        // race.
        ASSERT_NE(race::currentRace(), nullptr) << s.level;
        h->advance(1100);
        EXPECT_TRUE(race().carReady) << s.level;
        EXPECT_TRUE(race().bodyPhys && !race().bodyPhys->isRemoved()) << s.level;
        // The car sits in the camera and the camera in the scene view, so a flip or move of the
        // scene view carries the car with it.
        EXPECT_EQ(race().camera->parent(), race().sceneView.get());
        EXPECT_EQ(race().carGroup->parent(), race().camera.get()) << "show put the car into the camera";
        leave();
        EXPECT_EQ(race::currentRace(), nullptr);
    }
}

// Looks at the view twice, at 5900 ms and at 9900 ms after entry. The flip has to fall between the
// two.
TEST_F(RaceScene, MirrorRaceTakesItsPoseWithItsTitleCardAndLeavesTheHudAlone) {
    enter({.level = 18, .style = RaceStyleKind::Mirror});
    h->advance(5900);
    EXPECT_GT(race().sceneView->xScale, 0) << "the preview, unmirrored";
    h->advance(4000);
    EXPECT_EQ(race().sceneView->xScale, -1);
    // A scale of -1 alone would throw the picture to the left of the origin. With x at W, a point
    // at local 100 lands at W - 100.
    EXPECT_EQ(race().sceneView->x, race().W);
    EXPECT_EQ(race().hudGroup->xScale, 1);
    EXPECT_EQ(race().flipGroup->xScale, -1);
}

TEST_F(RaceScene, SameSeedOrAnotherWallClockGivesTheSameRace) {
    // Gives back the dump as text, taken after 300 frames and before leaving, while the race still
    // exists.
    auto run = [&](std::uint32_t seed, double osTime) {
        h->setOsTime(osTime);
        enter({.level = 6, .seed = seed});
        h->frames(300);
        std::string d = h->dump();
        leave();
        return d;
    };
    // The seed stays at 11 while the wall clock differs by 0.7e9, so a race that drew on the clock
    // for its state would give two different dumps.
    const std::string a = run(11, 1.0e9);
    const std::string b = run(11, 1.7e9);
    EXPECT_EQ(a, b);
}

TEST_F(RaceScene, ShakeShowsRestartAndMainMenu) {
    enter(1);
    EXPECT_FALSE(h->isShown(race::kRestartButton));
    // The menu opens only while the race runs.
    for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
    // The buttons are looked for one frame after the shake, once the race has had a chance to
    // react to it.
    h->shake();
    h->frames(1);
    EXPECT_TRUE(h->isShown(race::kRestartButton));
    EXPECT_TRUE(h->isShown(race::kMenuButton));
    EXPECT_TRUE(h->showsText("Restart"));
    EXPECT_TRUE(h->showsText("Main Menu"));
}

// Leaves through the pause menu while the scene stays loaded, then enters another level. The
// second enter must therefore build a new race rather than show the old one again.
TEST_F(RaceScene, MainMenuThenLevelTwoBuildsAFreshRace) {
    enter(1);
    h->advance(1100);
    globals().coinsCollected = 12;  // as the rules would
    // The menu opens only while the race runs.
    for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kMenuButton));
    // Checked before more time is advanced: the tap itself ends the race, and the change to the
    // menu follows later.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    h->advance(2600);
    h->advance(500);
    EXPECT_EQ(engine::composer::currentName(), "menu");
    EXPECT_TRUE(engine::SceneManager::current().isLoaded("game")) << "Main Menu keeps the race scene loaded";
    enter(2);
    EXPECT_EQ(race().level, 2);
    // The 12 coins set by hand above must not reach the new race.
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    EXPECT_EQ(race().carScale, -1);
    h->advance(1100);
    EXPECT_TRUE(race().carReady);
}

TEST_F(RaceScene, RestartRebuildsTheRace) {
    int loads = 0;
    // Counts how often a race is set up: once for enter(3) and once more after the restart. The
    // lambda holds a reference to the local counter, so it is unregistered before the test
    // returns.
    race::addRaceExtension("count", [&](race::RaceContext&) { ++loads; });
    enter(3);
    globals().coinsCollected = 9;
    // The menu opens only while the race runs.
    for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    EXPECT_TRUE(globals().justRestarted);
    h->advance(2600);
    EXPECT_EQ(engine::composer::currentName(), "restart");
    // 7700 ms in total, after which the restart scene has handed over to the game scene without
    // further input.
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
    // Both exits run in one test, with the stats set anew each time so that the second round does
    // not depend on the first.
    for (const char* exit : {race::kMenuButton, race::kRestartButton}) {
        globals().CAR_SELECTION = 1;
        // 1555 differs from the 1930 the tutorial drives with, so a tutorial value written back to
        // the player's car would be noticed.
        globals().car1Table.TOP_SPEED = 1555;
        globals().car1Table.NITRO_FILL = 3;
        enter({.level = 1, .kind = RaceKind::Tutorial});
        EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, 1930);
        // The menu opens only while the race runs.
        passTutorialIntro();
        h->shake();
        h->frames(1);
        ASSERT_TRUE(h->tap(exit));
        h->advance(3000);
        EXPECT_DOUBLE_EQ(*globals().car1Table.TOP_SPEED, 1555) << exit;
        EXPECT_EQ(*globals().car1Table.NITRO_FILL, 3) << exit;
        // After Restart, 3000 + 8000 ms outlasts the 2600 + 7700 ms that the restart test needs to
        // be back in the game, so leave() does not cut into that change.
        h->advance(8000);
        leave();
    }
}

TEST_F(RaceScene, ExtensionsInstallTheirHooksOnEveryFreshRace) {
    std::vector<std::string> seen;
    // Each hook adds a word to one list, so the final comparison checks the order as well as the
    // calls. A hook that fired twice would fail it too.
    race::addRaceExtension("probe", [&](race::RaceContext& c) {
        c.hooks.afterWorld.push_back([&](race::RaceContext&) { seen.push_back("world"); });
        c.hooks.showDid.push_back([&](race::RaceContext&) { seen.push_back("shown"); });
        // Records whether setSpeed is already filled in when the hook fires, since an extension
        // may want to drive the car from there.
        c.hooks.carBuilt.push_back(
            [&](race::RaceContext& r) { seen.push_back(r.setSpeed ? "car" : "car without motor"); });
        c.hooks.hide.push_back([&](race::RaceContext&) { seen.push_back("hide"); });
        c.hooks.destroy.push_back([&](race::RaceContext&) { seen.push_back("destroy"); });
        c.hooks.afterWorld.push_back(
            [](race::RaceContext& r) { r.addFrameListener([](const engine::FrameEvent&) {}); });
    });
    enter(4);
    // The car is built some time after the scene is shown; leaving earlier could lose the "car"
    // entry.
    h->advance(1100);
    leave();
    race::removeRaceExtension("probe");
    EXPECT_EQ(seen, (std::vector<std::string>{"world", "shown", "car", "hide", "destroy"}));
}

TEST_F(RaceScene, GolemWaitsWhileTheRaceIsNotRunningThenWalksOn) {
    race::removeRaceExtension("driving");  // no countdown: the race stays stopped until the test starts it
    enter(6);
    auto* golem = h->find("iceGolem");
    ASSERT_NE(golem, nullptr);
    h->advance(26000);  // the first walk ended while the race was not running
    const double x = golem->x;
    EXPECT_NEAR(x, 0, 1e-6);
    h->advance(3000);
    EXPECT_EQ(golem->x, x) << "it waits";
    // Set by hand, as the countdown that would do it was taken out above.
    race().gameIsActive = RaceActivity::Running;
    h->advance(1200);
    EXPECT_NE(golem->x, x) << "and walks on once the race runs";
    const double start = x;
    h->advance(12100);  // at most 4000 px in 12000 ms
    // Measured from where the golem stood before the race ran, so the bound covers the 1200 ms and
    // the 12100 ms together.
    EXPECT_LE(std::abs(golem->x - start), 4000 + 1e-6);
}

TEST_F(RaceScene, ColourCycleEndsWithItsRace) {
    globals().CAR_SELECTION = 1;
    globals().car1Table.CAR_COLOR = 24;
    enter(3);
    h->advance(3000);
    // Taken 3000 ms into the race, and again at the same age in the second race, so the two counts
    // are comparable. A timer surviving the first race would make the second count one higher.
    const std::size_t timersInRace = engine::Timers::current().count();
    leave();
    EXPECT_LT(engine::Timers::current().count(), timersInRace) << "the cycle's timer went with the scene";
    enter(3);
    h->advance(3000);
    EXPECT_EQ(engine::Timers::current().count(), timersInRace) << "one cycle, not two";
}

TEST_F(RaceScene, MirrorWorldIsTheNormalOneFlippedWithTheHudUnflipped) {
    // Both shots use seed 5 and the same moment, which leaves the style as the one difference in
    // the setup.
    auto shot = [&](RaceStyleKind style, const std::string& file) {
        enter({.level = 3, .style = style, .seed = 5});
        h->advance(9950);  // the title card has turned the view; the light is not up yet
        // The HUD is not mirrored, so it would differ between the flipped pictures. It is shown
        // again before the race is left.
        race().hudGroup->isVisible = false;
        EXPECT_TRUE(h->screenshot(file));
        race().hudGroup->isVisible = true;
        const bool hudFlipped = race().hudGroup->xScale < 0;
        leave();
        return hudFlipped;
    };
    const std::string a = h->dataDir() + "/normal.png", b = h->dataDir() + "/mirror.png";
    EXPECT_FALSE(shot(RaceStyleKind::Normal, a));
    EXPECT_FALSE(shot(RaceStyleKind::Mirror, b));
    const auto pa = engine::loadImagePixels(a), pb = engine::loadImagePixels(b);
    // Equal sizes are required before the loop, which uses the bounds of the first picture to
    // index the second.
    ASSERT_EQ(pa.width, pb.width);
    ASSERT_EQ(pa.height, pb.height);
    ASSERT_GT(pa.width, 0);
    long differing = 0;
    for (int y = 0; y < pa.height; ++y)
        for (int x = 0; x < pa.width; ++x) {
            const auto* p = &pa.rgba[4 * (y * pa.width + x)];
            // The column counted from the other side: in a picture 800 wide, x = 0 is compared
            // with 799 and x = 10 with 789.
            const auto* q = &pb.rgba[4 * (y * pb.width + (pb.width - 1 - x))];
            int d = 0;
            // Takes the largest gap among red, green and blue and leaves alpha out. Gaps of 10, 50
            // and 0 give 50, which is over the limit of 48 and counts as differing.
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(p[c]) - int(q[c])));
            if (d > 48) ++differing;
        }
    EXPECT_LT(differing, pa.width * pa.height / 50) << "under 2 % of the pixels differ";
}

}  // namespace
}  // namespace qv::racetest

// The pause menu: when a shake or a suspend opens it, what a pause holds, and where its buttons lead.
#include <cmath>

#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/input/events.hpp"
#include "engine/native/device.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "levels/level_library.hpp"
#include "race/driving.hpp"
#include "race/objects/boulders.hpp"
#include "race/pause_menu.hpp"
#include "race/race_scene.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;

// Registers the placeholder scenes before a case enters a race, because many of the cases leave
// the race and then ask the composer which scene is current.
class PauseTest : public RaceTest {
  protected:
    PauseTest() { placeholder::registerPlaceholderScenes(); }
    // Steps one frame at a time and stops on the first Running frame, so a caller acts right at
    // GO. The limit of 2000 frames ends a countdown that never finishes. The ASSERT leaves only
    // this helper, so after a failure the calling test still runs on.
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    // Runs 30 frames past GO, so a case that starts here acts on a race already under way.
    void enterRunning(int level) {
        enter(level);
        toGo();
        h->frames(30);
    }
    // Needs both the menu group and its title on screen; the cases that expect no menu after a
    // shake or suspend test the group alone.
    bool menuShown() { return h->isShown(race::kPauseMenu) && h->showsText("Pause Menu"); }
    // Sets both flags that TheChoice relies on before it enters a race. They are not enough alone:
    // level 9 has them set too and still restarts without asking.
    void earnTheChoice() {
        globals().collectTable.gotAllFirst = true;
        globals().collectTable.choiceChecked = true;
    }
};

}  // namespace

// One frame after the shake, three separate things must have changed: the physics world has
// stopped, isPaused is set and gameIsActive is Held. Resume has to undo them for the race to go
// on.
TEST_F(PauseTest, ShakeWhileRunningOpensTheMenu) {
    enterRunning(3);
    ASSERT_FALSE(menuShown());
    h->shake();
    h->frames(1);
    EXPECT_TRUE(menuShown());
    for (const char* label : {"Resume", "Restart", "Main Menu"}) EXPECT_TRUE(h->showsText(label)) << label;
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    EXPECT_TRUE(race().isPaused);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
}

// Each row puts the race in a state where a shake must be ignored. The countdown row skips toGo()
// and runs 60 frames instead. The setters are plain function pointers, so they capture nothing and
// reach the race through currentRace().
TEST_F(PauseTest, ShakeOutsideTheRunningRaceDoesNothing) {
    struct Case {
        const char* name;
        bool toGo;
        void (*set)();
    };
    const Case cases[] = {
        {"countdown", false, [] {}},
        {"portal", true, [] { race::currentRace()->inPortal = true; }},
        {"dialog", true, [] { race::currentRace()->gameIsActive = RaceActivity::Held; }},
        {"after the finish", true, [] { race::currentRace()->gameIsActive = RaceActivity::Over; }},
    };
    for (const Case& c : cases) {
        enter(3);
        if (c.toGo)
            toGo();
        else
            h->frames(60);
        // Applied directly before the shake with no frame between, so the race has no chance to
        // change the state the row asks for.
        c.set();
        h->shake();
        h->frames(1);
        EXPECT_FALSE(h->isShown(race::kPauseMenu)) << c.name;
        EXPECT_FALSE(race().isPaused) << c.name;
        // Clears the row's state and leaves for the menu, so that the next enter(3) does not start
        // from a portal or a held race.
        race().inPortal = false;
        race().gameIsActive = RaceActivity::Over;
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
}

// The first shake leaves gameIsActive at Held, so the second arrives in a race that is no longer
// Running. Comparing the layer's address shows that the menu was neither closed nor built again.
TEST_F(PauseTest, ASecondShakeKeepsTheOneMenu) {
    enterRunning(3);
    h->shake();
    h->frames(1);
    auto* layer = h->find("pauseGroup");
    ASSERT_NE(layer, nullptr);
    h->shake();
    h->frames(1);
    EXPECT_EQ(h->find("pauseGroup"), layer);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
}

// A suspend takes the same way into the pause as a shake: the menu is up and the race Held after
// one frame.
TEST_F(PauseTest, SuspendWhileRunningOpensTheMenu) {
    enterRunning(3);
    h->system(engine::SystemEventType::ApplicationSuspend);
    h->frames(1);
    EXPECT_TRUE(menuShown());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
}

TEST_F(PauseTest, SuspendDuringTheCountdownDoesNothing) {
    enter(3);
    h->frames(60);
    h->system(engine::SystemEventType::ApplicationSuspend);
    h->frames(1);
    EXPECT_FALSE(h->isShown(race::kPauseMenu));
}

// Notes the clock, ghost, boulder and car just before the shake, lets 10 seconds pass under the
// menu and compares them. After Resume, the clock and the boulder must go on from the noted
// values.
TEST_F(PauseTest, ALongPauseAddsNothingAndNothingMovesOn) {
    enter(14);
    // A boulder where the level rolls its first one (the level objects bring the real one).
    ASSERT_FALSE(race().levelLoad->levelBoulder.empty());
    const auto& e = race().levelLoad->levelBoulder[0];
    auto boulder = engine::display::newRect(race().levelObjectsMiddle.get(), e.restartX + 10, e.y, 40, 40);
    // Leaves exactly one boulder in the list, so the one measured below is the one the race rolls.
    // It is placed before toGo(), while the race is not yet running.
    race().kind<race::Boulders>()->boulder.assign(1, boulder);
    toGo();
    h->frames(120);
    const double clock = race().roundedTime;
    // The race may have no ghost car; the group is then null and the ghost check further down is
    // skipped.
    auto* ghost = race().ghostCar.group.get();
    const double gx = ghost ? ghost->x : 0;
    const double bx = boulder ? boulder->x : 0, by = boulder ? boulder->y : 0;
    const double carX = race().body->x;
    h->shake();
    h->frames(1);
    h->advance(10000);
    // These comparisons allow only rounding error, so even one physics step taken during the pause
    // would show.
    EXPECT_DOUBLE_EQ(race().body->x, carX);
    if (ghost) {
        EXPECT_DOUBLE_EQ(ghost->x, gx) << "the ghost holds";
    }
    // Guards the two checks after it: a boulder that had never rolled would hold its place whether
    // or not the pause worked.
    ASSERT_GT(boulder->x, e.restartX + 10) << "it rolled before the pause";
    EXPECT_DOUBLE_EQ(boulder->x, bx);
    EXPECT_DOUBLE_EQ(boulder->y, by);
    ASSERT_TRUE(h->tap(race::kResumeButton));
    EXPECT_FALSE(h->isShown(race::kPauseMenu));
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_TRUE(engine::physics::World::current().isRunning());
    // The clock moves in hundredths, so a tolerance of 0.006 is less than one tick. Right after
    // Resume a gain of 0.01 would fail here; one frame later the gain must lie between 0.004 and
    // 0.016.
    EXPECT_NEAR(race().roundedTime, clock, 0.006) << "clock +0.00";
    h->frames(1);
    EXPECT_NEAR(race().roundedTime, clock + 0.01, 0.006);
    EXPECT_LT(std::hypot(boulder->x - bx, boulder->y - by), 30) << "the boulder continues from where it was";
}

// The race hides the system bars in sticky immersive mode when it loads, and again when Resume takes the
// player back from the menu.
TEST_F(PauseTest, TheRaceAndResumeHideTheSystemBars) {
    // Starts from the other mode, so the immersive mode seen after loading must have been set by
    // the race.
    engine::native::setNavigationBar("default");
    enterRunning(3);
    EXPECT_EQ(engine::native::deviceState().navigationBar, "immersiveSticky");
    h->shake();
    h->frames(1);
    engine::native::setNavigationBar("default");  // swiped in while the menu was up
    ASSERT_TRUE(h->tap(race::kResumeButton));
    EXPECT_EQ(engine::native::deviceState().navigationBar, "immersiveSticky");
}

// The press is followed by a whole frame and the race is still Held; the release then resumes it
// with no further frame needed.
TEST_F(PauseTest, ButtonsActOnTheReleaseOnly) {
    enterRunning(3);
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->touch(race::kResumeButton, TouchPhase::Began));
    h->frames(1);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    ASSERT_TRUE(h->touch(race::kResumeButton, TouchPhase::Ended));
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
}

TEST_F(PauseTest, RestartKeepsTheChallengeAndGoesToRestart) {
    enterRunning(3);
    globals().challengeData.challengeType = "PRC";
    globals().challengeData.challenger = "Ana";
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    // The state and the restart flag change in the tap itself, but the scene follows later: it is
    // still "game" after 2400 ms and "restart" by 2600 ms.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    EXPECT_TRUE(globals().justRestarted);
    h->advance(2400);
    EXPECT_EQ(engine::composer::currentName(), "game");
    h->advance(200);
    EXPECT_EQ(engine::composer::currentName(), "restart");
    EXPECT_EQ(globals().challengeData.challengeType, "PRC");
    EXPECT_EQ(globals().challengeData.challenger, "Ana");
}

// Fills every challenge field checked below and sets cameFromMain first, so that the clearing can
// be seen. Restart keeps the challenge type and challenger; this button resets them at once,
// before the scene changes.
TEST_F(PauseTest, MainMenuDropsTheChallengeAndGoesToMenu) {
    enterRunning(3);
    globals().cameFromMain = true;
    globals().challengeData.challengeType = "PRC";
    globals().challengeData.challenger = "Ana";
    globals().challengeData.challengeTable = 1;
    globals().challengeData.friendsGhostTable = Json::array({1, 2});
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kMenuButton));
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    EXPECT_FALSE(globals().cameFromMain);
    EXPECT_FALSE(globals().justRestarted);
    const auto& c = globals().challengeData;
    EXPECT_TRUE(c.challengeType.empty());
    EXPECT_FALSE(c.challenger.has_value());
    EXPECT_EQ(c.challengeTable, 0);
    EXPECT_TRUE(c.friendsGhostTable.empty());
    h->advance(2400);
    EXPECT_EQ(engine::composer::currentName(), "game");
    h->advance(200 + 1600);
    EXPECT_EQ(engine::composer::currentName(), "menu");
}

TEST_F(PauseTest, TheFirstButtonActsAndLaterOnesAreIgnored) {
    enterRunning(3);
    h->shake();
    h->frames(1);
    // Calls the three actions directly with no frame between. Had a later one acted, it would
    // show: a restart sets justRestarted, and a resume puts gameIsActive back to Running.
    race::quitToMenu(race());
    race::restartGame(race());
    race::resumeGame(race());
    EXPECT_FALSE(globals().justRestarted);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    h->advance(2600 + 1600);
    EXPECT_EQ(engine::composer::currentName(), "menu");
}

TEST_F(PauseTest, RestartInZeroGravityTakesTheStickAway) {
    enterRunning(4);
    ASSERT_EQ(race().gravityMode, "zeroGravity");
    auto& d = *race::currentDrive();
    ASSERT_TRUE(d.stick);
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    // The stick goes in the tap itself, before the scene changes. MyStick is a weak reference, so
    // its expiry also shows that nothing else still owns the stick.
    EXPECT_FALSE(d.stick);
    EXPECT_FALSE(d.crossHair);
    EXPECT_EQ(d.joyStick, 0u);
    EXPECT_TRUE(race().MyStick.expired());
}

// The value of playingOpp depends on the level as well as on the button: choosing zero gravity
// gives false on level 13 but true on level 2.
TEST_F(PauseTest, TheChoice) {
    struct Case {
        int level;
        const char* pick;  // nullptr: no choice is asked
        bool playingOpp;
    };
    const Case cases[] = {
        {13, race::kChoiceNormalButton, true},
        {13, race::kChoiceZeroButton, false},
        {2, race::kChoiceZeroButton, true},
        {9, nullptr, false},
    };
    for (const Case& c : cases) {
        earnTheChoice();
        globals().justRestarted = false;
        // Starts from the opposite of the expected value, so in the rows with a pick the button
        // must really change it.
        globals().playingOpp = !c.playingOpp;
        enterRunning(c.level);
        h->shake();
        h->frames(1);
        ASSERT_TRUE(h->tap(race::kRestartButton)) << c.level;
        if (!c.pick) {
            EXPECT_FALSE(h->isShown(race::kChoiceGroup));
            EXPECT_TRUE(globals().justRestarted);
            EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
        } else {
            ASSERT_TRUE(h->isShown(race::kChoiceGroup)) << c.level;
            EXPECT_TRUE(h->showsText("The Choice"));
            EXPECT_TRUE(h->showsText("Choose your preferred control scheme."));
            EXPECT_EQ(race().gameIsActive, RaceActivity::Held) << "nothing happens but the dialog";
            ASSERT_TRUE(h->tap(c.pick)) << c.level;
            EXPECT_FALSE(h->tap(c.pick)) << "the dialog is gone";
            EXPECT_EQ(globals().playingOpp, c.playingOpp) << c.level << " " << c.pick;
            // Unlike a plain restart, one that goes through the dialog leaves justRestarted false,
            // though it ends in the same "restart" scene.
            EXPECT_FALSE(globals().justRestarted);
            EXPECT_EQ(LevelLibrary::shared().chosenGravity(c.level),
                      std::string(c.pick) == race::kChoiceZeroButton ? "zero" : "norm");
            EXPECT_EQ(race().levelLoad->gravityType, defaultGravityType(c.level)) << "the layout is kept";
            // The library is shared between rows and level 13 comes twice, so the pick is undone
            // here to keep it out of the next row.
            LevelLibrary::shared().restoreGravity(c.level);
        }
        h->advance(2600);
        EXPECT_EQ(engine::composer::currentName(), "restart") << c.level;
        h->advance(1500 + 5500 + 700);
        race().gameIsActive = RaceActivity::Over;
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
}

}  // namespace qv::racetest

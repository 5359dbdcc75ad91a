// The launcher: what each race kind hands the race, "The Choice", the wait for the rival archive, the rival
// run loader and its refusals, Practice and the Developer Circuit.
#include <array>
#include <filesystem>
#include <functional>

#include "app/save/save_store.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/paths.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/ui_driver.hpp"
#include "levels/level_library.hpp"
#include "select/the_choice.hpp"
#include "tests/select/select_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qv::selecttest {
namespace {

// The archive counts as unpacked from the start, so launches do not wait for it; tests of the wait
// clear the flag themselves. overlayUp() looks for the race cover, which stands from the launch
// until the scene changes or the launch is given up.
class Launch : public SelectTest {
  protected:
    Launch() { globals().filesUnzipped = true; }
    bool overlayUp() const { return h->find(shell::kRaceCoverName) != nullptr; }
};

TEST_F(Launch, RedHoloRaceOfLevel3) {
    // The tables are indexed by level minus one, so entry 2 is level 3. Flag a opens its Red holo
    // race, without which the tap on "3h" would start nothing.
    globals().holoLockTable[2].a = true;
    writeRivals(3, "normalRed");
    enter();
    openCircuit(1);
    openStation(1);
    ASSERT_TRUE(h->tap("3h"));
    h->frames(1);
    EXPECT_TRUE(overlayUp());
    ASSERT_TRUE(untilGame());
    const Globals& g = globals();
    EXPECT_EQ(g.currentLevel, 3);
    EXPECT_TRUE(g.holoRace && g.redHolo);
    EXPECT_FALSE(g.blueHolo || g.whiteHolo || g.mirrorLevel || g.bossLevel || g.selfGhostRace);
    EXPECT_EQ(g.challengeData.raceStyle, "Normal");
    // The number of the circuit the rivals belong to, 1 for Red; the Blue race below expects 2.
    EXPECT_EQ(g.ghostBossLevel, 1);
    // The six rivals do not travel in the friends' ghost table. That one is filled by races
    // against a single recorded ghost.
    EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
    EXPECT_TRUE(g.stopMenuMusic);
}

TEST_F(Launch, BlueModeRaceOfLevel5) {
    Globals& g = globals();
    // Level 5 lies in the second station, so both of Blue's cups are opened on the way to it, and
    // then the level's own mode race.
    g.collectTable.trek1BlueUnlock = g.collectTable.trek2BlueUnlock = true;
    g.modeLockTable[4].b = true;
    writeRivals(5, "invert");
    enter();
    openCircuit(2);
    openStation(2);
    ASSERT_TRUE(h->tap("5m"));
    ASSERT_TRUE(untilGame());
    // The style follows from the level: the mode race of level 5 is Invert, while that of level 3
    // further down runs against Mirror rivals.
    EXPECT_EQ(g.challengeData.raceStyle, "Invert");
    EXPECT_TRUE(g.invertLevel && g.holoRace && g.blueHolo);
    EXPECT_FALSE(g.redHolo || g.whiteHolo || g.mirrorLevel || g.rotationLevel);
    EXPECT_EQ(g.ghostBossLevel, 2);
}

TEST_F(Launch, TheSceneChangeBeginsASecondAfterTheOverlayAndFadesTwoSeconds) {
    globals().holoLockTable[0].a = true;
    writeRivals(globals().currentLevel, "normalRed");
    enter();
    // Calling the launcher directly skips the popups and their locks. The level comes from
    // currentLevel, which is why the rivals were written for that one.
    scene().startCircuitRace(1, 1);
    // The clock reads 950 ms and then 1050 ms, on either side of the one-second wait. The scene's
    // name changes as the fade begins, not when it ends.
    h->advance(950);
    EXPECT_EQ(current(), "levelSelect");
    h->advance(100);
    EXPECT_EQ(current(), "game");
    EXPECT_TRUE(engine::SceneManager::current().isChanging());
    // At 2850 ms the fade that began at 1000 ms is still running; 300 ms later, at 3150 ms, its
    // two seconds are over.
    h->advance(1800);
    EXPECT_TRUE(engine::SceneManager::current().isChanging());
    h->advance(300);
    EXPECT_FALSE(engine::SceneManager::current().isChanging());
}

TEST_F(Launch, WaitsForTheArchiveAndTestsTheFlagEverySecond) {
    globals().filesUnzipped = false;
    writeRivals(globals().currentLevel, "normalRed");
    enter();
    scene().startCircuitRace(1, 1);
    // The polls at 1 s and 2 s have found the flag down. It is raised between two polls, so
    // nothing may happen before the next one.
    h->advance(2500);
    globals().filesUnzipped = true;  // the menu's unpack reports success
    // This stops at 3.9 s. The one-second wait before the scene change starts only once the poll
    // has succeeded, so the level select is still current.
    h->advance(1400);                // the poll at 3 s sees it
    EXPECT_EQ(current(), "levelSelect");
    h->advance(200);  // 4 s
    EXPECT_EQ(current(), "game");
}

TEST_F(Launch, GivesUpWithAnAlertWhenTheArchiveNeverComes) {
    globals().filesUnzipped = false;
    enter();
    scene().startCircuitRace(1, 1);
    // No alert may show at 28.5 s and it must be there at 29.5 s, which puts the last poll between
    // the two.
    h->advance(28500);
    EXPECT_FALSE(alertShown("Race Data"));
    h->advance(1000);
    EXPECT_TRUE(alertShown("Race Data"));
    EXPECT_EQ(scene().unzipPolls(), select::kUnzipPollLimit);
    h->advance(300);
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(scene().tapBusy);
    // Five more seconds show that no poll or delayed scene change outlives the refusal.
    h->advance(5000);
    EXPECT_EQ(current(), "levelSelect");
    // The screen is usable again.
    ASSERT_TRUE(engine::testing::ui::answerAlert(*h, 1));
    openCircuit(1);
}

TEST_F(Launch, AFailedUnpackStopsTheWaitAtOnce) {
    // Without the archive a race that needs no rivals goes on with a warning; a holo race or a race
    // against one recorded ghost cannot, says so and leaves the screen usable.
    globals().filesUnzipped = false;
    // The failure flag is separate from filesUnzipped: both down means the unpack is still running
    // and worth waiting for, this one up means it never will finish.
    globals().filesUnzipFailed = true;
    globals().holoLockTable[0].a = true;
    enter();
    // The capture has to exist before the launch, because the warning is logged while the launch
    // runs.
    testsupport::LogCapture log;
    ASSERT_TRUE(scene().startPractice(2, RaceStyle::Normal, false));
    h->frames(2);
    EXPECT_FALSE(alertShown("Race Data"));
    EXPECT_EQ(log.count("this race needs none"), 1);
    ASSERT_TRUE(untilGame());

    // One launch for each kind that needs files from the archive: a holo race, a mode race and a
    // Developer race.
    const std::function<void()> launches[] = {[this] { scene().startCircuitRace(1, 1); },
                                              [this] { scene().startCircuitRace(1, 2); },
                                              [this] { scene().startDeveloper(4); }};
    for (const auto& launch : launches) {
        // Both flags are set again for each launch, so no round depends on what the one before
        // left behind.
        globals().filesUnzipped = false;
        globals().filesUnzipFailed = true;
        enter();
        launch();
        h->frames(2);
        EXPECT_TRUE(alertShown("Race Data"));
        h->advance(300);
        EXPECT_FALSE(overlayUp());
        // The launch had already begun to describe its race, so a refusal must also take those
        // fields back.
        EXPECT_FALSE(globals().holoRace || globals().mirrorLevel || globals().developerRace);
        h->advance(3000);
        EXPECT_EQ(current(), "levelSelect");
        ASSERT_TRUE(engine::testing::ui::answerAlert(*h, 1));
        openCircuit(1);  // the screen is usable again
    }
}

// A race against six rivals needs all of them. Each case spoils a single file, a different run
// each time, and leaves the other five readable.
TEST_F(Launch, AHoloRaceWithAnUnreadableRivalRunDoesNotStart) {
    struct Case {
        const char* what;
        int run;
        std::string text;  // empty: the file is missing
    };
    const Case cases[] = {
        {"missing", 4, ""}, {"damaged", 2, "{\"ghostTable\": \"[\""}, {"no time", 6, runText(0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the folder first means that only this round's file is spoiled, whatever the
        // last round did.
        std::filesystem::remove_all(std::filesystem::path(engine::Paths::current().documents) / "ais");
        writeRivals(3, "mirror");
        const auto file = std::filesystem::path(engine::Paths::current().documents) / "ais/3/mirror" /
                          (std::to_string(c.run) + ".txt");
        if (c.text.empty())
            std::filesystem::remove(file);
        else
            writeRun(3, "mirror", c.run, c.text);
        globals().currentLevel = 3;
        enter();
        scene().startCircuitRace(1, 2);
        // The wait goes just past the second at which the scene would have changed; the alert must
        // be up by then.
        h->advance(1100);
        EXPECT_TRUE(alertShown("Race Data"));
        h->advance(3000);
        EXPECT_EQ(current(), "levelSelect");
        EXPECT_FALSE(overlayUp());
        EXPECT_FALSE(globals().mirrorLevel || globals().holoRace);
        ASSERT_TRUE(engine::testing::ui::answerAlert(*h, 1));
    }
    // With all six readable the same race starts.
    writeRivals(3, "mirror");
    // Entering keeps currentLevel, so this is still level 3 and only the repaired rivals differ
    // from the refused launches.
    enter();
    scene().startCircuitRace(1, 2);
    ASSERT_TRUE(untilGame());
}

TEST_F(Launch, GrandPrixLegThreeTakesABossRunTimesTheLaunchedRacesXtremeFactor) {
    Globals& g = globals();
    g.levelLockTable[0].a = g.levelLockTable[1].a = g.levelLockTable[2].a = true;
    // Legs 1 and 2 have times on both sides and leg 3 has none, so the main button launches leg 3,
    // here level 3.
    g.collectTable.redGP1 = GrandPrixTimes{25.5, 30.0, 0.0, 0.0, 26.0, 29.0, 0.0, 0.0};
    g.collectTable.extremeLevel = 5;
    // The factor must be worked out from extremeLevel for this race. The run's 60 becomes 54, a
    // factor of 0.9; had the stale 0.8 been used, bossTime would be 48.
    g.collectTable.extremeMode = 0.8;  // what the last race left
    // All four runs carry the same time, so the expected value does not depend on which of them is
    // taken.
    for (int run = 1; run <= 4; ++run) writeRun(3, "bossRed", run, runText(60));
    enter();
    scene().grandPrixPopup(1, 1);
    h->frames(1);
    EXPECT_EQ(dynamic_cast<engine::widget::Button*>(h->find(select::kGpMainButton))->label(),
              "Continue Grand Prix");
    ASSERT_TRUE(h->tap(select::kGpMainButton));
    ASSERT_TRUE(untilGame());
    EXPECT_EQ(g.currentLevel, 3);
    EXPECT_TRUE(g.bossLevel && g.grandPrixLevel && g.selfGhostRace);
    EXPECT_FALSE(g.holoRace || g.bossBattle || g.developerRace);
    EXPECT_EQ((std::array{g.ghostCarSelection, g.ghostCarColor, g.ghostCarWheel, g.ghostCarDecal}),
              (std::array{5, 3, 8, 1}));
    ASSERT_TRUE(g.bossTime);
    EXPECT_DOUBLE_EQ(*g.bossTime, 54);
    // A run is stored as two lists that belong together sample by sample, so both must arrive with
    // the same length.
    EXPECT_EQ(g.challengeData.friendsGhostTable.size(), 3u);
    EXPECT_EQ(g.challengeData.friendsGhostTable2.size(), 3u);
}

TEST_F(Launch, ARunThatCannotBeReadStopsTheLaunchAndSetsNothing) {
    struct Case {
        const char* what;
        std::string text;  // empty: no file
    };
    for (const Case& c : {Case{"missing", ""}, Case{"not JSON", "{oops"},
                          Case{"no time", R"({"ghostTable":"[]"})"}, Case{"time 0", runText(0)}}) {
        SCOPED_TRACE(c.what);
        Globals& g = globals();
        g.levelLockTable[0].a = true;
        // Entering the level select does not clear bossTime, so it is emptied here; otherwise the
        // check below could see a value from an earlier race.
        g.bossTime.reset();
        // All four runs are put in the same bad state, since a single readable one could let the
        // race start. In the "missing" case the file is removed and not written again.
        for (int run = 1; run <= 4; ++run) {
            std::filesystem::remove(std::filesystem::path(engine::Paths::current().documents) /
                                    "ais/1/bossRed" / (std::to_string(run) + ".txt"));
            if (!c.text.empty()) writeRun(1, "bossRed", run, c.text);
        }
        enter();
        scene().grandPrixPopup(1, 1);
        h->frames(1);
        ASSERT_TRUE(h->tap(select::kGpMainButton));
        h->frames(2);
        EXPECT_TRUE(alertShown("Race Data"));
        h->advance(3500);
        EXPECT_EQ(current(), "levelSelect");
        EXPECT_FALSE(overlayUp());
        EXPECT_FALSE(scene().tapBusy);
        // The run has to be checked before any field is set: a refused launch leaves neither a
        // time nor samples behind.
        EXPECT_FALSE(g.bossTime);
        EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
        engine::testing::ui::answerAlert(*h, 1);
        unload();
    }
}

TEST_F(Launch, DeveloperRaceTakesTheFilesCarOrRefusesOneOutOfRange) {
    Globals& g = globals();
    // Colour 25 is the last one accepted; the second half changes only that value to 26 and must
    // be refused.
    writeRun(7, "developer", 1,
             runText(70, 3, R"({"carSelection":2,"carColor":25,"carWheel":6,"carDecal":7})"));
    // This would shorten the boss time if it were applied: at the 0.9 seen in the Grand Prix test,
    // 70 would become 63.
    g.collectTable.extremeLevel = 5;
    enter();
    scene().startDeveloper(7);
    ASSERT_TRUE(untilGame());
    EXPECT_EQ((std::array{g.ghostCarSelection, g.ghostCarColor, g.ghostCarWheel, g.ghostCarDecal}),
              (std::array{2, 25, 6, 7}));
    EXPECT_TRUE(g.bossLevel && g.developerRace && g.selfGhostRace);
    EXPECT_DOUBLE_EQ(*g.bossTime, 70);  // no Xtreme factor on the Developer Circuit

    // Leaving for the menu ends the running race, so the second launch starts from a newly entered
    // level select.
    engine::composer::gotoScene("menu");
    h->frames(2);
    writeRun(8, "developer", 1,
             runText(70, 3, R"({"carSelection":2,"carColor":26,"carWheel":6,"carDecal":7})"));
    enter();
    scene().startDeveloper(8);
    h->frames(2);
    EXPECT_TRUE(alertShown("Race Data"));
    // The car is checked as a whole before it is copied, so one bad value keeps the other three
    // out as well.
    EXPECT_NE(g.ghostCarColor, 26);  // nothing from the file
    h->advance(4000);
    EXPECT_EQ(current(), "levelSelect");
}

// playingOpp tells whether the picked gravity differs from the level's own. Level 17 is a
// zero-gravity level, so Normal is the opposite there and Zero is not; on level 3 it is the other
// way round.
TEST_F(Launch, TheChoicePicksGravityAndPlayingOpposite) {
    Globals& g = globals();
    // Both flags are needed: the first says the choice has been earned, the second that the player
    // has ticked it.
    g.collectTable.gotAllFirst = g.collectTable.choiceChecked = true;
    const auto& s = shell::shellState();
    // The pick is written to the shared level library, so the test reads it from the same object.
    auto& lib = LevelLibrary::shared({s.W, s.H});
    struct Case {
        int level;
        const char* button;
        bool playingOpp;
        const char* gravity;
    };
    for (const Case& c :
         {Case{17, select::kChoiceNormal, true, "norm"}, Case{17, select::kChoiceZero, false, "zero"},
          Case{3, select::kChoiceNormal, false, "norm"}, Case{3, select::kChoiceZero, true, "zero"}}) {
        SCOPED_TRACE(std::to_string(c.level) + c.button);
        // Set before entering because loading the scene module puts the current level's gravity
        // back. That undoes the pick of the round before on the same level.
        g.currentLevel = c.level;
        enter();
        g.currentLevel = c.level;
        g.soloLevel = true;
        scene().launchRace();
        h->frames(1);
        ASSERT_TRUE(shown(select::kTheChoiceName));
        // The question comes first: the overlay, and with it the one-second wait, starts only
        // after a button is tapped.
        EXPECT_FALSE(overlayUp());
        ASSERT_TRUE(h->tap(c.button));
        h->frames(1);
        EXPECT_EQ(g.playingOpp, c.playingOpp);
        EXPECT_EQ(lib.chosenGravity(c.level), c.gravity);
        EXPECT_TRUE(overlayUp());
        ASSERT_TRUE(untilGame());
        engine::composer::gotoScene("menu");
        h->advance(200);
        // Without the unload the module would not be loaded again, and the next round would begin
        // with this round's gravity.
        unload();
    }
}

TEST_F(Launch, NoChoiceOnTheBossLevelsOrWhenOnlyTicked) {
    Globals& g = globals();
    struct Case {
        int level;
        bool gotAllFirst;
    };
    // Levels 9 and 18 are boss levels and get no choice even when it is earned and ticked. Level 3
    // has the tick but not the achievement.
    for (const Case& c : {Case{9, true}, Case{18, true}, Case{3, false}}) {
        g.collectTable.gotAllFirst = c.gotAllFirst;
        g.collectTable.choiceChecked = true;
        enter();
        g.currentLevel = c.level;
        g.soloLevel = true;
        scene().launchRace();
        h->frames(1);
        EXPECT_FALSE(shown(select::kTheChoiceName)) << c.level;
        EXPECT_TRUE(overlayUp());
        ASSERT_TRUE(untilGame());
        engine::composer::gotoScene("menu");
        h->advance(200);
        unload();
    }
}

TEST_F(Launch, PracticeWithTheOwnGhostOrWithout) {
    Globals& g = globals();
    // The ghost is kept as two parallel lists, entry i of one belonging to entry i of the other;
    // both get four samples, 0.2 apart in time.
    Json samples = Json::array(), samples2 = Json::array();
    for (int i = 0; i < 4; ++i) {
        samples.push_back({{"t", 0.2 * i}, {"x", 10.0 * i}, {"y", 5}, {"j", 0}, {"g", 0}});
        samples2.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 1}});
    }
    ASSERT_TRUE(
        saveStore().writeGhostRecord(6, RaceStyle::Mirror, samples, samples2, Json::array({4, 12, 3})));
    // The ghost record holds no finishing time. It comes from the level's records, where b is the
    // Mirror best, and becomes the bossTime to beat.
    g.records[5].b = 48.5;
    enter();
    ASSERT_TRUE(scene().startPractice(6, RaceStyle::Mirror, true));
    ASSERT_TRUE(untilGame());
    EXPECT_TRUE(g.ghostLevel && g.soloLevel && g.selfGhostRace && g.mirrorLevel);
    EXPECT_EQ(g.challengeData.raceStyle, "Mirror");
    EXPECT_DOUBLE_EQ(*g.bossTime, 48.5);
    EXPECT_EQ((std::array{g.ghostCarSelection, g.ghostCarColor, g.ghostCarWheel, g.ghostCarDecal}),
              (std::array{4, 12, 3, 1}));  // no decal stored: decal 1
    EXPECT_EQ(g.challengeData.friendsGhostTable.size(), 4u);

    engine::composer::gotoScene("menu");
    h->frames(2);
    enter();
    // The style never raced holds the text a new file starts with: no ghost.
    EXPECT_FALSE(scene().startPractice(6, RaceStyle::Invert, true));
    h->frames(2);
    EXPECT_TRUE(alertShown("Practice"));
    EXPECT_FALSE(g.ghostLevel);
    engine::testing::ui::answerAlert(*h, 1);
    // A stored car out of the catalogues counts as no ghost too.
    ASSERT_TRUE(
        saveStore().writeGhostRecord(6, RaceStyle::Normal, samples, samples2, Json::array({9, 1, 1, 1})));
    // The record itself reads well, but car 9 does not exist, so it is refused like an empty one.
    EXPECT_FALSE(scene().startPractice(6, RaceStyle::Normal, true));
    engine::testing::ui::answerAlert(*h, 1);

    // Practice without a ghost needs no record. It starts from the same visit as the two refusals,
    // which shows that they left the screen usable.
    ASSERT_TRUE(scene().startPractice(2, RaceStyle::Normal, false));
    ASSERT_TRUE(untilGame());
    EXPECT_TRUE(g.soloLevel);
    EXPECT_FALSE(g.ghostLevel || g.selfGhostRace);
    EXPECT_EQ(g.currentLevel, 2);
}

}  // namespace
}  // namespace qv::selecttest

// Practice and the Developer Circuit from the main screen's buttons: the grids, emblems and ribbons, Solo
// Race with its styles and the record-ghost switch, the developer races, and what the screen offers.
#include <array>

#include "app/save/save_store.hpp"
#include "app/shell/overlays.hpp"
#include "engine/fx/paints.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/time/transition.hpp"
#include "tests/select/select_fixture.hpp"

namespace qv::selecttest {
namespace {

using select::practiceCellId;
using select::soloStyleId;

// Fixture for Practice, Solo Race and the developer races. The helpers start from the main screen
// and tap their way in, checking each popup before going on. The two firstTime flags are set to
// true, so that the welcome popups do not cover the grids; tests about those popups set the flag
// back to false.
class Practice : public SelectTest {
  protected:
    Practice() {
        globals().filesUnzipped = true;
        globals().collectTable.firstTimePractice = true;
        globals().collectTable.firstTimeDeveloper = true;
    }
    // The race cover stands for a launch that has begun, so its absence is how the tests show that
    // a tap started nothing.
    bool overlayUp() const { return h->find(shell::kRaceCoverName) != nullptr; }
    // An ASSERT here returns from the helper alone and not from the test that called it, so a
    // failure is recorded while the test body runs on.
    void openPractice() {
        ASSERT_TRUE(h->tap(select::kPracticeButton));
        h->frames(1);
        ASSERT_TRUE(shown(select::kPracticePopup));
    }
    // Needs the main screen with no popup open, because it opens the grid first. The level must be
    // one whose cell is unlocked.
    void openSolo(int level) {
        openPractice();
        ASSERT_TRUE(h->tap(practiceCellId(level)));
        h->frames(1);
        ASSERT_TRUE(shown(select::kSoloRacePopup));
    }
    void switchGhostOn() {
        ASSERT_TRUE(h->tap(select::kGhostSwitch));
        // Gives the switch time to finish its slide; the label and the global flag are both
        // checked after it, since they must agree.
        h->advance(400);
        ASSERT_EQ(text(select::kGhostSwitchLabel), "Race Record Ghost On");
        ASSERT_TRUE(globals().selfGhostRace);
    }
    // Four samples at 0, 0.2, 0.4 and 0.6 seconds, with x going from 0 to 30. This is the first of
    // the two lists that make a ghost.
    static Json samples() {
        Json a = Json::array();
        for (int i = 0; i < 4; ++i)
            a.push_back({{"t", 0.2 * i}, {"x", 10.0 * i}, {"y", 5}, {"j", 0}, {"g", 0}});
        return a;
    }
    // The second list of a ghost. It has four entries like samples(), because a ghost whose lists
    // differ in length is refused.
    static Json samples2() {
        Json b = Json::array();
        for (int i = 0; i < 4; ++i) b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
        return b;
    }
};

TEST_F(Practice, EmblemsByThresholdAndTheRecordText) {
    Globals& g = globals();
    struct Case {
        int level;
        // Empty means that no record exists: the cell then shows a dash and no emblem.
        std::optional<double> record;
        const char* shownTime;
        std::array<bool, 3> emblems;  // right (under a), middle (under b), left (under c)
    };
    // Level 5 shows the order of the steps: 49.999 is printed as 50.00 but still earns the emblem
    // under 50, so the comparison uses the unrounded time.
    const Case cases[] = {
        {1, 29.99, "29.99", {true, true, true}},       {2, 30, "30.00", {false, true, true}},
        {3, 39.5, "39.50", {false, true, true}},       {4, 40, "40.00", {false, false, true}},
        {5, 49.999, "50.00", {false, false, true}},    {6, 50, "50.00", {false, false, false}},
        {7, std::nullopt, "-", {false, false, false}},
    };
    for (const Case& c : cases) {
        g.records[c.level - 1].a = c.record;
        g.recordStarTable[c.level - 1].a = 30;
        g.recordStarTable[c.level - 1].b = 40;
        g.recordStarTable[c.level - 1].c = 50;
    }
    // Letter h of level 3 brings up its track picture and leaves level 2 without one.
    g.holoLockTable[2].h = true;
    enter();
    openPractice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(text("practiceTime" + std::to_string(c.level)), c.shownTime);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shown("emblem" + std::to_string(c.level) + "_" + std::to_string(k + 1)), c.emblems[k])
                << k;
        for (int k = 0; k < 3; ++k) {
            if (!c.emblems[k]) continue;  // the large copy shines with sunbeams
            EXPECT_TRUE(
                h->find("emblem" + std::to_string(c.level) + "_" + std::to_string(k + 1))->fill.source);
        }
    }
    EXPECT_TRUE(shown("practiceTrack3"));
    EXPECT_FALSE(shown("practiceTrack2"));
}

// What a player reads on a cell: the number, "Record Time" and the time all on the button and no wider
// than it, the emblem strips of the first row below the title, and each emblem's glow a sunbeams fill.
TEST_F(Practice, CellTextsSitOnTheirButtonsAndTheFirstRowClearsTheTitle) {
    Globals& g = globals();
    g.records[0].a = 123456.78;  // the widest time a cell can be asked to show
    // The thresholds lie above the huge record, so level 1 also shows its three emblems, which are
    // checked further down.
    g.recordStarTable[0].a = g.recordStarTable[0].b = g.recordStarTable[0].c = 200000;
    // Makes the developer button available; its grid is measured by the same loop.
    g.holoLockTable[0].g = true;
    g.records[1].a = 24.5;
    enter();
    // Touching edges count as inside.
    const auto inside = [](const engine::Bounds& inner, const engine::Bounds& outer) {
        return inner.xMin >= outer.xMin && inner.xMax <= outer.xMax && inner.yMin >= outer.yMin &&
               inner.yMax <= outer.yMax;
    };
    // A missing object is reported by name and gives empty bounds, so the remaining checks still
    // run without a null pointer.
    const auto bounds = [this](const std::string& name) {
        auto* o = h->find(name);
        EXPECT_NE(o, nullptr) << name;
        return o ? o->contentBounds() : engine::Bounds{};
    };
    struct Grid {
        const char* button;
        const char* prefix;
        // The function that names a cell. It is also compared by address below to tell the
        // Practice grid from the developer one.
        std::string (*cellId)(int);
    };
    const Grid grids[] = {{select::kPracticeButton, "practice", &select::practiceCellId},
                          {select::kDeveloperButton, "developer", &select::developerCellId}};
    for (const Grid& grid : grids) {
        SCOPED_TRACE(grid.prefix);
        ASSERT_TRUE(h->tap(grid.button));
        h->frames(1);
        // Three kinds of cell: the widest time, an ordinary time, and a level with two digits and
        // no record.
        for (int L : {1, 2, 18}) {
            SCOPED_TRACE(L);
            const engine::Bounds button = bounds(grid.cellId(L));
            for (const char* part : {"Number", "Caption", "Time"}) {
                const engine::Bounds b = bounds(std::string(grid.prefix) + part + std::to_string(L));
                EXPECT_TRUE(inside(b, button)) << part;
            }
            // Top to bottom in that order, without overlap.
            EXPECT_LE(bounds(std::string(grid.prefix) + "Number" + std::to_string(L)).yMax,
                      bounds(std::string(grid.prefix) + "Caption" + std::to_string(L)).yMin + 1);
            // Y grows downwards, so yMax is the lower edge of the upper text. One unit of overlap
            // is tolerated.
            EXPECT_LE(bounds(std::string(grid.prefix) + "Caption" + std::to_string(L)).yMax,
                      bounds(std::string(grid.prefix) + "Time" + std::to_string(L)).yMin + 1);
        }
        if (grid.cellId == &select::practiceCellId) {
            // Cells 1 to 6 form the first row, the one nearest to the title; their emblem strips
            // may touch its lower edge but not cross it.
            const double titleBottom = bounds(select::kPracticeTitle).yMax;
            for (int L = 1; L <= 6; ++L)
                EXPECT_GE(bounds("practiceStrip" + std::to_string(L)).yMin, titleBottom) << L;
            for (int k = 1; k <= 3; ++k) {
                auto* glow = h->find("emblem1_" + std::to_string(k));
                ASSERT_NE(glow, nullptr) << k;
                // A plain check for a fill would accept another kind of paint, so the type is
                // tested too.
                EXPECT_NE(dynamic_cast<engine::fx::SunbeamsPaint*>(glow->fill.source.get()), nullptr) << k;
            }
            // The Practice popup has to go before the next pass can tap the developer button on
            // the main screen.
            ASSERT_TRUE(h->tap(select::kPracticeClose));
            h->frames(1);
        }
    }
}

TEST_F(Practice, LockedLevelsAndStylesTakeNoTap) {
    globals().modeLockTable[1].a = true;  // Mirror of level 2 open; Invert and Rotation closed
    enter();
    openPractice();
    EXPECT_EQ(face(practiceCellId(5)), "images/levelButtonLocked.png");
    EXPECT_EQ(face(practiceCellId(2)), "images/levelButton.png");
    // The locked cell still takes the touch, so tap() succeeds. The proof is that Solo Race stays
    // closed and soloLevel stays false.
    ASSERT_TRUE(h->tap(practiceCellId(5)));
    h->frames(1);
    EXPECT_FALSE(shown(select::kSoloRacePopup));
    EXPECT_FALSE(globals().soloLevel);

    ASSERT_TRUE(h->tap(practiceCellId(2)));
    h->frames(1);
    EXPECT_EQ(face(soloStyleId(RaceStyle::Mirror)), "images/rndBtnRed.png");
    EXPECT_EQ(face(soloStyleId(RaceStyle::Invert)), "images/rndBtnGrey.png");
    EXPECT_EQ(face(soloStyleId(RaceStyle::Rotation)), "images/rndBtnGrey.png");
    EXPECT_DOUBLE_EQ(h->find(soloStyleId(RaceStyle::Invert))->yScale, -1);  // upside down, open or not
    // A grey style behaves in the same way: the tap lands, but no launch starts, the lock stays
    // free and the rotation flag is not set.
    ASSERT_TRUE(h->tap(soloStyleId(RaceStyle::Rotation)));
    h->frames(2);
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(scene().tapBusy);
    EXPECT_FALSE(globals().rotationLevel);
}

// With the ghost switch on and no stored ghost, a style tap is refused and the choices behind it
// are undone. The second tap then starts the race without a ghost.
TEST_F(Practice, NoGhostDataTurnsTheSwitchBackAndTheNextTapRacesAlone) {
    Globals& g = globals();
    g.modeLockTable[2].a = true;
    enter();
    openSolo(3);
    EXPECT_EQ(text(select::kSoloStatus), "Choose Game Mode");
    EXPECT_EQ(text(select::kGhostSwitchLabel), "Race Record Ghost Off");
    switchGhostOn();
    ASSERT_TRUE(h->tap(soloStyleId(RaceStyle::Mirror)));
    h->frames(1);
    EXPECT_EQ(text(select::kSoloStatus), "No Ghost Data");
    // The refusal moves the switch back by itself, and 600 ms covers that movement. The style must
    // read Normal again with its three flags down, or the next race would inherit Mirror.
    h->advance(600);
    EXPECT_EQ(text(select::kGhostSwitchLabel), "Race Record Ghost Off");
    EXPECT_FALSE(g.selfGhostRace);
    EXPECT_EQ(g.challengeData.raceStyle, "Normal");
    EXPECT_FALSE(g.mirrorLevel || g.invertLevel || g.rotationLevel);
    EXPECT_FALSE(overlayUp());
    EXPECT_FALSE(scene().tapBusy);

    // Normal is open without a letter in the mode table. The switch is off now, so the missing
    // ghost no longer matters.
    ASSERT_TRUE(h->tap(soloStyleId(RaceStyle::Normal)));
    ASSERT_TRUE(untilGame());
    EXPECT_EQ(g.currentLevel, 3);
    EXPECT_TRUE(g.soloLevel);
    EXPECT_FALSE(g.ghostLevel || g.selfGhostRace || g.mirrorLevel || g.holoRace);
    EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
}

// Stores an Invert ghost for level 4 and follows its parts into the race: the style, the car, the
// time to beat and the samples.
TEST_F(Practice, TheStoredInvertGhostRacesWithItsCarAndRecord) {
    Globals& g = globals();
    ASSERT_TRUE(
        saveStore().writeGhostRecord(4, RaceStyle::Invert, samples(), samples2(), Json::array({2, 5, 7})));
    g.modeLockTable[3].b = true;
    // The Invert record is under c and the normal one under a. They differ, so the 41.25 found in
    // bossTime shows which one was taken.
    g.records[3].c = 41.25;
    g.records[3].a = 39.0;
    enter();
    openSolo(4);
    switchGhostOn();
    ASSERT_TRUE(h->tap(soloStyleId(RaceStyle::Invert)));
    h->frames(1);
    EXPECT_EQ(text(select::kSoloStatus), "Game On!!!");
    ASSERT_TRUE(untilGame());
    EXPECT_EQ(g.challengeData.raceStyle, "Invert");
    EXPECT_TRUE(g.invertLevel);
    EXPECT_FALSE(g.mirrorLevel || g.rotationLevel);
    EXPECT_DOUBLE_EQ(*g.bossTime, 41.25);
    EXPECT_EQ((std::array{g.ghostCarSelection, g.ghostCarColor, g.ghostCarWheel, g.ghostCarDecal}),
              (std::array{2, 5, 7, 1}));  // three elements: decal 1
    EXPECT_TRUE(g.ghostLevel && g.selfGhostRace && g.soloLevel);
    // One entry for each of the four stored samples.
    EXPECT_EQ(g.challengeData.friendsGhostTable.size(), 4u);
}

TEST_F(Practice, OpenStylesMoveUntilSoloRaceCloses) {
    Globals& g = globals();
    g.modeLockTable[1].a = g.modeLockTable[1].b = g.modeLockTable[1].c = true;
    enter();
    openSolo(2);
    auto* mirror = h->find(soloStyleId(RaceStyle::Mirror));
    auto* invert = h->find(soloStyleId(RaceStyle::Invert));
    auto* rotation = h->find(soloStyleId(RaceStyle::Rotation));
    ASSERT_TRUE(mirror && invert && rotation);
    // An open Mirror button starts mirrored and only later turns to normal, so the first reading
    // must come before time advances.
    EXPECT_DOUBLE_EQ(mirror->xScale, -1);
    h->advance(4100);
    EXPECT_NEAR(mirror->xScale, 1, 1e-6);  // 3000 ms still, 1000 ms turning back
    EXPECT_NEAR(invert->yScale, 1, 1e-6);
    EXPECT_GT(rotation->rotation, 0);
    // The total is now 8100 ms. A second rest and turn end at 8000 ms, which brings Mirror back to
    // where it began.
    h->advance(4000);
    EXPECT_NEAR(mirror->xScale, -1, 1e-6);
    auto& t = engine::Transitions::current();
    // The count that pause() returns is the number of running animations; the resume right after
    // it lets them go on.
    const int running = t.pause(std::string(select::kSceneTag));
    t.resume(std::string(select::kSceneTag));
    EXPECT_EQ(running, 4);  // the drift and the three styles
    ASSERT_TRUE(h->tap(select::kSoloClose));
    // Long enough for a further rest and turn of 4000 ms, so a style that kept re-arming itself
    // after the close would be counted.
    h->advance(6000);
    EXPECT_EQ(t.pause(std::string(select::kSceneTag)), 1);  // the drift alone
    t.resume(std::string(select::kSceneTag));
}

// Each case spoils one thing and keeps the rest valid, so a refusal points to that one check. The
// result must be the same as with no ghost at all.
TEST_F(Practice, DamagedOrOutOfRangeRowsAreNoGhostData) {
    struct Case {
        const char* what;
        // The first sample list and the car row; the second list is samples2() in each case.
        Json a, car;
    };
    // Where a list is wrong in content it still has four entries, so that the length check does
    // not refuse it first. The length case has one entry against four. Car 6 and wheel 21 are out
    // of range.
    const Case cases[] = {
        {"samples without times",
         Json::array({Json::object({{"x", 1}}), Json::object({{"x", 2}}), Json::object({{"x", 3}}),
                      Json::object({{"x", 4}})}),
         Json::array({1, 1, 1, 1})},
        {"samples not objects", Json::array({"junk", 3, 4, 5}), Json::array({1, 1, 1, 1})},
        {"lists of unequal length", Json::array({samples()[0]}), Json::array({1, 1, 1, 1})},
        {"car 6", samples(), Json::array({6, 1, 1, 1})},
        {"wheel 21", samples(), Json::array({1, 1, 21, 1})},
        {"colour as text", samples(), Json::array({1, "red", 1, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store accepts the damaged row, so the refusal has to come from the code that reads
        // it back.
        ASSERT_TRUE(saveStore().writeGhostRecord(2, RaceStyle::Normal, c.a, samples2(), c.car));
        enter();
        openSolo(2);
        switchGhostOn();
        ASSERT_TRUE(h->tap(soloStyleId(RaceStyle::Normal)));
        // Waits until the switch has moved back, so that the flags are read in their final state.
        h->advance(600);
        EXPECT_EQ(text(select::kSoloStatus), "No Ghost Data");
        EXPECT_FALSE(globals().selfGhostRace || globals().ghostLevel);
        EXPECT_FALSE(overlayUp());
        // Drops the scene, so that the next case starts with a new one and no popup left open.
        unload();
    }
}

TEST_F(Practice, ClosingSoloRaceResetsItAndTheTutorialComesOnce) {
    Globals& g = globals();
    // Asks for the tutorial, undoing what the fixture's constructor set.
    g.collectTable.firstTimePractice = false;
    enter();
    ASSERT_TRUE(h->tap(select::kPracticeButton));
    h->frames(1);
    EXPECT_TRUE(h->showsText("Tutorial"));
    // The flag turns true as soon as the tutorial is shown, before its button is pressed. An unset
    // flag counts as not seen.
    EXPECT_TRUE(g.collectTable.firstTimePractice.value_or(false));
    ASSERT_TRUE(h->tap(select::kInfoPopupButton));
    h->frames(1);
    ASSERT_TRUE(h->tap(practiceCellId(1)));
    h->frames(1);
    // The switch is left on when Solo Race closes, so the reset has something to undo.
    switchGhostOn();
    ASSERT_TRUE(h->tap(select::kSoloClose));
    h->frames(1);
    EXPECT_FALSE(shown(select::kSoloRacePopup));
    EXPECT_FALSE(g.soloLevel);
    ASSERT_TRUE(h->tap(practiceCellId(1)));
    h->frames(1);
    // Opening a cell sets soloLevel again, while the style and the ghost switch start from their
    // defaults and not from the last visit.
    EXPECT_TRUE(g.soloLevel);
    EXPECT_EQ(g.challengeData.raceStyle, "Normal");
    EXPECT_EQ(text(select::kGhostSwitchLabel), "Race Record Ghost Off");
    EXPECT_FALSE(g.selfGhostRace);
    ASSERT_TRUE(h->tap(select::kSoloClose));
    ASSERT_TRUE(h->tap(select::kPracticeClose));
    h->frames(1);
    EXPECT_FALSE(shown(select::kPracticePopup));
    // The second opening in the same scene must show the grid without the tutorial.
    ASSERT_TRUE(h->tap(select::kPracticeButton));
    h->frames(1);
    EXPECT_FALSE(shown(select::kInfoPopup));
}

// The developer grid does not look at unlocks: 18 cells have the open picture although almost
// nothing has been won.
TEST_F(Practice, DeveloperGridOpensEveryLevelWithPlainTimesAndRibbons) {
    Globals& g = globals();
    g.holoLockTable[0].g = true;
    g.records[0].a = 45.5;
    g.records[1].a = 45.67;
    // Index 16 is level 17. Letter h gives a cell its ribbon, so exactly levels 2 and 17 carry
    // one.
    g.holoLockTable[1].h = g.holoLockTable[16].h = true;
    enter();
    ASSERT_TRUE(h->tap(select::kDeveloperButton));
    h->frames(1);
    ASSERT_TRUE(shown(select::kDeveloperPopup));
    // Times are printed without padding here: 45.5 stays 45.5, where the Practice grid would show
    // 45.50.
    EXPECT_EQ(text("developerTime1"), "45.5");
    EXPECT_EQ(text("developerTime2"), "45.67");
    EXPECT_EQ(text("developerTime3"), "-");
    for (int L = 1; L <= 18; ++L) {
        EXPECT_EQ(face(select::developerCellId(L)), "images/levelButton2.png") << L;
        EXPECT_EQ(shown("ribbon_" + select::developerCellId(L)), L == 2 || L == 17) << L;
    }
}

TEST_F(Practice, ADeveloperFileWithoutCarFieldsRacesThePreset) {
    Globals& g = globals();
    g.holoLockTable[0].g = true;
    g.collectTable.extremeMode = 1.2;
    // A run file for level 15 that names no car. The 60 given here comes back as bossTime at the
    // end.
    writeRun(15, "developer", 1, runText(60));
    enter();
    ASSERT_TRUE(h->tap(select::kDeveloperButton));
    h->frames(1);
    ASSERT_TRUE(h->tap(select::developerCellId(15)));  // locked everywhere else
    ASSERT_TRUE(untilGame());
    EXPECT_EQ(g.currentLevel, 15);
    // The file has no car fields, so these four values come from the preset.
    EXPECT_EQ((std::array{g.ghostCarSelection, g.ghostCarColor, g.ghostCarWheel, g.ghostCarDecal}),
              (std::array{3, 1, 20, 1}));
    // A developer race runs with the boss and ghost flags set as well, so both have to be true
    // next to developerRace.
    EXPECT_TRUE(g.bossLevel && g.developerRace && g.selfGhostRace);
    EXPECT_EQ(g.challengeData.raceStyle, "Normal");
    EXPECT_DOUBLE_EQ(*g.bossTime, 60);
    EXPECT_FALSE(g.challengeData.friendsGhostTable.empty());
}

// Level 4 has no run file and level 6 has one that breaks off inside its list. Both must lead to
// the same alert and leave the player on this screen.
TEST_F(Practice, MissingOrDamagedDeveloperRunIsRefused) {
    Globals& g = globals();
    g.holoLockTable[0].g = true;
    writeRun(6, "developer", 1, "{\"ghostTable\": [1, 2");
    for (int level : {4, 6}) {
        SCOPED_TRACE(level);
        enter();
        ASSERT_TRUE(h->tap(select::kDeveloperButton));
        h->frames(1);
        ASSERT_TRUE(h->tap(select::developerCellId(level)));
        h->frames(2);
        EXPECT_TRUE(alertShown("Race Data"));
        // Gives a launch that should not have started time to show itself before the scene, the
        // cover and the tap lock are checked.
        h->advance(3500);
        EXPECT_EQ(current(), "levelSelect");
        EXPECT_FALSE(overlayUp());
        EXPECT_FALSE(scene().tapBusy);
        // Nothing of the broken run may remain in the ghost table, where the next race would find
        // it.
        EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
        // Answers the alert, so that it does not stand in the way of the next level in the loop.
        engine::testing::ui::answerAlert(*h, 1);
        unload();
    }
}

TEST_F(Practice, TheDeveloperWelcomeComesOnce) {
    Globals& g = globals();
    g.holoLockTable[0].g = true;
    // Asks for the welcome again; showing it sets the flag back to true.
    g.collectTable.firstTimeDeveloper = false;
    enter();
    ASSERT_TRUE(h->tap(select::kDeveloperButton));
    h->frames(1);
    EXPECT_TRUE(h->showsText("Game On!"));
    EXPECT_TRUE(g.collectTable.firstTimeDeveloper.value_or(false));
    ASSERT_TRUE(h->tap(select::kInfoPopupButton));
    // Closes the grid, so that the next tap opens it afresh and proves that the welcome does not
    // return.
    ASSERT_TRUE(h->tap(select::kDeveloperClose));
    h->frames(1);
    ASSERT_TRUE(h->tap(select::kDeveloperButton));
    h->frames(1);
    EXPECT_FALSE(shown(select::kInfoPopup));
}

TEST_F(Practice, TheDeveloperButtonByTheFirstLevelsFlagAndItsRibbonByAll18) {
    Globals& g = globals();
    struct Case {
        bool firstG;
        int beaten;
        bool button, ribbon;
    };
    // The first case has 18 levels beaten but no g on level 1, so neither button nor ribbon shows.
    // The cases with 17 and 18 stand on both sides of the ribbon's limit.
    for (const Case& c : {Case{false, 18, false, false}, Case{true, 0, true, false},
                          Case{true, 17, true, false}, Case{true, 18, true, true}}) {
        SCOPED_TRACE(std::to_string(c.firstG) + "/" + std::to_string(c.beaten));
        // Starts from the default table, because the h letters of the case before would otherwise
        // still count. The g letter has to be written after this.
        g.holoLockTable = defaultHoloLockTable();
        g.holoLockTable[0].g = c.firstG;
        for (int L = 1; L <= c.beaten; ++L) g.holoLockTable[L - 1].h = true;
        enter();
        EXPECT_EQ(shown(select::kDeveloperButton), c.button);
        EXPECT_EQ(shown(std::string("ribbon_") + select::kDeveloperButton), c.ribbon);
        unload();
    }
}

TEST_F(Practice, TheScreenByProgress) {
    Globals& g = globals();
    struct Case {
        const char* what;
        bool blue, white;
        // Pictures and fires are listed in the order Red, Blue, White, the same as in ids below.
        std::array<const char*, 3> faces;
        std::array<bool, 3> fire;
    };
    const Case cases[] = {
        {"fresh",
         false,
         false,
         {"images/ovalBtnRed.png", "images/ovalBtnGrey.png", "images/ovalBtnGrey.png"},
         {true, false, false}},
        {"Blue open",
         true,
         false,
         {"images/ovalBtnRed.png", "images/ovalBtnBlue.png", "images/ovalBtnGrey.png"},
         {true, true, false}},
        {"all open",
         true,
         true,
         {"images/ovalBtnRed.png", "images/ovalBtnBlue.png", "images/ovalBtnWhite.png"},
         {true, true, true}},
    };
    const char* ids[] = {select::kRedCircuitButton, select::kBlueCircuitButton, select::kWhiteCircuitButton};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The flags are written before enter(), because the screen shows its circuits according to
        // them when it comes up.
        g.collectTable.trek1BlueUnlock = c.blue;
        g.collectTable.trek1WhiteUnlock = c.white;
        enter();
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(face(ids[k]), c.faces[k]) << k;
            // The fire is an object that exists only for an open circuit, so it is looked up and
            // not tested for visibility.
            EXPECT_EQ(h->find(std::string(ids[k]) + "Fire") != nullptr, c.fire[k]) << k;
        }
        EXPECT_TRUE(shown(select::kPracticeButton));
        EXPECT_TRUE(shown(select::kBackButton));
        // Opening the circuits does not bring the developer button; it depends on letter g of
        // level 1, which is not set here.
        EXPECT_FALSE(shown(select::kDeveloperButton));
        unload();
    }
}

TEST_F(Practice, ShowUnloadsTheSceneItCameFrom) {
    engine::composer::gotoScene("menu");
    h->frames(2);
    // Without this check the last line would also pass if the menu had not been loaded in the
    // first place.
    ASSERT_TRUE(engine::SceneManager::current().isLoaded("menu"));
    enter();
    // Gives the unloading time to happen after the new scene has come up.
    h->advance(100);
    EXPECT_FALSE(engine::SceneManager::current().isLoaded("menu"));
}

TEST_F(Practice, AVisitAfterBackTakesTaps) {
    enter();
    ASSERT_TRUE(h->tap(select::kBackButton));
    // Back takes the tap lock and keeps it while the scene changes. The next visit has to start
    // with the lock free, or the Practice tap at the end would do nothing.
    EXPECT_TRUE(scene().tapBusy);
    h->advance(600);
    EXPECT_EQ(current(), "menu");
    enter();
    h->advance(100);
    ASSERT_TRUE(h->tap(select::kPracticeButton));
    h->frames(1);
    EXPECT_TRUE(shown(select::kPracticePopup));
}

}  // namespace
}  // namespace qv::selecttest

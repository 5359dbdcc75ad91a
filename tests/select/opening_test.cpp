// Opening the level select: resets, practice and Developer unlocks, the info popup, the record list, the
// gravity default, the main screen and the scene's life cycle.
#include <optional>

#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "levels/level_library.hpp"
#include "tests/select/select_fixture.hpp"

namespace qv::selecttest {
namespace {

using select::kInfoPopupButton;

// Gives the levels, numbered from 1, whose practice race is open. Flag g of levelLockTable means
// practice, while g of holoLockTable means the Developer race; a flag that was never set counts as
// closed.
std::vector<int> practiceOpen() {
    std::vector<int> out;
    for (int L = 1; L <= 18; ++L)
        if (globals().levelLockTable[L - 1].g.value_or(false)) out.push_back(L);
    return out;
}

TEST_F(SelectTest, NewProfileOpensPracticeOneToFourAndNoDeveloperRace) {
    enter();
    EXPECT_EQ(practiceOpen(), (std::vector<int>{1, 2, 3, 4}));
    for (int L = 1; L <= 18; ++L) EXPECT_FALSE(globals().holoLockTable[L - 1].g.value_or(false)) << L;
    EXPECT_TRUE(globals().collectTable.trek1RedUnlock.value_or(false));
}

// Levels 1 to 4 are always open. Beyond them the holo race of a block's first level opens the
// whole block: 5 gives 5 to 8, 10 gives 10 to 13 and 14 gives 14 to 17, while 9 and 18 stand
// alone.
TEST_F(SelectTest, PracticeOpensByTheHoloRaceThatStartsEachBlock) {
    struct Case {
        int holoOpen;
        std::vector<int> practice;
    };
    for (const Case& c :
         {Case{5, {1, 2, 3, 4, 5, 6, 7, 8}}, Case{9, {1, 2, 3, 4, 9}}, Case{10, {1, 2, 3, 4, 10, 11, 12, 13}},
          Case{14, {1, 2, 3, 4, 14, 15, 16, 17}}, Case{18, {1, 2, 3, 4, 18}}}) {
        // Entering only opens races and never closes one, so without fresh tables the blocks of
        // earlier cases would still be open.
        globals().levelLockTable = defaultLevelLockTable();
        globals().holoLockTable = defaultHoloLockTable();
        globals().holoLockTable[c.holoOpen - 1].a = true;
        enter();
        EXPECT_EQ(practiceOpen(), c.practice) << "holo " << c.holoOpen;
        unload();
    }
}

TEST_F(SelectTest, WhiteApexDoneOpensEveryDeveloperRaceAndNothingIsClosed) {
    // Entry 17 is level 18, the White Apex; its f flag alone opens all eighteen Developer races.
    globals().levelLockTable[17].f = true;
    globals().levelLockTable[12].g = true;  // opened earlier: stays
    enter();
    for (int L = 1; L <= 18; ++L) EXPECT_TRUE(globals().holoLockTable[L - 1].g.value_or(false)) << L;
    EXPECT_TRUE(globals().levelLockTable[12].g.value_or(false));
}

TEST_F(SelectTest, InfoPopupButtonByKindAndItsTapSavesOnce) {
    enter();
    // Only kind 5 of these gets the label "Game On!"; another kind, or none at all, falls back to
    // "Got It".
    for (auto [kind, label] : {std::pair<std::optional<int>, const char*>{5, "Game On!"},
                               {std::nullopt, "Got It"},
                               {3, "Got It"}}) {
        scene().showInfoPopup("Title", "Text", kind);
        h->frames(1);
        auto* b = dynamic_cast<engine::widget::Button*>(h->find(kInfoPopupButton));
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->label(), label);
        // While another action runs the tap is swallowed.
        scene().tapBusy = true;
        h->tap(kInfoPopupButton);
        h->frames(1);
        EXPECT_TRUE(shown(select::kInfoPopup));
        scene().tapBusy = false;
        // Changed after the popup is up, so the file can hold 4321 only if the tap on the button
        // saved.
        globals().CURRENCY = 4321;
        ASSERT_TRUE(h->tap(kInfoPopupButton));
        h->frames(1);
        EXPECT_FALSE(shown(select::kInfoPopup));
        EXPECT_FALSE(scene().tapBusy);
    }
    // The save reached the device file (offline: the account file is the device's).
    Globals saved = globals();
    // Cleared in memory first, so the value checked below must come from the file.
    globals().CURRENCY = 0;
    ASSERT_TRUE(saveStore().dbPullAll());
    EXPECT_EQ(globals().CURRENCY, 4321);
}

TEST_F(SelectTest, FirstVisitShowsTheTutorialAndStoresTheFlag) {
    enter(true);
    ASSERT_TRUE(h->showsText("Tutorial"));
    EXPECT_TRUE(globals().collectTable.firstTimeLevelSelect.value_or(false));
    ASSERT_TRUE(h->tap(kInfoPopupButton));
    h->frames(1);
    // Turned off in memory only. The pull must bring back true, which proves that the flag was
    // stored and not just set.
    globals().collectTable.firstTimeLevelSelect = false;
    ASSERT_TRUE(saveStore().dbPullAll());
    EXPECT_TRUE(globals().collectTable.firstTimeLevelSelect.value_or(false));
    unload();
    enter(false);
    EXPECT_FALSE(h->showsText("Tutorial"));
}

TEST_F(SelectTest, RecordTimesTakeTheNormalBestOrThePlaceholder) {
    globals().records[2].a = 41.25;
    // Level 4 has no Normal best, so its place in the list takes the placeholder. The list keeps
    // all eighteen entries, and its index stays level minus one.
    globals().records[3].a.reset();
    enter();
    EXPECT_DOUBLE_EQ(scene().recordTimes()[2], 41.25);
    EXPECT_DOUBLE_EQ(scene().recordTimes()[3], kNoTimeA);
    EXPECT_EQ(scene().recordTimes().size(), 18u);
}

// Picks made in The Choice live in the library beyond a visit. Loading the module resets just one
// of them, that of currentLevel.
TEST_F(SelectTest, ModuleLoadPutsBackOnlyTheCurrentLevelsGravity) {
    const auto& s = shell::shellState();
    auto& lib = LevelLibrary::shared({s.W, s.H});
    lib.chooseGravity(4, "norm");  // "Normal" picked in The Choice
    lib.chooseGravity(3, "zero");
    // Level 5 is current, so the picks for 4 and 3 must both survive this load.
    globals().currentLevel = 5;
    enter();
    EXPECT_EQ(lib.chosenGravity(4), "norm");
    // The reset happens when the module loads, so the scene has to be unloaded before a second
    // enter() can trigger it.
    unload();
    globals().currentLevel = 4;
    enter();
    EXPECT_EQ(lib.chosenGravity(4), "zero");
    // Level 3's own gravity is "norm", so "zero" here is still the pick: the reset did not reach
    // it.
    EXPECT_EQ(lib.chosenGravity(3), "zero");
    // The library is shared between tests, so the remaining pick is undone before leaving.
    lib.restoreGravity(3);
}

// The fields that describe a race must be cleared, or a flag such as mirrorLevel or bossLevel
// would leak into the next launch. The level, the style and bossTime are left as they were.
TEST_F(SelectTest, EnteringClearsTheLastRacesFieldsButKeepsTheLevelAndStyle) {
    Globals& g = globals();
    g.holoRace = g.redHolo = g.bossLevel = g.grandPrixLevel = g.selfGhostRace = g.developerRace = true;
    g.challengeData.friendsGhostTable = Json::array({1});
    g.ghostCarSelection = 4;
    g.currentLevel = 7;
    g.challengeData.raceStyle = "Mirror";
    g.bossTime = 33;
    enter();
    EXPECT_FALSE(g.holoRace || g.redHolo || g.bossLevel || g.grandPrixLevel || g.selfGhostRace ||
                 g.developerRace);
    EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
    EXPECT_EQ(g.ghostCarSelection, 0);
    EXPECT_EQ(g.currentLevel, 7);
    EXPECT_EQ(g.challengeData.raceStyle, "Mirror");
    EXPECT_EQ(g.bossTime, 33);
}

TEST_F(SelectTest, MainScreenLocksCircuitsByTheirFirstCup) {
    enter();
    EXPECT_EQ(face(select::kRedCircuitButton), "images/ovalBtnRed.png");
    EXPECT_EQ(face(select::kBlueCircuitButton), "images/ovalBtnGrey.png");
    EXPECT_EQ(face(select::kWhiteCircuitButton), "images/ovalBtnGrey.png");
    // A grey button is still there to be tapped, but the tap must not open its circuit.
    h->tap(select::kBlueCircuitButton);
    h->frames(1);
    EXPECT_FALSE(shown(select::kCircuitGroup));
    // The button faces are chosen while the screen is built, so the new unlock shows only after
    // entering again.
    unload();
    globals().collectTable.trek1BlueUnlock = true;
    enter();
    EXPECT_EQ(face(select::kBlueCircuitButton), "images/ovalBtnBlue.png");
    openCircuit(2);
    EXPECT_TRUE(h->showsText("Blue Flame Circuit"));
}

TEST_F(SelectTest, ACircuitButtonCarriesTheRibbonOrTheCheckOfAllSixStations) {
    Globals& g = globals();
    auto& t = g.collectTable;
    // A ribbon needs every race of the circuit won first, a check needs every race done. Red is
    // given its firsts and Blue its completions, level by level and then for the Grand Prix and
    // boss stations.
    for (int L = 1; L <= 18; ++L) {
        g.holoLockTable[L - 1].e = g.modeLockTable[L - 1].e = true;  // Blue: every race done
        g.holoLockTable[L - 1].i = g.modeLockTable[L - 1].i = true;  // Red: every race first
    }
    g.levelLockTable[8].e = g.levelLockTable[17].e = true;
    t.blue1GPComplete = t.blue2GPComplete = t.blue3GPComplete = t.blue4GPComplete = true;
    t.redGP1First = t.redGP2First = t.redGP3First = t.redGP4First = true;
    t.red9BossBattleFirst = true;  // the Apex battle is not won first: no ribbon yet
    enter();
    EXPECT_FALSE(h->find("ribbon_redCircuitButton"));
    EXPECT_TRUE(h->find("check_blueCircuitButton"));  // drawn on a locked circuit too
    unload();
    t.red18BossBattleFirst = true;
    enter();
    EXPECT_TRUE(h->find("ribbon_redCircuitButton"));
    // The ribbon stands alone; no check is drawn beside it.
    EXPECT_FALSE(h->find("check_redCircuitButton"));
}

TEST_F(SelectTest, BackSlidesDownToTheMenu) {
    enter();
    ASSERT_TRUE(h->tap(select::kBackButton));
    h->advance(500);
    EXPECT_EQ(current(), "menu");
}

TEST_F(SelectTest, HideCancelsOnlyTheScenesOwnTweens) {
    enter();
    // This rectangle has no parent and its tween no scene tag, so neither belongs to the level
    // select. Five seconds keep the tween running well past the scene change.
    auto other = engine::display::newRect(nullptr, 0, 0, 10, 10);
    engine::TransitionDef d;
    d.props.x = 100;
    d.time = 5000;
    auto handle = engine::Transitions::current().to(other, d);
    // pause() returns how many tweens it caught. A count above zero is needed first, or the zero
    // after the scene change would prove nothing.
    EXPECT_GT(engine::Transitions::current().pause(std::string(select::kSceneTag)), 0);  // the drift
    // Set running again so that the scene is hidden with live tweens, as in play.
    engine::Transitions::current().resume(std::string(select::kSceneTag));
    engine::composer::gotoScene("menu");
    h->frames(2);
    EXPECT_TRUE(engine::Transitions::current().isActive(handle));
    EXPECT_EQ(engine::Transitions::current().pause(std::string(select::kSceneTag)), 0);
    // No scene owns the rectangle, so the test removes it itself.
    other->removeSelf();
}

}  // namespace
}  // namespace qv::selecttest

// The circuit, cup and boss-level popups: what is live and grey by progress, the marks, the poses, and
// the staged boss start.
#include "app/shell/overlays.hpp"
#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"
#include "tests/select/select_fixture.hpp"

namespace qv::selecttest {
namespace {

// Fixture for the popup tests. A test writes progress into globals(), enters the level select,
// opens a circuit and a station through the base class helpers, then finds objects by name and
// checks pictures, colours and poses. Table entries are indexed by level minus one, so level 9
// sits at index 8. Timed behaviour is driven by h->advance() in milliseconds and h->frames().
class Popups : public SelectTest {
  protected:
    // Set in the constructor so that it already holds when a test body calls enter().
    Popups() { globals().filesUnzipped = true; }
    // Line colour: true when white.
    bool lineWhite(const std::string& name) const {
        // A name that is not found reads as not white, so only a true result also proves that the
        // line exists.
        auto* l = h->find(name);
        return l && l->strokeColor.r > 0.99 && l->strokeColor.g > 0.99;
    }
    // Returns -1 when the object has no centre to report; check existence separately where that
    // matters.
    double xOf(const std::string& name) const {
        engine::Vec2 c;
        return h->centreOf(name, c) ? c.x : -1;
    }
    // Counts the running transitions of the scene: pause() returns how many it paused under the
    // tag. The resume follows at once, with no frame between, so the animations lose no time.
    int sceneTweens() {
        auto& t = engine::Transitions::current();
        const int n = t.pause(std::string(select::kSceneTag));
        t.resume(std::string(select::kSceneTag));
        return n;
    }
};

// With no progress set, station 1 is the only one of the four checked that has its colour.
TEST_F(Popups, FreshRedCircuitOpensOnlyTheNoobCup) {
    enter();
    openCircuit(1);
    EXPECT_EQ(face(select::stationId(1)), "images/ovalBtnRed.png");
    EXPECT_EQ(face(select::stationId(2)), "images/ovalBtnGrey.png");
    EXPECT_EQ(face(select::stationId(3)), "images/rndBtnGrey.png");
    EXPECT_EQ(face(select::stationId(6)), "images/rndBtnGrey.png");
    // Station 2 is grey, so pressing it must leave the cup popup closed and the circuit popup
    // usable; the close button is tapped next.
    openStation(2);
    EXPECT_FALSE(shown(select::kCupPopup));
    ASSERT_TRUE(h->tap(select::kCircuitClose));
    h->frames(1);
    EXPECT_FALSE(shown(select::kCircuitGroup));
}

TEST_F(Popups, ALineFollowsItsFarStationAlone) {
    Globals& g = globals();
    g.collectTable.trek1BlueUnlock = g.collectTable.level9BlueUnlock = true;
    enter();
    openCircuit(2);
    EXPECT_FALSE(lineWhite("circuitLine1"));
    EXPECT_TRUE(lineWhite("circuitLine2"));
    EXPECT_EQ(face(select::stationId(2)), "images/ovalBtnGrey.png");
    EXPECT_EQ(face(select::stationId(3)), "images/rndBtnBlue.png");
    openStation(3);
    EXPECT_TRUE(shown(select::kBossPopup));
}

// Each station lacks one thing. Station 1 has its legs and a completed Grand Prix but no first in
// it, so it gets a check and no ribbon. Station 3 has the holo and mode races of level 9 but no
// battle, so it gets neither.
TEST_F(Popups, StationMarksNeedTheGrandPrixAndTheBattle) {
    Globals& g = globals();
    for (int L : {1, 2, 3, 4, 9}) {
        // Letter d marks a race as done and i as won in first place, here for the Red circuit.
        // Both tables are filled so that the races themselves cannot be what holds a mark back.
        g.holoLockTable[L - 1].d = g.modeLockTable[L - 1].d = true;
        g.holoLockTable[L - 1].i = g.modeLockTable[L - 1].i = true;
    }
    g.collectTable.level9RedUnlock = true;
    g.collectTable.red1GPComplete = true;  // won, not on all four legs
    enter();
    openCircuit(1);
    EXPECT_TRUE(h->find("check_station1"));
    EXPECT_FALSE(h->find("ribbon_station1"));
    EXPECT_FALSE(h->find("check_station3"));  // the battle is not done
    EXPECT_FALSE(h->find("ribbon_station3"));
}

TEST_F(Popups, CupWithOnlyTheFirstHoloRaceOpen) {
    enter();
    // Written after enter() but before the circuit opens: the popups take progress when they are
    // opened, not when the scene is created.
    globals().holoLockTable[0].a = true;
    openCircuit(1);
    openStation(1);
    ASSERT_TRUE(shown(select::kCupPopup));
    EXPECT_EQ(face("1h"), "images/levelButtons/level1ButtonRed.png");
    // The other eleven of the twelve buttons: a level from 1 to 4 followed by h for holo, m for
    // mode or b.
    for (const char* id : {"2h", "3h", "4h", "1m", "2m", "3m", "4m", "1b", "2b", "3b", "4b"})
        EXPECT_EQ(face(id), "images/rndBtnGrey.png") << id;
    // Twelve buttons in a chain have eleven links. The first one is already dark, because holo 2
    // at its far end is locked.
    for (int i = 1; i <= 11; ++i) EXPECT_FALSE(lineWhite("cupLine" + std::to_string(i))) << i;
    EXPECT_EQ(face(select::kGrandPrixButton), "images/grandPrixGreyButton.png");
    // Only holo 1 reacts.
    h->tap("2h");
    h->tap(select::kGrandPrixButton);
    // The results of the two taps are ignored, since a grey button may or may not take the touch.
    // What counts is that two frames later no race cover and no Grand Prix popup has appeared.
    h->frames(2);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    EXPECT_FALSE(shown(select::kGrandPrixPopup));
}

TEST_F(Popups, ModeRowRunsRightToLeftAndItsFirstLineLightsByModeLevelOne) {
    globals().modeLockTable[0].a = true;
    enter();
    openCircuit(1);
    openStation(1);
    EXPECT_GT(xOf("1m"), xOf("4m"));
    // The mode row starts one column to the right of holo 4. A column is 0.1055 of the content
    // width, and the check allows 2 units either way.
    EXPECT_NEAR(xOf("1m"), xOf("4h") + 0.1055 * engine::display::contentWidth(), 2);
    EXPECT_TRUE(lineWhite("cupLine4"));  // holo 4 down to mode 1
    EXPECT_FALSE(lineWhite("cupLine5"));
}

// Marks are read from the result letters and not from the unlock letter a, which stays false here.
// When done and first are both set, the ribbon replaces the check instead of joining it.
TEST_F(Popups, MarksDoNotDependOnTheButtonAndTheRibbonWins) {
    Globals& g = globals();
    g.holoLockTable[1].d = g.holoLockTable[1].i = true;  // holo 2: first and done, still locked
    g.modeLockTable[2].d = true;                         // mode 3: done only
    // The same precedence for the Grand Prix: it is both completed and first, and its button
    // carries the ribbon.
    g.collectTable.redGP1First = g.collectTable.red1GPComplete = true;
    enter();
    openCircuit(1);
    openStation(1);
    EXPECT_TRUE(h->find("ribbon_2h"));
    EXPECT_FALSE(h->find("check_2h"));
    EXPECT_TRUE(h->find("check_3m"));
    EXPECT_TRUE(h->find("ribbon_boss"));
}

// Only leg 1 is unlocked and legs 2 to 4 stay closed, which is enough to make the button live.
TEST_F(Popups, GrandPrixButtonLivesByTheFirstLegAlone) {
    globals().levelLockTable[0].a = true;
    enter();
    openCircuit(1);
    openStation(1);
    EXPECT_EQ(face(select::kGrandPrixButton), "images/grandPrixRedButtonOver.png");
    ASSERT_TRUE(h->tap(select::kGrandPrixButton));
    h->frames(1);
    EXPECT_TRUE(shown(select::kGrandPrixPopup));
    EXPECT_TRUE(h->showsText("Noob Cup Grand Prix"));
    // Opening the bracket is not a launch, so it must not keep the tap lock; otherwise the close
    // button below could not react.
    EXPECT_FALSE(scene().tapBusy);
    // Closing the bracket leaves the cup popup.
    ASSERT_TRUE(h->tap(select::kGpClose));
    h->frames(1);
    EXPECT_FALSE(shown(select::kGrandPrixPopup));
    EXPECT_TRUE(shown(select::kCupPopup));
}

// Pressing a live button stores its level at once, while the launch needs the finger to lift on
// the button. The starting level is 1, so that the change to 2 can be seen.
TEST_F(Popups, SlidingOffALiveButtonSetsTheLevelOnly) {
    globals().holoLockTable[1].a = true;
    globals().currentLevel = 1;
    enter();
    openCircuit(1);
    openStation(1);
    engine::Vec2 c;
    ASSERT_TRUE(h->centreOf("2h", c));
    h->touchAt(c.x, c.y, engine::TouchPhase::Began);
    h->frames(1);
    // The finger moves 150 units down, off the button, and lifts there. No race may start and the
    // tap lock must be free afterwards.
    h->touchAt(c.x, c.y + 150, engine::TouchPhase::Moved);
    h->touchAt(c.x, c.y + 150, engine::TouchPhase::Ended);
    h->frames(2);
    EXPECT_EQ(globals().currentLevel, 2);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    EXPECT_FALSE(scene().tapBusy);
}

// Levels 1 to 4 get the letters of other circuits as decoys, and only level 1 gets the Blue ones:
// b for open and e for done. So level 1 is blue with a check, while level 2, which has a, c, d and
// k, stays grey and unmarked.
TEST_F(Popups, BlueCupReadsOnlyTheBlueLetters) {
    Globals& g = globals();
    g.collectTable.trek1BlueUnlock = true;
    for (int L = 1; L <= 4; ++L) {
        g.holoLockTable[L - 1].a = g.holoLockTable[L - 1].c = true;
        g.modeLockTable[L - 1].a = g.modeLockTable[L - 1].d = g.modeLockTable[L - 1].k = true;
    }
    g.holoLockTable[0].b = true;
    g.modeLockTable[0].b = g.modeLockTable[0].e = true;
    enter();
    openCircuit(2);
    openStation(1);
    EXPECT_EQ(face("1h"), "images/levelButtons/level1ButtonBlue.png");
    EXPECT_EQ(face("2h"), "images/rndBtnGrey.png");
    EXPECT_EQ(face("1m"), "images/levelButtons/level1ButtonBlue.png");
    EXPECT_EQ(face("2m"), "images/rndBtnGrey.png");
    EXPECT_TRUE(h->find("check_1m"));
    EXPECT_FALSE(h->find("check_2m"));
    EXPECT_FALSE(h->find("ribbon_2m"));
    // The live Invert button starts upside down and swings upright after 3 s.
    auto* holder = h->find("1m")->parent();
    // The flip is on the button's parent, not on the button, so the pose has to be read from the
    // holder.
    EXPECT_DOUBLE_EQ(holder->yScale, -1);
    // The button rests for 3000 ms and turns for 1000 ms; the extra 100 ms makes sure that the
    // turn has ended.
    h->advance(4100);
    EXPECT_NEAR(holder->yScale, 1, 1e-6);
    // The locked one rests upside down.
    EXPECT_DOUBLE_EQ(h->find("2m")->parent()->yScale, -1);
}

// Mode level 4 is open in White through letter c and turns steadily; level 3 is locked and must
// not move.
TEST_F(Popups, WhiteRotationTurnsWhileItsNumberStaysUpright) {
    Globals& g = globals();
    g.collectTable.trek1WhiteUnlock = true;
    g.modeLockTable[3].c = true;
    enter();
    openCircuit(3);
    openStation(1);
    h->advance(2500);
    // About a quarter turn in 2500 ms. The tolerance of 5 degrees leaves room for the frames that
    // ran while the popup opened.
    EXPECT_NEAR(h->find("4m")->rotation, 90, 5);
    // The number is an object with its own rotation, which stays at exactly 0 while the button
    // under it turns.
    EXPECT_DOUBLE_EQ(h->find("number_4m")->rotation, 0);
    EXPECT_DOUBLE_EQ(h->find("3m")->rotation, 0);  // locked: upright and still
}

// Opens the four mode buttons in Red, so that each runs one pose animation. The count is taken
// before any popup opens and must come back to the same value after the cup popup closes.
TEST_F(Popups, AClosedPopupsPoseAnimationsEndWithIt) {
    Globals& g = globals();
    for (int L = 1; L <= 4; ++L) g.modeLockTable[L - 1].a = true;
    enter();
    const int before = sceneTweens();
    openCircuit(1);
    openStation(1);
    h->frames(1);
    EXPECT_EQ(sceneTweens(), before + 4);
    ASSERT_TRUE(h->tap(select::kCupClose));
    // At about 4000 ms for a rest and a turn, 9000 ms covers two steps. A pose that started its
    // next step after the close would show up in the count.
    h->advance(9000);  // past several pose steps
    EXPECT_EQ(sceneTweens(), before);
}

TEST_F(Popups, FreshRedLevel9Popup) {
    globals().collectTable.level9RedUnlock = true;
    enter();
    openCircuit(1);
    openStation(3);
    ASSERT_TRUE(shown(select::kBossPopup));
    // Opening station 3 already selects level 9, before a button in the popup is pressed.
    EXPECT_EQ(globals().currentLevel, 9);
    EXPECT_EQ(face(select::kBossHoloButton), "images/levelButtons/level9ButtonRed.png");
    EXPECT_EQ(face(select::kBossModeButton), "images/rndBtnGrey.png");
    EXPECT_DOUBLE_EQ(h->find(select::kBossModeButton)->parent()->xScale, -1);  // locked Mirror rests mirrored
    EXPECT_EQ(face(select::kBossButton), "images/rndBtnGrey.png");
    // The label is dimmed to half opacity while the battle is locked.
    EXPECT_NEAR(h->find(select::kBossLabel)->fill.color.a, 0.5, 1e-6);
    EXPECT_FALSE(lineWhite("bossLine1") || lineWhite("bossLine2"));
    // Neither locked button may start a launch. The race cover is the sign of one, and it must be
    // absent after two frames.
    h->tap(select::kBossButton);
    h->tap(select::kBossModeButton);
    h->frames(2);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    // Holo reacts and launches the holo race of level 9.
    writeRivals(9, "normalRed");
    // The rivals of level 9 were written just before, so that the holo race has its data when this
    // tap launches it.
    ASSERT_TRUE(h->tap(select::kBossHoloButton));
    ASSERT_TRUE(untilGame());
    EXPECT_TRUE(globals().holoRace && globals().redHolo);
    EXPECT_EQ(globals().currentLevel, 9);
}

TEST_F(Popups, BothLinesLightWithTheModeRaceBeforeTheBattleOpens) {
    globals().collectTable.level9RedUnlock = true;
    globals().modeLockTable[8].a = true;
    enter();
    openCircuit(1);
    openStation(3);
    EXPECT_TRUE(lineWhite("bossLine1") && lineWhite("bossLine2"));
    EXPECT_EQ(face(select::kBossButton), "images/rndBtnGrey.png");
}

// An open battle that has not been won burns. The tap stops the menu music and fades in the
// loading image, and the race cover comes 2500 ms later.
TEST_F(Popups, BurningBossStartsTheBattle2500msAfterTheTap) {
    Globals& g = globals();
    g.collectTable.level9RedUnlock = true;
    g.levelLockTable[8].a = true;
    enter();
    openCircuit(1);
    openStation(3);
    EXPECT_TRUE(h->find("bossFire"));
    ASSERT_TRUE(h->tap(select::kBossButton));
    h->frames(1);
    EXPECT_TRUE(g.stopMenuMusic);
    h->advance(1000);
    EXPECT_GT(h->find(select::kLoadingImage)->alpha, 0);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    // Together with the first 1000 ms this makes 2450 ms plus one frame, just short of the start.
    // The next 100 ms carry the clock past 2500 ms.
    h->advance(1450);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    h->advance(100);
    EXPECT_TRUE(h->find(shell::kRaceCoverName));
    EXPECT_FALSE(h->find("bossFire"));
    ASSERT_TRUE(untilGame());
    EXPECT_TRUE(g.bossLevel && g.bossBattle && g.selfGhostRace);
    EXPECT_EQ(g.currentLevel, 9);
    EXPECT_EQ(g.ghostBossLevel, 1);
}

// Letter d of level 9 marks the battle as done, so the boss smokes instead of burning, and the
// first place gives it a ribbon. A tap puts the smoke out, relights the fire after 500 ms and
// starts the battle at 3000 ms.
TEST_F(Popups, SmokingBossRelightsAfter500msAndStartsAt3000ms) {
    Globals& g = globals();
    g.collectTable.level9RedUnlock = true;
    g.levelLockTable[8].a = g.levelLockTable[8].d = true;
    g.collectTable.red9BossBattleFirst = true;
    enter();
    openCircuit(1);
    openStation(3);
    EXPECT_TRUE(h->find("bossSmoke"));
    EXPECT_TRUE(h->find("ribbon_bossButton"));
    ASSERT_TRUE(h->tap(select::kBossButton));
    h->frames(1);
    EXPECT_FALSE(h->find("bossSmoke"));
    EXPECT_FALSE(h->find("bossFire"));
    // 550 ms is just past the relight. The next 2350 ms reach 2900 ms, still before the start, and
    // the last 150 ms pass 3000 ms.
    h->advance(550);
    EXPECT_TRUE(h->find("bossFire"));
    h->advance(2350);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    h->advance(150);
    EXPECT_TRUE(h->find(shell::kRaceCoverName));
    ASSERT_TRUE(untilGame());
    EXPECT_TRUE(g.bossBattle);
}

// First a touch that slides off: it relights the boss but starts nothing. Then the same touch
// comes during a real launch, which must go on undisturbed and happen once.
TEST_F(Popups, ACancelledTouchRelightsTheBossWithoutAStartAndNotDuringALaunch) {
    Globals& g = globals();
    g.collectTable.level9RedUnlock = true;
    g.levelLockTable[8].a = g.levelLockTable[8].d = true;
    enter();
    openCircuit(1);
    openStation(3);
    EXPECT_TRUE(h->find("check_bossButton"));
    engine::Vec2 c;
    ASSERT_TRUE(h->centreOf(select::kBossButton, c));
    h->touchAt(c.x, c.y, engine::TouchPhase::Began);
    h->touchAt(c.x, c.y + 200, engine::TouchPhase::Moved);
    h->touchAt(c.x, c.y + 200, engine::TouchPhase::Ended);
    h->frames(2);
    EXPECT_FALSE(h->find("bossSmoke"));
    EXPECT_TRUE(h->find("bossFire"));
    // Longer than the 3000 ms of a smoking start, so a start left behind by the cancelled touch
    // would have shown by now.
    h->advance(4000);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    EXPECT_EQ(current(), "levelSelect");

    // Now burning: tap, then a cancelled touch and a second tap while the launch waits.
    ASSERT_TRUE(h->tap(select::kBossButton));
    // The boss burns now, so this tap is due at 2500 ms. The cancelled touch arrives at 1000 ms,
    // in the middle of the wait.
    h->advance(1000);
    h->touchAt(c.x, c.y, engine::TouchPhase::Began);
    h->touchAt(c.x, c.y + 200, engine::TouchPhase::Moved);
    h->touchAt(c.x, c.y + 200, engine::TouchPhase::Ended);
    h->frames(1);
    // The cancelled touch must not release the lock that the waiting launch holds, or the two taps
    // that follow could start a second race.
    EXPECT_TRUE(scene().tapBusy);
    h->tap(select::kBossButton);
    h->tap(select::kBossHoloButton);
    // Brings the clock to about 2600 ms after the first valid tap, past the start. The holo tap
    // must have had no effect on which race begins.
    h->advance(1600);
    EXPECT_TRUE(h->find(shell::kRaceCoverName));
    EXPECT_TRUE(g.bossBattle);
    EXPECT_FALSE(g.holoRace);
    ASSERT_TRUE(untilGame());
    // Leaves time for a second launch to change the scene again, if one had been queued.
    h->advance(5000);
    EXPECT_EQ(current(), "game");  // one launch, one change
}

// Runs once burning and once smoking, because the two waits differ in length and the smoking one
// has a relight in the middle.
TEST_F(Popups, DuringTheBossWaitThePopupTakesNoTouchAndTheLaunchIsItsOwn) {
    for (const bool smoking : {false, true}) {
        SCOPED_TRACE(smoking);
        Globals& g = globals();
        g.collectTable.level9RedUnlock = true;
        g.levelLockTable[8].a = true;
        g.levelLockTable[8].d = smoking;
        g.holoLockTable[0].a = true;
        enter();
        openCircuit(1);
        openStation(3);
        ASSERT_TRUE(h->tap(select::kBossButton));
        // At 600 ms the smoking boss has already relit, and both kinds of start are still waiting.
        h->advance(600);
        // The close button, the holo button and the Boss button are all under the launch's shield.
        for (const char* name : {select::kBossClose, select::kBossHoloButton, select::kBossButton})
            h->tap(name);
        // Two frames give the three taps time to act. The popup must still be open and no holo
        // race chosen.
        h->frames(2);
        EXPECT_TRUE(shown(select::kBossPopup));
        EXPECT_FALSE(g.holoRace);
        ASSERT_TRUE(untilGame());
        EXPECT_EQ(g.currentLevel, 9);
        EXPECT_TRUE(g.bossBattle && g.bossLevel);
        EXPECT_FALSE(g.holoRace);
        h->advance(5000);
        EXPECT_EQ(current(), "game");
    }
}

// Leaves the scene 500 ms into a burning start. The timer was due at 2500 ms and the test runs to
// 3500 ms; by then neither the race flags nor the cover nor the scene may have been touched.
TEST_F(Popups, ABossTimerOfASceneNoLongerShownWritesNothing) {
    Globals& g = globals();
    g.collectTable.level9RedUnlock = true;
    g.levelLockTable[8].a = true;
    enter();
    openCircuit(1);
    openStation(3);
    ASSERT_TRUE(h->tap(select::kBossButton));
    h->advance(500);
    engine::composer::gotoScene("menu");
    h->advance(3000);
    EXPECT_FALSE(g.bossBattle || g.bossLevel);
    EXPECT_FALSE(h->find(shell::kRaceCoverName));
    EXPECT_EQ(current(), "menu");
}

// soloLevel is set by hand after the popup opens, so its later false value can only come from the
// close. The chosen level 18 and the circuit popup underneath are kept.
TEST_F(Popups, ClosingTheBossPopupClearsSoloLevelAndKeepsTheLevel) {
    globals().collectTable.level18RedUnlock = true;
    enter();
    openCircuit(1);
    openStation(6);
    globals().soloLevel = true;
    ASSERT_TRUE(h->tap(select::kBossClose));
    h->frames(1);
    EXPECT_FALSE(globals().soloLevel);
    EXPECT_EQ(globals().currentLevel, 18);
    EXPECT_TRUE(shown(select::kCircuitGroup));
}

// Station 6 uses the same popup as station 3 but reads index 17. Its battle is done with a first
// place, hence smoke and a ribbon.
TEST_F(Popups, ApexShowsTheNormPicturesAndReadsLevel18) {
    Globals& g = globals();
    g.collectTable.level18RedUnlock = true;
    g.levelLockTable[17].a = g.levelLockTable[17].d = true;
    g.collectTable.red18BossBattleFirst = true;
    g.levelLockTable[8].a = g.modeLockTable[8].a = true;  // level 9's letters change nothing here
    enter();
    openCircuit(1);
    openStation(6);
    EXPECT_TRUE(h->showsText("Apex"));
    EXPECT_EQ(face(select::kBossHoloButton), "images/levelButtons/level18ButtonRedNorm.png");
    // Grey although the mode race of level 9 is open, which shows that the popup does not read
    // index 8 here.
    EXPECT_EQ(face(select::kBossModeButton), "images/rndBtnGrey.png");
    EXPECT_TRUE(h->find("bossSmoke"));
    EXPECT_TRUE(h->find("ribbon_bossButton"));
}

}  // namespace
}  // namespace qv::selecttest

// The results scene through the harness: the records and ghost in the save file, the show's timeline, the
// button bar and the ways out.
#include <filesystem>

#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "engine/audio/audio.hpp"
#include "engine/fx/paints.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "engine/testing/ui_driver.hpp"
#include "results/results_scene.hpp"
#include "tests/results/results_fixture.hpp"
#include "tests/support/case_name.hpp"

namespace qv::resultstest {
namespace {

using namespace qv::results;

// A missing row becomes a JSON null and broken text a discarded value instead of an exception, so
// either one fails the comparison in the test that asked.
Json parsed(const std::optional<std::string>& text) {
    return text ? Json::parse(*text, nullptr, false) : Json();
}

// Unlike the outcome tests, these play the whole show in virtual time and look at what is on the
// screen and in the save file.
class SceneTest : public ResultsTest {
  protected:
    // A practice run has no rivals to rank, so tests use it when they need a plain visit.
    void practice(int level, double seconds) {
        g().soloLevel = true;
        handOver(level, seconds);
    }
    // Second place in a first mode race on a cup's last level opens the next decal; its sample picture.
    engine::DisplayObject* unlockDecalAfter(int before) {
        // 60 against 50, 70, 80 is second place. The Grand Prix of level 1 starts closed so that
        // this counts as opening it, which is what brings the decal.
        holoRace(1, true, 4, 60, 50, 70, 80);
        for (int l = 1; l <= 4; ++l) gp(l).a = l != 1;
        g().collectTable.decalsUnlocked = before;
        enterAndSettle();
        EXPECT_EQ(g().collectTable.decalsUnlocked.value_or(0), before + 1);
        return h->find(kDecalSample);
    }
    // Runs frame by frame until `name` exists; the virtual time it took.
    double untilFound(const std::string& name, double limitMs = 10000) {
        // Measures to the nearest frame. Reaching the limit is no failure in itself: the caller
        // has to check that the object is there.
        const double start = h->now();
        while (!h->find(name) && h->now() - start < limitMs) h->frames(1);
        return h->now() - start;
    }
};

// A first run fills the normal time a of level 18, at index 17, and leaves b to e at their "no
// time" values. The record, the ghost rows and the bonus of 50 must reach the file in the same
// save, so nothing may be left pending afterwards.
TEST_F(SceneTest, AFirstNormalRunStoresTheRecordAndItsGhostInOneSave) {
    practice(18, 80.5);
    const long long before = g().CURRENCY;
    // Read before the visit, because the save rewrites this row and the mirror part must come
    // through unchanged.
    const auto mirrorBefore = parsed(row(57))["mirror"];
    enterAndSettle();
    const BestTimes& r = g().records[17];
    EXPECT_EQ(r.a, 80.5);
    EXPECT_EQ(r.b, kNoTimeB);
    EXPECT_EQ(r.c, kNoTimeC);
    EXPECT_EQ(r.d, kNoTimeD);
    EXPECT_EQ(r.e, kNoTimeE);
    EXPECT_EQ(g().CURRENCY, before + 50);
    EXPECT_EQ(parsed(row(57))["normal"], g().ghostTable);
    EXPECT_EQ(parsed(row(58))["normal"], g().ghostTable2);
    EXPECT_EQ(parsed(row(59))["normal"], Json::array({2, 3, 4, 5}));
    EXPECT_EQ(parsed(row(57))["mirror"], mirrorBefore);  // the other styles keep what they held
    EXPECT_TRUE(parsed(row(57))["invert"].is_string());
    const Json record = parsed(row(5));
    EXPECT_EQ(record["records"][17]["a"], 80.5) << record["records"][17].dump();
    EXPECT_TRUE(h->isShown(kNewRecordBadge));
    EXPECT_EQ(text("resultsRecord1"), "80.50");
    EXPECT_EQ(text("resultsRecord2"), "-");
    EXPECT_EQ(text(kMessageText), "Nice Practice Run!!!\n\nYou set a new record!!!");
    EXPECT_FALSE(progressSync().hasPendingGhost());
}

// The player's 50 beats the rivals' 60, 70, 80, so ranking the race would count a win and open
// level 4. Leaving out one rival at a time shows that a single missing time is enough to stop it.
TEST_F(SceneTest, AHoloRaceWhoseRivalsDidNotAllComeIsNotRanked) {
    // Alone (or with one rival left out) the player would "win" and open the next level.
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        holoRace(1, false, 3, 50, 60, 70, 80);
        // Closed again in each round, since the shared table is not reset inside the loop.
        holo(4).a = false;
        holo(3).d = false;
        // Pointers to the three times let the loop clear a different rival per round.
        std::optional<double>* times[] = {&g().holo1Time, &g().holo2Time, &g().holo3Time};
        times[missing]->reset();
        const int wins = g().collectTable.AiWinRecord.value_or(0);
        enterAndSettle();
        EXPECT_EQ(text(kMessageText), kUnrankedMessage);
        EXPECT_FALSE(h->find("resultsRacer1"));
        EXPECT_FALSE(h->find(kRibbon));
        EXPECT_FALSE(holo(4).a.value_or(false));
        EXPECT_FALSE(holo(3).d.value_or(false));
        EXPECT_EQ(g().collectTable.AiWinRecord.value_or(0), wins);
        EXPECT_FALSE(live(kNextRaceButton));
        EXPECT_TRUE(live(kTryAgainButton));
    }
}

// A record needs a strictly better time. With 70 against 70 the ghost row of level 5 (row 18), the
// balance and the badge all stay as they were.
TEST_F(SceneTest, ATimeEqualToTheRecordStoresNothing) {
    practice(5, 70);
    g().records[4].a = 70;
    const auto ghostRow = row(18);
    const long long before = g().CURRENCY;
    enterAndSettle();
    EXPECT_EQ(row(18), ghostRow);
    EXPECT_EQ(g().CURRENCY, before);
    EXPECT_FALSE(h->find(kNewRecordBadge));
}

TEST_F(SceneTest, AFailedSaveKeepsTheOldRecordAndGhostAndAlerts) {
    practice(1, 55);
    // Routes the store's alerts to the native alert, where hasAlert() can find them.
    saveStore().setAlertSink(
        [](const SaveAlert& a) { engine::native::showAlert(a.title, a.text, {a.button}); });
    // Read before the lock is taken, as the exclusive lock can keep readers out too.
    const auto record = row(5), ghost = row(6);
    auto lock = engine::store::Database::open(
        std::filesystem::path(documents()) / (std::string(kEmail) + "-levelTimes.db3"),
        engine::store::OpenMode::ReadWrite);
    ASSERT_TRUE(lock);
    // A second connection holds the file exclusively, so the save made by the results can't get
    // through.
    ASSERT_TRUE(lock.value().execute("BEGIN EXCLUSIVE"));
    enterAndSettle();
    EXPECT_TRUE(engine::testing::ui::hasAlert(*h, "Error Accessing DB"));
    // The lock has to go before row() can read the file and before the later save can succeed.
    ASSERT_TRUE(lock.value().execute("ROLLBACK"));
    EXPECT_EQ(row(5), record);
    EXPECT_EQ(row(6), ghost);
    EXPECT_TRUE(progressSync().hasPendingGhost());  // the next save writes both
    // The store outlives this test, so its sink is cleared to keep it from acting in the next one.
    saveStore().setAlertSink({});
    // With the file free again, the waiting ghost is written without another race.
    progressSync().saveProgress();
    EXPECT_EQ(parsed(row(6))["normal"], g().ghostTable);
}

// The balance goes from 500 to 630 at once, but the screen counts it in by amount: +50 gives 550,
// +30 gives 580 and +50 gives 630.
TEST_F(SceneTest, TheTallyDropsAndCountsInOnItsTimeline) {
    // A new record (50), 30 Rezur picked up and a first-place repeat on the Red circuit (50).
    holoRace(1, false, 3, 50, 60, 70, 80);
    // Level 3 is already done, so the win is a repeat and pays a bonus.
    g().holoLockTable[2].d = true;
    g().coinsCollected = 30;
    g().CURRENCY = 500;
    enter();
    untilFound(std::string(kTallyText) + "1");  // 500 ms after the rank step
    // The first amount appears 500 ms after the rank step, so going back 500 ms gives the zero
    // point for the times below.
    const double t0 = h->now() - 500;
    EXPECT_EQ(g().CURRENCY, 630);
    // Takes a time measured from the rank step and advances by what is left to reach it. Time
    // can't go back, so calls must come in rising order.
    auto at = [&](double ms) {
        h->advance(t0 + ms - h->now());
        return text(kCurrencyText);
    };
    EXPECT_TRUE(h->find(std::string(kTallyText) + "1"));
    EXPECT_FALSE(h->find(std::string(kTallyText) + "2"));
    at(820);
    EXPECT_TRUE(h->find(std::string(kTallyText) + "2"));
    // 0.15 x 320 is a height of 48.
    EXPECT_NEAR(h->find(std::string(kTallyText) + "1")->y, 0.15 * 320, 0.5);  // landed high, over no row
    at(1120);
    EXPECT_TRUE(h->find(std::string(kTallyText) + "3"));
    // At 2060 the old balance still stands and by 2140 the first amount is in. The two others
    // follow at steps of about 300 ms, the same spacing with which the amounts appeared.
    EXPECT_EQ(at(2060), "500");
    EXPECT_EQ(at(2140), "550");
    EXPECT_EQ(at(2440), "580");
    EXPECT_EQ(at(2740), "630");
}

// 20 is below 30, 40 and 50, so three stars are earned, and each one needs a beam filled with a
// paint, not a plain colour.
TEST_F(SceneTest, EachEarnedStarShinesOverItsSunbeams) {
    practice(4, 20);
    g().recordStarTable[3].a = 30;
    g().recordStarTable[3].b = 40;
    g().recordStarTable[3].c = 50;
    enter();
    h->advance(5000);
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(h->isShown(std::string(kStar) + std::to_string(k)));
        auto* beam = h->find(std::string(kStarBeam) + std::to_string(k));
        ASSERT_NE(beam, nullptr);
        EXPECT_TRUE(h->isShown(std::string(kStarBeam) + std::to_string(k)));
        EXPECT_TRUE(beam->fill.source) << "filled with rays";
        EXPECT_DOUBLE_EQ(beam->width(), 35);
        EXPECT_DOUBLE_EQ(beam->height(), 40);
    }
}

// With four decals open the fifth is unlocked, and its picture sits at index 4. The cast checks
// the kind of paint as well: a plain image would give null here.
TEST_F(SceneTest, TheDecalUnlockedPaintsItsSampleInVividLight) {
    auto* sample = unlockDecalAfter(4);
    ASSERT_NE(sample, nullptr);
    auto* paint = dynamic_cast<engine::fx::CompositePaint*>(sample->fill.source.get());
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->blendPath(), g().decalTable[4]);
}

// Decal 19 takes a different paint from decal 5: a filtered image whose first filter pixelates
// with a size of 20.
TEST_F(SceneTest, DecalNineteenShowsItsSamplePixelated) {
    auto* sample = unlockDecalAfter(18);
    ASSERT_NE(sample, nullptr);
    auto* paint = dynamic_cast<engine::fx::FilteredImagePaint*>(sample->fill.source.get());
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(paint->filters()[0].kind, engine::fx::Filter::Kind::Pixelate);
    EXPECT_EQ(paint->filters()[0].numPixels, 20);
}

// By d, e, f the time of 20 misses 15 but beats 25 and 35. By a, b, c, which are 5, 6 and 7, it
// would earn nothing, so two stars prove that the style's own thresholds were used.
TEST_F(SceneTest, StarsAreRevealedLeftToRightOnTheirTimelineByTheRunsStyle) {
    // A Mirror run: judged on d, e, f (two stars), not on a, b, c (none).
    practice(4, 20);
    g().mirrorLevel = true;
    g().challengeData.raceStyle = "Mirror";
    BestTimes& best = g().records[3];
    // A best time of 10 can't be beaten by 20, and without a new record no tally delays the stars.
    best.a = best.b = best.c = best.d = best.e = 10;  // no record, so no amount to count in
    StarThresholds& th = g().recordStarTable[3];
    th.a = 5, th.b = 6, th.c = 7;
    th.d = 15, th.e = 25, th.f = 35;
    enter();
    const std::string left = std::string(kStar) + "1", centre = std::string(kStar) + "2",
                      right = std::string(kStar) + "3";
    // The moment the star objects first exist is the zero point for the times below.
    untilFound(left);  // the star step makes the earned stars, hidden
    const double step = h->now();
    auto at = [&](double ms) { h->advance(step + ms - h->now()); };
    // Two stars fill the left and centre places; a third is never made, not just hidden.
    EXPECT_FALSE(h->find(right));
    ASSERT_TRUE(h->find(centre));
    EXPECT_LT(h->find(left)->x, h->find(centre)->x);
    // The first star shows at about 1100 ms and lands at about 1400, when the second one starts;
    // that lands at about 1700. The checks stand 10 to 30 ms either side of these moments.
    at(1090);
    EXPECT_FALSE(h->isShown(left));
    EXPECT_FALSE(h->find(kNextRaceButton));
    at(1130);
    EXPECT_TRUE(h->isShown(left));
    EXPECT_FALSE(h->isShown(centre));
    at(1390);
    // Star k plays its landing sound on channel 7 + k, so a quiet channel 8 means that the left
    // star is still in flight.
    EXPECT_FALSE(engine::audio::isChannelActive(8));
    EXPECT_FALSE(h->find(kNextRaceButton));
    at(1430);
    // The left star has landed, its sound plays and the bar comes with it.
    EXPECT_DOUBLE_EQ(h->find(left)->xScale, 1);
    EXPECT_DOUBLE_EQ(h->find(left)->alpha, 1);
    EXPECT_TRUE(engine::audio::isChannelActive(8));
    EXPECT_TRUE(live(kNextRaceButton));
    EXPECT_TRUE(h->isShown(centre));
    at(1690);
    EXPECT_FALSE(engine::audio::isChannelActive(9));
    at(1730);
    EXPECT_DOUBLE_EQ(h->find(centre)->alpha, 1);
    EXPECT_TRUE(engine::audio::isChannelActive(9));
    at(2100);
    EXPECT_FALSE(h->find(right));
    // No third star, so its channel stays quiet even after its turn would have come.
    EXPECT_FALSE(engine::audio::isChannelActive(10));
}

// The White Rotation race of level 18 won for the first time: the last decal, and its picture, by what is
// unlocked, the Xtreme level and how much of the three circuits is done.
struct FinalDecalCase {
    // Becomes part of the test's name through caseName().
    const char* name;
    bool everything;
    // The Xtreme level of the progress; above 0, the decal is counted but its picture is not
    // shown.
    int xtreme;
    int decalsBefore;
    int doneAfter;  // counted with this race's own letter set
    int decalsAfter;
    // Whether the sample picture and the words "Decal Unlocked" appear. It is separate from the
    // count, because a case can end at 20 decals without showing anything.
    bool shown;
};

// Takes its cases from the list below, one visit per case.
class FinalDecal : public ResultsTest, public ::testing::WithParamInterface<FinalDecalCase> {};

// From 162 letters the two cleared lines leave 160, and the race gives its own letter back: 161.
// The loop takes away 161 - doneAfter more, so it clears nothing for 161 and gp(1).d for 160.
TEST_P(FinalDecal, TheLastDecalByWhatIsDone) {
    const FinalDecalCase& c = GetParam();
    holoRace(3, true, 18, 50, 60, 70, 80);
    for (auto* table : {&g().levelLockTable, &g().modeLockTable, &g().holoLockTable})
        for (auto& r : *table) r.d = r.e = r.f = true;
    g().modeLockTable[17].f = false;  // this race
    gp(18).f = false;                 // the White final
    for (int l = 1; l <= 161 - c.doneAfter; ++l) gp(l).d = false;
    auto& t = g().collectTable;
    t.everythingUnlocked = c.everything;
    t.extremeLevel = c.xtreme;
    t.decalsUnlocked = c.decalsBefore;
    enterAndSettle();
    EXPECT_EQ(doneCount(g()), c.doneAfter);
    EXPECT_EQ(t.decalsUnlocked, c.decalsAfter);
    EXPECT_EQ(h->isShown(kDecalSample), c.shown);
    EXPECT_EQ(h->showsText("Decal Unlocked"), c.shown);
    // In the other cases the sample is not shown, so its paint is not looked up.
    if (c.shown) {
        auto* paint = dynamic_cast<engine::fx::CompositePaint*>(h->find(kDecalSample)->fill.source.get());
        ASSERT_NE(paint, nullptr);
        EXPECT_EQ(paint->blendPath(), g().decalTable[19]);  // decal 20
    }
}

// Without everything unlocked, the win leads straight from 12 to 20 decals. With everything
// unlocked it takes 161 finished letters, and 160 leave the count at 12. A player already at 20
// still sees the picture. The generator turns the readable names into ones that the test framework
// accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalDecal,
    ::testing::Values(FinalDecalCase{"first time", false, 0, 12, 161, 20, true},
                      FinalDecalCase{"first time in Xtreme", false, 2, 12, 161, 20, false},
                      FinalDecalCase{"already at the last", false, 0, 20, 161, 20, true},
                      FinalDecalCase{"everything unlocked and 161 done", true, 0, 12, 161, 20, true},
                      FinalDecalCase{"everything unlocked and 160 done", true, 0, 12, 160, 12, false},
                      FinalDecalCase{"everything unlocked in Xtreme", true, 3, 12, 161, 20, false}),
    [](const auto& info) { return testsupport::caseName(info.param.name); });

// The star step comes 500 ms after the rank step, so the bar is due 810 ms after the rank step.
// The margin of 40 allows for whole frames.
TEST_F(SceneTest, WithoutAmountsOrStarsTheBarComes310MsAfterTheStarStep) {
    practice(4, 500);  // slower than every star
    // A best time of 400 keeps the run of 500 from being a record, so no amount is counted in.
    g().records[3].a = 400;
    enter();
    h->advance(500);  // the slide
    h->frames(1);     // show, did: the rank step
    const double rankStep = h->now();
    const double took = untilFound(kNextRaceButton);
    EXPECT_NEAR(h->now() - rankStep, 810, 40) << took;
    for (int k = 1; k <= 3; ++k) EXPECT_FALSE(h->find(std::string(kStar) + std::to_string(k)));
    EXPECT_TRUE(live(kNextRaceButton));
    EXPECT_TRUE(live(kTryAgainButton));
    EXPECT_TRUE(live(kGarageButton));
    EXPECT_FALSE(live(kChallengeButton));  // offline
}

// The tables hold 108 ribbons and the flags 18. Taking away the one for level 3 leaves 125, and
// winning that race brings the 126th, which opens the choice.
TEST_F(SceneTest, TheOneHundredTwentySixthRibbonOpensTheChoiceOnce) {
    for (auto* t : {&g().holoLockTable, &g().modeLockTable})
        for (auto& r : *t) r.i = r.j = r.k = true;
    // The ribbon that this race wins back.
    g().holoLockTable[2].i = false;
    auto& c = g().collectTable;
    for (auto* f :
         {&c.redGP1First, &c.redGP2First, &c.redGP3First, &c.redGP4First, &c.blueGP1First, &c.blueGP2First,
          &c.blueGP3First, &c.blueGP4First, &c.whiteGP1First, &c.whiteGP2First, &c.whiteGP3First,
          &c.whiteGP4First, &c.red9BossBattleFirst, &c.red18BossBattleFirst, &c.blue9BossBattleFirst,
          &c.blue18BossBattleFirst, &c.white9BossBattleFirst, &c.white18BossBattleFirst})
        *f = true;
    holoRace(1, false, 3, 50, 60, 70, 80);
    enterAndSettle();
    EXPECT_TRUE(h->showsText("The Choice Unlocked"));
    EXPECT_TRUE(g().collectTable.gotAllFirst.value_or(false));
    EXPECT_TRUE(g().collectTable.choiceChecked.value_or(false));
    EXPECT_TRUE(tap(kGotItButton));
    EXPECT_FALSE(h->showsText("The Choice Unlocked"));

    // Next Race to level 4 now asks for the gravity; "Normal" there is the opposite of its default.
    ASSERT_TRUE(tap(kNextRaceButton));
    // The level has already moved on while the question is still open; the answer settles the
    // gravity alone.
    EXPECT_EQ(g().currentLevel, 4);
    ASSERT_TRUE(tap(kChoiceNormalButton));
    EXPECT_TRUE(g().playingOpp);
    // Gives the scene change time to finish; the way to the next race passes through "restart".
    h->advance(1600);
    EXPECT_EQ(scene(), "restart");
}

// A full refill of three units would cost 300, so 250 buys two for 200 and leaves 50. The third
// unit can't be paid, and the button goes dead with its plain label. The save file must show the
// new balance without leaving the screen.
TEST_F(SceneTest, RefillSurgeIsPaidAndSavedAtOnce) {
    practice(3, 90);
    // Faster than the run, so no record bonus changes the 250 before the refill.
    g().records[2].a = 80;
    g().CURRENCY = 250;
    g().car2Table.NITRO_TANK = 3;
    g().car2Table.NITRO_FILL = 0;
    enterAndSettle();
    ASSERT_TRUE(live(kRefillButton));
    EXPECT_EQ(button(kRefillButton)->label(), "Refill Surge\n  Cost: 200 ");
    ASSERT_TRUE(tap(kRefillButton));
    h->frames(2);
    EXPECT_EQ(g().CURRENCY, 50);
    EXPECT_EQ(g().car2Table.NITRO_FILL, 2);
    EXPECT_EQ(text(kCurrencyText), "50");
    EXPECT_EQ(text(kSurgeCount), "x2");
    EXPECT_FALSE(live(kRefillButton));
    EXPECT_EQ(button(kRefillButton)->label(), "Refill Surge");
    EXPECT_EQ(parsed(row(5))["CURRENCY"], 50);
}

// Level 4 ends the cup's normal races, so the way leads back to level 1 in the circuit's mode,
// with the holo and Red flags kept. A holo race has no friend's ghost, so that table must be
// empty.
TEST_F(SceneTest, NextRaceAfterTheLastHoloRaceOfACupIsTheMirrorRaceOfItsFirstLevel) {
    holoRace(1, false, 4, 50, 60, 70, 80);
    enterAndSettle();
    ASSERT_TRUE(tap(kNextRaceButton));
    EXPECT_EQ(g().currentLevel, 1);
    EXPECT_EQ(g().challengeData.raceStyle, "Mirror");
    EXPECT_TRUE(g().mirrorLevel);
    EXPECT_TRUE(g().holoRace);
    EXPECT_TRUE(g().redHolo);
    EXPECT_TRUE(g().challengeData.friendsGhostTable.empty());
    h->advance(1600);
    EXPECT_EQ(scene(), "restart");
    // Passing through "restart" is not enough to count as a retry; this flag is what tells Try
    // Again from Next Race.
    EXPECT_FALSE(g().justRestarted);
}

// The four runs hold the same time and the same four rows, so the result doesn't depend on which
// one is picked. Four rows also differ from the three of the hand-over, so the last check proves
// that the table came from the file.
TEST_F(SceneTest, NextGrandPrixLegRacesTheCircuitsBossOnARecordedRun) {
    g().bossLevel = g().selfGhostRace = g().grandPrixLevel = true;
    g().ghostBossLevel = 1;
    // Level 10 is not the last leg of its cup, so the next race is level 11 against the Red boss.
    handOver(10, 90);
    for (int run = 1; run <= 4; ++run) writeRun(11, "bossRed", run, 77, 4);
    enterAndSettle();
    EXPECT_FALSE(live(kTryAgainButton));
    ASSERT_TRUE(tap(kNextRaceButton));
    EXPECT_EQ(g().currentLevel, 11);
    EXPECT_EQ(g().ghostCarSelection, 5);
    EXPECT_EQ(g().ghostCarColor, 3);
    EXPECT_EQ(g().ghostCarWheel, 8);
    EXPECT_EQ(g().ghostCarDecal, 1);
    EXPECT_EQ(g().bossTime, 77);
    EXPECT_EQ(g().challengeData.friendsGhostTable.size(), 4u);
}

// The four files all carry an unusable time, so no pick can succeed. The level and the target of
// 88 must then stay as they were: a half-made switch would leave level 11 with the old opponent.
TEST_F(SceneTest, NextRaceWithoutItsOpponentAlertsAndChangesNothing) {
    g().bossLevel = g().selfGhostRace = true;
    g().ghostBossLevel = 1;
    handOver(10, 90);
    writeRun(11, "bossRed", 1, -5);  // a time no run can have
    writeRun(11, "bossRed", 2, -5);
    writeRun(11, "bossRed", 3, -5);
    writeRun(11, "bossRed", 4, -5);
    g().bossTime = 88;
    enterAndSettle();
    ASSERT_TRUE(tap(kNextRaceButton));
    EXPECT_TRUE(engine::testing::ui::hasAlert(*h, "Race Data Missing"));
    EXPECT_EQ(g().currentLevel, 10);
    EXPECT_EQ(g().bossTime, 88);
    EXPECT_TRUE(engine::testing::ui::answerAlert(*h, 1));
    // Long enough for a delayed scene change to happen, if one had been started before the alert.
    h->advance(2000);
    EXPECT_EQ(scene(), "raceFinished");
    EXPECT_TRUE(live(kMenuButton));
    ASSERT_TRUE(tap(kMenuButton));  // the screen is still usable
    h->advance(1600);
    EXPECT_EQ(scene(), "menu");
}

// The ghost is looked up by both level and style: level 3, Mirror. The target is the mirror record
// b of that level, at index 2.
TEST_F(SceneTest, NextOwnGhostRunTakesTheNextLevelsStoredGhostOfTheStyle) {
    g().soloLevel = g().ghostLevel = g().mirrorLevel = true;
    g().challengeData.raceStyle = "Mirror";
    handOver(2, 70);
    g().records[2].b = 66;
    Json a = Json::array(), b = Json::array();
    for (int i = 0; i < 3; ++i) {
        a.push_back({{"t", 0.1 * i}, {"x", i}, {"y", 1}, {"j", 0}, {"g", 0}});
        b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    }
    // Holds a car, colour and wheel but no decal, which tests the default for a short list.
    ASSERT_TRUE(saveStore().writeGhostRecord(3, RaceStyle::Mirror, a, b, Json::array({4, 7, 9})));
    enterAndSettle();
    ASSERT_TRUE(tap(kNextRaceButton));
    EXPECT_EQ(g().currentLevel, 3);
    EXPECT_EQ(g().challengeData.friendsGhostTable, a);
    EXPECT_EQ(g().challengeData.friendsGhostTable2, b);
    EXPECT_EQ(g().ghostCarSelection, 4);
    EXPECT_EQ(g().ghostCarColor, 7);
    EXPECT_EQ(g().ghostCarWheel, 9);
    EXPECT_EQ(g().ghostCarDecal, 1);  // missing: decal 1
    EXPECT_EQ(g().bossTime, 66);
}

// The row for level 7 exists but its tables are empty, which counts as having no ghost. The player
// is told so and stays on level 6.
TEST_F(SceneTest, NextOwnGhostRunWithoutAGhostSaysNoGhostData) {
    g().soloLevel = g().ghostLevel = true;
    handOver(6, 70);
    ASSERT_TRUE(saveStore().writeGhostRecord(7, RaceStyle::Normal, Json::array(), Json::array(),
                                             Json::array({9, 1, 1})));
    enterAndSettle();
    ASSERT_TRUE(tap(kNextRaceButton));
    EXPECT_TRUE(engine::testing::ui::hasAlert(*h, "No Ghost Data"));
    EXPECT_EQ(g().currentLevel, 6);
}

// The level stays at 12 and justRestarted is set, which marks the race as a retry.
TEST_F(SceneTest, TryAgainRestartsTheSameRace) {
    practice(12, 90);
    enterAndSettle();
    ASSERT_TRUE(tap(kTryAgainButton));
    EXPECT_TRUE(g().justRestarted);
    EXPECT_EQ(g().currentLevel, 12);
    h->advance(1600);
    EXPECT_EQ(scene(), "restart");
}

// Both ways out run on the same table with the same marker in the friend's ghost: the menu must
// empty it, the garage must leave it.
TEST_F(SceneTest, MenuFreshensTheChallengeDataAndGarageKeepsIt) {
    for (const char* way : {kMenuButton, kGarageButton}) {
        practice(2, 90);
        g().challengeData.friendsGhostTable = Json::array({1});
        enterAndSettle();
        ASSERT_TRUE(tap(way));
        h->advance(1600);
        const bool menu = std::string(way) == kMenuButton;
        EXPECT_EQ(scene(), menu ? "menu" : "garage");
        EXPECT_EQ(g().challengeData.friendsGhostTable.empty(), menu) << way;
        // Back to the stub race, so that the next round enters the results as a new visit.
        engine::composer::gotoScene("game");
        h->frames(1);
    }
}

// The connection flag alone says online, but the failed test overrules it, so the button has to
// stay dead.
TEST_F(SceneTest, ChallengeFriendFollowsIsOnline) {
    practice(2, 90);
    g().internetAvailable = 1;
    g().localPlayHard = true;  // a failed connection test
    enterAndSettle();
    EXPECT_FALSE(live(kChallengeButton));
}

// The rivals' times are 60, 50 and 70, so the one with 50 leads. The player's 60 ties with another
// rival and is listed before him, in second place.
TEST_F(SceneTest, TheHoloBoxShowsTheRacersInOrderAndCutsALongName) {
    g().name = "Ærøskøbing-Überlänge-Spielername-ÄÖÜ";
    holoRace(2, false, 6, 60, 60, 50, 70);
    enterAndSettle();
    EXPECT_EQ(text("resultsRacer1"), "Tovo");
    const std::string player = text("resultsRacer2");
    // Shorter than the full name and, by the next check, its exact beginning: the name was cut,
    // not replaced.
    EXPECT_LT(player.size(), g().name.size());
    EXPECT_EQ(g().name.rfind(player, 0), 0u);
    // Writing the text as JSON throws on broken UTF-8, so a cut in the middle of a letter would
    // fail here.
    EXPECT_TRUE(Json(player).dump().size() > 2);  // whole UTF-8 characters
    EXPECT_EQ(text("resultsRacer3"), "Brix");
}

// The second run of 95 is slower than the 90 just stored, so no bonus is added and the balance
// must read exactly 900. Try Again was used up in the first visit and has to be live again.
TEST_F(SceneTest, EveryVisitStartsFresh) {
    practice(2, 90);
    g().CURRENCY = 700;
    enterAndSettle();
    ASSERT_TRUE(tap(kTryAgainButton));
    h->advance(1600);
    engine::composer::gotoScene("game");
    h->frames(1);
    handOver(2, 95);
    g().CURRENCY = 900;
    enterAndSettle();
    EXPECT_EQ(text(kTimeText), "95.00");
    EXPECT_EQ(text(kCurrencyText), "900");
    EXPECT_TRUE(live(kTryAgainButton));
}

// The first word unlocks the ball and leaves the balance at 1000; with the ball already owned, the
// second pays 5000. The money is credited while the popup is still open, but the show waits until
// it is closed.
TEST_F(SceneTest, TheFirstTileWordGivesTheBallAndTheSecondFiveThousandRezur) {
    for (bool second : {false, true}) {
        practice(2, 90);
        g().records[1].a = 80;
        g().collectedPrize = true;
        g().collectTable.gotQuorBall = second;
        g().CURRENCY = 1000;
        // 600 ms is just past the slide of 500, when the popup is up and the bar is not.
        enterAndSettle(600);
        EXPECT_TRUE(h->showsText("Tile Group Collected"));
        EXPECT_FALSE(h->find(kNextRaceButton));  // the rank step waits for the popup
        EXPECT_EQ(g().CURRENCY, second ? 6000 : 1000);
        EXPECT_TRUE(g().collectTable.gotQuorBall.value_or(false));
        if (!second) {
            EXPECT_TRUE(g().collectTable.quorBallUnlocked.value_or(false));
            EXPECT_TRUE(h->find("resultsQuorBall"));
        } else {
            EXPECT_TRUE(h->find("resultsTileBonus"));
        }
        ASSERT_TRUE(tap(kTileButton));
        h->advance(3000);
        EXPECT_TRUE(h->find(kNextRaceButton));
        EXPECT_EQ(text(kCurrencyText), second ? "6000" : "1000");
        engine::composer::gotoScene("game");
        h->frames(1);
    }
}

// `collect` names the next tile to find, so 4 means that tiles 1 to 3 are shown and the fourth is
// not. The flag must be cleared by the visit, or the popup would come again after the next race.
TEST_F(SceneTest, AFoundTileShowsTheWordSoFar) {
    practice(2, 90);
    g().tileFound = true;
    g().collectTable.gotQuorBall = false;
    g().collectTable.collect = 4;  // the next tile to find is the fourth: three are found
    enterAndSettle(600);
    EXPECT_TRUE(h->showsText("Tile Found"));
    EXPECT_TRUE(h->find("resultsTile3"));
    EXPECT_FALSE(h->find("resultsTile4"));
    EXPECT_FALSE(g().tileFound);
    ASSERT_TRUE(tap(kTileButton));
    h->advance(3000);
    EXPECT_TRUE(h->find(kNextRaceButton));
}

// Level 4 is the last leg of the Grand Prix. The run of 50 against 60 wins it, which brings the
// ribbon and wheel 14, a wheel drawn with a flame.
TEST_F(SceneTest, AFlameWheelUnlockedBurns) {
    g().bossLevel = g().selfGhostRace = true;
    g().ghostBossLevel = 1;
    g().collectTable.wheelsUnlocked = 13;
    // Three legs are already in, at 50 for one side and 60 for the other; the zeros are the fourth
    // leg, which this race fills.
    g().collectTable.redGP1 = GrandPrixTimes{50, 50, 50, 0, 60, 60, 60, 0, Json::object()};
    handOver(4, 50);
    // Set after the hand-over, which leaves the opponent's time alone.
    g().bossTime = 60;
    enterAndSettle();
    EXPECT_EQ(g().collectTable.wheelsUnlocked, 14);
    EXPECT_TRUE(h->showsText("Wheel Unlocked"));
    EXPECT_TRUE(h->find("resultsFlameWheel"));
    EXPECT_TRUE(h->find(kRibbon));
}

// The rank starts at 1 and gains one per finished stage, so 18 finished stages give 19. The stored
// 12 is lower, which makes this visit a rank up, and the Xtreme mark must be saved together with
// the rank.
TEST_F(SceneTest, ARankUpToNineteenIsSavedWithItsXtremeMark) {
    auto& t = g().collectTable;
    for (auto* f :
         {&t.red1GPComplete, &t.red2GPComplete, &t.red3GPComplete, &t.red4GPComplete, &t.red9AllComplete,
          &t.red18AllComplete, &t.blue1GPComplete, &t.blue2GPComplete, &t.blue3GPComplete, &t.blue4GPComplete,
          &t.blue9AllComplete, &t.blue18AllComplete, &t.white1GPComplete, &t.white2GPComplete,
          &t.white3GPComplete, &t.white4GPComplete, &t.white9AllComplete, &t.white18AllComplete})
        *f = true;
    for (auto* table : {&g().holoLockTable, &g().modeLockTable})
        for (auto& r : *table) r.d = r.e = r.f = true;
    g().rank = 12;
    practice(5, 90);
    enterAndSettle();
    EXPECT_EQ(g().rank, 19);
    EXPECT_TRUE(h->showsText("Rank Up!"));
    const Json record = parsed(row(5));
    EXPECT_EQ(record["rank"], 19);
    EXPECT_EQ(record["collectTable"]["extremePermanent"], true)
        << record["collectTable"].dump().substr(0, 100);
}

// Goes straight to the credits without a results visit. The finished White circuit chooses finale
// 4, and the menu button has to lead out of the placeholder.
TEST_F(SceneTest, StandInsNameTheFinaleAndLeadToTheMenu) {
    g().justFinishedWhite = true;
    g().collectTable.extremeLevel = 0;
    engine::composer::gotoScene("endCredits");
    h->frames(1);
    EXPECT_TRUE(h->showsText("End Credits (placeholder): finale 4"));
    EXPECT_TRUE(h->showsText("A NEW CHALLENGE AWAITS"));
    ASSERT_TRUE(tap("endCreditsMenuButton"));
    h->advance(500);
    EXPECT_EQ(scene(), "menu");
}

}  // namespace
}  // namespace qv::resultstest

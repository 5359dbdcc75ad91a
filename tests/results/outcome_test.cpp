// The verdict, the holo places and the unlock chain, the rank and the refill, on the shared table.
#include "results/outcome.hpp"

#include "engine/native/utf8.hpp"
#include "tests/results/results_fixture.hpp"

namespace qv::resultstest {
namespace {

using results::Visit;

// Most cases here follow one path: holoRace() or handOver() fills the shared table, judge() runs
// module load, visit and verdict without a scene, and the test reads both the Visit and the
// changed table.
class OutcomeTest : public ResultsTest {
  protected:
    // Levels count from 1 and the table from 0, so level 18 is index 17. Level 0 would wrap to a
    // huge index.
    LockRecord& mode(int level) { return g().modeLockTable[static_cast<std::size_t>(level - 1)]; }
    // Marks the done letters d, e, f in the three lock tables and leaves the opening letter a and
    // the ribbon letters i, j, k alone. With 18 levels that is 3 x 18 x 3 = 162 letters, the
    // number the tests below count down from.
    void setAllDone(bool on) {
        for (auto* t : {&g().levelLockTable, &g().modeLockTable, &g().holoLockTable})
            for (auto& r : *t) r.d = r.e = r.f = on;
    }
};

// The run of 50 equals the fastest rival's 50 and still ranks first. Being the first win on level
// 3, it sets the done letter d and the ribbon letter i there, opens level 4 through its letter a,
// and pays no repeat bonus.
TEST_F(OutcomeTest, RedHoloFirstTimeTieWithFastestIsFirstAndOpensTheNextLevel) {
    holoRace(1, false, 3, 50, 50, 60, 70);
    const int wins = g().collectTable.AiWinRecord.value_or(0);
    Visit v = judge();
    EXPECT_EQ(v.place, 1);
    EXPECT_TRUE(holo(4).a.value_or(false));
    EXPECT_TRUE(holo(3).d.value_or(false));
    EXPECT_TRUE(holo(3).i.value_or(false));
    EXPECT_TRUE(v.ribbon);
    EXPECT_EQ(v.nextRaceState, 2);
    EXPECT_EQ(v.bonusRezur, 0);
    EXPECT_EQ(g().collectTable.AiWinRecord.value_or(0), wins + 1);
    EXPECT_EQ(v.message, "Fantastic Job!!!\n\nYou took first place\nand unlocked Level 4");
}

// 55 against 50, 60, 70 is second place. The done letter set beforehand turns the race into a
// repeat, so the verdict pays 25 and leaves the closed level 4 closed, where a first time would
// open it.
TEST_F(OutcomeTest, ARepeatInSecondPlacePaysItsBonusAndOpensNothing) {
    holoRace(1, false, 3, 55, 50, 60, 70);
    holo(3).d = true;
    holo(4).a = false;
    Visit v = judge();
    EXPECT_EQ(v.place, 2);
    EXPECT_EQ(v.bonusRezur, 25);
    EXPECT_FALSE(v.ribbon);
    EXPECT_FALSE(holo(4).a.value_or(false));
    EXPECT_FALSE(holo(3).i.value_or(false));
    EXPECT_EQ(v.message, "Second Place... Nice Job!!!");
}

TEST_F(OutcomeTest, MirrorRaceOnACupsLastLevelOpensItsGrandPrixAtTheFirstTrackOnly) {
    holoRace(1, true, 4, 60, 50, 70, 80);
    // Starts from the reverse of the expected result: track 1 closed, tracks 2 to 4 open. The
    // verdict must therefore both open the first and close the other three; a step that merely
    // opened track 1 would fail below.
    for (int l = 1; l <= 4; ++l) gp(l).a = l != 1;
    const int decals = g().collectTable.decalsUnlocked.value_or(0);
    Visit v = judge();
    EXPECT_EQ(v.place, 2);
    EXPECT_TRUE(gp(1).a.value_or(false));
    // The fallback is true, so a letter left unset fails here instead of passing as closed.
    for (int l = 2; l <= 4; ++l) EXPECT_FALSE(gp(l).a.value_or(true)) << l;
    EXPECT_EQ(g().collectTable.decalsUnlocked.value_or(0), decals + 1);
    EXPECT_TRUE(v.decalUnlocked);
    EXPECT_EQ(v.nextRaceState, 0);  // the Grand Prix starts from the circuit screen
    EXPECT_EQ(v.message,
              "Very Nice!!!\n\nYou took second place\nand unlocked the Noob Cup Grand Prix.\n\nKeep up the "
              "good work!");
}

// Against rivals at 50, 60, 70 a run of 65 beats one of them and is third, and 90 is fourth. Third
// place in a mode race pays 50, 75 or 100 for circuits 1, 2 and 3.
TEST_F(OutcomeTest, LowerPlacesPayByKindAndCountOneLoss) {
    struct Case {
        int circuit;
        bool mode;
        double time;
        int place;
        long long bonus;
    };
    for (const Case c : {Case{3, true, 65, 3, 100}, Case{3, true, 90, 4, 0}, Case{1, true, 65, 3, 50},
                         Case{2, false, 90, 4, 25}, Case{2, true, 65, 3, 75}}) {
        // A full reset keeps one case's flags and loss count out of the next. It also wipes the
        // fixture's presets, so the factor extremeMode has to be put back to 1 before judging.
        globals() = Globals();
        g().collectTable.extremeMode = 1;
        holoRace(c.circuit, c.mode, 5, c.time, 50, 60, 70);
        const int losses = g().collectTable.AiLossRecord.value_or(0);
        Visit v = judge();
        EXPECT_EQ(v.place, c.place);
        EXPECT_EQ(v.bonusRezur, c.bonus) << c.circuit << " " << c.place;
        EXPECT_EQ(g().collectTable.AiLossRecord.value_or(0), losses + 1);
        EXPECT_EQ(v.nextRaceState, 1);
    }
}

// The count of colours moves from 22 to 20 when the finished letters reach 160, and stays at 22
// with 159. The message is the same in both cases, so the count is what tells them apart.
TEST_F(OutcomeTest, WhiteFinalHoloWithEverythingUnlockedSetsTwentyColoursOnlyFromOneHundredSixtyDone) {
    for (int done : {159, 160}) {
        globals() = Globals();
        // The reset above emptied the paint catalogues that the fixture had filled, so they are
        // filled again before the verdict.
        setPaintCatalogues(g());
        holoRace(3, false, 18, 50, 60, 70, 80);
        g().collectTable.everythingUnlocked = true;
        g().collectTable.colorsUnlocked = 22;
        // From 162 letters the three cleared below leave 159, and the win sets holo(18).f again,
        // which makes 160. The 159 case clears gp(1).d as well.
        setAllDone(true);
        holo(18).f = false;  // its own letter, set by the step
        mode(18).f = false;
        gp(18).f = false;
        if (done == 159) gp(1).d = false;
        Visit v = judge();
        // Counted after judge(), so this race's own letter is included.
        EXPECT_EQ(results::doneCount(g()), done);
        EXPECT_EQ(g().collectTable.colorsUnlocked.value_or(0), done == 160 ? 20 : 22);
        EXPECT_EQ(v.message, "First Place... Very Nice!!!");
    }
}

// A win on level 8, the last of its cup, opens the mode race of the cup's first level, 5, as
// usual. The colour it would also give has nowhere to go at 25, so both the count and nextColor
// stay there.
TEST_F(OutcomeTest, TheColourCountStopsAtTheLastColour) {
    holoRace(1, false, 8, 50, 60, 70, 80);
    g().collectTable.colorsUnlocked = 25;
    Visit v = judge();
    EXPECT_EQ(g().collectTable.colorsUnlocked.value_or(0), 25);
    EXPECT_EQ(v.nextColor, 25);
    EXPECT_TRUE(mode(5).a.value_or(false));
}

// Checks what openVisit() settles before any judgement: the states of the two race buttons and the
// titles. Level 18 has no level after it and the fourth Grand Prix track no further leg, so both
// expect a next state of 0, while level 17 and the second track expect 2.
TEST_F(OutcomeTest, VerdictByRaceKind) {
    struct Case {
        const char* name;
        std::function<void(Globals&)> set;
        int level;
        int next, again;
        const char* circuit;
        const char* kind;
    };
    const Case cases[] = {
        {"practice 17", [](Globals& x) { x.soloLevel = true; }, 17, 2, 1, "Training", "Practice Run"},
        {"practice 18", [](Globals& x) { x.soloLevel = true; }, 18, 0, 1, "Training", "Practice Run"},
        {"mirror practice", [](Globals& x) { x.soloLevel = x.mirrorLevel = true; }, 3, 2, 1, "Training",
         "Mirror Race"},
        {"gp track 2",
         [](Globals& x) {
             x.bossLevel = true;
             x.ghostBossLevel = 2;
         },
         6, 2, 0, "Blue Flame Circuit", "Grand Prix"},
        {"gp track 4",
         [](Globals& x) {
             x.bossLevel = true;
             x.ghostBossLevel = 1;
         },
         13, 0, 0, "Red Flame Circuit", "Grand Prix"},
        {"battle", [](Globals& x) { x.bossLevel = x.bossBattle = true; }, 9, 0, 1, "Battle", "Boss Battle"},
        {"developer 18", [](Globals& x) { x.bossLevel = x.developerRace = true; }, 18, 0, 1,
         "Developer Circuit", "Developer Race"},
        {"challenge", [](Globals& x) { x.challengeRace = true; }, 5, 0, 0, "Challenge Circuit",
         "Practice Run"},
    };
    for (const auto& c : cases) {
        // The race kind is a set of flags that handOver() doesn't clear, so without this reset the
        // practice flag would still be on in the Grand Prix cases.
        globals() = Globals();
        c.set(g());
        handOver(c.level, 80);
        Visit v = results::moduleLoad(g());
        results::openVisit(g(), v);
        EXPECT_EQ(v.nextRaceState, c.next) << c.name;
        EXPECT_EQ(v.tryAgainState, c.again) << c.name;
        EXPECT_EQ(v.circuitTitle, c.circuit) << c.name;
        EXPECT_EQ(v.raceKindTitle, c.kind) << c.name;
    }
    // Continues on the table of the last case with the Grand Prix flag added. Level 6 is the
    // second track of the cup 5 to 8, so levels 7 and 8 are the two races still to go.
    Visit v = results::moduleLoad(g());
    g().bossLevel = true;
    g().currentLevel = 6;
    results::openVisit(g(), v);
    EXPECT_EQ(v.trackLabel, "Track 2");
    EXPECT_EQ(v.racesToGo, "2 more races");
}

// The returned visit is dropped because the effect under test is on the shared table: a tank of 9
// and a fill of 7 both come down to 6, and the two flags left by the hand-over are cleared.
TEST_F(OutcomeTest, ModuleLoadCapsTheSurgeTanksAndResetsTheHandOverFlags) {
    g().car3Table.NITRO_TANK = 9;
    g().car3Table.NITRO_FILL = 7;
    g().justRestarted = g().playingOpp = true;
    results::moduleLoad(g());
    EXPECT_EQ(g().car3Table.NITRO_TANK, 6);
    EXPECT_EQ(g().car3Table.NITRO_FILL, 6);
    EXPECT_FALSE(g().justRestarted);
    EXPECT_FALSE(g().playingOpp);
}

// The rank is worked out afresh from the table on each call: 1 with nothing done, 2 once the first
// Grand Prix and both races of levels 1 to 4 are done, and back to 1 when one letter is taken
// away.
TEST_F(OutcomeTest, RankCountsCompletedStagesAndTheChoiceCountsEveryRibbon) {
    EXPECT_EQ(results::computedRank(g()), 1);
    g().collectTable.red1GPComplete = true;
    for (int l = 1; l <= 4; ++l) holo(l).d = mode(l).d = true;
    EXPECT_EQ(results::computedRank(g()), 2);
    mode(2).d = false;  // every level of the stage must be done in both races
    EXPECT_EQ(results::computedRank(g()), 1);

    // Two tables x 18 levels x 3 letters give 108 ribbons. The 17 flags below bring that to 125,
    // and the last boss battle makes 126. Grand Prix wins count through those flags, so
    // levelLockTable needs no ribbon letters here.
    for (auto* t : {&g().holoLockTable, &g().modeLockTable})
        for (auto& r : *t) r.i = r.j = r.k = true;
    auto& c = g().collectTable;
    for (auto* f : {&c.redGP1First, &c.redGP2First, &c.redGP3First, &c.redGP4First, &c.blueGP1First,
                    &c.blueGP2First, &c.blueGP3First, &c.blueGP4First, &c.whiteGP1First, &c.whiteGP2First,
                    &c.whiteGP3First, &c.whiteGP4First, &c.red9BossBattleFirst, &c.red18BossBattleFirst,
                    &c.blue9BossBattleFirst, &c.blue18BossBattleFirst, &c.white9BossBattleFirst})
        *f = true;
    EXPECT_EQ(results::firstPlaceCount(g()), 125);
    c.white18BossBattleFirst = true;
    EXPECT_EQ(results::firstPlaceCount(g()), 126);
}

// A missing unit costs 100, and the offer shrinks to what the balance can pay. With 250 and three
// units missing, two are offered for 200 and the fill ends at 2. A balance of exactly 100 against
// a cost of 100 does not make the button live.
TEST_F(OutcomeTest, RefillOffers) {
    struct Case {
        long long currency;
        int tank, fill;
        bool live;
        const char* label;
        long long cost;
        int after;
    };
    for (const Case c : {Case{100, 3, 2, false, "Refill Surge", 100, 3},
                         Case{250, 3, 0, true, "Refill Surge\n  Cost: 200 ", 200, 2},
                         Case{1000, 4, 2, true, "Refill Surge\n  Cost: 200 ", 200, 4},
                         Case{1000, 3, 3, false, "Surge Full", 0, 3}}) {
        g().CURRENCY = c.currency;
        // Car 2 is selected, so the offer has to come from car2Table, which the next lines fill.
        g().CAR_SELECTION = 2;
        g().car2Table.NITRO_TANK = c.tank;
        g().car2Table.NITRO_FILL = c.fill;
        auto o = results::refillOffer(g(), false);
        EXPECT_EQ(o.live, c.live) << c.currency;
        EXPECT_EQ(o.label, c.label) << c.currency;
        EXPECT_EQ(o.cost, c.cost) << c.currency;
        EXPECT_EQ(o.fillAfter, c.after) << c.currency;
    }
    // The tank is still full from the last case, which gave "Surge Full"; with the second argument
    // true the plain label comes instead.
    EXPECT_EQ(results::refillOffer(g(), true).label, "Refill Surge");
}

// A time of 60 misses 50, misses 60 because equal is not below, and beats 70: one star. With the
// mirror flag the same time beats 61, 62 and 63: three stars.
TEST_F(OutcomeTest, AStarNeedsATimeStrictlyBelowItsThreshold) {
    handOver(2, 60);
    // Index 1 is level 2, the level handed over above.
    g().recordStarTable[1].a = 50;
    g().recordStarTable[1].b = 60;
    g().recordStarTable[1].c = 70;
    g().recordStarTable[1].d = 61;
    g().recordStarTable[1].e = 62;
    g().recordStarTable[1].f = 63;
    EXPECT_EQ(results::starsEarned(g(), 60), 1);
    g().mirrorLevel = true;  // the mode races are judged on d, e, f
    EXPECT_EQ(results::starsEarned(g(), 60), 3);
}

// Lengths are counted in characters, not bytes: "Zoë" is three characters in four bytes, and the
// two Japanese characters take six. A limit beyond the end returns the whole string.
TEST_F(OutcomeTest, NamesAreCutByWholeCharacters) {
    EXPECT_EQ(engine::native::utf8Prefix("Zoë Åström", 3), "Zoë");
    EXPECT_EQ(engine::native::utf8Prefix("日本語の名前", 2), "日本");
    EXPECT_EQ(engine::native::utf8Length("日本語"), 3u);
    EXPECT_EQ(engine::native::utf8Prefix("abc", 10), "abc");
}

// A developer race leaves `extremeMode` as the race before it had it: the next developer race's target is
// the run's own time, never that time scaled by a stale factor.
TEST_F(OutcomeTest, NextDeveloperRaceTakesTheRunsTimeWithoutAnXtremeFactor) {
    // The factor 0.6 is the stale value. If it were applied, the stored run of 70 would become a
    // target of 42 instead of the 70 expected at the end.
    g().bossLevel = g().developerRace = g().selfGhostRace = true;
    g().collectTable.extremeLevel = 4;
    g().collectTable.extremeMode = 0.6;
    handOver(7, 80);
    writeRun(8, "developer", 1, 70);
    // An empty result means the next race is set up; otherwise the checks below would read the old
    // race's values.
    ASSERT_FALSE(results::setUpNextRace(g()));
    EXPECT_EQ(g().currentLevel, 8);
    EXPECT_TRUE(g().developerRace);
    ASSERT_TRUE(g().bossTime);
    EXPECT_DOUBLE_EQ(*g().bossTime, 70);
}

}  // namespace
}  // namespace qv::resultstest

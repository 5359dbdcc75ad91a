// What each reset keeps and what starts over, on the shared table alone.
#include "settings/progress_reset.hpp"

#include <gtest/gtest.h>

#include "app/state/xtreme.hpp"

namespace qv::settings {
namespace {

// Builds an account far into the game. Unlock flags and counts are set away from what the tests
// expect after a reset, so a field the reset missed cannot pass as one it cleared. Currency,
// records and win/loss numbers get distinctive values to show that they were kept.
Globals playedAccount() {
    Globals g;
    g.rank = 12;
    g.CURRENCY = 98765;
    g.records[3].a = 42.5;
    g.winLossRecord = {3, 1, 2, 9, 0, 4, 77};
    auto& c = g.collectTable;
    c.trek2RedUnlock = c.level9BlueUnlock = c.red9BossBattleFirst = c.whiteFlameUnlocked = true;
    c.redGP1 = GrandPrixTimes{30, 31, 32, 33, 29, 30, 31, 32, Json::object()};
    c.blueGP3First = c.red2GPComplete = true;
    c.car1Unlock = c.car5Unlock = 1;
    c.colorsUnlocked = 25;
    c.permColors = 25;
    c.decalsUnlocked = 12;
    c.wheelsUnlocked = 20;
    c.collect = 5;
    c.collectAll = 2;
    c.gotQuorBall = c.quorBallUnlocked = c.gotAllFirst = c.everythingUnlocked = true;
    c.musicVolume = 0.2;
    c.currentControls = 5;
    c.firstTimeGarage = c.firstTimeUnlocks = true;
    // Set against the other first-visit flags on purpose: Reset All turns this one to true and the
    // others to false, so each starts from the opposite value.
    c.firstTimeDeveloper = false;
    g.holoLockTable[5].i = true;
    // One opened entry in the level table and one in the mode table; the entry-by-entry check in
    // the first test fails if the reset leaves either table as it was.
    g.levelLockTable[8].a = true;
    g.modeLockTable[2].j = true;
    // Colour 22 and wheel 14 lie beyond the two of each that remain after a reset, while decal 2
    // is still covered. The look check is thus tried on both sides of its limit.
    g.car1Table.CAR_COLOR = 22;
    g.car1Table.DECAL = 2;
    g.car1Table.WHEEL = 14;
    g.car1Table.SPEED_MAX = 9;
    // The selected car is one whose unlock the reset takes away, which forces a new selection.
    g.CAR_SELECTION = 1;
    return g;
}

TEST(ProgressReset, ResetAllStartsUnlocksOverAndKeepsRezurRecordsStatsAndSettings) {
    Globals g = playedAccount();
    applyReset(g, ResetKind::ResetAll);
    // A default-constructed state serves as the reference for the hologram locks, so the test does
    // not repeat their starting values.
    const Globals fresh;
    const auto& c = g.collectTable;
    EXPECT_EQ(g.rank, 1);
    EXPECT_FALSE(*c.trek2RedUnlock);
    EXPECT_TRUE(*c.trek1RedUnlock);
    EXPECT_FALSE(*c.level9BlueUnlock || *c.red9BossBattleFirst || *c.whiteFlameUnlocked || *c.blueGP3First ||
                 *c.red2GPComplete || *c.gotQuorBall || *c.quorBallUnlocked || *c.gotAllFirst ||
                 *c.everythingUnlocked);
    EXPECT_EQ(*c.redGP1->a, 0.0);
    EXPECT_EQ(*c.car1Unlock, 0);
    EXPECT_EQ(*c.car5Unlock, 0);
    EXPECT_EQ(*c.colorsUnlocked, 2);
    EXPECT_EQ(*c.permColors, 25) << "the highest count reached stays";
    EXPECT_EQ(*c.decalsUnlocked, 2);
    EXPECT_EQ(*c.wheelsUnlocked, 2);
    EXPECT_EQ(*c.collect, 1);
    EXPECT_EQ(*c.collectAll, 1);
    EXPECT_EQ(*c.extremeLevel, 0);

    EXPECT_EQ(g.CURRENCY, 98765);
    EXPECT_DOUBLE_EQ(*g.records[3].a, 42.5);
    EXPECT_EQ(g.winLossRecord, (WinLossRecord{3, 1, 2, 9, 0, 4, 77}));
    EXPECT_DOUBLE_EQ(*c.musicVolume, 0.2);
    EXPECT_EQ(*c.currentControls, 5);
    EXPECT_EQ(*g.car1Table.SPEED_MAX, 9);

    // Looks the new counts no longer cover go back to 1; the locked selected car gives way to car 2.
    EXPECT_EQ(*g.car1Table.CAR_COLOR, 1);
    // The limit is inclusive: decal 2 with a new count of 2 stays, while wheel 14 is above 2 and
    // falls back to 1.
    EXPECT_EQ(*g.car1Table.DECAL, 2);
    EXPECT_EQ(*g.car1Table.WHEEL, 1);
    EXPECT_EQ(g.CAR_SELECTION, 2);

    // The fresh lock tables, exactly.
    ASSERT_EQ(g.levelLockTable.size(), 18u);
    for (int i = 0; i < 18; ++i) {
        const LockRecord& l = g.levelLockTable[i];
        for (auto f : {l.a, l.b, l.c, l.d, l.e, l.f}) EXPECT_EQ(f, false) << "level " << i + 1;
        EXPECT_EQ(l.g, i < 4) << "practice open on levels 1-4 only";
        const LockRecord& m = g.modeLockTable[i];
        for (auto f : {m.a, m.b, m.c, m.d, m.e, m.f, m.g, m.i, m.j, m.k}) EXPECT_EQ(f, false);
        EXPECT_FALSE(m.h);
    }
    // Comparing the JSON forms covers the serialised fields of a record at once, including the
    // entry that playedAccount changed.
    for (int i = 0; i < 18; ++i) EXPECT_EQ(toJson(g.holoLockTable[i]), toJson(fresh.holoLockTable[i]));

    for (auto f : {c.firstTimeFriends, c.firstTimeUnlocks, c.firstTimeGarage, c.firstTimeRecords,
                   c.firstTimeChallenges, c.firstTimeLevelSelect, c.firstTimeRaceFinished,
                   c.firstTimePractice, c.firstTimeProfileMenu})
        EXPECT_EQ(f, false);
    EXPECT_EQ(c.firstTimeDeveloper, true);
}

TEST(ProgressReset, XtremeEntryResetsTheSameButKeepsTheFirstVisitsAndSetsTheLevel) {
    Globals g = playedAccount();
    // Rank 19 is the rank that earns Xtreme; the 12 from playedAccount would not.
    g.rank = 19;
    applyReset(g, ResetKind::EnterXtreme, 3);
    EXPECT_EQ(*g.collectTable.extremeLevel, 3);
    EXPECT_EQ(g.rank, 1);
    EXPECT_FALSE(*g.collectTable.trek2RedUnlock);
    // Both flags keep the values from playedAccount. Reset All would have turned each of them
    // round, so these two lines tell the kinds of reset apart.
    EXPECT_TRUE(*g.collectTable.firstTimeGarage);
    EXPECT_FALSE(*g.collectTable.firstTimeDeveloper);
    EXPECT_TRUE(xtremeEntryAllowed(g)) << "the rank that allowed the entry is gone, the right stays";
    EXPECT_EQ(g.CURRENCY, 98765);
}

// Rank, level and flag before a Reset All, and the flag expected after it.
struct PermanentCase {
    int rank, level;
    bool permanentBefore, permanentAfter;
};
// GoogleTest finds this by argument-dependent lookup and prints a failing case in words instead of
// raw bytes.
void PrintTo(const PermanentCase& c, std::ostream* os) {
    *os << "rank " << c.rank << ", level " << c.level << (c.permanentBefore ? ", permanent" : "");
}

class ResetAllPermanent : public ::testing::TestWithParam<PermanentCase> {};

// The right has to be worked out from the old rank and level, because the same reset puts the
// level back to 0 and the rank back to 1.
TEST_P(ResetAllPermanent, KeepsTheRightToXtremeEarnedByRankOrLevel) {
    const auto c = GetParam();
    Globals g;
    g.rank = c.rank;
    g.collectTable.extremeLevel = c.level;
    g.collectTable.extremePermanent = c.permanentBefore;
    applyReset(g, ResetKind::ResetAll);
    EXPECT_EQ(*g.collectTable.extremePermanent, c.permanentAfter);
    EXPECT_EQ(*g.collectTable.extremeLevel, 0);
}

// Rank 19 alone earns the right, and so does level 3 at rank 5. Rank 5 at level 0 earns nothing,
// but a right already held survives the same numbers.
INSTANTIATE_TEST_SUITE_P(Table, ResetAllPermanent,
                         ::testing::Values(PermanentCase{19, 0, false, true},
                                           PermanentCase{5, 3, false, true},
                                           PermanentCase{5, 0, false, false},
                                           PermanentCase{5, 0, true, true}));

// Each circuit has its own factor per level. Past ten the level is held at 10, so level 11 on Red
// gives 0.80 and level 40 on Blue gives 0.86, not the 1.0 of level 0.
TEST(XtremeFactor, LevelsAboveTenKeepLevelTensFactors) {
    EXPECT_DOUBLE_EQ(xtremeFactor(0, XtremeCircuit::Red), 1.0);
    EXPECT_DOUBLE_EQ(xtremeFactor(1, XtremeCircuit::Red), 0.98);
    EXPECT_DOUBLE_EQ(xtremeFactor(3, XtremeCircuit::Blue), 0.965);
    EXPECT_DOUBLE_EQ(xtremeFactor(10, XtremeCircuit::White), 0.90);
    EXPECT_DOUBLE_EQ(xtremeFactor(11, XtremeCircuit::Red), 0.80) << "Xtreme 11 must not race at normal speed";
    EXPECT_DOUBLE_EQ(xtremeFactor(40, XtremeCircuit::Blue), 0.86);
}

}  // namespace
}  // namespace qv::settings

// The shared table's visible defaults and the forms of its defaults block.
#include "app/state/globals.hpp"

#include <gtest/gtest.h>

#include "app/state/settings.hpp"

namespace qv {
namespace {

// Checks the table of shared game state: globals() hands out one instance for the process, while a
// Globals made locally starts from the defaults. Most tests use such a local one, so their changes
// stay out of the shared table. The later tests change a local table, then call
// applyBackendSettings or holdProgressRanges and read the outcome.
TEST(Globals, OneTableForTheProcess) {
    Globals& a = globals();
    a.currentLevel = 7;
    EXPECT_EQ(&globals(), &a);
    EXPECT_EQ(globals().currentLevel, 7);
    // The instance outlives this test, so the level is put back to its default for whatever runs
    // next in the process.
    a.currentLevel = 1;
}

TEST(Globals, VisibleDefaults) {
    Globals g;
    EXPECT_EQ(g.email, "0");
    EXPECT_EQ(g.password, "0");
    EXPECT_EQ(g.name, "Guest");
    EXPECT_EQ(g.userDataObjId, "0");
    // These are empty optionals, unlike email and password above, whose unset value is the text
    // "0".
    EXPECT_FALSE(g.userId || g.sessionToken || g.passwordVerifier);
    EXPECT_EQ(g.playedOffline, 0);
    EXPECT_EQ(g.internetAvailable, 0);
    EXPECT_FALSE(g.localPlayHard);
    EXPECT_EQ(g.CURRENCY, 500);
    EXPECT_EQ(g.CAR_SELECTION, 2);
    EXPECT_EQ(g.currentLevel, 1);
    EXPECT_EQ(g.amountOfLevels, 18);
    EXPECT_FALSE(g.levelTime.has_value());
    EXPECT_EQ(g.challengeData.challengeTable, 0);
    EXPECT_FALSE(g.challengeData.recordChallenge);
    EXPECT_FALSE(g.singleChallenge.usersChallenged || g.singleChallenge.wager);
}

TEST(Globals, DefaultsBlockHasTheFormsReadersNeed) {
    Globals g;
    // Start-up sets channel volumes from these before any save file is read.
    ASSERT_TRUE(g.collectTable.musicVolume && g.collectTable.FXVolume);
    ASSERT_TRUE(g.collectTable.playerTable);
    EXPECT_TRUE(g.collectTable.colorsUnlocked && g.collectTable.decalsUnlocked &&
                g.collectTable.wheelsUnlocked);
    EXPECT_GE(g.rank, 1);
    EXPECT_LE(g.rank, 20);
    // One entry per level, matching the default amountOfLevels of 18.
    EXPECT_EQ(g.records.size(), 18u);
    EXPECT_EQ(g.recordStarTable.size(), 18u);
    for (const auto& s : g.recordStarTable) EXPECT_LT(*s.a, *s.b);  // a is the tightest
    EXPECT_EQ(g.levelLockTable.size(), 18u);
    EXPECT_EQ(g.winLossRecord.size(), 7u);
    EXPECT_TRUE(g.friendsList.empty());
    for (int car = 1; car <= 5; ++car) {
        EXPECT_TRUE(g.carTable(car).NITRO_TANK && g.carTable(car).NITRO_FILL) << car;
        EXPECT_LE(*g.carTable(car).NITRO_FILL, *g.carTable(car).NITRO_TANK) << car;
    }
    // Letters a table does not use are not written.
    EXPECT_FALSE(toJson(g.levelLockTable[0]).contains("h"));
    EXPECT_FALSE(toJson(g.levelLockTable[0]).contains("i"));
    EXPECT_TRUE(toJson(g.modeLockTable[0]).contains("k"));
    EXPECT_TRUE(toJson(g.holoLockTable[0]).contains("h"));
    // Ghost-row defaults have no first element: no ghost.
    EXPECT_TRUE(g.dbGhostTable.empty() && g.dbGhostTable2.empty() && g.dbSelfGhostCarTable.empty());
}

TEST(Globals, BackendSettingsComeFromTheSettings) {
    Globals g;
    Settings s = defaultSettings();
    // Only this address differs from the defaults, so finding it in the table shows that the
    // values come from the settings passed in.
    s.appId2 = "http://127.0.0.1:9999";
    applyBackendSettings(g, s);
    EXPECT_EQ(g.appId2, "http://127.0.0.1:9999");
    EXPECT_EQ(g.apiKey2, s.apiKey2);
    EXPECT_EQ(g.appId, s.appId);
}

TEST(Globals, HoldProgressRanges) {
    Globals g;
    g.rank = 23;
    g.car4Table.NITRO_TANK = 8;
    g.car4Table.NITRO_FILL = 7;
    g.car1Table.NITRO_TANK = 2;
    g.car1Table.NITRO_FILL = 4;
    // One call covers the rank and the cars: rank 23 drops to 20, car 4 with 7 in a tank of 8
    // becomes 6 of 6, and car 1 with 4 in a tank of 2 becomes 2 of 2.
    holdProgressRanges(g);
    EXPECT_EQ(g.rank, 20);
    EXPECT_EQ(g.car4Table.NITRO_TANK, 6);
    EXPECT_EQ(g.car4Table.NITRO_FILL, 6);
    EXPECT_EQ(g.car1Table.NITRO_FILL, 2);
}

TEST(Globals, ShortLevelListsAreCompletedAndKeepTheirEntries) {
    Globals g;
    // Keeps entries 0 to 2 and drops the rest; the marked entry 2 must survive while entries 3 to
    // 17 are filled in again with placeholder times.
    g.records.resize(3);
    g.records[2].a = 12.5;
    g.holoLockTable.clear();
    // Two of seven counts are given; the missing five are added as zeros behind them, so the
    // existing ones keep their places.
    g.winLossRecord = {4, 1};
    holdProgressRanges(g);
    ASSERT_EQ(g.records.size(), 18u);
    EXPECT_DOUBLE_EQ(*g.records[2].a, 12.5);
    EXPECT_DOUBLE_EQ(*g.records[17].a, 999.111);
    EXPECT_EQ(g.holoLockTable.size(), 18u);
    EXPECT_EQ(g.winLossRecord, (WinLossRecord{4, 1, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace qv

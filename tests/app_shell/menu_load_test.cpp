// The menu module load: fill-ins, clamps and resets on a table of stored records, the device entry refresh,
// the level gravity and the connection re-test.
#include "app/shell/menu_load.hpp"

#include "app/nubix/mod_nubix.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "app/state/device_players.hpp"
#include "tests/app_shell/level_probe.hpp"
#include "tests/app_shell/shell_fixture.hpp"

namespace qv::shelltest {
namespace {

using shell::fillAndClampProgress;

// A stored collectTable (JSON as the save record holds it) and what the load must leave.
struct ClampCase {
    // Also used as the suffix of the test's name, so it must be unique in the table and hold only
    // characters that GoogleTest accepts there.
    const char* name;
    // Gives only the fields the case is about; "{}" is a record with none of them.
    const char* stored;
    // Gets the table after the load and holds the case's checks.
    std::function<void(const CollectTable&)> expect;
};

class ShellMenuClamp : public ::testing::TestWithParam<ClampCase> {};

// Takes the text through the record reader into fresh globals, runs the fill and clamp step alone,
// then hands the table to the case. No scene, save file or server is involved.
TEST_P(ShellMenuClamp, FillsAndClampsTheStoredRecord) {
    Globals g;
    auto parsed = Json::parse(GetParam().stored);
    g.collectTable = recordFromJson<CollectTable>(parsed);
    fillAndClampProgress(g);
    GetParam().expect(g.collectTable);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ShellMenuClamp,
    ::testing::Values(
        ClampCase{"missingFieldsGetDefaults", "{}",
                  [](const CollectTable& t) {
                      // The two first-time flags have opposite defaults: false for the garage,
                      // true for the developer.
                      EXPECT_EQ(t.firstTimeGarage, false);
                      EXPECT_EQ(t.firstTimeDeveloper, true);
                      EXPECT_EQ(t.currentControls, 2);
                      EXPECT_EQ(t.collect2, 1);
                      EXPECT_EQ(t.AiWinRecord, 0);
                      EXPECT_EQ(t.permColors, 2);
                      EXPECT_EQ(t.permWheels, 2);
                      EXPECT_EQ(t.firstRaceComplete, false);
                  }},
        ClampCase{"storedValuesKept",
                  R"({"firstTimeGarage": true, "firstTimeDeveloper": false, "currentControls": 5,
                                          "AiLossRecord": 9})",
                  [](const CollectTable& t) {
                      // The stored flags are the reverse of the defaults and the controls differ
                      // from 2, so a fill-in that overwrote a present value would fail here.
                      EXPECT_EQ(t.firstTimeGarage, true);
                      EXPECT_EQ(t.firstTimeDeveloper, false) << "its popup is still owed";
                      EXPECT_EQ(t.currentControls, 5);
                      EXPECT_EQ(t.AiLossRecord, 9);
                  }},
        ClampCase{"unlockedFollowsPermPast18", R"({"colorsUnlocked": 19, "permColors": 22})",
                  [](const CollectTable& t) { EXPECT_EQ(t.colorsUnlocked, 22); }},
        ClampCase{"unlockedBelow19Unchanged", R"({"colorsUnlocked": 18, "permColors": 22})",
                  [](const CollectTable& t) { EXPECT_EQ(t.colorsUnlocked, 18); }},
        ClampCase{"permCountsClampedToCatalogues", R"({"permColors": 31, "permDecals": 27, "permWheels": 21,
                                                      "decalsUnlocked": 19, "wheelsUnlocked": 20})",
                  [](const CollectTable& t) {
                      EXPECT_EQ(t.permColors, 25);
                      EXPECT_EQ(t.permDecals, 20);
                      EXPECT_EQ(t.permWheels, 20);
                      // 19 is past 18, so the count follows permDecals. It ends at 20 and not at
                      // the stored 27, so the catalogue limit holds for the unlocked count too.
                      EXPECT_EQ(t.decalsUnlocked, 20);
                      EXPECT_EQ(t.wheelsUnlocked, 20);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShellMenuLoad, RankTanksAndHandOverStateAreReset) {
    Globals g;
    g.rank = 23;
    // Both values are over the limit of 6 and are cut to it. The second car's 3 and 5 are each
    // within the limit, so its fill stays at 5 although its tank is 3.
    g.car2Table.NITRO_TANK = 8;
    g.car2Table.NITRO_FILL = 7;
    g.car4Table.NITRO_TANK = 3;
    g.car4Table.NITRO_FILL = 5;
    g.coinsCollected = 40;
    // Raised together, so the single check below fails if even one of them is left standing.
    g.holoRace = g.bossLevel = g.developerRace = g.stopMenuMusic = g.musicMenuOpen = true;
    g.bossTime = 55.5;
    g.challengeData.challengeType = "PRC";
    // Holds two entries so that the emptying can be seen.
    g.challengeData.friendsGhostTable = Json::array({1, 2});
    g.challengeData.challengeTable = 1;
    fillAndClampProgress(g);
    EXPECT_EQ(g.rank, 20);
    EXPECT_EQ(g.car2Table.NITRO_TANK, 6);
    EXPECT_EQ(g.car2Table.NITRO_FILL, 6);
    EXPECT_EQ(g.car4Table.NITRO_FILL, 5) << "the fill is not held below the tank here";
    EXPECT_EQ(g.coinsCollected, 0);
    EXPECT_FALSE(g.holoRace || g.bossLevel || g.developerRace || g.stopMenuMusic || g.musicMenuOpen);
    EXPECT_FALSE(g.bossTime);
    EXPECT_EQ(g.challengeData.challengeType, "");
    EXPECT_TRUE(g.challengeData.friendsGhostTable.empty());
    EXPECT_EQ(g.challengeData.challengeTable, 0);
    // The same step also fills the catalogue tables in the globals, which this test did not touch.
    EXPECT_EQ(g.colorTable.size(), static_cast<std::size_t>(kColorCount));
    EXPECT_EQ(g.rankTable.size(), static_cast<std::size_t>(kRankCount));
    EXPECT_FALSE(g.letterTable.empty());
}

using ShellMenuModule = ShellTest;

TEST_F(ShellMenuModule, RefreshesOnlyThisAccountsDeviceEntryAndWritesTheDeviceFile) {
    Globals& g = globals();
    // The globals and the shell state are shared by the whole process, so both are put back to
    // their defaults before the test sets its own values.
    g = Globals();
    shell::resetShellState();
    nubix.init({settings.appId2, settings.apiKey2});
    ASSERT_TRUE(saveStore().createDatabase());  // the device file
    g.email = "ann@example.com";
    g.name = "Annie";
    g.collectTable.onlineAccount = true;
    // Tells the load that the connection was tested a moment ago. It then sends no request and
    // clears the flag, so a later load does test again.
    g.checkConnect = true;
    g.collectTable.playerTable = std::vector<PlayerEntry>{
        {.e = "joann@example.com", .p = "v-jo", .n = "Jo", .u = "false", .extra = Json::object()},
        {.e = "ann@example.com", .p = "v-ann", .n = "Ann", .u = "false", .extra = Json::object()},
        {.e = "bob@example.com", .p = std::nullopt, .n = "Bob", .u = "true", .extra = Json::object()}};
    g.CURRENCY = 777;
    g.currentLevel = 13;
    // Starts from the other gravity, so the "zero" found for level 13 must be the work of the
    // load.
    setLayoutGravity(13, "norm");

    auto kept = shell::menuModuleLoad();
    EXPECT_EQ(kept.startCurrency, 777);
    EXPECT_EQ(layoutGravity(13), "zero");
    EXPECT_FALSE(g.checkConnect) << "the start-up's test has just run";
    EXPECT_EQ(nubix.pendingCount(), 0u);

    const auto& players = *g.collectTable.playerTable;
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0].e, "joann@example.com") << "a longer e-mail containing it is left alone";
    // Ann's entry is taken out of the middle and put back at the end, so Bob moves from index 2 to
    // 1 and Ann from 1 to 2. An index kept from before the load may therefore name another player.
    EXPECT_EQ(players[1].e, "bob@example.com");
    EXPECT_EQ(players[2].e, "ann@example.com");
    // The verifier is carried over from the old entry, while the name comes from g.name and the
    // "true" below from onlineAccount.
    EXPECT_EQ(players[2].p, "v-ann");
    EXPECT_EQ(players[2].n, "Annie");
    EXPECT_EQ(players[2].u, "true");
    EXPECT_NE(row("0", 60).value_or("").find("Annie"), std::string::npos) << "the device file has the list";
}

TEST_F(ShellMenuModule, ReloadRetestsTheConnectionSilently) {
    startBackend();
    Globals& g = globals();
    g = Globals();
    shell::resetShellState();
    nubix.init({settings.appId2, settings.apiKey2});
    g.email = "0";
    // With the flag down the load runs its own connection test.
    g.checkConnect = false;
    g.localPlayHard = false;
    (void)shell::menuModuleLoad();
    // The load does not wait for the answer: the request is still open when it returns, and the
    // flags change only once the backend has replied.
    EXPECT_EQ(nubix.pendingCount(), 1u);
    ASSERT_TRUE(waitForBackend());
    EXPECT_EQ(g.internetAvailable, 1);
    EXPECT_EQ(alertsTitled("Network Connection"), 0);

    g.checkConnect = false;
    // With the server gone the same request now fails, which must set the offline flags.
    server->stop();
    server.reset();
    (void)shell::menuModuleLoad();
    ASSERT_TRUE(waitForBackend());
    EXPECT_EQ(g.internetAvailable, 0);
    EXPECT_TRUE(g.localPlayHard);
    // Lets a frame pass, so that an alert raised by the answer would have had time to appear
    // before the count.
    h->frames(1);
    EXPECT_EQ(alertsTitled("Network Connection"), 0) << "the re-test never alerts";
}

TEST_F(ShellMenuModule, NewAccountEntryHasNoVerifier) {
    Globals& g = globals();
    g = Globals();
    shell::resetShellState();
    g.email = "new@example.com";
    g.checkConnect = true;
    (void)shell::menuModuleLoad();
    ASSERT_TRUE(g.collectTable.playerTable);
    const PlayerEntry* e = findDevicePlayer(*g.collectTable.playerTable, "new@example.com");
    ASSERT_NE(e, nullptr);
    // The verifier is absent, not an empty string, because no earlier entry existed to take it
    // from.
    EXPECT_FALSE(e->p);
    // onlineAccount was not set for this account, and the entry carries that as the text "false".
    EXPECT_EQ(e->u, "false");
}

}  // namespace
}  // namespace qv::shelltest

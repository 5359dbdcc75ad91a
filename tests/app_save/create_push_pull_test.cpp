// Creating, pushing and pulling save files: the device file, account files and the row map.
#include "engine/store/paths.hpp"
#include "save_fixture.hpp"

namespace qv::testing {
namespace {

// Runs the save store's create, push and pull calls against real files and checks the stored rows
// through SQL. The email in the globals selects the file: the default "0" means the device file,
// another value means that account's own. createDatabase has to come first, because a push or pull
// does not make a file. dbPush and dbPull work on the account file, dbPullAll also loads the full
// record of row 5, and the Special pair moves the last account and the account list to and from
// the device file. Calling restart() before a pull makes sure the values come from disk.
TEST_F(SaveStoreTest, FirstStartCreatesTheDeviceFileFromDefaults) {
    ASSERT_TRUE(store->createDatabase());
    auto r = rows("0");
    ASSERT_EQ(r.size(), 60u);
    EXPECT_EQ(r[1], "0");
    EXPECT_EQ(r[2], "0");  // no password: nothing to protect
    EXPECT_EQ(r[3], std::to_string(g->autoFBLogin));
    EXPECT_EQ(r[4], "0");
    auto record = Json::parse(r[5]);
    EXPECT_EQ(record["CURRENCY"], 500);
    EXPECT_TRUE(record.contains("friendsList"));  // only the record a new file starts with
    EXPECT_FALSE(record.contains("userId"));      // no value: absent
    EXPECT_EQ(Json::parse(r[60]), Json::array());

    // Both fields get values the file does not hold, so reading "0" afterwards proves that the
    // pull overwrote them.
    g->email = "x";
    g->password = "y";
    ASSERT_TRUE(store->dbPullSpecial());
    EXPECT_EQ(g->email, "0");
    EXPECT_EQ(g->password, "0");
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SaveStoreTest, CreateOnAnExistingFileChangesNoRow) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto before = rows(g->email);
    // These fields belong to rows 5, 3 and 4. A second create that refreshed the rows from memory
    // would overwrite saved progress with whatever the globals hold at that moment.
    g->CURRENCY = 9000;
    g->autoFBLogin = 0;
    g->playedOffline = 1;
    ASSERT_TRUE(store->createDatabase());
    EXPECT_EQ(rows(g->email), before);
}

TEST_F(SaveStoreTest, CreateAddsOnlyMissingRows) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    // One call has to tell the two rows apart: row 12 is present and keeps its edited text, row 13
    // is absent and is filled in again.
    sql(g->email, "UPDATE times SET fasttime = 'kept' WHERE id = 12; DELETE FROM times WHERE id = 13");
    ASSERT_TRUE(store->createDatabase());
    EXPECT_EQ(row(g->email, 12), "kept");
    EXPECT_TRUE(row(g->email, 13).has_value());
}

TEST_F(SaveStoreTest, PushThenPullRestoresTheProgress) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    g->name = "Ann";
    g->userId = "u123";
    g->userDataObjId = "d456";
    g->CURRENCY = 1234;
    g->CAR_SELECTION = 4;
    g->rank = 9;
    g->musicVolume = 0.3;
    g->collectTable.extremeLevel = 3;
    g->collectTable.trek2BlueUnlock = true;
    g->car3Table.WHEEL = 17;
    g->records[4].a = 51.25;
    g->holoLockTable[6].k = true;
    g->winLossRecord[6] = 880;
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"ann@example.com", std::nullopt, "Ann", "false", Json::object()}};
    g->autoFBLogin = 1;
    g->playedOffline = 1;
    ASSERT_TRUE(store->dbPush());
    EXPECT_FALSE(Json::parse(*row(g->email, 5)).contains("friendsList"));

    // The restart puts the globals back to their defaults, so CURRENCY reads 500 until dbPullAll
    // brings back 1234. The email must be set before the pull because it names the file.
    restart();
    g->email = "ann@example.com";
    ASSERT_TRUE(store->dbPull());
    EXPECT_EQ(g->playedOffline, 1);
    EXPECT_EQ(g->rank, 9);
    EXPECT_EQ(g->musicVolume, 0.3);
    EXPECT_EQ(g->CURRENCY, 500);  // a plain pull takes only the volumes and rank of the record
    ASSERT_EQ(g->collectTable.playerTable->size(), 1u);
    EXPECT_EQ((*g->collectTable.playerTable)[0].n, "Ann");

    ASSERT_TRUE(store->dbPullAll());
    EXPECT_EQ(g->name, "Ann");
    EXPECT_EQ(g->userId, "u123");
    EXPECT_EQ(g->userDataObjId, "d456");
    EXPECT_EQ(g->CURRENCY, 1234);
    EXPECT_EQ(g->CAR_SELECTION, 4);
    EXPECT_EQ(g->collectTable.extremeLevel, 3);
    EXPECT_EQ(g->collectTable.trek2BlueUnlock, true);
    EXPECT_EQ(g->car3Table.WHEEL, 17);
    EXPECT_DOUBLE_EQ(*g->records[4].a, 51.25);
    EXPECT_DOUBLE_EQ(*g->records[4].b, 999.222);  // the placeholders travel as stored
    EXPECT_EQ(g->holoLockTable[6].k, true);
    EXPECT_EQ(g->winLossRecord[6], 880);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SaveStoreTest, UnknownKeysOfTheRecordSurviveAPullAndPush) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto record = Json::parse(*row(g->email, 5));
    record["laterFeature"] = {{"x", 1}};
    record["collectTable"]["laterFlag"] = true;
    record["car2Table"]["laterStat"] = 4.5;
    sql(g->email, "UPDATE times SET fasttime = '" + record.dump() + "' WHERE id = 5");

    ASSERT_TRUE(store->dbPullAll());
    // The new CURRENCY proves that row 5 was rewritten. Without a change, the unknown keys could
    // seem to survive merely because nothing was written.
    g->CURRENCY = 777;
    ASSERT_TRUE(store->dbPush());
    auto after = Json::parse(*row(g->email, 5));
    EXPECT_EQ(after["laterFeature"], (Json{{"x", 1}}));
    EXPECT_EQ(after["collectTable"]["laterFlag"], true);
    EXPECT_EQ(after["car2Table"]["laterStat"], 4.5);
    EXPECT_EQ(after["CURRENCY"], 777);
}

TEST_F(SaveStoreTest, PushWithoutPasswordKeepsRowsOneAndTwo) {
    g->email = "ann@example.com";
    g->password = "secret pw";
    ASSERT_TRUE(store->createDatabase());
    auto row2 = row(g->email, 2);
    g->password = "";
    // createDatabase leaves the verifier in memory too, so it is reset along with the password.
    // With no credential at hand, the push has to leave rows 1 and 2 as they are while row 3 still
    // follows memory.
    g->passwordVerifier.reset();
    g->autoFBLogin = 0;
    ASSERT_TRUE(store->dbPush());
    EXPECT_EQ(row(g->email, 1), "ann@example.com");
    EXPECT_EQ(row(g->email, 2), row2);
    EXPECT_EQ(row(g->email, 3), "0");
}

TEST_F(SaveStoreTest, PushSpecialWritesTheLastAccountToTheDeviceFile) {
    ASSERT_TRUE(store->createDatabase());  // device file
    auto record = row("0", 5);
    g->email = "bo@example.com";
    g->password = "pw";
    g->autoFBLogin = 1;
    g->playedOffline = 1;
    g->CURRENCY = 42;
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"bo@example.com", std::nullopt, "Bo", "true", Json::object()}};
    ASSERT_TRUE(store->dbPushSpecial());
    EXPECT_EQ(row("0", 1), "bo@example.com");
    EXPECT_EQ(row("0", 4), "1");
    EXPECT_EQ(row("0", 5), record);  // the device file's record keeps its created value
    EXPECT_EQ(Json::parse(*row("0", 60))[0]["e"], "bo@example.com");
}

TEST_F(SaveStoreTest, QuotesInEmailAndValuesAreStoredUnchanged) {
    // An apostrophe would end an SQL string literal, and the email is also part of the file name.
    // The double quotes in the name exercise the JSON escaping of row 5.
    g->email = "o'neil@example.com";
    g->name = "O'Neil \"the\" racer";
    ASSERT_TRUE(store->createDatabase());
    ASSERT_TRUE(store->dbPush());
    restart();
    g->email = "o'neil@example.com";
    ASSERT_TRUE(store->dbPull());
    EXPECT_EQ(g->email, "o'neil@example.com");
    ASSERT_TRUE(store->dbPullAll());
    EXPECT_EQ(g->name, "O'Neil \"the\" racer");
}

TEST_F(SaveStoreTest, AnEmailCannotLeadOutOfTheDocumentsFolder) {
    // The file name starts with the email, so a separator in it would move the file to another
    // folder. Forward and backward slashes are both refused.
    for (const char* email : {"../escape", "a/b@example.com", "..\\x"}) {
        alerts.clear();
        g->email = email;
        EXPECT_FALSE(store->createDatabase()) << email;
        ASSERT_EQ(alerts.size(), 1u) << email;
        EXPECT_EQ(alerts[0].title, "Error Accessing DB");
        EXPECT_FALSE(store->dbPush()) << email;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "escape-levelTimes.db3"));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(SaveStoreTest, RangesAreHeldOnSaveAndLoad) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    // The fill may not exceed the tank: with a tank of 3, a fill of 5 is stored as 3. Rank stops
    // at 20, so 40 is stored as 20.
    g->car2Table.NITRO_TANK = 3;
    g->car2Table.NITRO_FILL = 5;
    g->rank = 40;
    ASSERT_TRUE(store->dbPush());
    auto record = Json::parse(*row(g->email, 5));
    EXPECT_EQ(record["car2Table"]["NITRO_FILL"], 3);
    EXPECT_EQ(record["rank"], 20);

    // These values go in through SQL because a push would already have limited them. Loading
    // brings the tank from 9 to 6, the fill from 8 to 6 and the rank from 0 up to 1.
    record["car5Table"]["NITRO_TANK"] = 9;
    record["car5Table"]["NITRO_FILL"] = 8;
    record["rank"] = 0;
    sql(g->email, "UPDATE times SET fasttime = '" + record.dump() + "' WHERE id = 5");
    ASSERT_TRUE(store->dbPullAll());
    EXPECT_EQ(g->car5Table.NITRO_TANK, 6);
    EXPECT_EQ(g->car5Table.NITRO_FILL, 6);
    EXPECT_EQ(g->rank, 1);
}

TEST_F(SaveStoreTest, FullPullKeepsTheDeviceAccountList) {
    g->email = "ann@example.com";
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"old@example.com", std::nullopt, "Old", "false", Json::object()}};
    ASSERT_TRUE(store->createDatabase());  // its record carries the list of that time
    std::vector<PlayerEntry> device = {{"ann@example.com", std::nullopt, "Ann", "false", Json::object()},
                                       {"bo@example.com", std::nullopt, "Bo", "true", Json::object()}};
    // The list in memory is now newer than the one-entry copy inside row 5. A full pull that took
    // the record's copy would lose bo's entry.
    g->collectTable.playerTable = device;
    auto pulled = store->dbPullAll();
    ASSERT_TRUE(pulled) << pulled.error().message;
    ASSERT_EQ(g->collectTable.playerTable->size(), 2u);
    EXPECT_EQ((*g->collectTable.playerTable)[1].e, "bo@example.com");
}

TEST_F(SaveStoreTest, PlaceholdersOfRecordsInANewFile) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto records = Json::parse(*row(g->email, 5))["records"];
    ASSERT_EQ(records.size(), 18u);
    EXPECT_EQ(records[0],
              (Json{{"a", 999.111}, {"b", 999.222}, {"c", 999.333}, {"d", 999.444}, {"e", 999.555}}));
}

}  // namespace
}  // namespace qv::testing

namespace qv::testing {
namespace {

TEST_F(SaveStoreTest, TheProcessStoreUsesTheEngineDocumentsFolder) {
    // The store and globals used here are shared by the whole process, so the folder is redirected
    // before the store is used, and email, sink and folder are reset at the end. The checks are
    // EXPECT because a failed ASSERT would return early and skip that cleanup.
    engine::store::setDataDir(dir);
    Globals& shared = globals();
    std::string keptEmail = shared.email;
    shared.email = "shared@example.com";
    std::vector<SaveAlert> seen;
    // The sink captures seen by reference and must be replaced before the test ends, or a later
    // alert would write to a destroyed vector.
    saveStore().setAlertSink([&](const SaveAlert& a) { seen.push_back(a); });
    EXPECT_TRUE(saveStore().createDatabase());
    EXPECT_TRUE(std::filesystem::exists(engine::store::directory(engine::store::Dir::Documents) /
                                        "shared@example.com-levelTimes.db3"));
    shared.email = "missing@example.com";
    EXPECT_FALSE(saveStore().dbPull());
    EXPECT_EQ(seen.size(), 1u);
    saveStore().setAlertSink({});
    shared.email = keptEmail;
    engine::store::resetDirectories();
}

}  // namespace
}  // namespace qv::testing

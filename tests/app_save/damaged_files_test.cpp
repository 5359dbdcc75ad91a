// Missing files, missing rows, broken JSON, refused accounts and failed writes: reported, nothing half done.
#include "save_fixture.hpp"

namespace qv::testing {
namespace {

// Damages or removes parts of a save file through SQL, then checks what the store reports and what
// it leaves untouched. A failed call returns an error and raises one alert, whose title and
// registrationOverlay flag tell a deleted or refused account from a database error. Pulls work row
// by row, so dbPull can fail and still have loaded the sound rows. A push is all or nothing. The
// tests compare globals and rows with their state before the failure.
TEST_F(SaveStoreTest, MissingAccountFileIsReportedAndChangesNothing) {
    g->email = "gone@example.com";
    g->CURRENCY = 321;
    EXPECT_FALSE(store->dbPull());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Geting User");
    EXPECT_EQ(alerts[0].text,
              "Sorry, it appears as though the local database for this user has been deleted.");
    EXPECT_EQ(alerts[0].button, "OK");
    EXPECT_TRUE(alerts[0].registrationOverlay);

    EXPECT_FALSE(store->dbPullAll());
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].title, "Error Getting User");
    EXPECT_EQ(g->CURRENCY, 321);
    EXPECT_EQ(g->email, "gone@example.com");

    // A push does not make a half file in its place.
    EXPECT_FALSE(store->dbPush());
    EXPECT_FALSE(std::filesystem::exists(file("gone@example.com")));
}

TEST_F(SaveStoreTest, BrokenRecordKeepsTheTableAndIsReported) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    sql(g->email, "UPDATE times SET fasttime = '{\"CURRENCY\": 9' WHERE id = 5");
    g->CURRENCY = 321;
    EXPECT_FALSE(store->dbPullAll());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Accessing DB");
    // The rfind with position 0 matches at the start of the text alone, so this is a prefix check.
    // Code 11 is SQLite's own number for a corrupt database, used here for broken JSON in a row.
    EXPECT_EQ(alerts[0].text.rfind("\ndb error code = 11\ndb error message = ", 0), 0u) << alerts[0].text;
    EXPECT_EQ(g->CURRENCY, 321);
}

TEST_F(SaveStoreTest, PullTakesTheGoodRowsAndReportsTheBrokenOne) {
    g->email = "ann@example.com";
    g->playedOffline = 1;
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"ann@example.com", std::nullopt, "Ann", "false", Json::object()}};
    ASSERT_TRUE(store->createDatabase());
    sql(g->email, "UPDATE times SET fasttime = '[{\"e\":' WHERE id = 60");
    restart();
    g->email = "ann@example.com";
    // The result is a failure although row 4 is loaded, so a caller must not take a failed pull to
    // mean that the globals are unchanged.
    EXPECT_FALSE(store->dbPull());
    EXPECT_EQ(g->playedOffline, 1);                     // row 4 read
    EXPECT_TRUE(g->collectTable.playerTable->empty());  // row 60 left the list as it was
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].text.find("row 60"), std::string::npos);
}

// One value nested 200,000 deep in a row once overflowed the stack at every start, although SQLite's
// integrity check passes on such a file.
TEST_F(SaveStoreTest, ADeeplyNestedRowIsReportedAndTheOtherRowsStillLoad) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const struct {
        int id;
        std::string text;
    } cases[] = {
        {60, R"([{"e":"ann@example.com","n":"Ann","deep":)" + deep + "}]"},
        {5, R"({"CURRENCY":9,"car1Table":{"WHEEL":2,"deep":)" + deep + "}}"},
    };
    // The file stays between the two passes, and createDatabase does not mend existing rows. In
    // the second pass rows 60 and 5 are therefore both too deep, yet a single alert is expected,
    // and it must name row 5.
    for (const auto& c : cases) {
        g->email = "ann@example.com";
        g->playedOffline = 1;
        ASSERT_TRUE(store->createDatabase());
        sql(g->email, "UPDATE times SET fasttime = '" + c.text + "' WHERE id = " + std::to_string(c.id));
        restart();
        g->email = "ann@example.com";
        EXPECT_FALSE(store->dbPull()) << "row " << c.id;
        EXPECT_EQ(g->playedOffline, 1) << "row " << c.id;  // row 4 read
        ASSERT_EQ(alerts.size(), 1u) << "row " << c.id;
        EXPECT_NE(alerts[0].text.find("row " + std::to_string(c.id)), std::string::npos) << alerts[0].text;
        alerts.clear();
    }
}

TEST_F(SaveStoreTest, MissingRowsAreLeftAloneByPullAndPutBackByPush) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    sql(g->email, "DELETE FROM times WHERE id IN (4, 60)");
    // Set after the file was created, so the 1 exists in memory alone. The pull finds no row 4 and
    // must not reset it, and the push then stores it.
    g->playedOffline = 1;
    ASSERT_TRUE(store->dbPull());
    EXPECT_EQ(g->playedOffline, 1);
    ASSERT_TRUE(store->dbPush());
    EXPECT_EQ(row(g->email, 4), "1");
    EXPECT_TRUE(row(g->email, 60).has_value());

    // Row 5 is treated differently from rows 4 and 60: a full pull has nothing to load without it,
    // so its absence is an error.
    sql(g->email, "DELETE FROM times WHERE id = 5");
    EXPECT_FALSE(store->dbPullAll());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Accessing DB");
}

TEST_F(SaveStoreTest, FileWithoutTheTableIsADatabaseError) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    sql(g->email, "DROP TABLE times");
    EXPECT_FALSE(store->dbPull());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Accessing DB");
    EXPECT_NE(alerts[0].text.find("no such table"), std::string::npos);
    // The file itself exists, so the player is not sent to the registration overlay as with a
    // deleted account file.
    EXPECT_FALSE(alerts[0].registrationOverlay);
}

TEST_F(SaveStoreTest, AFailedWriteLeavesEveryRowAsItWas) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto before = rows(g->email);
    // The last row of the push fails: the rows written before it in the same push must not stay.
    sql(g->email,
        "CREATE TRIGGER refuse BEFORE UPDATE ON times WHEN NEW.id = 60 BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
    // These changes go to rows 5 and 4, which are written before row 60 fails. The trigger's ABORT
    // undoes just its own statement, so the earlier rows return to their old text only if the
    // whole push is one transaction that gets rolled back.
    g->CURRENCY = 999;
    g->playedOffline = 1;
    auto pushed = store->dbPush();
    EXPECT_FALSE(pushed);
    EXPECT_EQ(rows(g->email), before);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Accessing DB");
    EXPECT_NE(alerts[0].text.find("disk full"), std::string::npos);
}

TEST_F(SaveStoreTest, RefusedAccountsAreNeitherSavedNorLoaded) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto before = rows(g->email);
    struct Case {
        const char* userId;
        const char* dataId;
        const char* pushTitle;
        const char* pullTitle;
    };
    for (Case c : {Case{"blockedUser0", "d1", "Error Updating User 1b", "Error Getting User 1a"},
                   Case{"u1", "blockedData0", "Error Updating User 2b", "Error Getting User 2a"}}) {
        alerts.clear();
        g->userId = c.userId;
        g->userDataObjId = c.dataId;
        // Set to 1 so that the 0 checked below shows the refusal switched automatic login off. It
        // is set again before the pull for the same reason.
        g->autoFBLogin = 1;
        EXPECT_FALSE(store->dbPush());
        EXPECT_EQ(g->autoFBLogin, 0);
        EXPECT_EQ(rows(g->email), before);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, c.pushTitle);
        EXPECT_EQ(alerts[0].text,
                  "Sorry, there was an error getting your data from the database, please login again.");
        EXPECT_TRUE(alerts[0].registrationOverlay);

        // A push with a refused id writes nothing, so the record that carries the ids has to be
        // put in place through SQL.
        auto record = Json::parse(before.at(5));
        record["userId"] = c.userId;
        record["userDataObjId"] = c.dataId;
        sql(g->email, "UPDATE times SET fasttime = '" + record.dump() + "' WHERE id = 5");
        g->autoFBLogin = 1;
        EXPECT_FALSE(store->dbPullAll());
        EXPECT_EQ(g->autoFBLogin, 0);
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1].title, c.pullTitle);
        // Puts row 5 back so that the next case, which refuses the data id instead of the user id,
        // starts from the same rows as before.
        sql(g->email, "UPDATE times SET fasttime = '" + before.at(5) + "' WHERE id = 5");
    }
}

}  // namespace
}  // namespace qv::testing

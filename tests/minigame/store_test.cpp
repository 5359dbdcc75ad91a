// The mini-game store on real SQLite files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/state/globals.hpp"
#include "engine/store/database.hpp"
#include "minigame/mini_game_store.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::minigame {
namespace {

using engine::store::Database;

// Each test gets its own temporary folder, a store on that folder and a signed-in player, set
// through globals().email. The store looks the email up at each call, so a test changes account by
// assigning a new one. Tests act through the store and then check or damage the same file directly
// with open() and rows(). The destructor puts the email back to "0", the value that stands for
// nobody signed in, because the globals outlive the fixture.
class MiniGameStore : public ::testing::Test {
  protected:
    MiniGameStore() : store(dir.path()) { globals().email = "ann@example.com"; }
    ~MiniGameStore() override { globals().email = "0"; }

    std::filesystem::path fileOf(const std::string& email) const { return dir / (email + kFileSuffix); }
    // Gives the test its own handle on the account's file. Tests that write through it keep it in
    // an inner block, so that it is gone before the store works on the file again.
    Database open(const std::string& email = "ann@example.com") const {
        auto db = Database::open(fileOf(email));
        EXPECT_TRUE(db);
        return std::move(db).value();
    }
    // Every row of a table as text, in id order.
    std::vector<std::vector<std::string>> rows(const std::string& table,
                                               const std::string& email = "ann@example.com") {
        auto db = open(email);
        // A table name cannot be bound as a parameter, so it is joined into the text. With SELECT
        // * the columns come in table order: index 0 is the id and, in playerInfo, index 1 is the
        // highscore.
        auto r = db.query("SELECT * FROM " + table + " ORDER BY id");
        EXPECT_TRUE(r) << r.error().message;
        std::vector<std::vector<std::string>> out;
        for (const auto& row : r.value()) {
            std::vector<std::string> values;
            // A value that gives no text becomes "<null>", which keeps it apart from a stored
            // empty string.
            for (std::size_t i = 0; i < row.values.size(); ++i)
                values.push_back(row.text(i).value_or("<null>"));
            out.push_back(values);
        }
        return out;
    }

    // Must stay above the store: members are built in this order, and the store's constructor
    // takes the folder's path.
    testsupport::TempDir dir{"minigame-store"};
    MiniGameUtilities store;
};

TEST_F(MiniGameStore, FirstVisitWritesTheFirstRowsAsTextAndLoadsThem) {
    store.highscore = 9;  // what an earlier account left in memory
    store.soundOn = false;
    store.loadPlayerInfo();
    store.loadOptionsInfo();
    EXPECT_EQ(store.highscore, 0);
    EXPECT_TRUE(store.soundOn);
    EXPECT_EQ(store.sensitivity, "medium");
    // The order is id, highscore, gems, power1, power2, power3: score and gems start at 0, each
    // power at 1.
    EXPECT_EQ(rows("playerInfo"), (std::vector<std::vector<std::string>>{{"1", "0", "0", "1", "1", "1"}}));
    EXPECT_EQ(rows("optionsInfo"), (std::vector<std::vector<std::string>>{{"1", "medium", "true"}}));
    // Every value is text, as the file has always held them.
    auto db = open();
    // rows() turns numbers into text as well, so the comparisons above would pass for 0 and '0'
    // alike. typeof asks SQLite how the value is really stored.
    auto types = db.query("SELECT typeof(highscore), typeof(power3) FROM playerInfo");
    EXPECT_EQ(types.value()[0].text(0), "text");
    EXPECT_EQ(types.value()[0].text(1), "text");
}

TEST_F(MiniGameStore, PreparingAPreparedFileAddsNoRowAndKeepsTheValues) {
    store.loadPlayerInfo();
    store.highscore = 12;
    store.savePlayerInfo();
    store.soundOn = false;
    store.saveOptionsInfo();
    // The file already has both tables and their first rows from the calls above. Two more runs
    // must neither insert a second row nor overwrite 12 and "false".
    ASSERT_TRUE(store.prepare());
    ASSERT_TRUE(store.prepare());
    EXPECT_EQ(rows("playerInfo"), (std::vector<std::vector<std::string>>{{"1", "12", "0", "1", "1", "1"}}));
    EXPECT_EQ(rows("optionsInfo"), (std::vector<std::vector<std::string>>{{"1", "medium", "false"}}));
    // Without the reset, the checks below would also pass on what the saves left in memory.
    store.resetValues();
    store.loadPlayerInfo();
    store.loadOptionsInfo();
    EXPECT_EQ(store.highscore, 12);
    EXPECT_FALSE(store.soundOn);
}

TEST_F(MiniGameStore, TwoAccountsKeepTheirOwnFiles) {
    store.loadPlayerInfo();
    store.highscore = 25;
    store.savePlayerInfo();
    store.sensitivity = "high";
    store.saveOptionsInfo();

    // The same store object goes on with another account. Its first load must bring the first
    // values, not the 25 and "high" still in memory from the account before.
    globals().email = "bob@example.com";
    store.loadPlayerInfo();
    store.loadOptionsInfo();
    EXPECT_EQ(store.highscore, 0);
    EXPECT_EQ(store.sensitivity, "medium");
    store.highscore = 3;
    store.savePlayerInfo();

    globals().email = "ann@example.com";
    store.loadPlayerInfo();
    store.loadOptionsInfo();
    EXPECT_EQ(store.highscore, 25);
    EXPECT_EQ(store.sensitivity, "high");
    // Going back to the first account has left the second one's file as it was saved.
    EXPECT_EQ(rows("playerInfo", "bob@example.com")[0][1], "3");
}

TEST_F(MiniGameStore, ATableWithoutItsRowGetsRowOneBack) {
    {
        // Builds two kinds of damage: playerInfo has a row, but with id 2, and optionsInfo has no
        // row at all. Loading must add row 1 in both.
        auto db = open();
        ASSERT_TRUE(db.executeScript(
            "CREATE TABLE playerInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, highscore, gems, power1, power2, "
            "power3);"
            "INSERT INTO playerInfo (id, highscore, gems, power1, power2, power3) VALUES (2, '40', '0', '1', "
            "'1', '1');"
            "CREATE TABLE optionsInfo (id INTEGER PRIMARY KEY AUTOINCREMENT, sensitivity, soundOn);"));
    }
    store.highscore = 9;
    store.loadPlayerInfo();
    store.loadOptionsInfo();
    EXPECT_EQ(store.highscore, 0);  // row 1's first values, not row 2's nor what memory held
    // The restored row was inserted last but comes first here, because rows() sorts by id.
    EXPECT_EQ(rows("playerInfo")[0], (std::vector<std::string>{"1", "0", "0", "1", "1", "1"}));
    EXPECT_EQ(rows("optionsInfo"), (std::vector<std::vector<std::string>>{{"1", "medium", "true"}}));
    store.highscore = 14;
    store.savePlayerInfo();
    // A save touches row 1 alone: 14 goes there, and row 2 keeps its '40'.
    EXPECT_EQ(rows("playerInfo")[0][1], "14");
    EXPECT_EQ(rows("playerInfo")[1][1], "40");
}

TEST_F(MiniGameStore, StoredValuesThatAreNotWholeNumbersTakeTheirFirstValues) {
    struct Case {
        const char* stored;
        int highscore;  // 7 stands for "read as stored"
    };
    // Just "7" is taken. A sign, a fraction, an empty text, a leading space and a trailing letter
    // each give the first value, and so does 99999999999, which does not fit a 32-bit int.
    const std::vector<Case> cases = {{"7", 7}, {"abc", 0}, {"-3", 0}, {"1.5", 0},
                                     {"", 0},  {" 7", 0},  {"7x", 0}, {"99999999999", 0}};
    // Creates the table and row 1; the UPDATE in the loop needs both.
    store.loadPlayerInfo();
    for (const auto& c : cases) {
        {
            auto db = open();
            // ?1 is used twice, so one bound text lands in two columns whose first values differ:
            // 0 for highscore and 1 for power2.
            ASSERT_TRUE(db.execute("UPDATE playerInfo SET highscore = ?1, power2 = ?1 WHERE id = 1",
                                   {std::string(c.stored)}));
        }
        store.loadPlayerInfo();
        EXPECT_EQ(store.highscore, c.highscore) << c.stored;
        // powerupInfo counts from 0, so index 1 is power2. "abc" gives 1 here while it gives 0 for
        // the highscore, which shows that the fallback belongs to the column.
        EXPECT_EQ(store.powerupInfo[1], c.highscore == 7 ? 7 : 1) << c.stored;
    }
    {
        auto db = open();
        ASSERT_TRUE(db.execute("UPDATE playerInfo SET highscore = NULL, gems = 5 WHERE id = 1"));
    }
    store.loadPlayerInfo();
    EXPECT_EQ(store.highscore, 0);
    EXPECT_EQ(store.gems, 5);  // an integer written by another tool still reads
}

TEST_F(MiniGameStore, UnknownOptionWordsAreKeptOrFallBack) {
    store.loadOptionsInfo();
    {
        auto db = open();
        ASSERT_TRUE(
            db.execute("UPDATE optionsInfo SET sensitivity = 'turbo', soundOn = 'maybe' WHERE id = 1"));
    }
    // Set to the opposite of the expected result, so that the true below must come from the load.
    store.soundOn = false;
    store.loadOptionsInfo();
    EXPECT_EQ(store.sensitivity, "turbo");  // shown as it stands; the drag uses factor 1
    EXPECT_DOUBLE_EQ(dragFactor(store.sensitivity), 1.0);
    EXPECT_TRUE(store.soundOn);
}

TEST_F(MiniGameStore, DragFactorsBySensitivity) {
    EXPECT_DOUBLE_EQ(dragFactor("low"), 1.0);
    EXPECT_DOUBLE_EQ(dragFactor("medium"), 1.4);
    EXPECT_DOUBLE_EQ(dragFactor("high"), 1.8);
    // The words are matched with their case. "HIGH" is unknown and gets 1.0, the same factor as
    // "low".
    EXPECT_DOUBLE_EQ(dragFactor("HIGH"), 1.0);
}

TEST_F(MiniGameStore, AnEmailThatNamesAnotherPlaceIsRefusedAndTheGameStaysPlayable) {
    // One email climbs out of the folder, one holds a separator, one holds a NUL character. The
    // length 5 is needed for the last: without it the string would end at the NUL and be plain
    // "nul".
    for (const std::string& email :
         {std::string("../escape"), std::string("a/b"), std::string("nul\0x", 5)}) {
        globals().email = email;
        // Made anew in each pass, so the count below covers this email's load and save and nothing
        // from the pass before.
        testsupport::LogCapture log;
        store.highscore = 9;
        store.loadPlayerInfo();
        EXPECT_EQ(store.highscore, 0) << email;
        store.highscore = 4;
        store.savePlayerInfo();  // stays in memory only
        EXPECT_EQ(store.highscore, 4);
        EXPECT_GE(log.count("Quor Ball store"), 2) << email;
        EXPECT_FALSE(store.file());
    }
    // "../escape" would have landed next to the temporary folder, so the parent is searched as
    // well as the folder itself.
    EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / ("escape" + std::string(kFileSuffix))));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MiniGameStore, BeforeAnySignInNoScoresFileIsWritten) {
    globals().email = "0";
    store.loadPlayerInfo();
    EXPECT_EQ(store.highscore, 0);
    store.highscore = 12;
    store.savePlayerInfo();
    store.saveOptionsInfo();
    EXPECT_EQ(store.highscore, 12);  // the game goes on with it in memory
    EXPECT_FALSE(std::filesystem::exists(fileOf("0")));
    // Looks at the whole folder, so a file under some other name would be noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(MiniGameStore, AFailedWriteIsLoggedAndTheValueStaysInMemory) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store opens it.
    std::ofstream(fileOf("ann@example.com")) << "this is not a database, it only has a database's name";
    testsupport::LogCapture log;
    store.highscore = 30;
    store.savePlayerInfo();
    EXPECT_EQ(log.count("could not write the best score"), 1);
    store.sensitivity = "low";
    store.saveOptionsInfo();
    EXPECT_EQ(log.count("could not write the options"), 1);
    EXPECT_EQ(store.highscore, 30);
    store.loadPlayerInfo();
    // Failed calls differ: a save leaves the 30 in memory, while a load replaces it with the first
    // value.
    EXPECT_EQ(store.highscore, 0);
    EXPECT_EQ(log.count("could not read the best score"), 1);
}

}  // namespace
}  // namespace qv::minigame

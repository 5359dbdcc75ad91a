// SQLite wrapper: bound values, transactions and the error code and message of the last statement.
#include "engine/store/database.hpp"

#include <gtest/gtest.h>

#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"
#include "tests/engine_io/temp_dir.hpp"

using namespace engine::store;

namespace {

// Runs the SQLite wrapper on real files in temporary folders. The tests go through this helper to
// get a database with a times table, then use execute, query and transaction and check both the
// returned result and the error state kept by the connection. That state belongs to the last
// statement, so a check of errorCode() has to come before the next query. Because the table is
// created only if absent, a test can close a file, open it again here and find its rows kept.
Database openTimes(const std::filesystem::path& file) {
    auto db = Database::open(file);
    // EXPECT, because the ASSERT macros return without a value and so only compile in void
    // functions.
    EXPECT_TRUE(db.ok());
    Database d = std::move(db).value();
    // The fasttime column has no declared type, so SQLite stores text, numbers and null in it
    // without converting them.
    EXPECT_TRUE(
        d.executeScript("CREATE TABLE IF NOT EXISTS times (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL "
                        "UNIQUE, fasttime)")
            .ok());
    return d;
}

}  // namespace

TEST(IoDatabase, BoundValuesRoundTripTextThatLooksLikeSql) {
    // Locals are destroyed in reverse order, so with dir declared first the database is gone
    // before the folder object is.
    iotest::TempDir dir;
    Database db = openTimes(dir / "t.db3");
    // Pasted into the statement, the quote in o'neil would end the SQL literal early; as a bound
    // value the text is only data.
    const std::string email = "o'neil\"; DROP TABLE times; --@x.org";
    const std::string json = R"({"name":"it's","list":[1,2]})";
    ASSERT_TRUE(db.execute("INSERT INTO times (id, fasttime) VALUES (?, ?)", {std::int64_t{1}, email}).ok());
    ASSERT_TRUE(db.execute("INSERT INTO times (id, fasttime) VALUES (?, ?)", {std::int64_t{5}, json}).ok());
    ASSERT_TRUE(
        db.execute("INSERT INTO times (id, fasttime) VALUES (?, ?)", {std::int64_t{6}, nullptr}).ok());
    ASSERT_TRUE(db.execute("INSERT INTO times (id, fasttime) VALUES (?, ?)", {std::int64_t{7}, 2.5}).ok());

    auto rows = db.query("SELECT id, fasttime FROM times ORDER BY id");
    ASSERT_TRUE(rows.ok());
    ASSERT_EQ(rows.value().size(), 4u);
    EXPECT_EQ(rows.value()[0].columns, (std::vector<std::string>{"id", "fasttime"}));
    EXPECT_EQ(rows.value()[0].text(1), email);
    EXPECT_EQ(rows.value()[1].text(1), json);
    // A null cell is told apart from empty text: text() gives no value rather than "".
    EXPECT_TRUE(rows.value()[2].isNull(1));
    EXPECT_EQ(rows.value()[2].text(1), std::nullopt);
    EXPECT_EQ(rows.value()[3].real(1), 2.5);
    EXPECT_EQ(rows.value()[3].integer(0), 7);
    EXPECT_EQ(db.errorCode(), 0);

    auto changed =
        db.execute("UPDATE times SET fasttime = ? WHERE id = ?", {std::string("1"), std::int64_t{1}});
    ASSERT_TRUE(changed.ok());
    // The value of a successful execute is the number of rows changed, here the single row with id
    // 1.
    EXPECT_EQ(changed.value(), 1);
    // The cell was bound as the string "1", so integer() has to convert it on reading.
    EXPECT_EQ(db.query("SELECT fasttime FROM times WHERE id = ?", {std::int64_t{1}}).value()[0].integer(0),
              1);
}

TEST(IoDatabase, FailedStatementsGiveCodeAndMessageThenClear) {
    iotest::TempDir dir;
    Database db = openTimes(dir / "t.db3");
    ASSERT_TRUE(db.execute("INSERT INTO times (id, fasttime) VALUES (1, ?)", {std::string("kept")}).ok());

    // Id 1 is already taken, so the primary key refuses the row. The same code must appear in the
    // returned error and on the connection.
    auto duplicate = db.execute("INSERT INTO times (id, fasttime) VALUES (1, ?)", {std::string("new")});
    ASSERT_FALSE(duplicate.ok());
    EXPECT_EQ(duplicate.error().code, 19);  // SQLITE_CONSTRAINT
    EXPECT_EQ(db.errorCode(), 19);
    EXPECT_FALSE(db.errorMessage().empty());

    auto missing = db.query("SELECT fasttime FROM nothere");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(db.errorCode(), 1);  // SQLITE_ERROR
    EXPECT_NE(db.errorMessage().find("no such table"), std::string::npos);

    // This query does two jobs: it shows the refused insert did not replace the first row, and its
    // success resets the code to 0 and the message to empty.
    auto kept = db.query("SELECT fasttime FROM times WHERE id = 1");
    ASSERT_TRUE(kept.ok());
    EXPECT_EQ(kept.value()[0].text(0), "kept");
    EXPECT_EQ(db.errorCode(), 0);
    EXPECT_EQ(db.errorMessage(), "");
    EXPECT_TRUE(db.tableExists("times"));
    EXPECT_FALSE(db.tableExists("nothere"));
}

TEST(IoDatabase, RolledBackTransactionLeavesTheFileUnchanged) {
    iotest::TempDir dir;
    auto file = dir / "t.db3";
    {
        // The inner scope closes the connection, so the bytes read next are those of a finished
        // file.
        Database db = openTimes(file);
        ASSERT_TRUE(db.execute("INSERT INTO times (id, fasttime) VALUES (1, 'a')").ok());
    }
    // Comparing whole files catches a change that a query for rows would not show. Opening again
    // through openTimes adds nothing, since the table already exists.
    const std::string before = readFile(file).value();
    {
        Database db = openTimes(file);
        // Returning an error from the callback is what causes the rollback. Both statements
        // succeed first, so there is real work to undo: an update of row 1 and a new row 2.
        auto outcome = db.transaction([](Database& t) -> engine::Result<> {
            if (auto r = t.execute("UPDATE times SET fasttime = 'b' WHERE id = 1"); !r) return r.error();
            if (auto r = t.execute("INSERT INTO times (id, fasttime) VALUES (2, 'c')"); !r) return r.error();
            return engine::makeError("stop here", 77);
        });
        ASSERT_FALSE(outcome.ok());
        EXPECT_EQ(outcome.error().message, "stop here");
        // The callback's own 77 must outlast the rollback. It is read before the count below,
        // because a successful query sets the code back to 0.
        EXPECT_EQ(db.errorCode(), 77);
        EXPECT_EQ(db.query("SELECT count(*) FROM times").value()[0].integer(0), 1);
    }
    EXPECT_EQ(readFile(file).value(), before);

    Database db = openTimes(file);
    auto committed = db.transaction([](Database& t) -> engine::Result<> {
        if (auto r = t.execute("UPDATE times SET fasttime = ? WHERE id = 1", {std::string("b")}); !r)
            return r.error();
        // An empty result means success, and the transaction is then committed.
        return {};
    });
    ASSERT_TRUE(committed.ok());
    EXPECT_EQ(db.query("SELECT fasttime FROM times").value()[0].text(0), "b");
}

TEST(IoDatabase, OpenReportsMissingOrUnreadableFiles) {
    iotest::TempDir dir;
    auto missing = Database::open(dir / "none.db3", OpenMode::ReadOnly);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().message.find("none.db3"), std::string::npos);
    // Opening read-only must not create the file it failed to find.
    EXPECT_FALSE(std::filesystem::exists(dir / "none.db3"));

    // 4096 bytes of 'x' lack the header SQLite expects at the start of a database file.
    ASSERT_TRUE(writeFileAtomic(dir / "junk.db3", std::string(4096, 'x')).ok());
    auto junk = Database::open(dir / "junk.db3");
    if (junk.ok()) {  // SQLite opens lazily; the first statement finds the damage
        auto q = junk.value().query("SELECT * FROM sqlite_master");
        EXPECT_FALSE(q.ok());
        EXPECT_EQ(junk.value().errorCode(), 26);  // SQLITE_NOTADB
    }
}

// A data folder reached through a linked parent (a home linked to another disk) saves and reloads; a
// link inside the data folder is still refused.
TEST(IoDatabase, LinkedDataFolderSavesButALinkInsideIsRefused) {
    iotest::TempDir root;
    std::filesystem::create_directories(root / "disk");
    std::filesystem::create_directory_symlink(root / "disk", root / "home");
    // The data folder is named through the link home, while its real place is under disk.
    setDataDir(root / "home" / "quorvex");
    const auto docs = directory(Dir::Documents);
    // canonical() throws on a path that does not exist, so this also needs directory() to have
    // created the folder. The path it returns has the link already resolved.
    EXPECT_EQ(docs, std::filesystem::canonical(root / "disk" / "quorvex" / "documents"));
    {
        Database db = openTimes(docs / "save.db3");
        ASSERT_TRUE(db.execute("INSERT INTO times (fasttime) VALUES (?)", {std::string("61.5")}).ok());
    }
    {
        // A second connection reads the row back, which shows that the save reached the file and
        // not only the first connection.
        Database again = openTimes(docs / "save.db3");
        auto rows = again.query("SELECT fasttime FROM times");
        ASSERT_TRUE(rows.ok()) << again.errorMessage();
        ASSERT_EQ(rows.value().size(), 1u);
        EXPECT_EQ(rows.value()[0].text(0), "61.5");
    }
    // The link points to a database that was just read without trouble, so the link itself is the
    // only ground for refusal.
    std::filesystem::create_symlink(docs / "save.db3", docs / "linked.db3");
    auto linked = Database::open(docs / "linked.db3");
    // The refusal may come when opening or at the first statement; either one counts.
    bool refused = !linked.ok();
    if (linked.ok()) refused = !linked.value().query("SELECT * FROM times").ok();
    EXPECT_TRUE(refused);
    // The data folder is set for the whole process, so it is put back for the tests that follow.
    resetDirectories();
}

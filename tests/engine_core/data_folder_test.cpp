// The engine takes its data folder by its real path: a player whose home is linked to another disk saves.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/engine.hpp"
#include "engine/store/database.hpp"
#include "tests/support/temp_dir.hpp"

namespace fs = std::filesystem;

// Gives the engine a data folder under a directory symlink and checks that the documents path it
// reports is the resolved one. It then writes a row and reads it back through a second engine
// built from the same config. The inner block ends the first engine and its database before the
// second opens the file, so the row has to come from disk.
TEST(DataFolder, ALinkedParentSavesAndReloadsThroughTheEngine) {
    testsupport::TempDir root{"quorvex-linked"};
    fs::create_directories(root / "disk");
    fs::create_directory_symlink(root / "disk", root / "home");
    engine::EngineConfig config;
    config.headless = true;
    config.dataDir = (root / "home" / "quorvex").string();
    // Only the disk folder is made canonical, because quorvex does not exist yet and canonical
    // fails on a missing path.
    const fs::path save = fs::canonical(root / "disk") / "quorvex" / "documents" / "0-levelTimes.db3";
    {
        engine::Engine eng(config);
        ASSERT_EQ(fs::path(eng.paths().documents) / "0-levelTimes.db3", save);
        auto db = engine::store::Database::open(fs::path(eng.paths().documents) / "0-levelTimes.db3");
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(db.value().executeScript("CREATE TABLE times (id INTEGER PRIMARY KEY, fasttime)"));
        ASSERT_TRUE(
            db.value().execute("INSERT INTO times (id, fasttime) VALUES (1, ?)", {std::string("ann")}))
            << db.value().errorMessage();
    }
    engine::Engine again(config);
    auto db = engine::store::Database::open(fs::path(again.paths().documents) / "0-levelTimes.db3");
    ASSERT_TRUE(db);
    auto rows = db.value().query("SELECT fasttime FROM times WHERE id = 1");
    ASSERT_TRUE(rows) << db.value().errorMessage();
    ASSERT_EQ(rows.value().size(), 1u);
    EXPECT_EQ(rows.value()[0].text(0), "ann");
}

// The save store fixture: a unique temporary folder per test, removed afterwards.
#include "save_fixture.hpp"

#include "engine/store/database.hpp"

namespace qv::testing {

using engine::store::Database;
using engine::store::OpenMode;

// Sets up a save store over a temporary folder and reads its files without going through it:
// restart() replaces table and store while folder, settings and alerts carry over, and rows(),
// row() and sql() open the email's database file themselves.
SaveStoreTest::SaveStoreTest() {
    settings = defaultSettings();
    settings.verifierCost = "min";
    restart();
}

SaveStoreTest::~SaveStoreTest() = default;

void SaveStoreTest::restart() {
    // The old store goes first, before the table it was built on is replaced.
    store.reset();
    g = std::make_unique<Globals>();
    store =
        std::make_unique<SaveStore>(*g, settings, dir, [this](const SaveAlert& a) { alerts.push_back(a); });
}

std::filesystem::path SaveStoreTest::file(const std::string& email) const {
    return dir / (email + "-levelTimes.db3");
}

std::map<int, std::string> SaveStoreTest::rows(const std::string& email) const {
    std::map<int, std::string> out;
    auto db = Database::open(file(email), OpenMode::ReadOnly);
    // A file that won't open gives an empty map, the same as an empty table.
    if (!db) return out;
    auto r = db.value().query("SELECT id, fasttime FROM times");
    if (!r) return out;
    for (const auto& row : r.value()) out[static_cast<int>(*row.integer(0))] = row.text(1).value_or("");
    return out;
}

std::optional<std::string> SaveStoreTest::row(const std::string& email, int id) const {
    auto all = rows(email);
    auto it = all.find(id);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

void SaveStoreTest::sql(const std::string& email, const std::string& statement) const {
    auto db = Database::open(file(email), OpenMode::ReadWrite);
    // ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(db) << db.error().message;
    auto r = db.value().executeScript(statement);
    ASSERT_TRUE(r) << r.error().message;
}

}  // namespace qv::testing

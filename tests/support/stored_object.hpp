// Rewrites one stored object's data straight in the backend's database, as a record stored before the
// backend held its fields to their shape. The store's triggers call the backend's own SQL functions, so
// the connection registers them first.
#pragma once
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/name_search.hpp"

namespace testsupport {

inline void rewriteStoredObject(const std::filesystem::path& dbFile, const std::string& objectId,
                                const std::function<void(nlohmann::json&)>& change) {
    SQLite::Database db(dbFile.string(), SQLite::OPEN_READWRITE);
    db.setBusyTimeout(5000);
    backend::registerNameSearchFunctions(db.getHandle());
    SQLite::Statement read(db, "SELECT data FROM objects WHERE object_id = ?");
    read.bind(1, objectId);
    ASSERT_TRUE(read.executeStep()) << "no stored object " << objectId;
    nlohmann::json data = nlohmann::json::parse(read.getColumn(0).getString());
    change(data);
    SQLite::Statement write(db, "UPDATE objects SET data = ? WHERE object_id = ?");
    write.bind(1, data.dump());
    write.bind(2, objectId);
    ASSERT_EQ(write.exec(), 1);
}

}  // namespace testsupport

// Connection pool, schema and the `$regex` SQL function.
#include "backend/database.hpp"

#include <sqlite3.h>

#include "backend/name_search.hpp"
#include "backend/pattern.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace backend {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string isoTime(std::int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

namespace {

struct CompiledPattern {
    std::shared_ptr<const Pattern> re;
};

// qv_regex(pattern, options, value): 1 when the pattern matches anywhere in the text value. The
// compiled pattern is cached per call site for the statement's life.
void regexFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[2]) != SQLITE_TEXT) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    auto* compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!compiled) {
        const char* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const char* options = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
        std::string error;
        auto re = pattern ? compilePattern(pattern, options ? options : "", error) : nullptr;
        if (!re) {
            sqlite3_result_error(ctx, "invalid regular expression", -1);
            return;
        }
        sqlite3_set_auxdata(ctx, 0, new CompiledPattern{std::move(re)},
                            [](void* p) { delete static_cast<CompiledPattern*>(p); });
        compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!compiled) {  // SQLite may drop the cache at once; it has already freed the pattern then
            sqlite3_result_error(ctx, "regular expression could not be kept", -1);
            return;
        }
    }
    const char* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    int size = sqlite3_value_bytes(argv[2]);
    switch (patternFinds(*compiled->re, std::string_view(value, static_cast<std::size_t>(size)))) {
        case PatternResult::Match: sqlite3_result_int(ctx, 1); break;
        case PatternResult::NoMatch: sqlite3_result_int(ctx, 0); break;
        case PatternResult::OutOfMemory: sqlite3_result_error(ctx, "the pattern needs too much memory for a stored text", -1); break;
    }
}

}  // namespace

Database::Database(const std::filesystem::path& file) : file_(file) {
    // SQLite's allocation statistics take one process-wide lock per allocation, which serialises the
    // JSON reading of parallel queries; the backend never reads them. Only possible before SQLite starts.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    auto db = open();
    createSchema(*db);
    idle_.push_back(std::move(db));
}

Database::Lease::~Lease() {
    if (!db_ || !owner_) return;
    std::lock_guard<std::mutex> lock(owner_->mutex_);
    owner_->idle_.push_back(std::move(db_));
}

Database::Lease Database::acquire() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!idle_.empty()) {
            auto db = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(db));
        }
    }
    return Lease(*this, open());
}

std::unique_ptr<SQLite::Database> Database::open() {
    auto db = std::make_unique<SQLite::Database>(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db->setBusyTimeout(10000);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    db->exec("PRAGMA foreign_keys=ON");
    sqlite3_create_function_v2(db->getHandle(), "qv_regex", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               regexFunction, nullptr, nullptr, nullptr);
    registerNameSearchFunctions(db->getHandle());
    return db;
}

void Database::createSchema(SQLite::Database& db) {
    SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec(R"sql(
        CREATE TABLE IF NOT EXISTS users(
            object_id TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE COLLATE NOCASE,
            password_hash TEXT NOT NULL,
            data TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS sessions(
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(object_id) ON DELETE CASCADE,
            created_at INTEGER NOT NULL);
        CREATE INDEX IF NOT EXISTS sessions_user ON sessions(user_id);
        CREATE TABLE IF NOT EXISTS objects(
            seq INTEGER PRIMARY KEY,
            class TEXT NOT NULL,
            object_id TEXT NOT NULL,
            owner TEXT,
            data TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            UNIQUE(class, object_id));
        CREATE TABLE IF NOT EXISTS _files(
            id INTEGER PRIMARY KEY,
            filename TEXT NOT NULL UNIQUE,
            dir TEXT NOT NULL,
            original TEXT NOT NULL,
            media_type TEXT NOT NULL,
            size INTEGER NOT NULL,
            owner TEXT NOT NULL,
            created_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS password_resets(
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(object_id) ON DELETE CASCADE,
            expires_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS push_pending(
            id INTEGER PRIMARY KEY,
            player_id TEXT NOT NULL,
            user_id TEXT NOT NULL DEFAULT '',
            sender TEXT NOT NULL,
            heading TEXT NOT NULL,
            content TEXT NOT NULL,
            data TEXT NOT NULL,
            created_at INTEGER NOT NULL);
        CREATE TABLE IF NOT EXISTS push_devices(
            user_id TEXT NOT NULL,
            player_id TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            PRIMARY KEY(user_id, player_id));
    )sql");
    // Stores made before notifications were addressed to accounts: their waiting items had no
    // account and are never given out.
    bool addressed = false;
    {
        SQLite::Statement columns(db, "SELECT 1 FROM pragma_table_info('push_pending') WHERE name = 'user_id'");
        addressed = columns.executeStep();
    }
    if (!addressed) db.exec("ALTER TABLE push_pending ADD COLUMN user_id TEXT NOT NULL DEFAULT ''");
    db.exec("DROP INDEX IF EXISTS push_player");
    db.exec("CREATE INDEX IF NOT EXISTS push_recipient ON push_pending(player_id, user_id, id)");
    // Field names come from the fixed list above, never from a request. There is deliberately no
    // (class, created_at) index: the planner would prefer it for the ORDER BY and scan the whole class
    // instead of looking a field up.
    for (const char* field : kIndexedFields)
        db.exec(std::string("CREATE INDEX IF NOT EXISTS objects_f_") + field + " ON objects(class, json_extract(data, '$." +
                field + "'))");
    createNameSearch(db);
    tx.commit();
}

}  // namespace backend

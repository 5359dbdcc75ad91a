// Connection pool, schema and the `$regex` SQL function.
#include "backend/database.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "backend/name_search.hpp"
#include "backend/pattern.hpp"

namespace backend {

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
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

thread_local const std::vector<CheckedPattern>* tlPatterns = nullptr;

std::shared_ptr<const Pattern> patternInUse(const char* text, const char* options) {
    if (!tlPatterns || !text) return nullptr;
    for (const auto& p : *tlPatterns)
        if (p.text == text && p.options == (options ? options : "")) return p.compiled;
    return nullptr;
}

// qv_regex(pattern, options, value): 1 when the pattern matches anywhere in the text value. The compiled
// pattern (one the query has already compiled, see PatternsInUse) is kept per call site for the
// statement's run.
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
        auto re = patternInUse(pattern, options);
        if (!re && pattern) re = compilePattern(pattern, options ? options : "", error);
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
        case PatternResult::Match:
            sqlite3_result_int(ctx, 1);
            break;
        case PatternResult::NoMatch:
            sqlite3_result_int(ctx, 0);
            break;
        case PatternResult::OutOfMemory:
            sqlite3_result_error(ctx, "the pattern needs too much memory for a stored text", -1);
            break;
    }
}

}  // namespace

PatternsInUse::PatternsInUse(const std::vector<CheckedPattern>& patterns) : previous_(tlPatterns) {
    tlPatterns = &patterns;
}

PatternsInUse::~PatternsInUse() {
    tlPatterns = previous_;
}

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::int64_t steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Database::Database(const std::filesystem::path& file, WalLimits limits) : file_(file), limits_(limits) {
    // SQLite's allocation statistics take one process-wide lock per allocation, which serialises the
    // JSON reading of parallel queries; the backend never reads them. Only possible before SQLite starts.
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    writer_ = open();
    pageSize_ = writer_->execAndGet("PRAGMA page_size").getInt();
    // The hook takes the place of SQLite's automatic checkpoint: the committing request no longer copies
    // the log itself, the background step does, and is woken when the log has grown.
    sqlite3_wal_hook(writer_->getHandle(), &Database::onWalCommit, this);
    createSchema(*writer_);
    checkpointer_ = open();
    lastWriteMs_ = steadyMs();
    stepThread_ = std::thread([this] { checkpointLoop(); });
}

Database::~Database() {
    {
        std::lock_guard<std::mutex> lock(stepMutex_);
        stopping_ = true;
    }
    stepWake_.notify_all();
    if (stepThread_.joinable()) stepThread_.join();
    checkpointNow();  // the next start finds an empty log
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

Connection::Reused::~Reused() {
    st_->tryReset();
    try {
        st_->clearBindings();
    } catch (const SQLite::Exception&) {  // sqlite3_clear_bindings cannot fail; SQLiteCpp declares it may
    }
}

Connection::Reused Connection::statement(const std::string& sql) {
    if (auto found = bySql_.find(sql); found != bySql_.end()) {
        kept_.splice(kept_.begin(), kept_, found->second);
        if (found->second->second.use_count() == 1) return Reused(found->second->second);
        return Reused(std::make_shared<SQLite::Statement>(*this, sql));
    }
    auto st = std::make_shared<SQLite::Statement>(*this, sql);
    kept_.emplace_front(sql, st);
    bySql_[sql] = kept_.begin();
    if (kept_.size() > kKeptStatements) {
        bySql_.erase(kept_.back().first);
        kept_.pop_back();  // a statement still in use lives on in its Reused
    }
    return Reused(std::move(st));
}

std::unique_ptr<Connection> Database::open() {
    auto db = std::make_unique<Connection>(file_.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // Readers never wait for the writer in WAL mode, and writers queue on the write lock, not here: the
    // timeout covers the moments a reader waits while the log is reset, and another process on the file.
    db->setBusyTimeout(kBusyTimeoutMs);
    db->exec("PRAGMA journal_mode=WAL");
    db->exec("PRAGMA synchronous=NORMAL");
    db->exec("PRAGMA foreign_keys=ON");
    db->exec("PRAGMA journal_size_limit=" + std::to_string(limits_.journalSizeLimit));
    sqlite3_create_function_v2(db->getHandle(), "qv_regex", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               regexFunction, nullptr, nullptr, nullptr);
    registerNameSearchFunctions(db->getHandle());
    return db;
}

// Runs under the write lock, after a commit.
void Database::wrote() {
    lastWriteMs_.store(steadyMs(), std::memory_order_relaxed);
    const int pages = walPages_.load();
    const std::int64_t bytes = 32 + static_cast<std::int64_t>(pages) * (pageSize_ + 24);
    if (bytes < 2 * limits_.restartBytes) {
        forcedAt_ = 0;
        return;
    }
    if (forcedAt_ != 0 && pages < forcedAt_ + limits_.checkpointPages) return;  // tried; not again at once
    forcedAt_ = pages;
    if (checkpoint(*writer_, SQLITE_CHECKPOINT_RESTART, limits_.restartWait)) walPages_.store(0);
}

int Database::onWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto& d = *static_cast<Database*>(self);
    d.walPages_.store(pages);
    const std::int64_t bytes = 32 + static_cast<std::int64_t>(pages) * (d.pageSize_ + 24);  // header, frames
    for (std::int64_t peak = d.walPeak_.load();
         bytes > peak && !d.walPeak_.compare_exchange_weak(peak, bytes);) {
    }
    if (pages - d.checkpointedPages_.load() >= d.limits_.checkpointPages) {
        std::lock_guard<std::mutex> lock(d.stepMutex_);
        d.stepDue_ = true;
        d.stepWake_.notify_one();
    }
    return SQLITE_OK;
}

std::int64_t Database::walBytes() const {
    std::error_code ec;
    auto size = std::filesystem::file_size(file_.string() + "-wal", ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

std::int64_t Database::walPeakBytes() const {
    return std::max(walPeak_.load(), walBytes());
}

bool Database::checkpoint(SQLite::Database& con, int mode, std::chrono::milliseconds wait) {
    sqlite3_busy_timeout(con.getHandle(), static_cast<int>(wait.count()));
    int logPages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(con.getHandle(), nullptr, mode, &logPages, &copied);
    sqlite3_busy_timeout(con.getHandle(), kBusyTimeoutMs);
    if (rc == SQLITE_OK) checkpointedPages_.store(mode == SQLITE_CHECKPOINT_PASSIVE ? logPages : 0);
    return rc == SQLITE_OK && logPages == copied;
}

bool Database::checkpointNow() {
    std::lock_guard<std::timed_mutex> turn(writeMutex_);
    if (!checkpoint(*writer_, SQLITE_CHECKPOINT_TRUNCATE, std::chrono::milliseconds(5000))) return false;
    walPages_.store(0);
    return true;
}

void Database::checkpointLoop() {
    std::unique_lock<std::mutex> lock(stepMutex_);
    while (!stopping_) {
        stepWake_.wait_for(lock, limits_.interval, [this] { return stopping_ || stepDue_; });
        if (stopping_) break;
        stepDue_ = false;
        lock.unlock();
        step();
        lock.lock();
    }
}

// Copies what it can without holding anybody back; empties the log when it has grown past its bound or
// the store is idle. A failed step (a reader on an old snapshot) is tried again at the next one.
void Database::step() {
    const bool inUse = walPages_.load() > 0;
    // Emptied and cut, nothing written since. A log restarted under load still has its file to cut.
    if (!inUse && walBytes() == 0) return;
    if (inUse) checkpoint(*checkpointer_, SQLITE_CHECKPOINT_PASSIVE, std::chrono::milliseconds(0));
    const bool idle = steadyMs() - lastWriteMs_.load(std::memory_order_relaxed) >= limits_.idle.count();
    walPeak_.store(std::max(walPeak_.load(), walBytes()));
    // By the pages in use: after a restart the file keeps its size while the log fills it again.
    const bool tooLarge =
        32 + static_cast<std::int64_t>(walPages_.load()) * (pageSize_ + 24) >= limits_.restartBytes;
    if (!idle && !tooLarge) return;
    std::unique_lock<std::timed_mutex> turn(writeMutex_, std::defer_lock);
    if (!turn.try_lock_for(limits_.restartWait)) return;
    // Under load the log restarts from the start of its file, which keeps its size; idle, the file is cut
    // to nothing.
    if (checkpoint(*checkpointer_, idle ? SQLITE_CHECKPOINT_TRUNCATE : SQLITE_CHECKPOINT_RESTART,
                   limits_.restartWait))
        walPages_.store(0);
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
        SQLite::Statement columns(db,
                                  "SELECT 1 FROM pragma_table_info('push_pending') WHERE name = 'user_id'");
        addressed = columns.executeStep();
    }
    if (!addressed) db.exec("ALTER TABLE push_pending ADD COLUMN user_id TEXT NOT NULL DEFAULT ''");
    db.exec("DROP INDEX IF EXISTS push_player");
    db.exec("CREATE INDEX IF NOT EXISTS push_recipient ON push_pending(player_id, user_id, id)");
    // Field names come from the fixed list above, never from a request. There is deliberately no
    // (class, created_at) index: the planner would prefer it for the ORDER BY and scan the whole class
    // instead of looking a field up.
    for (const char* field : kIndexedFields)
        db.exec(std::string("CREATE INDEX IF NOT EXISTS objects_f_") + field +
                " ON objects(class, json_extract(data, '$." + field + "'))");
    createNameSearch(db);
    tx.commit();
}

}  // namespace backend

// The backend's SQLite store: one writing connection and a pool of reading ones over one WAL file, the
// background step that keeps the log small, the schema, and the regular-expression function that `$regex`
// queries call.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <SQLiteCpp/VariadicBind.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace backend {

// Object fields the game looks records up by; each gets an expression index.
inline constexpr const char* kIndexedFields[] = {
    "myObjectId", "email", "name", "friendObjId", "creatorObjId", "requesterObjectId", "newFriendObjectId"};

// The class whose `name` the player search looks through; its names are kept in the name index
// (name_search.hpp).
inline constexpr const char* kNameSearchClass = "userData";

struct CheckedPattern;

// While it lives, qv_regex on this thread takes these patterns, compiled when the query was checked,
// for their texts instead of compiling them again.
class PatternsInUse {
  public:
    explicit PatternsInUse(const std::vector<CheckedPattern>& patterns);
    ~PatternsInUse();
    PatternsInUse(const PatternsInUse&) = delete;
    PatternsInUse& operator=(const PatternsInUse&) = delete;

  private:
    const std::vector<CheckedPattern>* previous_;
};

std::int64_t nowMs();
std::string isoTime(std::int64_t ms);

// How the write-ahead log is kept small. The backend used to leave checkpoints to SQLite's automatic one,
// run by the committing writer: under steady readers it could not reset the log, which grew to 726 MB for
// a 29 MB store and stayed there when idle.
struct WalLimits {
    // A step copies the log into the store at least this often, and at once after this many pages.
    std::chrono::milliseconds interval{200};
    int checkpointPages = 1000;
    // Past this size the step waits (holding the writers back for at most `restartWait`) until the readers
    // have moved on, then empties the log, so that it never keeps growing under load.
    std::int64_t restartBytes = 16 << 20;
    std::chrono::milliseconds restartWait{250};
    // Should the step fall behind (a busy machine), the writer that takes the log past twice `restartBytes`
    // restarts it itself, with the write lock it holds.
    // After this long without a write the log is emptied and cut to nothing.
    std::chrono::milliseconds idle{1000};
    // What SQLite leaves of the log file's size when it resets the log.
    std::int64_t journalSizeLimit = 4 << 20;
};

// A connection of the store that keeps the statements it has prepared. Parsing and planning a query's
// SQL cost as much as running it for the few records a lookup or a player search reads.
class Connection : public SQLite::Database {
  public:
    using SQLite::Database::Database;

    // A kept statement while one request uses it: at its end the statement is reset (so it holds no read
    // open, which would keep the log from being emptied) and its bindings are cleared.
    class Reused {
      public:
        explicit Reused(std::shared_ptr<SQLite::Statement> st) : st_(std::move(st)) {}
        Reused(const Reused&) = delete;
        Reused& operator=(const Reused&) = delete;
        ~Reused();
        SQLite::Statement& operator*() { return *st_; }
        SQLite::Statement* operator->() { return st_.get(); }

      private:
        std::shared_ptr<SQLite::Statement> st_;
    };

    // The statement of `sql`, prepared the first time this connection runs it. The SQL text must hold
    // no value, only placeholders: each text is kept. A statement already in use is prepared afresh.
    Reused statement(const std::string& sql);

  private:
    // The most recently used statements are kept; queries of other shapes push the oldest out.
    static constexpr std::size_t kKeptStatements = 32;
    using Kept = std::list<std::pair<std::string, std::shared_ptr<SQLite::Statement>>>;
    Kept kept_;
    std::unordered_map<std::string, Kept::iterator> bySql_;
};

class Database {
  public:
    explicit Database(const std::filesystem::path& file, WalLimits limits = {});
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // A pooled reading connection for one request; returned to the pool when the lease ends.
    class Lease {
      public:
        Lease(Database& owner, std::unique_ptr<Connection> db) : owner_(&owner), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        Connection& operator*() { return *db_; }
        Connection* operator->() { return db_.get(); }

      private:
        Database* owner_;
        std::unique_ptr<Connection> db_;
    };
    Lease acquire();

    // Runs `fn(db)` in one BEGIN IMMEDIATE transaction on the one writing connection, so read-merge-write
    // steps of concurrent requests cannot interleave; rolls back when `fn` throws. Writers queue on a lock
    // here instead of polling SQLite's busy handler, which let some wait many seconds while others went
    // first; one that cannot get its turn within `kWriteWait` fails as a busy store did.
    template <class F>
    auto write(F&& fn) {
        std::unique_lock<std::timed_mutex> turn(writeMutex_, std::defer_lock);
        if (!turn.try_lock_for(kWriteWait)) throw SQLite::Exception("database is locked", SQLITE_BUSY);
        SQLite::Database& db = *writer_;
        SQLite::Transaction tx(db, SQLite::TransactionBehavior::IMMEDIATE);
        if constexpr (std::is_void_v<decltype(fn(db))>) {
            fn(db);
            tx.commit();
            wrote();
        } else {
            auto result = fn(db);
            tx.commit();
            wrote();
            return result;
        }
    }

    template <class F>
    auto read(F&& fn) {
        Lease lease = acquire();
        return fn(*lease);
    }

    // The log file's size now, and the largest it has been since the store was opened (bytes).
    std::int64_t walBytes() const;
    std::int64_t walPeakBytes() const;
    // Copies the log into the store and empties it now, waiting for readers as long as it must; false when
    // a reader kept it from finishing. The background step does this on its own when idle.
    bool checkpointNow();

    static constexpr std::chrono::milliseconds kWriteWait{10000};

  private:
    std::unique_ptr<Connection> open();
    void createSchema(SQLite::Database& db);
    void wrote();
    static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);
    void step();
    void checkpointLoop();
    bool checkpoint(SQLite::Database& con, int mode, std::chrono::milliseconds wait);

    std::filesystem::path file_;
    WalLimits limits_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;

    std::timed_mutex writeMutex_;
    std::unique_ptr<Connection> writer_;
    std::atomic<int> walPages_{0};           // pages in the log after the last commit
    std::atomic<int> checkpointedPages_{0};  // the log's pages when the step last copied it
    int forcedAt_ = 0;  // the log's pages when a writer last restarted it (or tried to); under the write lock
    std::atomic<std::int64_t> walPeak_{0};  // bytes
    std::atomic<std::int64_t> lastWriteMs_{0};
    int pageSize_ = 4096;

    std::mutex stepMutex_;
    std::condition_variable stepWake_;
    bool stepDue_ = false;
    bool stopping_ = false;
    std::unique_ptr<Connection> checkpointer_;
    std::thread stepThread_;
};

}  // namespace backend

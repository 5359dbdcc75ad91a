// The backend's SQLite store: a pool of WAL connections over one file, its schema, and the
// regular-expression function that `$regex` queries call.
#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <SQLiteCpp/VariadicBind.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

namespace backend {

// Object fields the game looks records up by; each gets an expression index.
inline constexpr const char* kIndexedFields[] = {"myObjectId",  "email",           "name",
                                                 "friendObjId", "creatorObjId",    "requesterObjectId",
                                                 "newFriendObjectId"};

// The class whose `name` the player search looks through; its names are kept in the name index
// (name_search.hpp).
inline constexpr const char* kNameSearchClass = "userData";

std::int64_t nowMs();
std::string isoTime(std::int64_t ms);

class Database {
public:
    explicit Database(const std::filesystem::path& file);

    // One connection for one request; returned to the pool when the lease ends.
    class Lease {
    public:
        Lease(Database& owner, std::unique_ptr<SQLite::Database> db) : owner_(&owner), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        SQLite::Database& operator*() { return *db_; }
        SQLite::Database* operator->() { return db_.get(); }

    private:
        Database* owner_;
        std::unique_ptr<SQLite::Database> db_;
    };
    Lease acquire();

    // Runs `fn(db)` in one BEGIN IMMEDIATE transaction, so read-merge-write steps of concurrent
    // requests cannot interleave; rolls back when `fn` throws.
    template <class F>
    auto write(F&& fn) {
        Lease lease = acquire();
        SQLite::Transaction tx(*lease, SQLite::TransactionBehavior::IMMEDIATE);
        if constexpr (std::is_void_v<decltype(fn(*lease))>) {
            fn(*lease);
            tx.commit();
        } else {
            auto result = fn(*lease);
            tx.commit();
            return result;
        }
    }

    template <class F>
    auto read(F&& fn) {
        Lease lease = acquire();
        return fn(*lease);
    }

private:
    std::unique_ptr<SQLite::Database> open();
    void createSchema(SQLite::Database& db);

    std::filesystem::path file_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SQLite::Database>> idle_;
};

}  // namespace backend

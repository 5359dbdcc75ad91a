// The store's write-ahead log under a burst of writes with readers running all the while: it stays bounded,
// is emptied once the writes stop, and every acknowledged write is in the store after a restart.
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

class WriteAheadLog : public BackendTest {
  protected:
    std::int64_t walSize() {
        std::error_code ec;
        auto size = std::filesystem::file_size(dir_ / "backend.db3-wal", ec);
        return ec ? 0 : static_cast<std::int64_t>(size);
    }
};

TEST_F(WriteAheadLog, BurstOfWritesKeepsTheLogBoundedEmptiesItWhenIdleAndLosesNothing) {
    Api owner = client();
    owner.signUp("wal@example.com");
    constexpr int kWriters = 12, kReaders = 6, kWritesEach = 250;
    const std::string payload(3000, 'w');  // each write dirties the table and its seven indexes
    std::mutex ackedMutex;
    std::set<std::string> acked;
    std::atomic<bool> writing{true};
    std::atomic<std::int64_t> peak{0};
    int refused = 0;  // answered, but not with the record; guarded by ackedMutex, as the first one's answer
    int unanswered = 0;  // the connection failed: not acknowledged, whether or not it was stored
    std::string firstRefusal;

    std::vector<std::thread> threads;
    // Readers that never stop while the writes go on were what kept the log from being reset.
    for (int r = 0; r < kReaders; ++r)
        threads.emplace_back([&] {
            Api mine = client();
            while (writing) mine.get("/1/objects/Burst?limit=20");
        });
    std::thread sampler([&] {
        while (writing) {
            peak = std::max(peak.load(), walSize());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            Api mine = client();
            mine.token = owner.token;
            for (int i = 0; i < kWritesEach; ++i) {
                Answer made = mine.post("/1/objects/Burst", {{"w", w}, {"i", i}, {"text", payload}});
                if (!made.ok()) {
                    std::lock_guard<std::mutex> lock(ackedMutex);
                    if (made.status == -1)
                        ++unanswered;
                    else if (refused++ == 0)
                        firstRefusal = std::to_string(made.status) + " " + made.body;
                    continue;
                }
                std::lock_guard<std::mutex> lock(ackedMutex);
                acked.insert(made.result()["objectId"].get<std::string>());
            }
        });
    for (auto& t : writers) t.join();
    writing = false;
    for (auto& t : threads) t.join();
    sampler.join();

    EXPECT_EQ(refused, 0) << "writes failed under load, the first with " << firstRefusal;
    // The step restarts the log past 16 MB, a writer itself past 32 MB, again 4 MB on when a reader on an
    // old snapshot held that back. Unbounded, this burst left 138 MB.
    EXPECT_LT(peak.load(), 64 << 20) << "the log reached " << peak.load() / (1 << 20) << " MB";
    // Idle, the background step empties the log and cuts the file.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (walSize() > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(walSize(), 0) << "the log stayed at its size when idle";

    server_.reset();  // as a stop would; nothing acknowledged may be missing on the next start
    SQLite::Database db((dir_ / "backend.db3").string(), SQLite::OPEN_READONLY);
    SQLite::Statement rows(db, "SELECT object_id FROM objects WHERE class = 'Burst'");
    std::set<std::string> stored;
    while (rows.executeStep()) stored.insert(rows.getColumn(0).getString());
    // A busy machine may drop a connection now and then; such a write was never acknowledged.
    EXPECT_LE(unanswered, kWriters * kWritesEach / 100);
    EXPECT_EQ(acked.size() + static_cast<std::size_t>(unanswered),
              static_cast<std::size_t>(kWriters * kWritesEach));
    for (const auto& id : acked) EXPECT_TRUE(stored.count(id)) << "acknowledged, not stored: " << id;
    EXPECT_LE(stored.size(), acked.size() + static_cast<std::size_t>(unanswered));
}

}  // namespace
}  // namespace backendtest

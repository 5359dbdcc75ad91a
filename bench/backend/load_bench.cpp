// The backend under sustained mixed load on loopback: 24 clients, each signed in as its own player, create
// challenges, merge into their userData and their account, and query and fetch records, over a store of
// 10,000 userData records. Reports the throughput, p50 / p99 / worst latency, requests that timed out or
// failed, and the write-ahead log's largest size (sampled from the file) and its size once idle.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "backend/crypto.hpp"
#include "backend/database.hpp"
#include "backend/server.hpp"
#include "bench/backend/seconds_arg.hpp"
#include "tests/backend/loopback.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

constexpr int kClients = 24;
// Both the number of records seeded and the range oneRequest draws friend ids from, so each friend
// looked up exists.
constexpr int kRecords = 10000;
constexpr int kTimeoutSeconds = 10;  // a request not answered by then counts as timed out
constexpr const char* kAppId = "load";
constexpr const char* kApiKey = "load-key";

httplib::Headers keys() {
    return backendtest::keyHeaders(kAppId, kApiKey);
}

// Gives 0 when the size cannot be read, so a log file that does not exist counts as an empty one.
std::int64_t fileSize(const std::filesystem::path& p) {
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    return ec ? 0 : static_cast<std::int64_t>(size);
}

// Fills the store directly, not through requests, with the owners "seed0" to "seed9999". The
// players' own records are added later, over HTTP, by run.
void seedUserData(const std::filesystem::path& dbFile) {
    backend::Database db(dbFile);
    db.write([](SQLite::Database& con) {
        SQLite::Statement st(con,
                             "INSERT INTO objects(class, object_id, owner, data, created_at, updated_at) "
                             "VALUES('userData', ?, ?, ?, ?, ?)");
        for (int i = 0; i < kRecords; ++i) {
            std::string user = "seed" + std::to_string(i);
            Json data = {{"myObjectId", user}, {"name", "Racer" + std::to_string(i)},
                         {"messages", "[]"},   {"newWins", 0},
                         {"newLosses", 0},     {"rank", i % 19 + 1}};
            SQLite::bind(st, backend::newObjectId(), user, data.dump(),
                         static_cast<std::int64_t>(backend::nowMs()),
                         static_cast<std::int64_t>(backend::nowMs()));
            st.exec();
            // Needed before the next bind, which SQLite refuses on a statement that has been
            // stepped and not reset.
            st.reset();
        }
    });
}

// Filled in by run before the load starts and only read afterwards, so the client threads need no
// lock for it.
struct Player {
    std::string user, token, record;  // account, session, its userData record
};

// One client's results. `ms` has an entry for each request, good or bad, and a request counts in
// at most one of timedOut and failed.
struct Tally {
    std::vector<double> ms;
    long timedOut = 0, failed = 0;
};

// One request of the mix; false when it was not answered as it should be.
bool oneRequest(httplib::Client& http, const httplib::Headers& session, const Player& me, std::mt19937& rng,
                long n) {
    // 600 to 1,999 characters, drawn anew for each request, so that the records written differ in
    // size.
    const std::string filler(600 + rng() % 1400, 'x');
    // One draw from 0 to 99 picks the request, and the bounds below add up: under 30 is 30%, under
    // 55 another 25%, under 62 another 7%, under 90 another 28%, and the last 10% fall through.
    // The two kinds of read make the 38% in the printed line, which has to be changed along with
    // these bounds.
    const unsigned pick = rng() % 100;
    auto answered = [](const httplib::Result& r) { return r && r->status == 200; };
    if (pick < 30) {  // a challenge sent: a new record
        Json c = {{"friendObjId", "seed" + std::to_string(rng() % kRecords)},
                  {"creatorObjId", me.user},
                  {"level", static_cast<int>(rng() % 18 + 1)},
                  {"ghost", filler}};
        return answered(http.Post("/1/objects/Challenges", session, c.dump(), "application/json"));
    } else if (pick < 55) {  // a race's result merged into the player's record
        // `n` is the client's own request count, so newWins grows from one merge to the next; for
        // n = 9 the record begins with 9 % 7 = 2, "[2,0,0]".
        Json u = {
            {"newWins", n}, {"winLossRecord", "[" + std::to_string(n % 7) + ",0,0]"}, {"notes", filler}};
        const std::string path = "/1/objects/userData/" + me.record;
        return answered(http.Put(path.c_str(), session, u.dump(), "application/json"));
    } else if (pick < 62) {  // the account's own fields
        return answered(http.Put("/1/users/me", session, Json{{"coins", n}}.dump(), "application/json"));
    } else if (pick < 90) {  // a friend looked up by id
        Json where = {{"myObjectId", "seed" + std::to_string(rng() % kRecords)}};
        const std::string path = "/1/objects/userData?where=" + backendtest::escape(where.dump());
        return answered(http.Get(path.c_str(), session));
    }
    const std::string path = "/1/objects/userData/" + me.record;  // the player's own record
    return answered(http.Get(path.c_str(), session));
}

// Sets up the store and the players, runs the load, lets the server idle and prints the figures.
// It throws when the setup or the load gives nothing to measure, and main turns that into exit
// code 1.
int run(double seconds) {
    const auto dir = backendtest::makeTempDir("qv-backend-load");
    {
        // The cheapest password hashing, since signing in is only part of the setup here.
        auto settings = backendtest::loopbackSettings(dir, kAppId, kApiKey, "min");
        backend::Server server(settings);
        const int port = server.start();
        seedUserData(dir / "backend.db3");

        std::vector<Player> players(kClients);
        // The players are made one after another, before the clock starts.
        for (int c = 0; c < kClients; ++c) {
            httplib::Client http("127.0.0.1", port);
            Json account = {{"email", "load" + std::to_string(c) + "@example.com"},
                            {"password", backend::base64Encode("load password")}};
            http.Post("/1/users", keys(), account.dump(), "application/json");
            auto in = http.Post("/1/login", keys(), account.dump(), "application/json");
            // The answer to creating the account is not looked at; a failure there shows up here,
            // as a sign-in that does not succeed.
            if (!in || in->status != 200) throw std::runtime_error("a bench player could not sign in");
            Json body = Json::parse(in->body);
            players[c].user = body["result"]["objectId"];
            players[c].token = body["result"]["sessionToken"];
            httplib::Headers session = keys();
            session.emplace("X-Nubix-Session-Token", players[c].token);
            // Made with the player's own session. Its objectId is kept because oneRequest
            // addresses the record by it, both to merge and to fetch.
            auto made = http.Post("/1/objects/userData", session,
                                  Json{{"myObjectId", players[c].user}, {"messages", "[]"}}.dump(),
                                  "application/json");
            if (!made || made->status != 200) throw std::runtime_error("a bench player's record was refused");
            players[c].record = Json::parse(made->body)["result"]["objectId"];
        }

        // SQLite names the write-ahead log after the database file, with "-wal" added.
        const auto wal = dir / "backend.db3-wal";
        std::atomic<bool> running{true};
        // Starts from the size after seeding and setup, so the largest size reported is at least
        // that.
        std::atomic<std::int64_t> walPeak{fileSize(wal)};
        std::thread sampler([&] {
            while (running) {
                // Only this thread writes the peak once it runs, so a separate load and store
                // cannot lose an update.
                walPeak = std::max(walPeak.load(), fileSize(wal));
                // A peak that comes and goes between two samples, 5 ms apart, is not seen.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        // One tally for each client, so the threads count without sharing anything.
        std::vector<Tally> tallies(kClients);
        const auto started = Clock::now();
        const auto until = started + std::chrono::duration<double>(seconds);
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c)
            clients.emplace_back([&, c] {
                httplib::Client http("127.0.0.1", port);
                http.set_keep_alive(true);
                http.set_tcp_nodelay(true);
                // Matches the limit used to sort the slow requests below, so a client that waits
                // in vain gives up after the same 10 s.
                http.set_read_timeout(kTimeoutSeconds, 0);
                httplib::Headers session = keys();
                session.emplace("X-Nubix-Session-Token", players[c].token);
                std::mt19937 rng(static_cast<unsigned>(c) + 1);
                // No request starts after the deadline, but one already under way is finished, so
                // the load can last longer than `seconds`.
                for (long n = 0; Clock::now() < until; ++n) {
                    const auto t0 = Clock::now();
                    const bool ok = oneRequest(http, session, players[c], rng, n);
                    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                    tallies[c].ms.push_back(ms);
                    // Sorted by time first: an error after 20 ms is failed, while anything that
                    // took 10,000 ms or more is timed out, even if a good answer came in the end.
                    if (ms >= kTimeoutSeconds * 1000.0)
                        ++tallies[c].timedOut;
                    else if (!ok)
                        ++tallies[c].failed;
                }
            });
        for (auto& t : clients) t.join();
        // Taken before the idle wait, so those three seconds do not lower the throughput.
        const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
        // Idle for a while, as between sessions: the log should be emptied.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The sampler runs through the idle time as well, then leaves its loop at the next check,
        // after at most about one sleep.
        running = false;
        sampler.join();

        std::vector<double> all;
        long timedOut = 0, failed = 0;
        for (auto& t : tallies) {
            all.insert(all.end(), t.ms.begin(), t.ms.end());
            timedOut += t.timedOut;
            failed += t.failed;
        }
        // Without this, the size minus one in pct would wrap around and all.back() would have no
        // element to return.
        if (all.empty()) throw std::runtime_error("no request was made");
        std::sort(all.begin(), all.end());
        auto pct = [&](double p) {
            // Rounded down to an element: with 2,000 latencies, p = 0.99 gives 0.99 * 1,999 =
            // 1,979.01, so element 1,979.
            return all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))];
        };
        const double mb = 1 << 20;
        // Printed while the server is still running: SQLite normally deletes the log when the last
        // connection closes, so its idle size has to be read inside this block.
        std::printf(
            "mixed load, %d clients, %.0f s (30%% creates, 25%% record merges, 7%% account merges, 38%% "
            "reads): %.0f requests/s, p50 %.2f ms, p99 %.2f ms, worst %.0f ms, %ld timed out (%d s), "
            "%ld failed; WAL largest %.1f MB, %.1f MB after 3 s idle; store %.1f MB\n",
            kClients, elapsed, static_cast<double>(all.size()) / elapsed, pct(0.5), pct(0.99), all.back(),
            timedOut, kTimeoutSeconds, failed, static_cast<double>(walPeak.load()) / mb,
            static_cast<double>(fileSize(wal)) / mb, static_cast<double>(fileSize(dir / "backend.db3")) / mb);
    }
    // Only after the block has ended, when the server no longer uses the files.
    std::filesystem::remove_all(dir);
    return 0;
}

}  // namespace

// Takes only [seconds], the time the load runs (default 15; a few minutes, e.g. 180, for a soak).
int main(int argc, char** argv) {
    double seconds = 15.0;
    // A result of -1 means go on, with `seconds` set or left at its default; 0 and 2 are exit
    // codes, for the help text and for a bad argument.
    if (int code = benchsupport::secondsArgument(argc, argv, "bench_backend_load", "the load runs", seconds);
        code >= 0)
        return code;
    try {
        return run(seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backend_load: %s\n", e.what());
        return 1;
    }
}

// Backend throughput over loopback: indexed object queries and the player search with 10,000 to
// 1,000,000 userData records from 8 concurrent clients, and sign-ins at the default Argon2id cost.
#include <httplib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cctype>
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

#include "backend/crypto.hpp"
#include "backend/database.hpp"
#include "backend/server.hpp"
#include "bench/backend/seconds_arg.hpp"
#include "tests/backend/loopback.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;

// The record count seedUserData writes by default. queryBench draws its ids below the same number,
// so each id it asks for exists in the store.
constexpr int kRecords = 10000;
constexpr int kClients = 8;
constexpr const char* kAppId = "bench";
constexpr const char* kApiKey = "bench-key";

using backendtest::escape;

// The running case's folder, so that main can remove it when a case stops early.
std::filesystem::path currentDir;
// The assignment yields currentDir itself, which is returned as a copy. One variable is enough
// because the cases run one after another and each removes its own folder when it ends normally.
std::filesystem::path tempDir() {
    return currentDir = backendtest::makeTempDir("qv-backend-bench");
}

// `cost` is the password hashing cost. The cases that do not measure sign-ins pass "min";
// loginBench passes "interactive".
backend::Settings settings(const std::filesystem::path& dir, const char* cost) {
    return backendtest::loopbackSettings(dir, kAppId, kApiKey, cost);
}

httplib::Headers keys() {
    return backendtest::keyHeaders(kAppId, kApiKey);
}

// What hammer measured. perSecond, p50 and p99 cover failed requests too, so they mean little
// unless `failures` is small.
struct Figures {
    double perSecond, p50, p99;
    long failures;
    double cpuPerRequest;  // µs of this process's CPU time (server and clients) for one request
};

// User plus system time of all the process's threads since it started. Only the difference of two
// calls is of use, as in hammer.
double cpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Runs `request` from kClients threads for `seconds`; latencies in milliseconds.
template <class MakeRequest>
Figures hammer(int port, double seconds, MakeRequest makeRequest) {
    // Each thread appends only to its own inner vector and the outer one keeps its size, so no
    // lock is needed while the threads run.
    std::vector<std::vector<double>> latencies(kClients);
    std::atomic<long> failures{0};
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    auto started = Clock::now();
    const double cpuStarted = cpuSeconds();
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            // Each thread has its own client and keeps its connection open, so the figures are not
            // dominated by connecting again for each request.
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            // The seed is the client's number, so each client draws the same sequence in every run
            // while the clients differ from one another.
            std::mt19937 rng(static_cast<unsigned>(c));
            // The deadline is checked only between requests. One begun just before it still runs
            // to its end, which is why the rate below is divided by the measured time and not by
            // `seconds`.
            while (Clock::now() < until) {
                auto t0 = Clock::now();
                bool ok = makeRequest(http, rng);
                // The time is recorded whether or not the request succeeded, so the number of
                // latencies is also the number of requests made.
                latencies[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                if (!ok) ++failures;
            }
        });
    // The vectors may be read only after every thread has ended.
    for (auto& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    const double cpu = cpuSeconds() - cpuStarted;
    std::vector<double> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    // A run without one answered request has no figures to give.
    if (all.empty()) throw std::runtime_error("no request was made in " + std::to_string(seconds) + " s");
    // Some failures are merely reported, but a run with nothing else would give the speed of
    // errors, so it throws and main ends the benchmark.
    if (failures.load() == static_cast<long>(all.size()))
        throw std::runtime_error("every one of the " + std::to_string(all.size()) + " requests failed");
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        // The index is rounded down: with 1,000 sorted latencies, p = 0.99 gives 0.99 * 999 =
        // 989.01 and so element 989.
        return all.empty() ? 0.0 : all[static_cast<std::size_t>(p * (all.size() - 1))];
    };
    // CPU seconds become microseconds per request: 24 s of CPU over 60,000 requests is 400 us.
    return {all.size() / elapsed, pct(0.5), pct(0.99), failures.load(), cpu * 1e6 / all.size()};
}

// Writes the records straight into the database file, without HTTP requests. The cases call it
// after the server has started and before hammer, so seeding is not part of the measured time.
void seedUserData(const std::filesystem::path& dbFile, int records = kRecords) {
    backend::Database db(dbFile);
    db.write([records](SQLite::Database& con) {
        // The name index takes its parts in no order; with SQLite's small default cache most of a million
        // records' inserts would write and read pages of the log again.
        con.exec("PRAGMA cache_size = -524288");
        // Prepared once and run for each record. The class is fixed in the text, and the five
        // placeholders take the values in the order of the bind call below.
        SQLite::Statement st(con,
                             "INSERT INTO objects(class, object_id, owner, data, created_at, updated_at) "
                             "VALUES('userData', ?, ?, ?, ?, ?)");
        for (int i = 0; i < records; ++i) {
            std::string user = "user" + std::to_string(i);
            // The owner and myObjectId are the same "userN", which queryBench looks up, and the
            // name is "RacerN", which searchBench looks up. The rank runs from 1 to 19: i = 18
            // gives 19 and i = 19 gives 1 again.
            Json data = {{"myObjectId", user},
                         {"name", "Racer" + std::to_string(i)},
                         {"email", "racer" + std::to_string(i) + "@example.com"},
                         {"messages", "[]"},
                         {"newWins", 0},
                         {"newLosses", 0},
                         {"rank", i % 19 + 1},
                         {"winLossRecord", "[0,0,0,0,0,0,0]"}};
            // Adding i to the clock spreads the times, since many records are inserted within one
            // millisecond.
            SQLite::bind(st, backend::newObjectId(), user, data.dump(),
                         static_cast<std::int64_t>(backend::nowMs() + i),
                         static_cast<std::int64_t>(backend::nowMs() + i));
            st.exec();
            // SQLite refuses new values for a statement that has been stepped and not reset, so
            // the next pass depends on this.
            st.reset();
        }
    });
}

// The game's player search: typed text escaped, any case, at most 20 answers, `$regex` on `name`,
// which the name index serves. The text is a player's whole name in a random case.
void searchBench(double seconds, int records) {
    auto dir = tempDir();
    {
        // The inner block ends the server's life before the folder with its database is removed.
        backend::Server server(settings(dir, "min"));
        int port = server.start();
        seedUserData(dir / "backend.db3", records);
        Figures q = hammer(port, seconds, [records](httplib::Client& http, std::mt19937& rng) {
            // The number stays below `records`, so at least one name matches. Short numbers match
            // more: among 10,000 records, "racer5" is contained in 1,111 names (5, 50 to 59, 500
            // to 599, 5000 to 5999), and the limit cuts the answer to 20.
            std::string name = "racer" + std::to_string(rng() % static_cast<unsigned>(records));
            // One random bit for each character decides its case; digits are left as they are by
            // toupper. The stored names begin with a capital, so the query needs the "i" option to
            // find them.
            for (char& c : name)
                if (rng() & 1) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            Json where = {{"name", {{"$regex", name}, {"$options", "i"}}}};
            auto r =
                http.Get(("/1/objects/userData?where=" + escape(where.dump()) + "&limit=20").c_str(), keys());
            // Status 200 is not enough: the result list must hold at least one object. The text
            // compared has no spaces, so it relies on the server writing compact JSON.
            return r && r->status == 200 && r->body.find("\"result\":[{") != std::string::npos;
        });
        std::printf(
            "player search ($regex on name, escaped, \"i\", limit 20), %d records, %d clients: %.0f "
            "requests/s, p50 %.2f ms, p99 %.2f ms, %ld failures, CPU %.0f us/request\n",
            records, kClients, q.perSecond, q.p50, q.p99, q.failures, q.cpuPerRequest);
    }
    std::filesystem::remove_all(dir);
}

// Patterns that crash, stall or exhaust a backtracking or POSIX matcher, each queried against one stored
// 1 MB text: the time of the whole request (median of 5), and whether it was answered or refused.
void hostilePatternsBench() {
    auto dir = tempDir();
    {
        backend::Server server(settings(dir, "min"));
        int port = server.start();
        httplib::Client http("127.0.0.1", port);
        // The password travels base64-encoded, in the same body for creating the account and for
        // signing in.
        Json account = {{"email", "hostile@example.com"}, {"password", backend::base64Encode("pw")}};
        http.Post("/1/users", keys(), account.dump(), "application/json");
        auto in = Json::parse(http.Post("/1/login", keys(), account.dump(), "application/json")->body);
        // The session token is added to a copy of the key headers. It is used to store the two
        // texts; the timed queries below send the keys alone.
        httplib::Headers session = keys();
        session.emplace("X-Nubix-Session-Token", in["result"]["sessionToken"].get<std::string>());
        std::string mixed(1 << 20, 'a');
        std::mt19937 rng(7);
        // The low bit picks 'a' or 'b'. With the fixed seed 7 the text is the same in every run,
        // so timings can be compared.
        for (auto& c : mixed) c = "ab"[rng() & 1];
        // Each text has a class to itself, so a query on a class tests its pattern against just
        // one text.
        http.Post("/1/objects/Same", session, Json{{"s", std::string(1 << 20, 'a')}}.dump(),
                  "application/json");
        http.Post("/1/objects/Mixed", session, Json{{"s", mixed}}.dump(), "application/json");
        // `cls` must be one of the two classes stored above. The patterns that end in b or x
        // cannot match a text of only 'a', nor those ending in c the a/b text, so a matcher cannot
        // stop early at a match. A DFA for the {12} pattern has to remember which of the last 13
        // letters were 'a', about 2^13 = 8,192 states; for {20} it is 2^21, about two million.
        struct Case {
            const char* what;
            const char* cls;
            const char* pattern;
        } cases[] = {
            {"nested repeats", "Same", "((a|b?){181}){181}"},
            {"huge count", "Same", "a{0,32767}"},
            {"quadratic", "Same", "(a|aa)*b"},
            {"nested stars", "Same", "(a*)*b"},
            {"counted star", "Same", "(.*){1,1000}x"},
            {"long count", "Same", "a{1000}"},
            {"many DFA states, random a/b text", "Mixed", "(a|b)*a(a|b){12}c"},
            {"more DFA states, random a/b text", "Mixed", "(a|b)*a(a|b){20}c"},
        };
        for (const auto& c : cases) {
            std::string path = std::string("/1/objects/") + c.cls +
                               "?where=" + escape(Json{{"s", {{"$regex", c.pattern}}}}.dump());
            std::vector<double> ms;
            std::string outcome;
            for (int i = 0; i < 5; ++i) {
                auto t0 = Clock::now();
                auto r = http.Get(path.c_str(), keys());
                // Taken before the body is parsed, so the time is the request's alone.
                ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                // With exceptions turned off, a body that is not JSON does not throw here.
                auto body = r ? Json::parse(r->body, nullptr, false) : Json();
                // Overwritten on each pass, so the line printed shows the fifth request's outcome
                // beside the median time of all five.
                outcome = !r                        ? "no answer"
                          : body.contains("result") ? "answered"
                                                    : "refused (" + body.value("error", "") + ")";
            }
            // After sorting, ms[2] is the median: 9, 4, 5, 30, 6 become 4, 5, 6, 9, 30 and give 6.
            std::sort(ms.begin(), ms.end());
            std::printf("hostile pattern, %s, %s over 1 MB: %.2f ms, %s\n", c.what, c.pattern, ms[2],
                        outcome.c_str());
        }
    }
    std::filesystem::remove_all(dir);
}

void queryBench(double seconds) {
    auto dir = tempDir();
    {
        backend::Server server(settings(dir, "min"));
        int port = server.start();
        seedUserData(dir / "backend.db3");
        Figures q = hammer(port, seconds, [](httplib::Client& http, std::mt19937& rng) {
            std::string id = "user" + std::to_string(rng() % kRecords);
            std::string path =
                "/1/objects/userData?where=" + escape(Json{{"myObjectId", {{"$eq", id}}}}.dump());
            auto r = http.Get(path.c_str(), keys());
            // The body must contain the id asked for, so an answer without the record counts as a
            // failure.
            return r && r->status == 200 && r->body.find(id) != std::string::npos;
        });
        std::printf(
            "indexed userData query, %d records, %d clients: %.0f requests/s, p50 %.2f ms, p99 %.2f ms, "
            "%ld failures, CPU %.0f us/request\n",
            kRecords, kClients, q.perSecond, q.p50, q.p99, q.failures, q.cpuPerRequest);
    }
    std::filesystem::remove_all(dir);
}

void loginBench(double seconds) {
    auto dir = tempDir();
    {
        // The only case with the "interactive" cost, because here the password hashing is what is
        // measured.
        backend::Server server(settings(dir, "interactive"));
        int port = server.start();
        httplib::Client http("127.0.0.1", port);
        Json account = {{"email", "bench@example.com"},
                        {"password", backend::base64Encode("bench password")}};
        http.Post("/1/users", keys(), account.dump(), "application/json");
        // Built once, and shared by reference: hammer joins its threads before it returns, so the
        // string outlives their use of it. All the clients sign in to this one account.
        std::string body = account.dump();
        Figures l = hammer(port, seconds, [&body](httplib::Client& c, std::mt19937&) {
            auto r = c.Post("/1/login", keys(), body, "application/json");
            return r && r->body.find("sessionToken") != std::string::npos;
        });
        std::printf(
            "login at the default Argon2id cost (interactive), %d clients: %.1f logins/s, p50 %.1f ms, "
            "p99 %.1f ms, %ld failures\n",
            kClients, l.perSecond, l.p50, l.p99, l.failures);
    }
    std::filesystem::remove_all(dir);
}

// `run` is a plain function pointer, so a lambda in the table below may not capture anything; the
// record counts are written into the lambdas instead.
struct Case {
    const char* name;
    void (*run)(double seconds);
};

// The table's order is the order of a run without case names. "search" picks the entries whose
// names begin with "search-", so a new size needs only that prefix. The hostile case ignores the
// seconds, as it makes a fixed number of requests.
const Case kCases[] = {
    {"query", queryBench},
    {"search-10k", [](double s) { searchBench(s, 10000); }},
    {"search-100k", [](double s) { searchBench(s, 100000); }},
    {"search-1m", [](double s) { searchBench(s, 1000000); }},
    {"hostile", [](double) { hostilePatternsBench(); }},
    {"login", loginBench},
};

void usage(std::FILE* to) {
    std::fprintf(to, "usage: bench_backend [seconds] [case ...]  (seconds each case runs, default 3; cases:");
    for (const auto& c : kCases) std::fprintf(to, " %s", c.name);
    std::fprintf(to, ", or search for the three search sizes; default all)\n");
}

}  // namespace

// Takes [seconds] and case names: anything else, a Google Benchmark flag among them, is refused, not read
// as 0 s or skipped.
int main(int argc, char** argv) {
    double seconds = 3.0;
    std::vector<const Case*> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return usage(stdout), 0;
        // Seconds are accepted only as the first argument: "5 query" works, while "query 5" ends
        // with 5 as an unknown argument.
        if (i == 1 && benchsupport::readSeconds(argv[i], seconds)) continue;
        bool known = false;
        // The loop goes on after a match because "search" stands for several entries. A name given
        // twice is added twice and runs twice.
        for (const auto& c : kCases)
            if (arg == c.name || (arg == "search" && std::string(c.name).rfind("search-", 0) == 0)) {
                chosen.push_back(&c);
                known = true;
            }
        if (!known) {
            std::fprintf(stderr, "bench_backend: unknown argument '%s'\n", argv[i]);
            return usage(stderr), 2;
        }
    }
    if (chosen.empty())
        for (const auto& c : kCases) chosen.push_back(&c);
    try {
        // The first case that throws ends the whole run; those after it are not started.
        for (const Case* c : chosen) c->run(seconds);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_backend: %s\n", e.what());
        std::error_code ec;
        // By now unwinding has destroyed the case's server. The error_code form does not throw, so
        // a folder that cannot be removed still leads to exit code 1, and an empty path, when no
        // folder was made, removes nothing.
        std::filesystem::remove_all(currentDir, ec);
        return 1;
    }
}

// Time of one save after a record race: dbPush of the whole progress and the three ghost rows of the level.
// Target: at most 5 ms per save.
// Also dbPushWithGhost, which writes both in one transaction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/save/save_store.hpp"

namespace {

using namespace qv;

// A 90-second run: the recorder takes a row pair about every 0.105 race seconds.
Json ghostRun(bool second) {
    Json run = Json::array();
    for (int i = 0; i < 860; ++i) {
        double t = std::round(i * 10.5) / 100;
        if (second)
            run.push_back({{"r", std::round(i * 3.7) / 10},
                           {"b", std::round(i * 71.3) / 10},
                           {"f", std::round(i * 70.9) / 10},
                           {"a", 1},
                           {"m", i % 2}});
        else
            run.push_back({{"t", t},
                           {"x", std::round(i * 125.3) / 10},
                           {"y", -std::round((i % 40) * 35.1) / 10},
                           {"j", 0},
                           {"g", false}});
    }
    return run;
}

// range(0): how many race styles of the level already hold a record (1 = only the one raced).
void BM_SaveAfterRecord(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-save-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::path dir = pattern;
    Settings settings = defaultSettings();
    Globals g;
    g.email = "bench@example.com";
    g.password = "bench password";
    std::vector<PlayerEntry> players;
    for (int i = 0; i < 5; ++i)
        players.push_back({"player" + std::to_string(i) + "@example.com",
                           "$argon2id$v=19$m=65536,t=2,p=1$abc$def", "Player" + std::to_string(i), "true",
                           Json::object()});
    g.collectTable.playerTable = players;
    for (auto& r : g.records) r.a = 42.5;
    SaveStore store(g, settings, dir);
    if (!store.createDatabase())
        state.SkipWithError("createDatabase failed");  // also makes the verifier once
    Json samples = ghostRun(false), samples2 = ghostRun(true), car = Json::array({2, 5, 3, 1});
    const RaceStyle styles[] = {RaceStyle::Mirror, RaceStyle::Invert, RaceStyle::Rotation};
    for (int i = 1; i < state.range(0); ++i) store.writeGhostRecord(7, styles[i - 1], samples, samples2, car);

    for (auto _ : state) {
        g.CURRENCY += 10;
        if (!store.dbPush() || !store.writeGhostRecord(7, RaceStyle::Normal, samples, samples2, car)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveAfterRecord)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The results' save of a record race: the save record and the level's ghost rows in one transaction.
// Four styles stored, 90-second runs. Target: at most 5 ms.
void BM_DbPushWithGhost(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-save-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::path dir = pattern;
    Settings settings = defaultSettings();
    Globals g;
    g.email = "bench@example.com";
    for (auto& r : g.records) r.a = 42.5;
    SaveStore store(g, settings, dir);
    if (!store.createDatabase()) state.SkipWithError("createDatabase failed");
    Json samples = ghostRun(false), samples2 = ghostRun(true), car = Json::array({2, 5, 3, 1});
    for (RaceStyle s : {RaceStyle::Mirror, RaceStyle::Invert, RaceStyle::Rotation})
        store.writeGhostRecord(7, s, samples, samples2, car);
    for (auto _ : state) {
        g.CURRENCY += 10;
        if (!store.dbPushWithGhost(7, RaceStyle::Normal, samples, samples2, car)) {
            state.SkipWithError("save failed");
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DbPushWithGhost)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

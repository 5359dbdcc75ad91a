// The results scene `raceFinished` built to its first frame after a race: a Red holo race with a new
// record, and a Grand Prix leg with its scoreboard. Target: at most 20 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/catalogues.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "results/results_scene.hpp"

namespace {

using namespace qv;

// An empty scene to stand in for the race: the loop needs somewhere to leave the results for, and
// this costs next to nothing to build.
class Stub : public engine::Scene {};

std::unique_ptr<engine::testing::Harness> makeHarness() {
    auto h = std::make_unique<engine::testing::Harness>();
    shell::resetShellState();
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    // The reset comes before the catalogues are filled, since assigning fresh globals afterwards
    // would wipe them.
    globals() = Globals();
    Globals& g = globals();
    setPaintCatalogues(g);
    setRankAndLetterCatalogues(g);
    g.collectTable.firstTimeRaceFinished = true;
    (void)saveStore().createDatabase();
    g.email = "bench@example.com";
    (void)saveStore().createDatabase();
    auto& scenes = engine::SceneManager::current();
    scenes.setRecycleOnSceneChange(true);
    results::registerResultsScene();
    scenes.registerScene("game", [] { return std::make_unique<Stub>(); });
    return h;
}

// A 90-second run of ghost rows, as the race leaves them.
void handOver(Globals& g, int level) {
    g.currentLevel = level;
    g.levelTime = 88.5;
    g.ghostTable = Json::array();
    g.ghostTable2 = Json::array();
    // Row i of one table pairs with row i of the other. The last row, i = 859, has t = 85.9 and x
    // = 8590, which stays inside the 88.5 of levelTime.
    for (int i = 0; i < 860; ++i) {
        g.ghostTable.push_back({{"t", 0.1 * i}, {"x", 10.0 * i}, {"y", 5}, {"j", 0}, {"g", 0}});
        g.ghostTable2.push_back({{"r", 0}, {"b", i}, {"f", i}, {"a", 1}, {"m", 0}});
    }
    g.carColor = g.carWheel = g.carDecal = 1;
    g.coinsCollected = 40;
}

void BM_ResultsFirstFrame(benchmark::State& state) {
    auto h = makeHarness();
    Globals& g = globals();
    const bool grandPrix = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        engine::composer::gotoScene("game");
        h->frames(1);
        // Fresh records on each pass, so that a time kept from an earlier pass cannot stop this
        // one from being a record again.
        g.records = defaultRecords();
        g.holoRace = g.redHolo = !grandPrix;
        g.bossLevel = g.selfGhostRace = grandPrix;
        g.ghostBossLevel = 1;
        // The levelTime of 88.5 beats all three holo times and the bossTime of 90, so both
        // variants end in a win.
        g.holo1Time = 90;
        g.holo2Time = 91;
        g.holo3Time = 95;
        g.bossTime = 90;
        g.challengeData.raceStyle = "Normal";
        handOver(g, grandPrix ? 6 : 3);
        state.ResumeTiming();
        engine::composer::gotoScene("raceFinished");
        h->frames(1);
        state.PauseTiming();
        // Drops the ghost a pass may have left waiting, off the clock, so that none carries over
        // into the next pass.
        progressSync().dropPendingGhost();
        state.ResumeTiming();
    }
    state.SetLabel(grandPrix ? "Grand Prix leg" : "holo race");
}
BENCHMARK(BM_ResultsFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

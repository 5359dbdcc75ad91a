// The level select with full progress: building the scene to its first frame, and opening its busiest cup
// popup (every race live and marked, poses running) and Grand Prix bracket (four legs raced).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/game_harness.hpp"
#include "select/level_select.hpp"

namespace {

// Sets the flags through lists of pointers, so the caller's globals are changed in place. It must
// run before the level select is built, because the scene is measured with this progress already
// there.
void fullProgress(qv::Globals& g) {
    auto& t = g.collectTable;
    t.firstTimeLevelSelect = true;
    for (auto* f :
         {&t.trek1BlueUnlock, &t.trek1WhiteUnlock, &t.trek2RedUnlock, &t.trek3RedUnlock, &t.trek4RedUnlock,
          &t.level9RedUnlock, &t.level18RedUnlock, &t.redGP1First, &t.red1GPComplete, &t.red1GPCompleteTemp})
        *f = true;
    for (auto* table : {&g.levelLockTable, &g.modeLockTable, &g.holoLockTable})
        for (auto& r : *table) r.a = r.b = r.c = r.d = r.e = r.f = r.g = r.h = r.i = r.j = r.k = true;
    t.redGP1 = qv::GrandPrixTimes{20.5, 31.25, 44.125, 50.0625, 21, 30, 45, 49};
    g.name = "Somebody With A Long Name";
}

// gameHarness replaces the globals with fresh ones, so the progress has to be written after it;
// the other way round, the benchmarks would measure an empty save.
std::unique_ptr<engine::testing::Harness> makeHarness() {
    auto h = qv::bench::gameHarness();
    qv::globals().localPlayHard = true;
    fullProgress(qv::globals());
    qv::select::registerLevelSelectScene();
    qv::bench::stubScene("menu");
    return h;
}

// Looks the scene up afresh on each call and dereferences the cast unchecked, so levelSelect must
// already have been entered when this is called.
qv::select::LevelSelect& scene() {
    return *dynamic_cast<qv::select::LevelSelect*>(engine::SceneManager::current().scene("levelSelect"));
}

void BM_LevelSelectToFirstFrame(benchmark::State& state) {
    auto h = makeHarness();
    for (auto _ : state) {
        engine::composer::gotoScene("levelSelect");
        h->frames(1);
        // Leaving is not timed. The menu gets a frame first so that levelSelect is no longer the
        // current scene, and then it is removed, which makes the next pass create it from nothing
        // instead of showing it again.
        state.PauseTiming();
        engine::composer::gotoScene("menu");
        h->frames(1);
        engine::composer::removeScene("levelSelect");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LevelSelectToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_BusiestCupPopup(benchmark::State& state) {
    auto h = makeHarness();
    engine::composer::gotoScene("levelSelect");
    // The scene is built and settled once, outside the loop, so only the popup and one frame are
    // timed.
    h->frames(2);
    for (auto _ : state) {
        scene().showCupPopup(1, 1);
        h->frames(1);
        state.PauseTiming();
        // Each pass must take its popup away again, or they would pile up and later passes would
        // measure more than one. The frame after it lets the removal settle before the clock
        // restarts.
        if (auto* p = h->find(qv::select::kCupPopup)) p->removeSelf();
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BusiestCupPopup)->Unit(benchmark::kMillisecond);

void BM_GrandPrixPopup(benchmark::State& state) {
    auto h = makeHarness();
    engine::composer::gotoScene("levelSelect");
    h->frames(2);
    for (auto _ : state) {
        scene().grandPrixPopup(1, 1);
        h->frames(1);
        state.PauseTiming();
        // The bracket is looked up by name because the scene keeps no handle here; if it is not
        // found, the removal is simply skipped.
        if (auto* p = h->find(qv::select::kGrandPrixPopup)) p->removeSelf();
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GrandPrixPopup)->Unit(benchmark::kMillisecond);

// Practice with its 18 cells, then Solo Race over it; the Developer Circuit grid.
void BM_PracticeWithSoloRace(benchmark::State& state) {
    auto h = makeHarness();
    // Set after makeHarness, which resets the globals, and before the scene is entered.
    qv::globals().collectTable.firstTimePractice = true;
    engine::composer::gotoScene("levelSelect");
    h->frames(2);
    for (auto _ : state) {
        scene().showPractice();
        // Both popups open before the single frame, so the figure is the cost of the two together.
        scene().showSoloRace(2);
        h->frames(1);
        state.PauseTiming();
        // The upper popup goes first, then the one beneath it.
        if (auto* p = h->find(qv::select::kSoloRacePopup)) p->removeSelf();
        if (auto* p = h->find(qv::select::kPracticePopup)) p->removeSelf();
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PracticeWithSoloRace)->Unit(benchmark::kMillisecond);

void BM_DeveloperCircuitPopup(benchmark::State& state) {
    auto h = makeHarness();
    qv::globals().collectTable.firstTimeDeveloper = true;
    engine::composer::gotoScene("levelSelect");
    h->frames(2);
    for (auto _ : state) {
        scene().showDeveloperCircuit();
        h->frames(1);
        state.PauseTiming();
        if (auto* p = h->find(qv::select::kDeveloperPopup)) p->removeSelf();
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeveloperCircuitPopup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

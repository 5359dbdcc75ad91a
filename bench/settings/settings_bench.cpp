// Building each scene of the settings area, from the scene change to its first drawn frame: create, show,
// one frame and its headless drawing at 960 x 640. The trophy room is built with everything unlocked (65
// tiles and five cars in their finishes), its heaviest form.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/state/catalogues.hpp"
#include "app/state/globals.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "settings/settings_scenes.hpp"

namespace {

void everythingUnlocked(qv::Globals& g) {
    qv::setPaintCatalogues(g);
    qv::setRankAndLetterCatalogues(g);
    auto& c = g.collectTable;
    c.colorsUnlocked = 25;
    c.decalsUnlocked = 20;
    c.wheelsUnlocked = 20;
    c.car1Unlock = c.car3Unlock = c.car5Unlock = 1;
    c.firstTimeUnlocks = true;
    c.gotAllFirst = true;
    // Each car in another finish: flame, ghosted, colour cycle, gold with a decal, pixelate on flame wheels.
    const int colours[] = {21, 25, 24, 20, 3};
    const int decals[] = {5, 1, 2, 3, 19};
    const int wheels[] = {8, 2, 20, 4, 14};
    for (int car = 1; car <= 5; ++car) {
        g.carTable(car).CAR_COLOR = colours[car - 1];
        g.carTable(car).DECAL = decals[car - 1];
        g.carTable(car).WHEEL = wheels[car - 1];
    }
}

// Each build starts from a fresh engine, so nothing the renderer made for the last build is reused: the
// figure is what a player waits for on entering the scene.
void buildScene(benchmark::State& state, const char* name) {
    for (auto _ : state) {
        state.PauseTiming();
        auto harness = std::make_unique<engine::testing::Harness>();
        auto& scenes = engine::SceneManager::current();
        qv::settings::registerSettingsScenes();
        scenes.registerScene("blank", [] { return std::make_unique<engine::Scene>(); });
        everythingUnlocked(qv::globals());
        scenes.gotoScene("blank");
        harness->frames(1);
        state.ResumeTiming();

        scenes.gotoScene(name);
        harness->frames(1);
        harness->engine().render();

        state.PauseTiming();
        if (engine::composer::currentName() != name) state.SkipWithError("the scene did not open");
        harness.reset();
        state.ResumeTiming();
    }
}

// The same build on an engine that has shown the scene before (its pictures and texts already made), as
// on every entry after the first.
void buildSceneAgain(benchmark::State& state, const char* name) {
    engine::testing::Harness harness;
    auto& scenes = engine::SceneManager::current();
    qv::settings::registerSettingsScenes();
    scenes.registerScene("blank", [] { return std::make_unique<engine::Scene>(); });
    everythingUnlocked(qv::globals());
    scenes.gotoScene(name);
    harness.frames(1);
    for (auto _ : state) {
        state.PauseTiming();
        scenes.gotoScene("blank");
        harness.frames(1);
        scenes.removeScene(name);
        state.ResumeTiming();
        scenes.gotoScene(name);
        harness.frames(1);
        harness.engine().render();
    }
}

void BM_BuildGameSettings(benchmark::State& state) {
    buildScene(state, "gameSettings");
}
void BM_BuildUnlockables(benchmark::State& state) {
    buildScene(state, "unlockables");
}
void BM_BuildEndCredits(benchmark::State& state) {
    buildScene(state, "endCredits");
}
void BM_BuildGameSettingsAgain(benchmark::State& state) {
    buildSceneAgain(state, "gameSettings");
}
void BM_BuildUnlockablesAgain(benchmark::State& state) {
    buildSceneAgain(state, "unlockables");
}
void BM_BuildEndCreditsAgain(benchmark::State& state) {
    buildSceneAgain(state, "endCredits");
}

BENCHMARK(BM_BuildGameSettings)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BuildUnlockables)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BuildEndCredits)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BuildGameSettingsAgain)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BuildUnlockablesAgain)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_BuildEndCreditsAgain)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();

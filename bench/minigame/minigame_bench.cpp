// Building the scene `miniGame` from its module load: the store file read, the sounds loaded, the three
// layers built; and the same with its first frame drawn headless. Target: 20 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/state/globals.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "minigame/mini_game_scene.hpp"
#include "minigame/mini_game_store.hpp"

namespace {

class Blank : public engine::Scene {};

void build(benchmark::State& state, bool withFrame) {
    engine::testing::Harness harness;
    qv::globals().email = "bench@example.com";
    qv::minigame::miniGameUtilities().loadPlayerInfo();  // the account's file exists, as after a first visit
    auto& scenes = harness.engine().scenes();
    scenes.registerScene("blank", [] { return std::make_unique<Blank>(); });
    qv::minigame::registerMiniGameScene();
    scenes.gotoScene("blank");
    harness.frames(1);
    for (auto _ : state) {
        scenes.gotoScene(qv::minigame::kSceneName);
        if (withFrame) harness.frames(1);
        state.PauseTiming();
        if (scenes.currentName() != qv::minigame::kSceneName)
            state.SkipWithError("the scene was not entered");
        scenes.gotoScene("blank");
        scenes.removeScene(qv::minigame::kSceneName);  // the next entry loads the module afresh
        harness.frames(1);
        state.ResumeTiming();
    }
    qv::globals().email = std::string(1, '0');  // not a literal assignment: GCC 12 misreads it as an overlap
}

void BM_BuildMiniGame(benchmark::State& state) {
    build(state, false);
}
void BM_BuildMiniGameAndFirstFrame(benchmark::State& state) {
    build(state, true);
}
BENCHMARK(BM_BuildMiniGame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMiniGameAndFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

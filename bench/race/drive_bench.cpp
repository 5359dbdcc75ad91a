// One race frame with the gas held, after GO, on every level: logic and physics alone, and with the frame
// drawn headless.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/launch/race_setup.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"

namespace {

// A race of `level` past its GO with the gas held for two seconds.
std::unique_ptr<engine::testing::Harness> racing(int level) {
    auto h = qv::race::newRaceHarness();
    qv::launch::applyRaceSetup({.level = level, .seed = 1}, qv::globals());
    engine::composer::gotoScene("game");
    for (int i = 0; i < 2000 && qv::race::currentActivity() != qv::RaceActivity::Running; ++i) h->frames(1);
    h->touch("gasButton", engine::TouchPhase::Began, 1);
    h->frames(120);
    return h;
}

void BM_RaceFrameGasHeld(benchmark::State& state) {
    auto h = racing(static_cast<int>(state.range(0)));
    for (auto _ : state) h->frames(1);
    h->touch("gasButton", engine::TouchPhase::Ended, 1);
}
BENCHMARK(BM_RaceFrameGasHeld)->DenseRange(1, 18)->Unit(benchmark::kMicrosecond);

void BM_RaceFrameGasHeldDrawn(benchmark::State& state) {
    auto h = racing(static_cast<int>(state.range(0)));
    for (int i = 0; i < 3; ++i) h->frames(1), h->engine().render();  // pictures decoded and uploaded once
    for (auto _ : state) {
        h->frames(1);
        h->engine().render();
    }
}
BENCHMARK(BM_RaceFrameGasHeldDrawn)->DenseRange(1, 18)->Unit(benchmark::kMicrosecond);

}  // namespace

// Opening the pause menu (target: 20 ms) and "The Choice" over it, on a running level-3 race.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/launch/race_setup.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "race/pause_menu.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"

namespace {

std::unique_ptr<engine::testing::Harness> running(int level) {
    auto h = qv::race::newRaceHarness();
    qv::launch::applyRaceSetup({.level = level, .seed = 1}, qv::globals());
    engine::composer::gotoScene("game");
    for (int i = 0; i < 2000 && qv::race::currentActivity() != qv::RaceActivity::Running; ++i) h->frames(1);
    h->frames(60);
    return h;
}

// Open, then Resume (not timed), so that every round opens a fresh menu.
void BM_PauseMenuOpens(benchmark::State& state) {
    auto h = running(3);
    auto& race = *qv::race::currentRace();
    for (auto _ : state) {
        qv::race::pauseGame(race);
        state.PauseTiming();
        qv::race::resumeGame(race);
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PauseMenuOpens)->Unit(benchmark::kMillisecond);

void BM_TheChoiceOpens(benchmark::State& state) {
    auto h = running(3);
    qv::globals().collectTable.gotAllFirst = true;
    qv::globals().collectTable.choiceChecked = true;
    auto& race = *qv::race::currentRace();
    for (auto _ : state) {
        state.PauseTiming();
        qv::race::pauseGame(race);
        state.ResumeTiming();
        qv::race::restartGame(race);  // shows the dialog and nothing else
        state.PauseTiming();
        qv::race::resumeGame(race);
        h->frames(1);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TheChoiceOpens)->Unit(benchmark::kMillisecond);

}  // namespace

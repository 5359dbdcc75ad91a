// Opening a tutorial dialog over the running tutorial (target: 20 ms, as the pause menu's), the layout the
// welcome dialog and every lesson use.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/launch/race_setup.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"

namespace {

void BM_TutorialDialogOpens(benchmark::State& state) {
    auto h = qv::race::newRaceHarness();
    qv::launch::applyRaceSetup({.level = 1, .kind = qv::launch::RaceKind::Tutorial, .seed = 1},
                               qv::globals());
    engine::composer::gotoScene("game");
    h->advance(1000);  // the welcome dialog is up: tap through both intro dialogs
    h->advance(600);
    h->tap("bgBlurTutorialTalk");
    h->frames(1);
    h->tap("bgBlurTutorialTalk");
    h->frames(1);
    auto& g = qv::globals();
    for (auto _ : state) {
        g.displayTalk("Tutorial", "Great Job!\n\n\nLearning to control Gravity is key.");
        state.PauseTiming();
        h->advance(1600);
        h->tap("bgBlurTutorialTalk");
        h->frames(1);
        if (!g.tutorialGroup.expired()) state.SkipWithError("the dialog did not close");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TutorialDialogOpens)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);  // each round also runs 1.6 s of race

}  // namespace

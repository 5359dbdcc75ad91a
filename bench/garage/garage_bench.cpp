// The garage's entry (create, show and its first frame) and one Up switch (the preview and the stat panel
// rebuilt, and its frame), headless at 960 x 640, with and without drawing the frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/nubix/mod_nubix.hpp"
#include "app/state/globals.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/closed_port.hpp"
#include "engine/testing/harness.hpp"
#include "garage/garage_scene.hpp"

namespace {

class Blank : public engine::Scene {};

std::unique_ptr<engine::testing::Harness> garageReady() {
    auto h = std::make_unique<engine::testing::Harness>();
    qv::nubix.init({"http://127.0.0.1:" + std::to_string(engine::testing::closedPort()), "bench"});
    qv::Globals& g = qv::globals();
    qv::setPaintCatalogues(g);
    g.collectTable.firstTimeGarage = true;
    g.collectTable.car1Unlock = g.collectTable.car3Unlock = g.collectTable.car5Unlock = 1;
    g.collectTable.colorsUnlocked = 25;
    g.car2Table.CAR_COLOR = 3;
    g.car3Table.DECAL = 19;
    g.car4Table.WHEEL = 8;
    g.car5Table.DECAL = 7;
    auto& scenes = engine::SceneManager::current();
    qv::garage::registerGarageScene();
    scenes.registerScene("menu", [] { return std::make_unique<Blank>(); });
    engine::composer::gotoScene("menu");
    h->frames(1);
    return h;
}

void BM_CreateAndShow(benchmark::State& state) {
    auto h = garageReady();
    for (auto _ : state) {
        engine::composer::gotoScene("garage");
        h->frames(1);
        if (state.range(0)) h->engine().render();  // headless frames skip drawing unless asked
        state.PauseTiming();
        if (engine::composer::currentName() != "garage") state.SkipWithError("the garage did not open");
        engine::composer::gotoScene("menu");
        engine::composer::removeScene("garage", true);  // the next entry builds it anew
        h->frames(1);
        state.ResumeTiming();
    }
}
// Argument 1: the frame is also drawn by the headless software renderer (a window draws on the GPU).
BENCHMARK(BM_CreateAndShow)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_UpSwitch(benchmark::State& state) {
    auto h = garageReady();
    engine::composer::gotoScene("garage");
    h->frames(30);
    auto* garage = dynamic_cast<qv::garage::GarageScene*>(engine::SceneManager::current().scene("garage"));
    if (!garage) {
        state.SkipWithError("no garage");
        return;
    }
    for (auto _ : state) {
        garage->up();
        h->frames(1);
        if (state.range(0)) h->engine().render();
        state.PauseTiming();
        h->frames(20);  // the slides end between switches, as they would between a player's taps
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UpSwitch)->ArgName("drawn")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

BENCHMARK_MAIN();

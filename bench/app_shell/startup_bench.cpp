// The shell's start-up to the first frame of `menu`, offline, with a stored local account.
// Headless frames cost no waiting, so the fixed delays of the sequence add only their frames' work.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/save/save_store.hpp"
#include "app/shell/startup.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/closed_port.hpp"
#include "engine/testing/harness.hpp"
#include "menu/menu.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace {

void storeLocalAccount(const qv::Settings& settings, const std::string& documents) {
    qv::Globals g;
    qv::SaveStore store(g, settings, documents);
    (void)store.createDatabase();
    g.email = "bench@example.com";
    g.password = "pw";
    g.collectTable.onlineAccount = false;
    g.collectTable.playerTable = std::vector<qv::PlayerEntry>{
        {.e = g.email, .p = std::nullopt, .n = "Bench", .u = "false", .extra = qv::Json::object()}};
    (void)store.createDatabase();
    (void)store.dbPush();
    (void)store.dbPushSpecial();
}

void BM_StartUpToMenu(benchmark::State& state) {
    qv::Settings settings = qv::defaultSettings();
    settings.verifierCost = "min";
    settings.appId2 = "http://127.0.0.1:" + std::to_string(engine::testing::closedPort());
    for (auto _ : state) {
        // The engine and the stored files are set up untimed; the shell's start-up is what counts.
        state.PauseTiming();
        auto harness = std::make_unique<engine::testing::Harness>();
        storeLocalAccount(settings, harness->engine().paths().documents);
        state.ResumeTiming();

        qv::menu::registerMenuScene();
        qv::placeholder::registerPlaceholderScenes();
        qv::shell::main(settings);
        int frames = 0;
        while (engine::composer::currentName() != "menu" && frames < 600) {
            harness->frames(1);
            ++frames;
        }
        harness->frames(1);  // the menu's first frame
        if (engine::composer::currentName() != "menu") state.SkipWithError("start-up did not reach the menu");

        state.PauseTiming();
        harness.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToMenu)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();

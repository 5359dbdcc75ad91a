// The time to build one account scene and draw its first frame: its module load, create and show (the
// pictures, buttons, fields and, for the store, the sign-up's opening dialog). Target: 20 ms each.
#include <benchmark/benchmark.h>

#include <memory>

#include "accounts/accounts.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "app/state/settings.hpp"
#include "engine/native/alert.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/closed_port.hpp"
#include "engine/testing/harness.hpp"

namespace {

class Blank : public engine::Scene {};

void buildScene(benchmark::State& state, const char* name) {
    qv::Settings settings = qv::defaultSettings();
    settings.verifierCost = "min";
    settings.appId2 = "http://127.0.0.1:" + std::to_string(engine::testing::closedPort());
    engine::testing::Harness harness;
    qv::appSettings() = settings;
    qv::globals() = qv::Globals();
    qv::nubix.init({settings.appId2, settings.apiKey2});
    auto& scenes = engine::SceneManager::current();
    qv::accounts::registerAccountScenes();
    scenes.registerScene("blank", [] { return std::make_unique<Blank>(); });
    scenes.registerScene("menu", [] { return std::make_unique<Blank>(); });
    engine::composer::gotoScene("blank");
    harness.frames(1);
    for (auto _ : state) {
        engine::composer::gotoScene(name);
        harness.frames(1);
        harness.engine().render();  // headless frames draw nothing unless asked
        if (engine::composer::currentName() != name) state.SkipWithError("the scene did not show");

        state.PauseTiming();
        engine::composer::gotoScene("blank");
        harness.frames(1);
        engine::composer::removeScene(name);  // the next build loads its module afresh
        // The connection test finds no backend and says so: those alerts must not pile up.
        for (const auto& a : engine::native::openAlerts()) engine::native::cancelAlert(a.handle);
        harness.frames(1);
        qv::globals().collectTable.onlineAccount = false;
        state.ResumeTiming();
    }
}

void BM_Login(benchmark::State& state) {
    buildScene(state, "login");
}
void BM_GameStore(benchmark::State& state) {
    buildScene(state, "gameStore");
}
void BM_ForgotPassword(benchmark::State& state) {
    buildScene(state, "forgotpassword");
}
void BM_Register(benchmark::State& state) {
    buildScene(state, "register");
}

BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForgotPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Register)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A headless engine with the race registered, as start-up leaves it: the shell state sized to the content
// area, a fresh shared table, scenes recycled on change and an empty stand-in for the menu a race returns
// to. The race's tests, its benchmarks and the rivals tool start from it (they link engine_testing).
#pragma once

#include <memory>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "race/race_scene.hpp"

namespace qv::race {

inline std::unique_ptr<engine::testing::Harness> newRaceHarness(
    const engine::testing::HarnessOptions& options = {}) {
    struct StubMenu : engine::Scene {};
    auto h = std::make_unique<engine::testing::Harness>(options);
    shell::resetShellState();
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    globals() = Globals();
    globals().ratio = s.H / s.W;
    engine::SceneManager::current().setRecycleOnSceneChange(true);
    registerRaceScene();
    engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<StubMenu>(); });
    return h;
}

}  // namespace qv::race

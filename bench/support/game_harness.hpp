// The set-up every game benchmark starts from: a fresh harness, the shell state sized to the content area,
// fresh globals, scenes recycled on change, and a stand-in scene for the ones a benchmark does not build.
#pragma once

#include <memory>
#include <string>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

namespace qv::bench {

class StubScene : public engine::Scene {};

inline std::unique_ptr<engine::testing::Harness> gameHarness() {
    auto h = std::make_unique<engine::testing::Harness>();
    shell::resetShellState();
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    globals() = Globals();
    engine::SceneManager::current().setRecycleOnSceneChange(true);
    return h;
}

// Registers `name` as an empty scene.
inline void stubScene(const std::string& name) {
    engine::SceneManager::current().registerScene(name, [] { return std::make_unique<StubScene>(); });
}

}  // namespace qv::bench

// The restart scenes: the old race goes whole, the pause, a freshly built race, and a change away in between.
#include "tests/app_shell/shell_fixture.hpp"

#include "app/shell/overlays.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::shelltest {
namespace {

class ShellRestart : public ShellTest {};

TEST_F(ShellRestart, ConstructionRemovesTheOldRaceClock) {
    shell::registerRestartScenes();
    int ticks = 0;
    shell::shellState().myTimer = engine::runtime::addEnterFrame([&](const engine::FrameEvent&) { ++ticks; });
    h->frames(2);
    ASSERT_EQ(ticks, 2);
    engine::composer::gotoScene("restart");
    h->frames(3);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(shell::shellState().myTimer, 0u);
}

TEST_F(ShellRestart, LeavingBeforeTheWaitCancelsTheChangeToGame) {
    shell::registerRestartScenes();
    auto& scenes = engine::SceneManager::current();
    int builds = 0;
    scenes.registerScene("game", [&] { return ++builds, std::make_unique<engine::Scene>(); });
    scenes.registerScene("menu", [] { return std::make_unique<engine::Scene>(); });
    engine::composer::gotoScene("restart");
    h->advance(3000);
    engine::composer::gotoScene("menu");
    h->advance(6000);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(builds, 0);
}

TEST_F(ShellRestart, TheTwoStepVariantGoesThroughRestart3) {
    shell::registerRestartScenes();
    auto& scenes = engine::SceneManager::current();
    scenes.registerScene("game", [] { return std::make_unique<engine::Scene>(); });
    engine::composer::gotoScene("restart2");
    h->advance(1600);
    EXPECT_EQ(scene(), "restart3");
    h->advance(2100);
    EXPECT_EQ(scene(), "game");
}

}  // namespace
}  // namespace qv::shelltest

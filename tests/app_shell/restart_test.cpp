// The restart scenes: the old race goes whole, the pause, a freshly built race, and a change away in between.
#include "app/shell/overlays.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "menu/menu.hpp"
#include "race/race_context.hpp"
#include "race/race_scene.hpp"
#include "tests/app_shell/shell_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::shelltest {
namespace {

// Shared way into a running race for the pause menu test; the other tests register the restart
// scenes themselves and never start the game.
class ShellRestart : public ShellTest {
  protected:
    // Start-up into the placeholder menu, then its test race.
    void intoRace() {
        // The default account is a local one, so start-up goes to the menu without a login.
        storeAccount({});
        startGame();
        // The menu opens by 1770 ms and its show has closed the overlay about 700 ms later, so at
        // 2600 ms the play button can be reached.
        advanceTo(2600);
        // No backend is started, so the connection test fails and leaves this alert to be answered
        // first.
        ASSERT_TRUE(answer("Network Connection", 1));
        ASSERT_TRUE(h->tap(menu::names::kPlay));
        h->advance(2000);
        ASSERT_EQ(scene(), "game");
    }
};

// Timeline from the tap: still "game" at 2400 ms, "restart" by 2600, still "restart" at 9300 (2600
// + 1500 + 5200), and "game" again by 9600. The overlay covers the whole stretch until the new
// race shows.
TEST_F(ShellRestart, PauseMenuRestartBuildsANewRaceAfterTheWait) {
    intoRace();
    auto& scenes = engine::SceneManager::current();
    // A mark on the old race's context: the new one is made fresh (a pointer may come back from the heap).
    ASSERT_TRUE(race::currentRace());
    race::currentRace()->portalSequence = -7;

    // The pause menu opens only while the race runs.
    for (int i = 0; i < 2000 && race::currentActivity() != RaceActivity::Running; ++i) h->frames(1);
    // A shake opens the pause menu, and the frame after it lets the restart button be found.
    h->shake();
    h->frames(1);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    h->advance(2400);
    EXPECT_EQ(scene(), "game");
    EXPECT_TRUE(h->isShown(shell::kBackgroundBlurName)) << "the race-loading overlay stands";
    h->advance(200);
    EXPECT_EQ(scene(), "restart");
    h->advance(1500 + 5200);
    EXPECT_FALSE(scenes.isLoaded("game")) << "the old race went whole";
    EXPECT_EQ(scene(), "restart");
    EXPECT_TRUE(h->isShown(shell::kBackgroundBlurName)) << "the overlay stays over the blank scene";
    h->advance(300);
    EXPECT_EQ(scene(), "game");
    h->advance(600);
    ASSERT_TRUE(race::currentRace());
    EXPECT_NE(race::currentRace()->portalSequence, -7) << "built anew";
    EXPECT_FALSE(h->isShown(shell::kBackgroundBlurName)) << "the new race's show closes the overlay";
}

// Going to "restart" has to remove the listener whose id is in myTimer and set that id to 0.
// Otherwise the old race's clock would go on ticking with no race behind it.
TEST_F(ShellRestart, ConstructionRemovesTheOldRaceClock) {
    shell::registerRestartScenes();
    int ticks = 0;
    shell::shellState().myTimer = engine::runtime::addEnterFrame([&](const engine::FrameEvent&) { ++ticks; });
    h->frames(2);
    ASSERT_EQ(ticks, 2);
    // Two ticks were counted so far. A listener still in place would bring that to 5 over the next
    // three frames.
    engine::composer::gotoScene("restart");
    h->frames(3);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(shell::shellState().myTimer, 0u);
}

// Leaves at 3000 ms, well inside the wait, then runs on to 9000 ms, when an uncancelled change
// would long have come.
TEST_F(ShellRestart, LeavingBeforeTheWaitCancelsTheChangeToGame) {
    shell::registerRestartScenes();
    auto& scenes = engine::SceneManager::current();
    int builds = 0;
    // Counts how often the scene is built, which shows a change to "game" even if the menu were
    // current again afterwards.
    scenes.registerScene("game", [&] { return ++builds, std::make_unique<engine::Scene>(); });
    scenes.registerScene("menu", [] { return std::make_unique<engine::Scene>(); });
    engine::composer::gotoScene("restart");
    h->advance(3000);
    engine::composer::gotoScene("menu");
    h->advance(6000);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(builds, 0);
}

// "restart2" gives way to "restart3" within 1600 ms and that to "game" within another 2100. Bare
// scenes will do, since only the current name is checked.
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

// The game's start: every scene, start-up, then the command line's steps.
#include "src/game_start.hpp"

#include "accounts/accounts.hpp"
#include "app/shell/start_steps.hpp"
#include "app/shell/startup.hpp"
#include "garage/garage_scene.hpp"
#include "menu/menu.hpp"
#include "minigame/mini_game_scene.hpp"
#include "race/car_set_down.hpp"
#include "race/race_scene.hpp"
#include "results/results_scene.hpp"
#include "select/level_select.hpp"
#include "select/showcase.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::game {

// Registers the scenes, runs start-up through shell::main, then hands over the steps that are to
// follow it. Scenes come first so that start-up and the steps can go to them by name. A step left
// empty or unset is skipped, except that the car places are passed on even when there are none.
bool startGame(const Settings& settings, const StartSteps& steps, std::string* why) {
    garage::registerGarageScene();
    minigame::registerMiniGameScene();
    qv::settings::registerSettingsScenes();
    race::registerRaceScene();
    accounts::registerAccountScenes();
    menu::registerMenuScene();
    select::registerLevelSelectScene();
    results::registerResultsScene();
    shell::main(settings);
    if (!steps.scene.empty()) shell::goToSceneAfterStartUp(steps.scene);
    race::setCarDownAfterGo(steps.carSetDowns);
    if (steps.race) launch::startRaceAfterStartUp(*steps.race);
    // The one step that can fail here. The scene, car places and race are already handed over by
    // then, but the results fixture and the taps are not.
    if (!steps.selectPopup.empty() && !select::showPopupAfterStartUp(steps.selectPopup, why)) return false;
    if (auto fixture = settings.value("resultsFixture")) results::enterResultsFixtureAfterStartUp(*fixture);
    if (!steps.taps.empty()) shell::tapInTurn(steps.taps);
    return true;
}

}  // namespace qv::game

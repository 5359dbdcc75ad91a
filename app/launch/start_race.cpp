// Entering the race of a set-up, and the command line's race after start-up.
#include <memory>

#include "app/launch/race_setup.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/frame_hooks.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::launch {

namespace {
bool gEarnTheChoice = false;
}  // namespace

void startRace(const RaceSetup& setup, double fadeMs) {
    applyRaceSetup(setup, globals());
    auto& scenes = engine::SceneManager::current();
    if (scenes.currentName() == "game") {
        shell::gotoFade("restart", fadeMs);
        return;
    }
    if (scenes.isLoaded("game")) scenes.removeScene("game");
    shell::gotoFade("game", fadeMs);
}

void earnTheChoiceForTheStartRace(bool on) {
    gEarnTheChoice = on;
}

void startRaceAfterStartUp(const RaceSetup& setup) {
    auto id = std::make_shared<engine::FrameHooks::Id>(0);
    *id = engine::FrameHooks::instance().add(engine::FramePhase::EnterFrame, [setup, id](double) {
        const std::string now = engine::composer::currentName();
        if (now != "login" && now != "menu") return;
        engine::FrameHooks::instance().remove(*id);
        // After the sign-in read the save file, so the read does not undo it.
        if (gEarnTheChoice) globals().collectTable.gotAllFirst = globals().collectTable.choiceChecked = true;
        startRace(setup);
    });
}

}  // namespace qv::launch

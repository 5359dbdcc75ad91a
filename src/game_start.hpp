// The game's start, shared by the executable and the tests that start it the way the screenshot script
// does: every scene registered, the start-up sequence, then the command line's own steps.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/launch/race_setup.hpp"
#include "app/state/settings.hpp"
#include "engine/display/geometry.hpp"

namespace qv::game {

struct StartSteps {
    std::string scene;                      // --scene: go there once start-up has decided
    std::optional<launch::RaceSetup> race;  // --race
    std::vector<engine::Vec2> carSetDowns;  // --car-at, in turn
    std::string selectPopup;                // --select-popup
    std::vector<std::string> taps;          // --tap, in turn
};

// Registers every scene and runs start-up with `settings`, then the steps. False, with why, when a step
// names something the game does not have.
bool startGame(const Settings& settings, const StartSteps& steps, std::string* why);

}  // namespace qv::game

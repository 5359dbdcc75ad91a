// "The Choice": once every first place is won, the player picks the gravity a race starts in. The level
// select asks it before every race but the boss levels'; the results scene asks it for its next race.
#pragma once

#include <functional>
#include <string>

#include "app/state/globals.hpp"
#include "engine/display/group.hpp"

namespace qv::select {

// The choice is earned (`gotAllFirst` and `choiceChecked`) and the level is not 9 or 18.
bool theChoiceApplies(const Globals& g);

// The gravity a pick sets ("norm" or "zero") and what it writes: the gravity chosen for `currentLevel`
// (`LevelLibrary::chooseGravity`) and `playingOpp` (true when the pick is against the level's own gravity).
void applyTheChoice(Globals& g, const std::string& gravity);

// Shows the popup on top of `parent`. `busy` is the scene's tap guard (it must outlive the popup): a pick
// while it is set is swallowed; otherwise the popup goes, the pick is applied, `picked(gravity)` runs and
// the guard is cleared. There is no close button: the launch waits for a pick.
engine::GroupPtr showTheChoice(engine::Group& parent, bool& busy,
                               std::function<void(const std::string&)> picked);

inline constexpr const char* kTheChoiceName = "theChoice";
inline constexpr const char* kChoiceNormal = "choiceNormal";
inline constexpr const char* kChoiceZero = "choiceZero";

}  // namespace qv::select

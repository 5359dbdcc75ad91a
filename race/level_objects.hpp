// The level objects: one class per kind (race/objects/), made through the maker table and built inside
// create through the race's hooks (`levelObjects` after the coins, `beforeCar` just before the player's
// car); with them the flip cycles and the tutorial dialogs. This header gathers them for the rule files.
#pragma once

#include "race/dialogs.hpp"
#include "race/flips.hpp"
#include "race/objects/boss_enemies.hpp"
#include "race/objects/boulders.hpp"
#include "race/objects/bridges.hpp"
#include "race/objects/cannons.hpp"
#include "race/objects/checkpoints.hpp"
#include "race/objects/finish.hpp"
#include "race/objects/furniture.hpp"
#include "race/objects/gates.hpp"
#include "race/objects/level_object.hpp"
#include "race/objects/object_parts.hpp"
#include "race/objects/portals.hpp"
#include "race/objects/switches.hpp"
#include "race/objects/tutorial_sensors.hpp"
#include "race/race_context.hpp"

namespace qv::race {

// Installs the kinds, the flips and the dialogs into every race (called once at start-up, by
// registerRaceScene).
void registerLevelObjects();

}  // namespace qv::race

// The race's module load: physics settings, level data, Xtreme factor, layout patches, gravity mode, the
// race-field reset, the car records and stats, and the race's display groups.
#pragma once

#include <optional>
#include <string>

#include "race/race_context.hpp"

namespace qv::race {

// The race's Xtreme factor for an Xtreme level and a circuit tier (1 Red, 2 Blue, 3 White): the shared
// table's `xtremeFactor` (levels above 10 keep level 10's); 1 with Xtreme off; nullopt when the stored
// factor stays (Xtreme on, no tier).
std::optional<double> raceXtremeFactor(std::optional<int> extremeLevel, int tier);
// The race's tier from the holo flags and the boss ghost's circuit (0: none).
int raceTier(const Globals& g);

// Fills a fresh context for the race the shared table describes. False, with the reason in `error`, when
// the level's data cannot be loaded.
bool moduleLoad(RaceContext& ctx, std::string* error);

// Each race looks clamped values up in catalogues: a looks number out of range takes entry 1.
int lookIndex(std::optional<int> value, int count, const char* what);

}  // namespace qv::race

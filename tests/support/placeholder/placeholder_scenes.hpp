// Stand-in scenes for tests that link only some of the game's scenes: a `raceFinished` showing the race's
// time, and the `garage` and `endCredits` the results lead to (the real ones win when registered first).
#pragma once

namespace qv::placeholder {

// Registers each placeholder whose name no real scene has taken yet.
void registerPlaceholderScenes();

// Names of the stand-in results' controls, for the harness.
inline constexpr const char* kResultsMenuButton = "resultsMenuButton";
inline constexpr const char* kResultsTime = "resultsTime";
inline constexpr const char* kResultsLaps = "resultsLaps";

}  // namespace qv::placeholder

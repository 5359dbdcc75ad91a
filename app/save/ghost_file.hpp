// Recorded runs: the run files of the recorded rivals (`aiGhostFile`) and the checks every ghost's two
// sample lists pass before a race replays them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/state/json_fields.hpp"

namespace qv {

// One row of each list: `t x y j g` (time, position, jump state, gravity side) and `r b f a m` (body and
// wheel rotations, alpha, gas state).
struct GhostSample {
    double t = 0, x = 0, y = 0, j = 0, g = 0;
};
struct GhostSample2 {
    double r = 0, b = 0, f = 0, a = 0, m = 0;
};

struct GhostRun {
    std::vector<GhostSample> samples;
    std::vector<GhostSample2> samples2;
    Json ghostTable = Json::array(), ghostTable2 = Json::array();  // the checked lists, as JSON rows
    std::optional<double> timeComplete;
    // Developer files only.
    std::optional<int> carSelection, carColor, carWheel, carDecal;
};

struct GhostResult {
    std::optional<GhostRun> run;
    std::string error;  // why the run was refused, naming the file when there is one
    explicit operator bool() const { return run.has_value(); }
};

// The run kinds and the run numbers each has.
bool isRunKind(const std::string& kind);
int runCount(const std::string& kind);  // 6, 4 for the boss kinds, 1 for "developer", 0 unknown
// The rivals' kind of a holo or mode race from its circuit and mode flags ("normalRed", "mirror", ...);
// empty when the flags name no circuit.
std::string holoRunKind(bool red, bool blue, bool white, bool mirror, bool invert, bool rotation);

// The path of a run file under the documents folder, built only from a level 1-18, a known kind and a run
// number in its range; empty otherwise.
std::string aiGhostPath(int level, const std::string& kind, int run);

inline constexpr std::size_t kMaxRunFileBytes = 4u << 20;
inline constexpr std::size_t kMaxGhostRows = 50000;  // over 80 minutes of race clock: no race is that long

// Reads and checks "ais/<level>/<kind>/<run>.txt" from `documents` (the game's documents folder when
// empty): at most 4 MiB, both lists JSON text of JSON rows, row keys finite numbers, equal lengths, 1 to
// 50,000 rows, `t` never falling, `TimeComplete` finite and above 0, car fields (when there) whole numbers.
GhostResult readAiGhostFile(int level, const std::string& kind, int run, const std::string& documents = {});

// The same row checks for a ghost handed over in memory (a friend's challenge package, a save file, a
// developer run): each list may be the list itself or its JSON text.
GhostResult checkGhostLists(const Json& list1, const Json& list2);

}  // namespace qv

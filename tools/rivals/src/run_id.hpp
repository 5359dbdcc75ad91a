// The recorded rivals' catalogue: which runs the archive holds and what one recorded run carries.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rivals {

// One run of one kind on one level.
struct RunId {
    int level = 0;
    std::string kind;
    int run = 0;
};

// The kinds in archive order, and how many runs each has.
const std::vector<std::string>& runKinds();
int runsOf(const std::string& kind);
// Boss battles (levels 9 and 18) have no boss-kind runs.
bool hasRuns(int level, const std::string& kind);

// Every run the archive holds, in archive order: level 1-18, then kind, then run number.
std::vector<RunId> allRuns();
// "ais/<level>/<kind>/<n>.txt"
std::string memberName(const RunId& id);

// The developer's car, written into its files.
struct CarPreset {
    int selection = 3, color = 1, wheel = 20, decal = 1;
};

// A gravity gate's switch of the race's gravity (a race against the level's own gravity): when, where,
// which gate (0 the one at the smaller x) and the gravity the car came out with ("norm", "zeroGravity").
struct GateSwitch {
    double t = 0, x = 0, y = 0;
    int gate = 0;
    std::string mode;
};

// What one finished race hands over at `raceFinished`.
struct Recording {
    bool ok = false;
    std::string why;                       // why it is not ok (did not finish, paused, restarted...)
    double levelTime = 0;                  // the race's `levelTime`
    std::string ghostTable;                // JSON text of the race's first sample list
    std::string ghostTable2;               // and of its second
    std::optional<CarPreset> car;          // developer runs only
    int frames = 0;                        // frames the recording ran, from the race's entry to the hand-over
    int coins = 0;                         // the Rezur coins the car picked up on the way
    bool bossBeaten = false;               // a boss battle: the boss was beaten before the hand-over
    bool stopped = false;                  // not ok: stopped at the order's `stopAfterSeconds`, still racing
    int laps = 0;                          // the race's lap count
    std::string startMode;                 // the gravity the race started in ("norm", "zeroGravity")
    std::vector<GateSwitch> gateSwitches;  // every switch of gravity on the way (finished or not)
};

}  // namespace rivals

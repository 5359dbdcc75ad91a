/*
 * Crosses levels with kinds to build the fixed catalogue of runs, and derives each run's archive
 * path from its fields.
 */
#include "run_id.hpp"

#include "levels/level_facts.hpp"

namespace rivals {

const std::vector<std::string>& runKinds() {
    static const std::vector<std::string> kinds = {"normalRed", "normalBlue", "normalWhite", "mirror",
                                                   "invert",    "rotation",   "bossRed",     "bossBlue",
                                                   "bossWhite", "developer"};
    return kinds;
}

int runsOf(const std::string& kind) {
    if (kind == "developer") return 1;
    if (kind.rfind("boss", 0) == 0) return 4;
    // Any other name, even an unknown one, gets 6.
    return 6;
}

bool hasRuns(int level, const std::string& kind) {
    return !(kind.rfind("boss", 0) == 0 && qv::isBossLevel(level));
}

std::vector<RunId> allRuns() {
    std::vector<RunId> out;
    // An ordinary level yields 6*6 + 3*4 + 1 = 49 runs, a boss level 37.
    for (int level = 1; level <= 18; ++level)
        for (const std::string& kind : runKinds())
            if (hasRuns(level, kind))
                for (int n = 1; n <= runsOf(kind); ++n) out.push_back({level, kind, n});
    return out;
}

// Also keys the levers table, so a changed format would no longer match existing rows.
std::string memberName(const RunId& id) {
    return "ais/" + std::to_string(id.level) + "/" + id.kind + "/" + std::to_string(id.run) + ".txt";
}

}  // namespace rivals

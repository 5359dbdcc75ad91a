// The time each run is graded to, from its level's star times (`a` tightest to `c` loosest; the mode kinds
// `d` tightest to `f` loosest).
#pragma once

#include <optional>

#include "app/state/progress.hpp"
#include "run_id.hpp"

namespace rivals {

struct Band {
    double target = 0, low = 0, high = 0;
    bool holds(double t) const { return t >= low && t <= high; }
};

// Ladder kinds: an even ladder over the kind's span, run 1 the slowest, each run within 3 % of its step;
// boss kinds: evenly inside their span; the developer: under the tightest. Nullopt when the level's star
// times are missing.
std::optional<Band> bandFor(const RunId& id, const qv::StarThresholds& stars);

// The kinds graded as a ladder of six steps (the others: the bosses inside a span, the developer under it).
bool isLadderKind(const std::string& kind);

}  // namespace rivals

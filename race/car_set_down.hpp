// `quorvex --car-at X,Y`: the car set down at given points of a running race, for screenshots.
#pragma once

#include <vector>

#include "engine/display/geometry.hpp"

namespace qv::race {

// `--car-at X,Y` (repeatable): every race sets its car down, still, at each point in turn, a second of
// running race apart, the first a second after GO (a cut-scene that holds the car does not count), so that
// a screenshot can show a place the car would take long to reach. Empty: off.
void setCarDownAfterGo(const std::vector<engine::Vec2>& points);

}  // namespace qv::race

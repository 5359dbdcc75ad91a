// The star times the results scene judges a run by, set against the autopilot's time on a level.
#pragma once

#include <string>

namespace levelgen {

// "2 stars (a 40.0 s, b 48.0 s, c 56.0 s)": how many of the level's normal-style star times the given
// race time beats (a star needs a time strictly below its threshold), with the thresholds.
std::string starVerdict(int level, double seconds);

}  // namespace levelgen

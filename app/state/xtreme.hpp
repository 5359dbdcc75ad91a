// The Xtreme factor: how much faster than their recorded runs the rivals race at an Xtreme level.
#pragma once

namespace qv {

enum class XtremeCircuit { Red = 1, Blue = 2, White = 3 };

// The factor by which the rivals' recorded times are multiplied: 1 at level 0 (Xtreme off) and below;
// levels above 10 keep level 10's factors, so entering Xtreme 11 never brings the rivals back to normal
// speed after the progress was reset for it.
double xtremeFactor(int level, XtremeCircuit circuit);

}  // namespace qv

// Whether a gravity gate bars the room at its place: a car flying in zero gravity must not get round it.
#pragma once

#include <string>

#include "track.hpp"

namespace levelgen {

struct GateRect {
    double x = 0, y = 0;  // the picture's middle
    double imageW = 0;    // the picture's width: the two sensors stand at its edges
    double height = 0;    // the sensors' height, floor to ceiling
    double sensorW = 0;   // each sensor's width
};

// The widest gap (px) a car can pass through above or below a gate.
inline constexpr double kGatePassGap = 100;

// Empty when each of the gate's sensors has room for a car and, with `spanRoom`, reaches the rock above
// and below (within `kGatePassGap`); otherwise what is wrong, in words.
std::string gateFault(const Track& t, const GateRect& g, bool spanRoom = true);

}  // namespace levelgen

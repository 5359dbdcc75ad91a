// The drivability check: a car like the player's, on a simple autopilot, in a headless physics world.
#pragma once

#include <string>

#include "track.hpp"

namespace levelgen {

struct DriveResult {
    bool ok = false;
    double seconds = 0;
    std::string summary;
};

DriveResult driveLevel(const Track& t);

}  // namespace levelgen

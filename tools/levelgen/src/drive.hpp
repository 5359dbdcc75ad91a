// The drivability check: a car like the player's, on a simple autopilot, in a headless physics world.
#pragma once

#include <filesystem>
#include <string>

#include "track.hpp"

namespace levelgen {

struct DriveResult {
    bool ok = false;
    double seconds = 0;
    std::string summary;
};

// Drives the level's committed data under `root` (levels/data).
DriveResult driveLevel(const Track& t, const std::filesystem::path& root);

}  // namespace levelgen

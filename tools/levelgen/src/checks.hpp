// The checks a level's data must pass before it ships.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "track.hpp"

namespace levelgen {

struct CheckReport {
    std::vector<std::string> errors;
    std::vector<std::string> notes;  // pictures owed by the asset tool and the like: reported, not failed
};

// Checks the data files of level `n` under `root` (levels/data/...) and, when given, the geometry it
// was built from.
CheckReport checkLevel(int n, const std::filesystem::path& root, const Track* track);

}  // namespace levelgen

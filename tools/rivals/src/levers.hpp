// The levers of each run: the car's stat levels, its surge fill and the driving choices, kept in the
// committed table tools/rivals/runs.json so that re-recording needs no search.
#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "autopilot.hpp"
#include "run_id.hpp"

namespace rivals {

struct Levers {
    std::array<int, 5> stats{12, 12, 12, 12, 16};  // Speed, Boost, Weight, Accel, Grip levels 1-25
    int surges = 0;                                // 0-6
    DrivingChoices driving;
};

// The starting point of a run's levers: skill rising with the kind's band and the run number.
Levers startingLevers(const RunId& id);

// Reads the table (member name -> levers); a missing file is an empty table, a broken one throws naming
// the fault. Values out of range are refused, never clamped quietly.
std::map<std::string, Levers> readLeversTable(const std::filesystem::path& file);
// One run's levers as the table writes them (JSON on one line; levers at rest left out).
std::string leversText(const Levers& levers);
// Writes the table with one run a line, in archive order.
std::string leversTableText(const std::map<std::string, Levers>& table);

}  // namespace rivals

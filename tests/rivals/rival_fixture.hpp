// Recorded runs for the rivals' tests: a real race of level 1 driven to the finish, its run files and
// archives made from it, and the race as the game's tests enter it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/launch/race_setup.hpp"
#include "app/state/globals.hpp"
#include "engine/testing/harness.hpp"
#include "run_id.hpp"

namespace qv::rivaltest {

// What a finished race handed over.
struct Recorded {
    double levelTime = 0;
    Json rows1 = Json::array(), rows2 = Json::array();  // the two sample lists, closing row included
};

// Level 1 with car 2 and a new car's stats, driven round both laps by a closed-loop driver in a headless
// engine of its own (recorded once per process). Fails the test when the race does not finish.
const Recorded& levelOneRun();

// A run file of that run with its clock scaled by `k` (below 1 the rows only come closer); developer
// files carry the developer's car.
std::string memberText(const Recorded& run, double k, bool developer = false);
// `memberText` again from edited lists.
std::string memberText(const Json& rows1, const Json& rows2, double timeComplete, bool developer = false);

// An archive of exactly these members, made with the engine's zip.
void writeArchive(const std::filesystem::path& zip, const std::map<std::string, std::string>& members);

// A headless engine with the race scene and a stub menu, as start-up registers them.
std::unique_ptr<engine::testing::Harness> raceHarness();

}  // namespace qv::rivaltest

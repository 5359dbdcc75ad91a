// The archive check: `quorvex_rivals --check [--archive PATH] [--levels LIST]`. The archive holds exactly
// the catalogue's runs; each passes the race's own reader, replays over its level as the race builds it,
// and lands in its band of the level's star times.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/state/progress.hpp"
#include "check_course.hpp"

namespace rivals {

struct CheckOptions {
    std::vector<int> levels;  // whose runs are read, replayed and banded; empty: all 18 (the names always)
    // The archive is a part holding just `levels` (a quick check's recording): only their names are
    // required, and any other member is extra.
    bool part = false;
    // The star times the bands are taken from; unset: the game's own table.
    std::optional<std::vector<qv::StarThresholds>> starTable;
    // Courses already built (a caller checking many archives); unset: built here for the levels read.
    const std::vector<Course>* courses = nullptr;
};

struct CheckFailure {
    int level = 0;  // 0: the archive as a whole
    std::string kind;
    int run = 0;
    std::string why;
    // "level 3 normalRed 4: misses checkpoint 2" or "archive: extra member \"x\""
    std::string line() const;
};

struct CheckReport {
    std::vector<CheckFailure> failures;
    int runsChecked = 0;  // members read and replayed
    bool ok() const { return failures.empty(); }
};

CheckReport checkArchive(const std::filesystem::path& zip, const CheckOptions& options = {});

// The bands of one level: `times[kind][run - 1]` of the runs that were read; failures for those that miss.
struct LevelTimes {
    int level = 0;
    std::vector<std::pair<std::string, std::vector<std::optional<double>>>> kinds;
};
std::vector<CheckFailure> checkBands(const LevelTimes& times, const qv::StarThresholds& stars);

// A folder of its own under the system's temporary folder, removed whatever happens (`dir` empty when it
// could not be made).
struct TempFolder {
    std::filesystem::path dir;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// "1,4-6" as levels 1, 4, 5, 6 (sorted, each once); empty with `error` set when it is not such a list.
std::vector<int> parseLevelList(const std::string& text, std::string& error);

// Where the build writes the archive: ais.zip in the game's resource folder.
std::filesystem::path defaultArchive();

// args: what follows the program name, starting with "--check". Prints one line per failure and a summary;
// 0 only when everything holds, 1 on a failure, 2 on a bad command line.
int runCheckCommand(const std::vector<std::string>& args);

}  // namespace rivals

// The tool's commands; each takes the whole argument list and reads the options it knows.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "levers.hpp"
#include "recorder.hpp"

namespace rivals {

// Options every command shares, and the value after an option ("--jobs 4").
std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& name);
// "2,4" as 2, 4 (each part read as a whole number, 0 where it is none).
std::vector<int> numberList(const std::string& list);
std::filesystem::path rootOption(const std::vector<std::string>& args);
// --jobs N (1-64, 1 without it) and --levels A,B (empty without it: every level).
int jobsOption(const std::vector<std::string>& args);
std::set<int> levelsOption(const std::vector<std::string>& args);
// The levers table the value after `option` names (the tree's tools/rivals/runs.json without one), with
// its path in `file`; nothing, and the reason printed, when it cannot be read or, unless `mayBeMissing`
// (a table being written anew), is not there.
std::optional<std::map<std::string, Levers>> leversOption(const std::vector<std::string>& args,
                                                          const std::string& option,
                                                          std::filesystem::path& file,
                                                          bool mayBeMissing = false);

// The drive check: every level (or --level N) raced through the driver with car 1, default stats and the
// pedal held; fails when a level does not finish. Prints each level's time and star verdict.
int runDriveCommand(const std::vector<std::string>& args);
// The player's drive (--drive --player [--levels A,B] [--cars 2,4] [--seeds 1,2] [--style S] [--tutorial]
// [--stats S,B,W,A,G]):
// the player's driver on each level with the starter cars (every stat at level 1), in Normal and the
// circuit's mode style; fails when a race does not finish within the level's loosest star or, where
// rivals are raced, no quicker than the slowest of them.
int runPlayerDriveCommand(const std::vector<std::string>& args);
// The Choice's drive (--drive --choice [--levels A,B | --level N] [--player [--cars 2,4] [--seeds 1,2]]):
// each level that offers "The Choice" raced against its own gravity through its gravity gates; fails
// when a race does not finish or does not pass between its gates (`judgeChoiceRace`).
int runChoiceDriveCommand(const std::vector<std::string>& args);
// What a Choice race did at its gates: the passages of the stretch between them by the gate it came in by
// (0 the gate at the smaller x), the times it went in and back out by the same gate, and what is wrong
// (empty: finished, every lap's passage made, each gate switching gravity both ways).
struct ChoiceVerdict {
    std::array<int, 2> passages{};
    int turnsBack = 0;
    std::string fault;
};
ChoiceVerdict judgeChoiceRace(const Recording& r);
// The circuit's mode style beside Normal: Mirror on the first (levels 1-6), Invert on the second, Rotation
// on the third.
Style circuitMode(int level);
// The car a player brings to the level's circuit, as stat levels (Speed, Boost, Weight, Accel, Grip):
// nothing on the first circuit, whose starter cars have every stat at level 1.
std::optional<std::array<int, 5>> circuitCar(int level);

// Records the catalogue's runs and writes the archive to --out.
int runRecordCommand(const std::vector<std::string>& args);

// Completes the levers table (--write-levers FILE, default tools/rivals/runs.json): every run of the
// catalogue the table lacks gets its starting levers; the runs it holds are kept.
int runWriteLeversCommand(const std::vector<std::string>& args);

// The levers search (--search [--jobs N] [--levels] [--kinds] [--runs] [--levers FILE] [--no-memo]
// [--full-races]): each run's skill found by bisection against its band's target, written into the levers
// table; fails naming every run that cannot reach its band. Its workers share the races they have run
// (--no-memo: not); a race is stopped once it is slower than its run needs (--full-races: none).
int runSearchCommand(const std::vector<std::string>& args);
// The check of an archive (--check --rerecord [--archive PATH] [--levels] [--jobs N] [--levers FILE]), then
// its runs of those levels recorded afresh from the levers and compared with its members byte for byte.
int runRerecordCheck(const std::vector<std::string>& args);
// The star times' calibration (--calibrate [--jobs N] [--levels A,B]): each level's plain and mode
// reference times from the driver's quickest runs, printed as the star table's two lists.
int runCalibrateCommand(const std::vector<std::string>& args);
// The levers of one skill -10..25 (the search's one dimension): 1-25 the car's stat levels with the
// surges, start and zero-gravity cruise that go with them; 0 and below the skill-13 car driven slower.
Levers leversForSkill(int skill);

// The recording itself: `jobs` worker processes record `runs` with their levers (a run missing from the
// table starts from its starting levers); the archive is written only when every run was recorded.
// Returns what went wrong, one line per run naming its level, kind and run number; empty on success.
struct RecordJob {
    std::vector<RunId> runs;
    std::map<std::string, Levers> table;
    int jobs = 1;
    std::filesystem::path root, out;
    std::function<void(const RunId&, RaceOrder&)> adjust;  // tests: change a run's order before it is raced
    bool checkBands = true;  // each run's time in its band, the developer's the fastest of its level
    // Writes the runs that recorded and leaves out the rest, each named (the build's last resort: a game
    // that lacks some rivals still races the others).
    bool partial = false;
};
std::vector<std::string> recordArchive(const RecordJob& job, std::string& summary);

}  // namespace rivals

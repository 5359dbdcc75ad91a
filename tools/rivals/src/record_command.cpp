// Recording the catalogue: worker processes (one engine each) record the runs, the parent gathers the
// members in archive order and writes the archive. The same build gives the same bytes whatever --jobs:
// each run starts from a fresh engine and shared table, and nothing else reaches it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "app/state/globals.hpp"
#include "archive.hpp"
#include "bands.hpp"
#include "commands.hpp"
#include "levers.hpp"
#include "member.hpp"
#include "recorder.hpp"
#include "workers.hpp"

namespace rivals {

namespace {

// Empty parts are dropped, so "1,,2" gives two entries and an empty string gives none. For the
// filters below, an empty list means no filter at all.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string part; std::getline(in, part, ',');)
        if (!part.empty()) out.push_back(part);
    return out;
}

std::string runLabel(const RunId& id) {
    return "level " + std::to_string(id.level) + ", kind " + id.kind + ", run " + std::to_string(id.run);
}

// Replaces the whole file. Binary mode keeps the line ends as the text has them on every platform.
void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// Races one run with its levers from the table (or its starting levers).
Recording raceRun(const RecordJob& job, const RunId& id) {
    // The order is built in layers: the kind gives style and car, then the levers set stats,
    // surges and driving.
    RaceOrder o = orderFor(id);
    // The table is keyed by archive member name, the same key that `runWriteLeversCommand` fills
    // in, so a change to `memberName` orphans the entries of an existing table.
    auto it = job.table.find(memberName(id));
    const Levers l = it != job.table.end() ? it->second : startingLevers(id);
    o.stats = l.stats;
    o.surges = l.surges;
    o.driving = l.driving;
    // Runs last, so it can override anything that the kind or the levers have set.
    if (job.adjust) job.adjust(id, o);
    Recording r = record(o, job.root);
    if (r.ok && id.kind == "developer") r.car = CarPreset{};
    return r;
}

}  // namespace

// Returns 2 for arguments it cannot use, 1 when the levers do not load or no archive is written,
// and 0 once the archive stands, even if --partial left runs out.
int runRecordCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    const auto out = optionValue(args, "--out");
    if (!out) {
        std::cerr << "quorvex_rivals: --out PATH names the archive to write\n";
        return 2;
    }
    // Text that is not a number becomes 0 through `atoi` and so fails the range check.
    int jobs = 1;
    if (auto j = optionValue(args, "--jobs")) jobs = std::atoi(j->c_str());
    if (jobs < 1 || jobs > 64) {
        std::cerr << "quorvex_rivals: --jobs takes 1 to 64 worker processes\n";
        return 2;
    }
    // Empty sets and a `maxRun` of 0 or less let every run through. The filters combine: --levels
    // 3 with --runs 2 keeps runs 1 and 2 of each kind on level 3.
    std::set<int> levels;
    std::set<std::string> kinds;
    int maxRun = 0;
    if (auto l = optionValue(args, "--levels"))
        for (const auto& s : splitList(*l)) levels.insert(std::atoi(s.c_str()));
    if (auto k = optionValue(args, "--kinds"))
        for (const auto& s : splitList(*k)) kinds.insert(s);
    if (auto r = optionValue(args, "--runs")) maxRun = std::atoi(r->c_str());
    // Keeps the order of `allRuns`, which becomes the order of the members in the archive.
    std::vector<RunId> runs;
    for (const RunId& id : allRuns())
        if ((levels.empty() || levels.count(id.level)) && (kinds.empty() || kinds.count(id.kind)) &&
            (maxRun <= 0 || id.run <= maxRun))
            runs.push_back(id);
    if (runs.empty()) {
        std::cerr << "quorvex_rivals: no run of the catalogue matches --levels / --kinds / --runs\n";
        return 2;
    }
    std::filesystem::path leversFile;
    auto levers = leversOption(args, "--levers", leversFile);
    if (!levers) return 1;
    std::map<std::string, Levers> table = std::move(*levers);

    RecordJob job{runs, table, jobs, root, *out, {}};
    // --no-bands records without the band check (trying levers, the determinism test).
    job.checkBands = std::find(args.begin(), args.end(), "--no-bands") == args.end();
    job.partial = std::find(args.begin(), args.end(), "--partial") != args.end();
    std::string summary;
    // The list can hold entries on success too (runs left out under --partial), so the summary,
    // not the list, tells whether the archive was written.
    const auto failures = recordArchive(job, summary);
    for (const auto& f : failures) std::cerr << "quorvex_rivals: " << f << "\n";
    if (summary.empty()) return 1;  // nothing written
    std::cout << summary << "\n";
    return 0;
}

// Sets `summary` only after the archive is written; each earlier return leaves it untouched, so
// the caller must pass it in empty.
std::vector<std::string> recordArchive(const RecordJob& job, std::string& summary) {
    const auto& runs = job.runs;
    const int jobs = job.jobs;
    const auto* out = &job.out;
    std::vector<std::string> problems;
    const auto started = std::chrono::steady_clock::now();
    // The result at index i belongs to `runs[i]`, whichever worker raced it. A race that fails
    // still counts as done, with the reason as its text, which sets it apart from a worker that
    // stopped.
    const auto results = inWorkers(runs.size(), jobs, [&](std::size_t i) {
        const Recording r = raceRun(job, runs[i]);
        if (!r.ok) return WorkResult{true, false, r.why};
        // The time rides in front of the member text, for the band check below.
        char t[32];
        // Seventeen significant digits bring a double back exactly, so the band check sees the
        // very time that was raced. The newline marks where the member text starts.
        std::snprintf(t, sizeof t, "%.17g\n", r.levelTime);
        return WorkResult{true, true, t + memberText(r)};
    });
    std::vector<std::pair<std::string, std::string>> members;
    const auto stars = qv::defaultRecordStarTable();
    std::map<int, std::pair<double, std::string>> developer;  // level -> developer time and label
    std::map<int, std::pair<double, std::string>> fastestOther;
    int failures = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const WorkResult& w = results[i];
        // Under --partial a missing run is reported but not counted as a failure, so it does not
        // hold back the archive.
        if (!w.ok) {
            if (!job.partial) ++failures;
            problems.push_back(runLabel(runs[i]) + ": not recorded: " +
                               (w.done ? w.text : "its worker stopped before recording it") +
                               (job.partial ? " (left out of the archive)" : ""));
            continue;
        }
        // A text of "62.5\nabc" gives the time 62.5 and the member "abc"; the time line never
        // reaches the archive.
        const std::size_t nl = w.text.find('\n');
        const double t = std::strtod(w.text.c_str(), nullptr);
        members.emplace_back(memberName(runs[i]), w.text.substr(nl + 1));
        // The member is already kept at this point. Without the band check both maps stay empty,
        // so the developer comparison below has nothing to compare.
        if (!job.checkBands) continue;
        const int level = runs[i].level;
        if (runs[i].kind == "developer")
            developer[level] = {t, runLabel(runs[i])};
        else if (!fastestOther.count(level) || t < fastestOther[level].first)
            fastestOther[level] = {t, runLabel(runs[i])};
        // Levels count from 1 and the star table from 0, so level 7 reads entry 6. A run for which
        // `bandFor` gives no band passes.
        if (auto band = bandFor(runs[i], stars[static_cast<std::size_t>(level - 1)]);
            band && !band->holds(t)) {
            ++failures;
            char line[256];
            std::snprintf(line, sizeof line, ": %.2f s is outside its band %.2f-%.2f s (target %.2f s)", t,
                          band->low, band->high, band->target);
            problems.push_back(runLabel(runs[i]) + line);
        }
    }
    // A tie fails too: a developer time of 60.0 s needs every other run of the level above 60.0 s.
    // Levels where the filters left no developer run, or nothing else, are skipped.
    for (const auto& [level, dev] : developer)
        if (fastestOther.count(level) && fastestOther[level].first <= dev.first) {
            ++failures;
            problems.push_back(dev.second + ": not the fastest run of its level (" +
                               fastestOther[level].second + " is as fast)");
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // --partial excuses only missing runs; a single time outside its band still stops the write.
    if (failures) {
        problems.push_back(std::to_string(failures) + " of " + std::to_string(runs.size()) +
                           " runs not recorded or out of their band; " + out->string() +
                           " is left as it was");
        return problems;
    }
    std::string error;
    if (!writeArchive(*out, members, error)) return {error};
    char line[512];
    std::snprintf(line, sizeof line,
                  "quorvex_rivals: %zu runs recorded in %.1f s with %d worker%s into %s (%ju bytes)",
                  members.size(), seconds, jobs, jobs == 1 ? "" : "s", out->c_str(),
                  static_cast<std::uintmax_t>(std::filesystem::file_size(*out)));
    summary = line;
    // Only --partial gets here with fewer members than runs, since a missing run otherwise returns
    // above.
    if (members.size() < runs.size())
        summary += "; " + std::to_string(runs.size() - members.size()) + " left out, named above";
    return problems;  // with --partial: the runs left out
}

int runWriteLeversCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    std::filesystem::path file;
    auto levers = leversOption(args, "--write-levers", file, true);
    if (!levers) return 1;
    std::map<std::string, Levers> table = std::move(*levers);
    // `emplace` leaves an existing entry alone, so tuned levers survive and only runs new to the
    // table get their starting levers and are counted.
    int added = 0;
    for (const RunId& id : allRuns())
        if (table.emplace(memberName(id), startingLevers(id)).second) ++added;
    writeFile(file, leversTableText(table));
    std::printf("quorvex_rivals: %s holds %zu runs (%d added from their starting levers)\n", file.c_str(),
                table.size(), added);
    return 0;
}

}  // namespace rivals

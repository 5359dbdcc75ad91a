// Recording the catalogue: worker processes (one engine each) record the runs, the parent gathers the
// members in archive order and writes the archive. The same build gives the same bytes whatever --jobs:
// each run starts from a fresh engine and shared table, and nothing else reaches it.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "archive.hpp"
#include "commands.hpp"
#include "levers.hpp"
#include "member.hpp"
#include "recorder.hpp"

namespace rivals {

namespace {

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

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

// One worker's share: every run whose position in the list is `worker` modulo `jobs`.
void work(const RecordJob& job, int worker, const std::filesystem::path& dir) {
    const auto& runs = job.runs;
    const auto& table = job.table;
    for (std::size_t i = static_cast<std::size_t>(worker); i < runs.size(); i += static_cast<std::size_t>(job.jobs)) {
        const RunId& id = runs[i];
        RaceOrder o = orderFor(id);
        auto it = table.find(memberName(id));
        const Levers l = it != table.end() ? it->second : startingLevers(id);
        o.stats = l.stats;
        o.surges = l.surges;
        o.driving = l.driving;
        if (job.adjust) job.adjust(id, o);
        Recording r = record(o, job.root);
        if (r.ok && id.kind == "developer") r.car = CarPreset{};
        const std::string base = (dir / std::to_string(i)).string();
        if (r.ok) writeFile(base + ".txt", memberText(r));
        else writeFile(base + ".fail", r.why);
    }
}

}  // namespace

int runRecordCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    const auto out = optionValue(args, "--out");
    if (!out) {
        std::cerr << "quorvex_rivals: --out PATH names the archive to write\n";
        return 2;
    }
    int jobs = 1;
    if (auto j = optionValue(args, "--jobs")) jobs = std::atoi(j->c_str());
    if (jobs < 1 || jobs > 64) {
        std::cerr << "quorvex_rivals: --jobs takes 1 to 64 worker processes\n";
        return 2;
    }
    std::set<int> levels;
    std::set<std::string> kinds;
    int maxRun = 0;
    if (auto l = optionValue(args, "--levels"))
        for (const auto& s : splitList(*l)) levels.insert(std::atoi(s.c_str()));
    if (auto k = optionValue(args, "--kinds"))
        for (const auto& s : splitList(*k)) kinds.insert(s);
    if (auto r = optionValue(args, "--runs")) maxRun = std::atoi(r->c_str());
    std::vector<RunId> runs;
    for (const RunId& id : allRuns())
        if ((levels.empty() || levels.count(id.level)) && (kinds.empty() || kinds.count(id.kind)) &&
            (maxRun <= 0 || id.run <= maxRun))
            runs.push_back(id);
    if (runs.empty()) {
        std::cerr << "quorvex_rivals: no run of the catalogue matches --levels / --kinds / --runs\n";
        return 2;
    }
    const std::filesystem::path leversFile =
        optionValue(args, "--levers").value_or((root / "tools" / "rivals" / "runs.json").string());
    std::map<std::string, Levers> table;
    try {
        table = readLeversTable(leversFile);
    } catch (const std::exception& e) {
        std::cerr << "quorvex_rivals: " << e.what() << "\n";
        return 1;
    }

    RecordJob job{runs, table, jobs, root, *out, {}};
    std::string summary;
    const auto failures = recordArchive(job, summary);
    for (const auto& f : failures) std::cerr << "quorvex_rivals: " << f << "\n";
    if (!failures.empty()) return 1;
    std::cout << summary << "\n";
    return 0;
}

std::vector<std::string> recordArchive(const RecordJob& job, std::string& summary) {
    const auto& runs = job.runs;
    const int jobs = job.jobs;
    const auto* out = &job.out;
    std::vector<std::string> problems;
    const auto started = std::chrono::steady_clock::now();
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("quorvex_rivals." + std::to_string(getpid()));
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir);
    std::cout.flush();
    std::fflush(stdout);
    // Workers are forked before this process has made any engine, so each starts clean.
    std::vector<pid_t> workers;
    for (int w = 0; w < jobs && w < static_cast<int>(runs.size()); ++w) {
        const pid_t pid = fork();
        if (pid == 0) {
            work(job, w, dir);
            std::fflush(nullptr);
            _exit(0);
        }
        if (pid < 0) {
            problems.push_back("cannot start a worker process");
            break;
        }
        workers.push_back(pid);
    }
    for (pid_t pid : workers) {
        int status = 0;
        waitpid(pid, &status, 0);
    }

    std::vector<std::pair<std::string, std::string>> members;
    int failures = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::filesystem::path base = dir / std::to_string(i);
        std::filesystem::path txt = base, fail = base;
        txt += ".txt";
        fail += ".fail";
        if (std::filesystem::exists(txt)) {
            members.emplace_back(memberName(runs[i]), readFile(txt));
            continue;
        }
        ++failures;
        const std::string why = std::filesystem::exists(fail) ? readFile(fail) : "its worker stopped before recording it";
        problems.push_back(runLabel(runs[i]) + ": not recorded: " + why);
    }
    std::filesystem::remove_all(dir, ec);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (failures) {
        problems.push_back(std::to_string(failures) + " of " + std::to_string(runs.size()) + " runs not recorded; " +
                           out->string() + " is left as it was");
        return problems;
    }
    std::string error;
    if (!writeArchive(*out, members, error)) return {error};
    char line[512];
    std::snprintf(line, sizeof line, "quorvex_rivals: %zu runs recorded in %.1f s with %d worker%s into %s (%ju bytes)",
                  runs.size(), seconds, jobs, jobs == 1 ? "" : "s", out->c_str(),
                  static_cast<std::uintmax_t>(std::filesystem::file_size(*out)));
    summary = line;
    return {};
}

int runWriteLeversCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    const std::filesystem::path file =
        optionValue(args, "--write-levers").value_or((root / "tools" / "rivals" / "runs.json").string());
    std::map<std::string, Levers> table;
    try {
        table = readLeversTable(file);
    } catch (const std::exception& e) {
        std::cerr << "quorvex_rivals: " << e.what() << "\n";
        return 1;
    }
    int added = 0;
    for (const RunId& id : allRuns())
        if (table.emplace(memberName(id), startingLevers(id)).second) ++added;
    writeFile(file, leversTableText(table));
    std::printf("quorvex_rivals: %s holds %zu runs (%d added from their starting levers)\n", file.c_str(), table.size(), added);
    return 0;
}

}  // namespace rivals

// `quorvex_rivals --check --rerecord`: the check of an archive, then its runs recorded afresh from the
// levers table and compared member by member. A member that differs is a stale archive (the levers, the
// levels or the race changed since it was written) or a race that is not deterministic.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "check.hpp"
#include "commands.hpp"
#include "engine/store/zip.hpp"

namespace rivals {

namespace {

std::optional<std::string> fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool unpack(const std::filesystem::path& zip, const std::filesystem::path& into, std::string& error) {
    engine::store::UnzipDef def;
    def.archive = zip;
    def.destination = into;
    def.folder = "ais";
    auto r = engine::store::unzip(def);
    if (!r) error = r.error().message;
    return bool(r);
}

}  // namespace

int runRerecordCheck(const std::vector<std::string>& args) {
    auto usage = [](const std::string& why) {
        std::cerr << "quorvex_rivals: " << why
                  << "\nusage: quorvex_rivals --check --rerecord [--archive PATH] [--levels 1,4-6 [--part]] "
                     "[--jobs N] [--levers FILE]\n";
        return 2;
    };
    std::filesystem::path archive = defaultArchive();
    if (auto a = optionValue(args, "--archive")) archive = *a;
    std::vector<int> levels;
    if (auto l = optionValue(args, "--levels")) {
        std::string error;
        levels = parseLevelList(*l, error);
        if (!error.empty()) return usage(error);
    }
    const int jobs = jobsOption(args);
    std::filesystem::path leversFile;
    auto table = leversOption(args, "--levers", leversFile);
    if (!table) return 1;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(archive, ec)) {
        std::cout << "archive: " << archive.string()
                  << " is not there (the build writes it from tools/rivals/runs.json)\n";
        return 1;
    }

    // --part: the archive holds just the levels named (a recording of a part).
    const bool part = std::find(args.begin(), args.end(), "--part") != args.end();
    if (part && levels.empty()) return usage("--part needs --levels");
    CheckReport report =
        checkArchive(archive, {.levels = levels, .part = part, .starTable = {}, .courses = nullptr});
    int differing = 0;
    TempFolder temp;
    RecordJob job;
    for (const RunId& id : allRuns())
        if (levels.empty() || std::find(levels.begin(), levels.end(), id.level) != levels.end())
            job.runs.push_back(id);
    job.table = std::move(*table);
    job.jobs = jobs;
    job.root = rootOption(args);
    job.out = temp.dir / "fresh.zip";
    job.checkBands = false;  // the bands are the check's; here only the bytes count
    std::string summary, error;
    const auto problems = temp.dir.empty() ? std::vector<std::string>{"cannot make a temporary folder"}
                                           : recordArchive(job, summary);
    if (!problems.empty()) {
        for (const auto& p : problems)
            report.failures.push_back({0, "", 0, "the fresh recording failed: " + p});
    } else if (!unpack(archive, temp.dir / "built", error) || !unpack(job.out, temp.dir / "fresh", error)) {
        report.failures.push_back({0, "", 0, "cannot be unpacked for the comparison: " + error});
    } else {
        for (const RunId& id : job.runs) {
            const auto built = fileText(temp.dir / "built" / memberName(id));
            const auto fresh = fileText(temp.dir / "fresh" / memberName(id));
            if (built && fresh && *built == *fresh) continue;
            ++differing;
            if (built)  // a missing member the check has named already
                report.failures.push_back(
                    {id.level, id.kind, id.run, "differs from a fresh recording of its levers"});
        }
    }
    for (const CheckFailure& f : report.failures) std::cout << f.line() << "\n";
    std::cout << "rivals check: " << report.runsChecked << " runs replayed, " << job.runs.size()
              << " recorded afresh (" << differing << " differ), " << report.failures.size() << " failures\n";
    return report.ok() ? 0 : 1;
}

}  // namespace rivals

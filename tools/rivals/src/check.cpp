// The archive check: names, the race's reader, the replay over each level, the bands.
#include "check.hpp"

#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "app/save/ghost_file.hpp"
#include "app/state/globals.hpp"
#include "bands.hpp"
#include "check_course.hpp"
#include "engine/store/zip.hpp"
#include "run_id.hpp"

namespace rivals {

namespace fs = std::filesystem;

namespace {

// The stream's default precision keeps six significant digits, so 83.4567891 prints as 83.4568.
// The bands compare the full doubles, so two times that print alike in a failure can still differ.
std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

}  // namespace

// Reads comma-separated levels and ranges into a sorted list without duplicates: "4-6,1,5" gives
// 1, 4, 5, 6. On failure it returns an empty list and sets `error`; on success it leaves `error`
// untouched, so the caller must pass it in empty.
std::vector<int> parseLevelList(const std::string& text, std::string& error) {
    std::set<int> out;
    std::stringstream in(text);
    std::string part;
    // An empty part between commas fails as a bad number, but a trailing comma passes: `getline`
    // yields no last empty part for "1,".
    while (std::getline(in, part, ',')) {
        int lo = 0, hi = 0;
        char dash = 0;
        std::stringstream p(part);
        if (!(p >> lo)) return error = "not a level list: \"" + text + "\"", std::vector<int>{};
        hi = lo;
        if (p >> dash) {
            if (dash != '-' || !(p >> hi))
                return error = "not a level list: \"" + text + "\"", std::vector<int>{};
        }
        // Anything left after the number or range is refused, so "1-3-5" fails on its "-5". The
        // bounds are tested before the loop below, which therefore runs at most 18 times a part.
        std::string rest;
        if (p >> rest || lo < 1 || hi > 18 || lo > hi)
            return error = "levels are 1 to 18: \"" + text + "\"", std::vector<int>{};
        for (int l = lo; l <= hi; ++l) out.insert(l);
    }
    if (out.empty()) error = "no levels in \"" + text + "\"";
    return {out.begin(), out.end()};
}

// `mkdtemp` writes the unique name over the X's in `pattern` itself, hence the mutable copy. If it
// fails, `dir` stays empty, which is how checkArchive learns of it.
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "quorvex-rivals-check-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir = pattern;
}

// The error_code overload keeps a failed removal from throwing out of the destructor; the empty
// test skips a folder that was not made.
TempFolder::~TempFolder() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
}

// Level 0 marks a failure of the archive as a whole, which has no kind or run to print.
std::string CheckFailure::line() const {
    if (level == 0) return "archive: " + why;
    return "level " + std::to_string(level) + " " + kind + " " + std::to_string(run) + ": " + why;
}

fs::path defaultArchive() {
    return fs::path(QUORVEX_RESOURCE_DIR) / "ais.zip";
}

// Judges one level's times against its stars. An empty slot stands for a run with no usable time
// and is passed over here, since checkArchive has already reported why.
std::vector<CheckFailure> checkBands(const LevelTimes& times, const qv::StarThresholds& stars) {
    std::vector<CheckFailure> out;
    const int L = times.level;
    // All six thresholds must be present before any band is worked out; `*stars.a` below relies on
    // this. Run 0 in the failure stands for the star table, not a run.
    if (!stars.a || !stars.b || !stars.c || !stars.d || !stars.e || !stars.f) {
        out.push_back({L, "stars", 0, "the level has no full star table"});
        return out;
    }
    // The fastest of everything but the developer's run, for the developer's band.
    double fastestOther = INFINITY;
    // Holds the kind and the run number counted from 1, for the message only. With no other times
    // `fastestOther` stays infinite, so any finite developer time passes that test.
    std::string fastestName;
    for (const auto& [kind, list] : times.kinds)
        if (kind != "developer")
            for (std::size_t i = 0; i < list.size(); ++i)
                if (list[i] && *list[i] < fastestOther)
                    fastestOther = *list[i], fastestName = kind + " " + std::to_string(i + 1);

    for (const auto& [kind, list] : times.kinds) {
        // The ladder test comes first, so the "boss" prefix branch gets only boss kinds that are
        // not ladders. Those are held to their bands but not compared with one another.
        if (isLadderKind(kind)) {
            const int n = static_cast<int>(list.size());
            const auto first = bandFor({L, kind, 1}, stars), last = bandFor({L, kind, n}, stars);
            for (int i = 0; i < n; ++i) {
                if (!list[i]) continue;
                const double t = *list[i];
                const auto band = bandFor({L, kind, i + 1}, stars);
                if (band && !band->holds(t))
                    out.push_back({L, kind, i + 1,
                                   "time " + num(t) + " is not within 3 % of its step " + num(band->target) +
                                       " (the ladder runs from " + num(first->target) + " to " +
                                       num(last->target) + ")"});
                // Each run must be strictly quicker than the one just before it, so equal times
                // fail: 90.0 after 90.0 is reported. When the run before has no time, this
                // comparison is skipped.
                if (i > 0 && list[i - 1] && !(t < *list[i - 1]))
                    out.push_back({L, kind, i + 1,
                                   "time " + num(t) + " is not faster than run " + std::to_string(i) + "'s " +
                                       num(*list[i - 1])});
            }
        } else if (kind.rfind("boss", 0) == 0) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const auto band = bandFor({L, kind, static_cast<int>(i + 1)}, stars);
                if (list[i] && band && !band->holds(*list[i]))
                    out.push_back({L, kind, static_cast<int>(i + 1),
                                   "time " + num(*list[i]) + " is outside its band " + num(band->low) +
                                       " to " + num(band->high)});
            }
        } else if (kind == "developer") {
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (!list[i]) continue;
                const double t = *list[i];
                if (!(t < *stars.a))
                    out.push_back({L, kind, static_cast<int>(i + 1),
                                   "time " + num(t) + " is not under the tightest star " + num(*stars.a)});
                // Strict again: a tie with the quickest other run counts as a failure.
                if (!(t < fastestOther))
                    out.push_back({L, kind, static_cast<int>(i + 1),
                                   "time " + num(t) + " is not the level's fastest (" + fastestName +
                                       " takes " + num(fastestOther) + ")"});
            }
        }
    }
    return out;
}

// Works in stages: unpack, compare names, read, replay, then bands. Only a missing temporary
// folder or a failed unpacking ends it early; later failures are collected so that one report
// shows them together.
CheckReport checkArchive(const fs::path& zip, const CheckOptions& options) {
    CheckReport report;
    auto fail = [&](int level, const std::string& kind, int run, const std::string& why) {
        report.failures.push_back({level, kind, run, why});
    };
    // Lives until the function returns, because the reader below opens the unpacked members from
    // this folder.
    TempFolder temp;
    if (temp.dir.empty()) {
        fail(0, "", 0, "cannot make a temporary folder to unpack into");
        return report;
    }
    // The engine's unpack refuses names that would leave the folder, and damaged or oversized members.
    engine::store::UnzipDef def;
    def.archive = zip;
    def.destination = temp.dir;
    def.folder = "ais";
    auto unpacked = engine::store::unzip(def);
    if (!unpacked) {
        fail(0, "", 0, "cannot be unpacked: " + unpacked.error().message);
        return report;
    }

    // Exactly the catalogue's names.
    std::set<std::string> members(unpacked.value().begin(), unpacked.value().end());
    std::set<std::string> expected;
    const auto named = [&](int level) {
        return std::find(options.levels.begin(), options.levels.end(), level) != options.levels.end();
    };
    for (const RunId& id : allRuns()) {
        // With `part`, only the named levels' runs are expected, and members of other levels count
        // as extra. Without it the whole catalogue must be there, even when `levels` narrows what
        // is replayed.
        if (options.part && !named(id.level)) continue;
        const std::string name = memberName(id);
        expected.insert(name);
        if (!members.count(name)) fail(id.level, id.kind, id.run, "missing from the archive");
    }
    for (const std::string& name : members)
        if (!expected.count(name)) fail(0, "", 0, "extra member \"" + name + "\"");

    std::vector<int> levels = options.levels;
    // Filled in only for the stages below; the name check above has already used the caller's own
    // list.
    if (levels.empty())
        for (int l = 1; l <= 18; ++l) levels.push_back(l);
    const auto stars = options.starTable.value_or(qv::defaultRecordStarTable());

    // Every member of those levels through the race's own reader.
    std::map<int, std::vector<std::pair<RunId, qv::GhostRun>>> runs;
    for (const RunId& id : allRuns()) {
        // A missing member was reported by the name check, so it is skipped here rather than
        // failed twice.
        if (std::find(levels.begin(), levels.end(), id.level) == levels.end() ||
            !members.count(memberName(id)))
            continue;
        auto r = qv::readAiGhostFile(id.level, id.kind, id.run, temp.dir.string());
        if (!r) {
            fail(id.level, id.kind, id.run, r.error);
            continue;
        }
        runs[id.level].push_back({id, std::move(*r.run)});
    }

    // Each run over its level as the race builds it, then the level's bands.
    std::vector<int> toBuild;
    // Only levels with at least one readable run get a course built, and only when the caller has
    // not supplied courses.
    for (const auto& [level, list] : runs) toBuild.push_back(level);
    std::vector<Course> built;
    if (!options.courses && !toBuild.empty()) built = buildCourses(toBuild);
    for (const Course& course : options.courses ? *options.courses : built) {
        if (!runs.count(course.level)) continue;
        LevelTimes times{course.level, {}};
        // One empty slot for each run, so index 0 is run 1 whatever is missing, as checkBands
        // assumes when it numbers failures.
        for (const std::string& kind : runKinds())
            if (hasRuns(course.level, kind))
                times.kinds.push_back({kind, std::vector<std::optional<double>>(runsOf(kind))});
        for (const auto& [id, run] : runs[course.level]) {
            ++report.runsChecked;
            const auto problems = replayRun(course, carOfKind(id.kind, run), run);
            for (const std::string& why : problems) fail(id.level, id.kind, id.run, why);
            // A run that fails its replay leaves its slot empty, so its time can neither break a
            // ladder nor count as the fastest of the level.
            if (!problems.empty()) continue;
            for (auto& [kind, list] : times.kinds)
                if (kind == id.kind) list[static_cast<std::size_t>(id.run - 1)] = run.timeComplete;
        }
        const std::size_t row = static_cast<std::size_t>(course.level - 1);
        if (row >= stars.size()) {
            fail(course.level, "stars", 0, "the star table has no row for this level");
            continue;
        }
        for (auto& f : checkBands(times, stars[row])) report.failures.push_back(std::move(f));
    }
    return report;
}

// Returns 0 when the check passes, 1 when it fails or the archive is not there, and 2 for bad
// arguments.
int runCheckCommand(const std::vector<std::string>& args) {
    CheckOptions options;
    fs::path archive = defaultArchive();
    auto usage = [](const std::string& why) {
        std::cerr << "quorvex_rivals: " << why
                  << "\nusage: quorvex_rivals --check [--archive PATH] [--levels 1,4-6 [--part]]\n";
        return 2;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--check") continue;
        if (a == "--part") {
            options.part = true;
            continue;
        }
        // Tested before either value is read, so `args[++i]` stays in range. The next argument is
        // taken as the value whatever it is: "--levels --part" fails as a level list.
        if ((a == "--archive" || a == "--levels") && i + 1 >= args.size()) return usage(a + " needs a value");
        if (a == "--archive") {
            archive = args[++i];
        } else if (a == "--levels") {
            std::string error;
            options.levels = parseLevelList(args[++i], error);
            if (!error.empty()) return usage(error);
        } else {
            return usage("unknown argument \"" + a + "\"");
        }
    }
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec)) {
        std::cout << "archive: " << archive.string()
                  << " is not there (the build writes it from tools/rivals/runs.json)\n";
        return 1;
    }
    if (options.part && options.levels.empty()) return usage("--part needs --levels");
    const CheckReport report = checkArchive(archive, options);
    for (const CheckFailure& f : report.failures) std::cout << f.line() << "\n";
    std::cout << "rivals check: " << report.runsChecked << " runs replayed, " << report.failures.size()
              << " failures\n";
    return report.ok() ? 0 : 1;
}

}  // namespace rivals

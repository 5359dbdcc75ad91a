// The drive check: the driver's plain run on every level.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>

#include "app/state/globals.hpp"
#include "commands.hpp"
#include "recorder.hpp"
#include "stars.hpp"

namespace rivals {

std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& name) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name)
            return args[i + 1].rfind("--", 0) == 0 ? std::nullopt : std::optional<std::string>(args[i + 1]);
    return std::nullopt;
}

std::filesystem::path rootOption(const std::vector<std::string>& args) {
    if (auto r = optionValue(args, "--root")) return *r;
    return QUORVEX_RESOURCE_DIR;
}

std::vector<int> numberList(const std::string& list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string part; std::getline(in, part, ',');) out.push_back(std::atoi(part.c_str()));
    return out;
}

int jobsOption(const std::vector<std::string>& args) {
    if (auto j = optionValue(args, "--jobs")) return std::clamp(std::atoi(j->c_str()), 1, 64);
    return 1;
}

std::set<int> levelsOption(const std::vector<std::string>& args) {
    std::set<int> out;
    if (auto l = optionValue(args, "--levels"))
        for (const int n : numberList(*l)) out.insert(n);
    return out;
}

std::optional<std::map<std::string, Levers>> leversOption(const std::vector<std::string>& args,
                                                          const std::string& option,
                                                          std::filesystem::path& file, bool mayBeMissing) {
    file = optionValue(args, option).value_or((rootOption(args) / "tools" / "rivals" / "runs.json").string());
    if (!mayBeMissing && !std::filesystem::exists(file)) {
        std::cerr << "quorvex_rivals: no levers table at " << file.string() << "\n";
        return std::nullopt;
    }
    try {
        return readLeversTable(file);
    } catch (const std::exception& e) {
        std::cerr << "quorvex_rivals: " << e.what() << "\n";
        return std::nullopt;
    }
}

int runDriveCommand(const std::vector<std::string>& args) {
    if (std::find(args.begin(), args.end(), "--choice") != args.end()) return runChoiceDriveCommand(args);
    if (std::find(args.begin(), args.end(), "--player") != args.end()) return runPlayerDriveCommand(args);
    const std::filesystem::path root = rootOption(args);
    // --level N or --levels A,B,C: the levels to drive (all 18 without either).
    std::set<int> levels;
    for (const char* name : {"--level", "--levels"})
        if (auto l = optionValue(args, name))
            for (const int n : numberList(*l)) levels.insert(n);
    // --style mirror|invert|rotation: the same check in a mode race's style.
    Style style = Style::Normal;
    if (auto st = optionValue(args, "--style")) {
        if (*st == "mirror")
            style = Style::Mirror;
        else if (*st == "invert")
            style = Style::Invert;
        else if (*st == "rotation")
            style = Style::Rotation;
        else if (*st != "normal") {
            std::fprintf(stderr, "quorvex_rivals: --style is normal, mirror, invert or rotation\n");
            return 2;
        }
    }
    // --new-car: the car a new player starts with (car 2, every stat at level 1, no surges), for the
    // star times' verdicts.
    const bool newCar = std::find(args.begin(), args.end(), "--new-car") != args.end();
    std::optional<int> skill;
    if (auto k = optionValue(args, "--skill")) skill = std::atoi(k->c_str());
    int failures = 0;
    for (int n = 1; n <= 18; ++n) {
        if (!levels.empty() && !levels.count(n)) continue;
        RaceOrder o;  // car 1, the stats the courses were laid out for, no surges, pedal held
        o.level = n;
        o.style = style;
        if (newCar)
            o.car = 2;  // a new player's car on its level-1 stats
        else if (skill) {
            // --skill N: the Red rivals' car with the levers of that skill (the star times' calibration)
            o.car = 2;
            const Levers l = leversForSkill(*skill);
            o.stats = l.stats, o.surges = l.surges, o.driving = l.driving;
        } else
            o.rawStats = kCourseStats;
        const Recording r = record(o, root);
        if (r.ok) {
            std::printf("level %d: finished in %.2f s; stars: %s\n", n, r.levelTime,
                        levelgen::starVerdict(n, r.levelTime).c_str());
        } else {
            std::printf("level %d: NOT FINISHED: %s\n", n, r.why.c_str());
            ++failures;
        }
        std::fflush(stdout);
    }
    std::printf(
        "drive check: the plain run (car 1, the course stats, no surges, pedal held, gravity turned at the "
        "bends)\n"
        "is a check that each level can be driven round, not a racer: a time over the star times is\n"
        "reported and fails nothing\n");
    return failures ? 1 : 0;
}

}  // namespace rivals

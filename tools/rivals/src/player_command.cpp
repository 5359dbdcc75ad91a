// The player's drive (`--drive --player`): each level of a circuit driven by the player's driver with the
// car a player has there, in each style the circuit offers; a table of the times against the loosest star
// and the slowest rival.
#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "app/state/globals.hpp"
#include "bands.hpp"
#include "commands.hpp"
#include "levels/level_facts.hpp"
#include "recorder.hpp"

namespace rivals {

namespace {

const char* styleName(Style s) {
    switch (s) {
        case Style::Mirror:
            return "mirror";
        case Style::Invert:
            return "invert";
        case Style::Rotation:
            return "rotation";
        default:
            return "normal";
    }
}

// The rivals a race of this style meets on the first circuit: the Red holo ladder (Normal) or the mode
// ladder; their slowest (run 1) lands no quicker than the low edge of its band.
const char* rivalKind(Style s) {
    return s == Style::Normal ? "normalRed" : styleName(s);
}

// `--boss`: the boss battles of levels 9 and 18, each with the car a player has when it opens (the car of
// the circuit it lies in), fought and then driven to the finish.
int runBossDrive(const std::set<int>& asked, const std::vector<int>& cars, const std::vector<int>& seeds,
                 const std::filesystem::path& root) {
    std::set<int> levels;
    for (const int l : asked)
        if (qv::isBossLevel(l)) levels.insert(l);
    if (levels.empty()) levels = {9, 18};
    int failures = 0;
    std::printf("%-5s %-8s %-4s %9s  %s\n", "level", "car", "seed", "time", "verdict");
    for (const int level : levels)
        for (const int car : cars)
            for (const int seed : seeds) {
                RaceOrder o;
                o.level = level, o.car = car, o.color = 1, o.battle = true;
                o.player = true, o.playerSeed = static_cast<std::uint32_t>(seed);
                o.stats = circuitCar(level);
                const Recording r = record(o, root);
                const std::string verdict = r.ok ? "boss beaten, finished" : "FAILED: " + r.why;
                if (!r.ok) ++failures;
                char time[32];
                std::snprintf(time, sizeof time, r.ok ? "%.2f s" : "-", r.levelTime);
                std::printf("%-5d %-8s %-4d %9s  %s\n", level, ("car " + std::to_string(car)).c_str(), seed,
                            time, verdict.c_str());
                std::fflush(stdout);
            }
    std::printf("boss drive: %d battle%s not won and finished\n", failures, failures == 1 ? "" : "s");
    return failures ? 1 : 0;
}

}  // namespace

Style circuitMode(int level) {
    return level <= 6 ? Style::Mirror : level <= 12 ? Style::Invert : Style::Rotation;
}

// The later circuits' cars: the stats that the circuits before earn (Speed, Boost, Weight, Accel, Grip; the
// reckoning is in docs/garage.md).
std::optional<std::array<int, 5>> circuitCar(int level) {
    if (level <= 6) return std::nullopt;
    if (level <= 12) return std::array<int, 5>{5, 1, 1, 3, 5};
    return std::array<int, 5>{8, 1, 1, 5, 10};
}

int runPlayerDriveCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    std::set<int> levels = levelsOption(args);
    if (auto l = optionValue(args, "--level")) levels.insert(std::atoi(l->c_str()));
    if (levels.empty()) levels = {1, 2, 3, 4, 5, 6};
    const std::vector<int> cars = numberList(optionValue(args, "--cars").value_or("2,4"));
    const std::vector<int> seeds = numberList(optionValue(args, "--seeds").value_or("1"));
    if (std::find(args.begin(), args.end(), "--boss") != args.end())
        return runBossDrive(levels, cars, seeds, root);
    // --style S: that style only (else Normal and the circuit's mode style).
    const std::optional<std::string> only = optionValue(args, "--style");
    // --tutorial: the tutorial's car (its fixed stats) on level 1 instead of the starter cars.
    const bool tutorial = std::find(args.begin(), args.end(), "--tutorial") != args.end();
    // --stats S,B,W,A,G: the car's stat levels (Speed, Boost, Weight, Accel, Grip), an upgraded car.
    std::optional<std::array<int, 5>> stats;
    if (auto sv = optionValue(args, "--stats")) {
        const std::vector<int> v = numberList(*sv);
        if (v.size() != 5) {
            std::fprintf(stderr,
                         "quorvex_rivals: --stats takes five stat levels: Speed,Boost,Weight,Accel,Grip\n");
            return 2;
        }
        stats = std::array<int, 5>{};
        for (std::size_t k = 0; k < 5; ++k) (*stats)[k] = std::clamp(v[k], 1, 25);
    }
    const auto stars = qv::defaultRecordStarTable();
    int failures = 0;
    std::printf("%-5s %-8s %-8s %-4s %9s %9s %13s %5s  %s\n", "level", "style", "car", "seed", "time",
                "loosest", "slowest rival", "coins", "verdict");
    for (const int level : levels) {
        if (level < 1 || level > static_cast<int>(stars.size())) continue;
        const qv::StarThresholds& st = stars[static_cast<std::size_t>(level - 1)];
        std::vector<Style> styles = {Style::Normal, circuitMode(level)};
        if (only)
            styles = {*only == "mirror"     ? Style::Mirror
                      : *only == "invert"   ? Style::Invert
                      : *only == "rotation" ? Style::Rotation
                                            : Style::Normal};
        for (const Style style : styles)
            for (const int car : tutorial ? std::vector<int>{2} : cars)
                for (const int seed : seeds) {
                    RaceOrder o;
                    o.level = level, o.style = style, o.car = car, o.color = 1;
                    o.player = true, o.playerSeed = static_cast<std::uint32_t>(seed);
                    if (tutorial)
                        o.rawStats = kCourseStats;  // else every stat at level 1, no surges
                    else
                        o.stats = stats ? stats : circuitCar(level);
                    const bool mode = style != Style::Normal;
                    const double loosest = (mode ? st.f : st.c).value_or(0);
                    const auto band = bandFor(RunId{level, rivalKind(style), 1}, st);
                    const double rival = band ? band->low : 0;
                    const Recording r = record(o, root);
                    std::string verdict = "ok";
                    if (!r.ok)
                        verdict = "NOT FINISHED: " + r.why;
                    else if (!(r.levelTime <= loosest))
                        verdict = "OVER THE LOOSEST STAR";
                    else if (!(r.levelTime < rival))
                        verdict = "SLOWER THAN THE SLOWEST RIVAL";
                    if (verdict != "ok") ++failures;
                    char time[32];
                    std::snprintf(time, sizeof time, r.ok ? "%.2f s" : "-", r.levelTime);
                    std::printf("%-5d %-8s %-8s %-4d %9s %7.1f s %11.1f s %5d  %s\n", level, styleName(style),
                                tutorial ? "tutorial" : ("car " + std::to_string(car)).c_str(), seed, time,
                                loosest, rival, r.coins, verdict.c_str());
                    std::fflush(stdout);
                }
    }
    std::printf("player's drive: %d race%s not within the loosest star%s\n", failures,
                failures == 1 ? "" : "s", failures ? "" : " (every one finished in time)");
    return failures ? 1 : 0;
}

}  // namespace rivals

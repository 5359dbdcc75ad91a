// The star times' calibration: the star table hangs off one reference time a level for plain races and
// one for mode races. Every band a rival run must land in follows from those, and a run can always be
// made slower (less skill, a late start) but never quicker than the driver's best, so the reference is
// set from the driver's quickest times: the fast end of each band just within what its car gets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "commands.hpp"
#include "workers.hpp"

namespace rivals {

namespace {

// The quick end each reference time must leave room for: the run whose car asks the most of its band,
// and the share of the reference its band's fast end allows (a little inside it, for the fine step).
struct Demand {
    const char* kind;
    int run;
    bool mode;
    double share;
};
constexpr Demand kDemands[] = {
    {"developer", 1, false, 0.79},     // under the tightest star (0.80)
    {"bossWhite", 4, false, 0.84},     // between the tightest and halfway to the middle (0.80-0.85)
    {"normalWhite", 6, false, 0.845},  // the White ladder's last step (0.85)
    // Rotation's last step sits halfway between the mode stars' tightest and middle (0.93), but the view
    // turning with the clock makes every wait a new race: the driver's best is kept well under it.
    {"rotation", 6, true, 0.85},
    {"invert", 6, true, 0.975},  // the middle mode star (0.98)
    {"mirror", 6, true, 1.095},  // the loosest mode star (1.10)
};
// Level 6 in rotation: its last checkpoint leads into the drop to the line, its ice lets no car stand, and
// the pull turning with the clock lets a rotation run home only in windows some 23 s apart (108-109 s,
// 132 s, 155 s ... whatever the skill or the wait), so no wait fills a ladder between two windows. Its
// ladder stands on the quickest window: the quickest time at this share, inside the last step's 3 %.
struct ShareOverride {
    int level;
    const char* kind;
    double share;
};
constexpr ShareOverride kShareOverrides[] = {{6, "rotation", 0.955}};

double shareOf(int level, const Demand& d) {
    for (const ShareOverride& o : kShareOverrides)
        if (o.level == level && std::string(o.kind) == d.kind) return o.share;
    return d.share;
}

// The developer's run is the quickest of these skills (the search's own list); the other runs' searches
// reach every skill, and a slow style (rotation) is not always quickest with the most skill.
constexpr int kQuickSkills[] = {25, 22, 19, 16, 13};
constexpr int kAllSkills[] = {25, 22, 19, 16, 13, 10, 5, 0, -5, -10};
// The first circuit's loosest star is within reach of a new player's car (car 2, every stat at level 1,
// no surges) driven well, and of a car on the course stats: their times under it (1.03) by this share.
constexpr int kFirstCircuit = 6;
constexpr double kCourseShare = 1.02;
constexpr int kCourseDrive = -1, kNewCarDrive = -2;  // Item::demand of those two drives
// And of every race of the player's drive (player.hpp) on every level: both cars 2 and 4 as a player has
// them on the level's circuit (circuitCar: the starter cars at level 1 on the first), each of these seeds,
// in Normal and the circuit's mode style; its slowest time is under the loosest star (plain 1.03, mode
// 1.10) and under the fast end of the slowest rival's band by these shares.
constexpr int kPlayerNormal = -3, kPlayerMode = -4;
constexpr int kPlayerCars[] = {2, 4};
constexpr int kPlayerSeeds[] = {1, 2, 3, 4};
constexpr double kPlayerShare = 1.02;
// The slowest mode rival's band: Mirror run 1 far over the loosest star; Invert run 1 from 0.97 of it
// (1.067 of the reference); Rotation run 1 from 0.97 of the middle star (0.951 of it).
double playerModeShare(Style s) {
    return s == Style::Mirror ? 1.09 : s == Style::Invert ? 1.06 : 0.945;
}

}  // namespace

int runCalibrateCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    const int jobs = jobsOption(args);
    const std::set<int> levels = levelsOption(args);
    // One race per level, demand and skill, plus the course-stats drive on the first circuit.
    struct Item {
        int level;
        int demand;  // index into kDemands, or kCourseDrive / kNewCarDrive
        int skill;
        int car = 0, seed = 0;  // the player's drive
    };
    std::vector<Item> items;
    for (int n = 1; n <= 18; ++n) {
        if (!levels.empty() && !levels.count(n)) continue;
        for (int k = 0; k < static_cast<int>(std::size(kDemands)); ++k) {
            if (runsOf(kDemands[k].kind) == 4 && (n == 9 || n == 18))
                continue;  // boss battles have no boss runs
            if (std::string(kDemands[k].kind) == "developer")
                for (int s : kQuickSkills) items.push_back({n, k, s});
            else
                for (int s : kAllSkills) items.push_back({n, k, s});
        }
        if (n <= kFirstCircuit) items.push_back({n, kCourseDrive, 0}), items.push_back({n, kNewCarDrive, 0});
        for (int demand : {kPlayerNormal, kPlayerMode})
            for (int car : kPlayerCars)
                for (int seed : kPlayerSeeds) items.push_back({n, demand, 0, car, seed});
    }
    const auto results = inWorkers(items.size(), jobs, [&](std::size_t i) {
        const Item& it = items[i];
        RaceOrder o;
        o.level = it.level;
        if (it.demand == kCourseDrive)
            o.rawStats = kCourseStats;
        else if (it.demand == kNewCarDrive)
            o.car = 2;  // level-1 stats and no surges are an order's defaults
        else if (it.demand == kPlayerNormal || it.demand == kPlayerMode) {
            o.car = it.car, o.player = true, o.playerSeed = static_cast<std::uint32_t>(it.seed);
            o.stats = circuitCar(it.level);
            if (it.demand == kPlayerMode) o.style = circuitMode(it.level);
        } else {
            o = orderFor(RunId{it.level, kDemands[it.demand].kind, kDemands[it.demand].run});
            const Levers l = leversForSkill(it.skill);
            o.stats = l.stats, o.surges = l.surges, o.driving = l.driving;
        }
        const Recording r = record(o, root);
        char t[32];
        std::snprintf(t, sizeof t, "%.17g", r.levelTime);
        return WorkResult{true, r.ok, r.ok ? t : r.why};
    });
    std::map<int, std::pair<double, double>> refs;  // level -> plain, mode reference
    int failures = 0;
    for (int n = 1; n <= 18; ++n) {
        if (!levels.empty() && !levels.count(n)) continue;
        double plain = 0, mode = 0;
        std::printf("level %d:", n);
        for (int k = kPlayerMode; k < static_cast<int>(std::size(kDemands)); ++k) {
            // The player's drive counts its slowest race (every one must reach the star), the others their
            // quickest.
            const bool player = k == kPlayerNormal || k == kPlayerMode;
            double quickest = INFINITY, slowest = 0;
            bool any = false, all = true;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (items[i].level == n && items[i].demand == k) {
                    any = true;
                    all = all && results[i].ok;
                    if (!results[i].ok) continue;
                    const double t = std::strtod(results[i].text.c_str(), nullptr);
                    quickest = std::min(quickest, t), slowest = std::max(slowest, t);
                }
            if (!any) continue;
            const char* name = k == kCourseDrive    ? "course stats"
                               : k == kNewCarDrive  ? "new car"
                               : k == kPlayerNormal ? "player"
                               : k == kPlayerMode   ? "player mode"
                                                    : kDemands[k].kind;
            if (!std::isfinite(quickest) || (player && !all)) {
                std::printf(" %s DOES NOT FINISH;", name);
                ++failures;
                continue;
            }
            std::printf(" %s %.2f;", name, player ? slowest : quickest);
            if (k == kPlayerNormal)
                plain = std::max(plain, slowest / kPlayerShare);
            else if (k == kPlayerMode)
                mode = std::max(mode, slowest / playerModeShare(circuitMode(n)));
            else if (k < 0)
                plain = std::max(plain, quickest / kCourseShare);
            else if (kDemands[k].mode)
                mode = std::max(mode, quickest / shareOf(n, kDemands[k]));
            else
                plain = std::max(plain, quickest / shareOf(n, kDemands[k]));
        }
        mode = std::max(mode, plain);  // mode races read harder: their stars are never tighter
        // Tenths rounded up, so the reference never falls under what a demand needs.
        plain = std::ceil(plain * 10) / 10, mode = std::ceil(mode * 10) / 10;
        refs[n] = {plain, mode};
        std::printf(" -> plain %.1f, mode %.1f\n", plain, mode);
    }
    auto list = [&](bool mode) {
        std::string out;
        for (const auto& [n, r] : refs) {
            char v[16];
            std::snprintf(v, sizeof v, "%.1f", mode ? r.second : r.first);
            out += (out.empty() ? "" : ", ") + std::string(v);
        }
        return out;
    };
    std::printf("kRaceSeconds     = {%s}\nkModeRaceSeconds = {%s}\n", list(false).c_str(),
                list(true).c_str());
    if (failures)
        std::fprintf(stderr, "quorvex_rivals: %d demands do not finish; their levels' references are short\n",
                     failures);
    return failures ? 1 : 0;
}

}  // namespace rivals

// The Choice's drive (`--drive --choice`): every level that offers "The Choice" raced against its own
// gravity, through its two gravity gates, to the finish.
#include <algorithm>
#include <cstdio>

#include "commands.hpp"
#include "levels/level_facts.hpp"
#include "recorder.hpp"

namespace rivals {

namespace {

const char* shortMode(const std::string& mode) {
    return mode == "norm" ? "norm" : "zero";
}

}  // namespace

ChoiceVerdict judgeChoiceRace(const Recording& r) {
    ChoiceVerdict v;
    // The switches come in pairs: in through one gate, out through a gate. In by one gate and out by the
    // other is a passage of the stretch between them; in and back out by the same gate is a turn back.
    for (std::size_t k = 0; k + 1 < r.gateSwitches.size(); k += 2) {
        const GateSwitch &in = r.gateSwitches[k], &out = r.gateSwitches[k + 1];
        if (in.gate < 0 || out.gate < 0) continue;
        if (in.gate == out.gate)
            ++v.turnsBack;
        else
            ++v.passages[static_cast<std::size_t>(in.gate)];
    }
    if (!r.ok) {
        v.fault = "NOT FINISHED: " + r.why;
    } else if (r.gateSwitches.empty()) {
        v.fault = "NO GATE SWITCHED GRAVITY";
    } else if (v.passages[0] + v.passages[1] < r.laps) {
        v.fault = "FEWER PASSAGES BETWEEN THE GATES THAN LAPS";
    } else {
        // Each gate switched gravity both ways: into the stretch and out of it.
        for (int gate = 0; gate < 2 && v.fault.empty(); ++gate) {
            bool in = false, out = false;
            for (std::size_t k = 0; k < r.gateSwitches.size(); ++k)
                if (r.gateSwitches[k].gate == gate) (k % 2 == 0 ? in : out) = true;
            if (!in || !out)
                v.fault = "GATE " + std::to_string(gate + 1) + " NEVER SWITCHED " + (in ? "OUT" : "IN");
        }
    }
    return v;
}

int runChoiceDriveCommand(const std::vector<std::string>& args) {
    const std::filesystem::path root = rootOption(args);
    std::set<int> levels = levelsOption(args);
    if (auto l = optionValue(args, "--level")) levels.insert(std::atoi(l->c_str()));
    if (levels.empty())
        for (int n = 1; n <= 18; ++n) levels.insert(n);
    // --player: the player's driver with the car a player has on the level's circuit (seeds --seeds);
    // else the recording autopilot on the course stats.
    const bool player = std::find(args.begin(), args.end(), "--player") != args.end();
    const std::vector<int> seeds = numberList(optionValue(args, "--seeds").value_or("1"));
    const std::vector<int> cars = numberList(optionValue(args, "--cars").value_or(player ? "2" : "1"));
    int failures = 0;
    std::printf("%-5s %-6s %-4s %-4s %9s %-9s %-7s  %s\n", "level", "start", "car", "seed", "time",
                "passages", "switches", "verdict");
    for (const int level : levels) {
        if (qv::isBossLevel(level) || level < 1 || level > 18) continue;  // no Choice on the boss levels
        for (const int car : cars)
            for (const int seed : player ? seeds : std::vector<int>{1}) {
                RaceOrder o;
                o.level = level, o.choice = true, o.car = car, o.color = 1;
                if (player)
                    o.player = true, o.playerSeed = static_cast<std::uint32_t>(seed),
                    o.stats = circuitCar(level);
                else
                    o.rawStats = kCourseStats;
                const Recording r = record(o, root);
                const ChoiceVerdict v = judgeChoiceRace(r);
                if (!v.fault.empty()) ++failures;
                char time[32], passages[32];
                std::snprintf(time, sizeof time, r.ok ? "%.2f s" : "-", r.levelTime);
                std::snprintf(passages, sizeof passages, "%d+%d", v.passages[0], v.passages[1]);
                std::printf(
                    "%-5d %-6s %-4d %-4d %9s %-9s %-7zu  %s%s\n", level, shortMode(r.startMode), car,
                    player ? seed : 0, time, passages, r.gateSwitches.size(),
                    v.fault.empty() ? "ok" : v.fault.c_str(),
                    v.turnsBack ? (" (" + std::to_string(v.turnsBack) + " turned back)").c_str() : "");
                if (std::getenv("QUORVEX_DRIVE_TRACE"))
                    for (const GateSwitch& s : r.gateSwitches)
                        std::printf("  %.2f s gate %d at (%.0f, %.0f): %s\n", s.t, s.gate + 1, s.x, s.y,
                                    s.mode.c_str());
                std::fflush(stdout);
            }
    }
    std::printf("choice drive: %d race%s not through the gates to the finish\n", failures,
                failures == 1 ? "" : "s");
    return failures ? 1 : 0;
}

}  // namespace rivals

/*
 * Gives runs their first levers and carries the levers table between JSON and memory. Starting
 * levers come from the kind's band and the run's place in its ladder. Reading checks each entry
 * before storing it and throws at the first fault, so a caller gets a whole table or none. Writing
 * leaves out optional levers at rest, and the reader's defaults put them back, so the two sides
 * must agree on those defaults.
 */
#include "levers.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace rivals {

namespace {

// The kind's skill band: 0 the loosest ladder .. 4 the developer.
int band(const std::string& kind) {
    if (kind == "normalRed" || kind == "mirror") return 0;
    if (kind == "normalBlue" || kind == "invert" || kind == "bossRed") return 1;
    if (kind == "normalWhite" || kind == "rotation" || kind == "bossBlue") return 2;
    if (kind == "bossWhite") return 3;
    // Any kind not named above lands here, so a new or misspelt kind gets the highest band.
    return 4;
}

}  // namespace

Levers startingLevers(const RunId& id) {
    Levers l;
    const int b = band(id.kind), runs = runsOf(id.kind);
    // Run 1 is the slowest of a ladder: the levels rise through the band with the run number.
    const double within = runs > 1 ? static_cast<double>(id.run - 1) / (runs - 1) : 1.0;
    // Each band spans three levels and starts where the one below ends. In band 2, run 2 of 3 has
    // within 0.5, so 17.5 rounds to 18 and the last stat becomes 22.
    const int base = static_cast<int>(std::lround(10 + 3 * b + 3 * within));
    l.stats = {base, base, base, base, base + 4};
    // Needed at the top: band 4 with a single run gives base 25 and a last stat of 29, cut to 25.
    for (int& s : l.stats) s = std::clamp(s, 1, 25);
    // The extra surge goes to runs past the middle of the ladder; exactly halfway gets none.
    l.surges = std::min(6, b + (within > 0.5 ? 1 : 0));
    l.driving.perfectStart = b >= 2;
    l.driving.surgeEverySeconds = l.surges > 0 ? 8 : 0;
    return l;
}

std::map<std::string, Levers> readLeversTable(const std::filesystem::path& file) {
    std::map<std::string, Levers> out;
    std::ifstream in(file, std::ios::binary);
    // A file that exists but cannot be opened also ends here as an empty table.
    if (!in) return out;
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(in);
    } catch (const std::exception& e) {
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    if (!j.is_object() || !j.contains("runs") || !j["runs"].is_object())
        throw std::runtime_error(file.string() + ": expected {\"runs\": {...}}");
    // Names are not compared with the catalogue here; an unknown one is kept in memory but dropped
    // when the table is written.
    for (const auto& [name, v] : j["runs"].items()) {
        const std::string where = file.string() + ": " + name + ": ";
        Levers l;
        if (!v.is_object() || !v.contains("stats") || !v["stats"].is_array() || v["stats"].size() != 5)
            throw std::runtime_error(where + "needs five stat levels");
        for (std::size_t k = 0; k < 5; ++k) {
            const auto& s = v["stats"][k];
            if (!s.is_number_integer() || s.get<int>() < 1 || s.get<int>() > 25)
                throw std::runtime_error(where + "stat levels are whole numbers 1-25");
            l.stats[k] = s.get<int>();
        }
        // Only the stats are required; this and the levers below fall back to a default when their
        // key is absent.
        l.surges = v.value("surges", 0);
        if (l.surges < 0 || l.surges > 6) throw std::runtime_error(where + "surges are 0-6");
        l.driving.perfectStart = v.value("perfectStart", false);
        l.driving.surgeEverySeconds = v.value("surgeEvery", 0);
        l.driving.cruise = v.value("cruise", 500.0);
        if (!(l.driving.cruise >= 100 && l.driving.cruise <= 2000))
            throw std::runtime_error(where + "cruise is 100-2000 px/s");
        l.driving.speedCap = v.value("speedCap", 0.0);
        // Zero is let through separately because it means no cap, though it lies below the range.
        if (!(l.driving.speedCap == 0 || (l.driving.speedCap >= 100 && l.driving.speedCap <= 3000)))
            throw std::runtime_error(where + "speedCap is 0 (none) or 100-3000 px/s");
        l.driving.startDelay = v.value("startDelay", 0.0);
        if (!(l.driving.startDelay >= 0 && l.driving.startDelay <= 600))
            throw std::runtime_error(where + "startDelay is 0-600 s");
        l.driving.finishDelay = v.value("finishDelay", 0.0);
        if (!(l.driving.finishDelay >= 0 && l.driving.finishDelay <= 600))
            throw std::runtime_error(where + "finishDelay is 0-600 s");
        l.driving.finishWaitAfter = v.value("finishWaitAfter", 2);
        if (l.driving.finishWaitAfter != 1 && l.driving.finishWaitAfter != 2)
            throw std::runtime_error(where + "finishWaitAfter is checkpoint 1 or 2");
        if (l.driving.surgeEverySeconds < 0)
            throw std::runtime_error(where + "surgeEvery is 0 or more seconds");
        out[name] = l;
    }
    return out;
}

std::string leversText(const Levers& l) {
    // The ordered type keeps keys in the order they are set, so the same levers give the same
    // text.
    nlohmann::ordered_json v;
    v["stats"] = l.stats;
    v["surges"] = l.surges;
    v["perfectStart"] = l.driving.perfectStart;
    v["surgeEvery"] = l.driving.surgeEverySeconds;
    v["cruise"] = l.driving.cruise;
    if (l.driving.speedCap > 0) v["speedCap"] = l.driving.speedCap;
    if (l.driving.startDelay > 0) v["startDelay"] = l.driving.startDelay;
    if (l.driving.finishDelay > 0) v["finishDelay"] = l.driving.finishDelay;
    // The checkpoint is written only beside a finish delay, so a value of 1 without a delay reads
    // back as 2.
    if (l.driving.finishDelay > 0 && l.driving.finishWaitAfter != 2)
        v["finishWaitAfter"] = l.driving.finishWaitAfter;
    return v.dump();
}

std::string leversTableText(const std::map<std::string, Levers>& table) {
    std::string out = "{\"runs\": {\n";
    bool first = true;
    // Walking the catalogue instead of the map sets the row order; runs the table lacks are
    // skipped.
    for (const RunId& id : allRuns()) {
        auto it = table.find(memberName(id));
        if (it == table.end()) continue;
        // The separator goes before each row but the first, so the last has no trailing comma,
        // which JSON forbids.
        out += (first ? "" : ",\n") + std::string("  \"") + it->first + "\": " + leversText(it->second);
        first = false;
    }
    return out + "\n}}\n";
}

}  // namespace rivals

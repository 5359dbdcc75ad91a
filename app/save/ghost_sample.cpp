// The ghost sample format's roundings, row builders and JSON.
#include "app/save/ghost_sample.hpp"

#include <cmath>

namespace qv {

// Builds the row pairs of a recorded ghost and writes them as JSON. GhostRecording takes a
// GhostState and appends one row to each of its two lists, rounded to two decimals while sampling
// and to one at the close; time and alpha pass through unrounded. The table functions turn each
// list into an array of row objects.
double roundTwo(double v) {
    return std::floor(v * 100 + 0.5) / 100;
}
double roundOne(double v) {
    return std::floor(v * 10 + 0.5) / 10;
}

GhostSample sampleRow(const GhostState& s) {
    return {s.t, roundTwo(s.x), roundTwo(s.y), static_cast<double>(s.j), static_cast<double>(s.g)};
}
GhostSample2 sampleRow2(const GhostState& s) {
    return {roundTwo(s.r), roundTwo(s.b), roundTwo(s.f), s.a, static_cast<double>(s.m)};
}
GhostSample closingRow(const GhostState& s) {
    return {s.t, roundOne(s.x), roundOne(s.y), static_cast<double>(s.j), static_cast<double>(s.g)};
}
GhostSample2 closingRow2(const GhostState& s) {
    return {roundOne(s.r), roundOne(s.b), roundOne(s.f), s.a, static_cast<double>(s.m)};
}

bool GhostRecording::sample(const GhostState& s) {
    // After a row at 1.00, a state at 1.05 is refused and one at 1.12 is taken; a clock that
    // stands still or runs back adds nothing.
    if (!rows.empty() && !(s.t - rows.back().t > 0.1)) return false;
    rows.push_back(sampleRow(s));
    rows2.push_back(sampleRow2(s));
    return true;
}

void GhostRecording::close(const GhostState& s) {
    rows.push_back(closingRow(s));
    rows2.push_back(closingRow2(s));
}

Json ghostTableJson(const std::vector<GhostSample>& rows) {
    Json a = Json::array();
    for (const auto& r : rows)
        a.push_back(
            {{"t", r.t}, {"x", r.x}, {"y", r.y}, {"j", static_cast<int>(r.j)}, {"g", static_cast<int>(r.g)}});
    return a;
}

Json ghostTable2Json(const std::vector<GhostSample2>& rows) {
    Json a = Json::array();
    for (const auto& r : rows)
        a.push_back({{"r", r.r}, {"b", r.b}, {"f", r.f}, {"a", r.a}, {"m", static_cast<int>(r.m)}});
    return a;
}

}  // namespace qv

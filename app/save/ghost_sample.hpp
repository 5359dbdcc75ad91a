// The ghost sample format: two parallel lists of rows, `t x y j g` and `r b f a m`, as the race records
// them, the results scene saves them, the save store, rival files and challenge packages carry them and
// the replay plays them. One place for the roundings and the JSON so that every reader agrees.
#pragma once

#include "app/save/ghost_file.hpp"
#include "app/state/json_fields.hpp"

namespace qv {

// floor(v * 100 + 0.5) / 100: sampled rows keep two decimals (2.125 -> 2.13, -2.125 -> -2.12).
double roundTwo(double v);
// floor(v * 10 + 0.5) / 10: the closing row keeps one (2.25 -> 2.3, -2.25 -> -2.2).
double roundOne(double v);

// What one row pair is built from.
struct GhostState {
    double t = 0;                // the race clock, already two decimals
    double x = 0, y = 0;         // car body position
    int j = 0, g = 0;            // singleJump, gravityFlipped
    double r = 0, b = 0, f = 0;  // body, back and front wheel rotation as physics reports them
    double a = 1;                // body alpha
    int m = 0;                   // gasPressed
};

GhostSample sampleRow(const GhostState& s);  // two decimals
GhostSample2 sampleRow2(const GhostState& s);
GhostSample closingRow(const GhostState& s);  // one decimal
GhostSample2 closingRow2(const GhostState& s);

// The recorded run of one race: rows appended in pairs, so both lists always have the same length.
struct GhostRecording {
    std::vector<GhostSample> rows;
    std::vector<GhostSample2> rows2;

    void clear() { rows.clear(), rows2.clear(); }
    // Appends a sampled pair when the list is empty or more than 0.1 race seconds passed since the last row.
    bool sample(const GhostState& s);
    // The closing pair, whatever the time since the last row.
    void close(const GhostState& s);
};

// The lists as JSON arrays of row objects with exactly the format's keys.
Json ghostTableJson(const std::vector<GhostSample>& rows);
Json ghostTable2Json(const std::vector<GhostSample2>& rows);

}  // namespace qv

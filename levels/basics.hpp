// The few game-wide basics of the level data that the shared state needs too: the level count and the
// colour triple of the catalogues.
#pragma once

namespace qv {

constexpr int kLevelCount = 18;

// A colour triple with components 0..1 (the catalogue's default is white).
struct Rgb {
    double r = 1, g = 1, b = 1;
    bool operator==(const Rgb&) const = default;
};

}  // namespace qv

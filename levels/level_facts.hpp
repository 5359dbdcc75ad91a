// What a level's number says about it: the boss levels, the zero-gravity levels and the cups, and where the
// tutorial's path blocks stand on level 1. Every folder asks these rather than writing the numbers again.
#pragma once

#include <array>

namespace qv {

// Levels 9 and 18: the boss battles, which belong to no cup and offer no choice of gravity.
constexpr bool isBossLevel(int level) {
    return level == 9 || level == 18;
}

// The levels whose own gravity is zero.
constexpr bool isZeroGravityLevel(int level) {
    return level == 4 || level == 8 || level == 13 || level == 17;
}

// The cup a level is a leg of: 1 Noob (levels 1-4), 2 Mediocre (5-8), 3 Pro (10-13), 4 Pwn (14-17). The
// boss levels count with the cup whose numbers they stand among: 9 with the Pro Cup, 18 with the Pwn Cup.
constexpr int cupOfLevel(int level) {
    return level <= 4 ? 1 : level <= 8 ? 2 : level <= 13 ? 3 : 4;
}

// The first level of cup 1-4.
constexpr int firstLevelOfCup(int cup) {
    return cup <= 1 ? 1 : cup == 2 ? 5 : cup == 3 ? 10 : 14;
}

// A level's place in its cup, 1-4 (for a cup's levels).
constexpr int legOfCup(int level) {
    return level - firstLevelOfCup(cupOfLevel(level)) + 1;
}

// The last leg of a cup: levels 4, 8, 13 and 17.
constexpr bool isLastLevelOfCup(int level) {
    return !isBossLevel(level) && legOfCup(level) == 4;
}

// "Noob Cup", "Mediocre Cup", "Pro Cup" or "Pwn Cup".
constexpr const char* cupName(int cup) {
    return cup <= 1 ? "Noob Cup" : cup == 2 ? "Mediocre Cup" : cup == 3 ? "Pro Cup" : "Pwn Cup";
}

// The tutorial's five path blocks on level 1, where the race builds them: size, middle and turn (degrees).
// Level 1's shape gives each the rock it rests on where it bars a way, and the level tool holds the shape to
// them.
struct TutorialPathBlock {
    const char* name;
    double w, h, x, y, rotation;
};
inline constexpr std::array<TutorialPathBlock, 5> kTutorialPathBlocks = {{
    {"pathBlock1", 200, 55, 1695, -306, 0},
    {"pathBlock2", 200, 62, 2605, -515, 0},
    {"pathBlock3", 200, 62, 2860, 110, -90},
    {"pathBlock4", 200, 62, 3875, -46, 90},
    {"pathBlock5", 230, 66, 4445, -440, 0},
}};

}  // namespace qv

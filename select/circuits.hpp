// The member tables of the level select's popups: one row per Flame Circuit, one per cup, one per boss
// level. Every popup is one template that reads only these rows, so a circuit differs from another here
// and nowhere else.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/state/globals.hpp"
#include "engine/display/color.hpp"

namespace qv::select {

using LockLetter = std::optional<bool> LockRecord::*;
using ProgressFlag = std::optional<bool> CollectTable::*;
using GrandPrixRecord = std::optional<GrandPrixTimes> CollectTable::*;
using RaceFlag = bool RaceSetupFields::*;

enum class ModePose { Mirror, Invert, Rotate };

struct FlameCircuit {
    int index;           // 1 Red, 2 Blue, 3 White: the value of `ghostBossLevel`
    const char* colour;  // "Red": in titles and image names
    LockLetter open, done, first;
    const char* modeStyle;  // "Mirror", "Invert", "Rotation"
    RaceFlag modeFlag, holoFlag;
    const char* fireEmitter;  // fire over playable boss and Grand Prix buttons
    const char* screenFire;   // fire under the main screen's circuit button
    engine::Color bossText, bossLine, gpNumber, cupNumber;
    ModePose pose;
    // Noob Cup, Mediocre Cup, Level 9, Pro Cup, Pwn Cup, Apex; nullptr: always open.
    std::array<ProgressFlag, 6> stationFlags;
    std::array<GrandPrixRecord, 4> gpRecord;
    std::array<ProgressFlag, 4> gpFirst, gpWon, gpTemp;
    std::array<ProgressFlag, 2> bossFirst;  // levels 9 and 18
};

struct Cup {
    int number;                 // 1-4
    const char* name;           // "Noob": the popup says "Noob Cup", the bracket "Noob Cup Grand Prix"
    std::array<int, 4> levels;  // race order; leg k of the Grand Prix is levels[k-1]
};

// circuit 1-3, cup 1-4 (clamped).
const FlameCircuit& flameCircuit(int circuit);
const Cup& cup(int number);

// A lock-table letter of level 1-18; false when missing.
bool lockFlag(const std::vector<LockRecord>& table, int level, LockLetter letter);
void setLockFlag(std::vector<LockRecord>& table, int level, LockLetter letter, bool value);
bool progressFlag(const CollectTable& t, ProgressFlag flag);  // a null flag holds
// The cup's Grand Prix record, made (all zero) when the save has none yet.
GrandPrixTimes& grandPrixRecord(CollectTable& t, const FlameCircuit& c, int cup);

// "images/levelButtons/level<L>Button<Colour>.png"; `pressed` adds "Over"; the Apex buttons of the boss
// popups end in "Norm".
std::string levelButtonImage(const FlameCircuit& c, int level, bool pressed = false, bool apexNorm = false);

// Labels on these levels' buttons are drawn dark (their art is light).
bool darkLabel(int level);

// Marks of a circuit popup's station 1-6 and of a whole circuit (all six stations).
struct Marks {
    bool done = false, first = false;
};
Marks stationMarks(const Globals& g, const FlameCircuit& c, int station);
Marks circuitMarks(const Globals& g, const FlameCircuit& c);

}  // namespace qv::select

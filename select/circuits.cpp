// The member tables of the circuit, cup and boss-level popups.
#include "select/circuits.hpp"

#include <algorithm>

namespace qv::select {

namespace {

using C = CollectTable;
using engine::Color;

// The rows hold pointers to members, so one set of functions serves the three circuits without
// branching on colour. A row's number must equal its position plus one, since flameCircuit looks
// it up by position. The six unlock flags follow station order. Red has a null pointer for its
// first station, which progressFlag reads as open, so that station needs no unlocking.
const std::array<FlameCircuit, 3>& circuits() {
    static const std::array<FlameCircuit, 3> table{{
        {1,
         "Red",
         &LockRecord::a,
         &LockRecord::d,
         &LockRecord::i,
         "Mirror",
         &RaceSetupFields::mirrorLevel,
         &RaceSetupFields::redHolo,
         "Fire1.pex",
         "emitters/fire1.pex",
         Color::rgb(1, 0, 0),
         Color::rgb(1, 0.3, 0.3),
         Color::rgb(1, 0.2, 0.2, 0.8),
         Color::rgb(1, 0.2, 0.2, 0.8),
         ModePose::Mirror,
         {nullptr, &C::trek2RedUnlock, &C::level9RedUnlock, &C::trek3RedUnlock, &C::trek4RedUnlock,
          &C::level18RedUnlock},
         {&C::redGP1, &C::redGP2, &C::redGP3, &C::redGP4},
         {&C::redGP1First, &C::redGP2First, &C::redGP3First, &C::redGP4First},
         {&C::red1GPComplete, &C::red2GPComplete, &C::red3GPComplete, &C::red4GPComplete},
         {&C::red1GPCompleteTemp, &C::red2GPCompleteTemp, &C::red3GPCompleteTemp, &C::red4GPCompleteTemp},
         {&C::red9BossBattleFirst, &C::red18BossBattleFirst}},
        {2,
         "Blue",
         &LockRecord::b,
         &LockRecord::e,
         &LockRecord::j,
         "Invert",
         &RaceSetupFields::invertLevel,
         &RaceSetupFields::blueHolo,
         "Fire2.pex",
         "emitters/fire2.pex",
         Color::rgb(0, 0, 1),
         Color::rgb(0.3, 0.3, 1),
         Color::rgb(0.2, 0.2, 1, 0.8),
         Color::rgb(0.2, 0.2, 1, 0.8),
         ModePose::Invert,
         {&C::trek1BlueUnlock, &C::trek2BlueUnlock, &C::level9BlueUnlock, &C::trek3BlueUnlock,
          &C::trek4BlueUnlock, &C::level18BlueUnlock},
         {&C::blueGP1, &C::blueGP2, &C::blueGP3, &C::blueGP4},
         {&C::blueGP1First, &C::blueGP2First, &C::blueGP3First, &C::blueGP4First},
         {&C::blue1GPComplete, &C::blue2GPComplete, &C::blue3GPComplete, &C::blue4GPComplete},
         {&C::blue1GPCompleteTemp, &C::blue2GPCompleteTemp, &C::blue3GPCompleteTemp, &C::blue4GPCompleteTemp},
         {&C::blue9BossBattleFirst, &C::blue18BossBattleFirst}},
        {3,
         "White",
         &LockRecord::c,
         &LockRecord::f,
         &LockRecord::k,
         "Rotation",
         &RaceSetupFields::rotationLevel,
         &RaceSetupFields::whiteHolo,
         "Fire3.pex",
         "emitters/fire3.pex",
         Color::rgb(1, 1, 1),
         Color::rgb(0.9, 0.9, 0.9),
         Color::rgb(0.3, 0.3, 0.3, 0.8),
         Color::rgb(0.9, 0.9, 0.9, 0.8),
         ModePose::Rotate,
         {&C::trek1WhiteUnlock, &C::trek2WhiteUnlock, &C::level9WhiteUnlock, &C::trek3WhiteUnlock,
          &C::trek4WhiteUnlock, &C::level18WhiteUnlock},
         {&C::whiteGP1, &C::whiteGP2, &C::whiteGP3, &C::whiteGP4},
         {&C::whiteGP1First, &C::whiteGP2First, &C::whiteGP3First, &C::whiteGP4First},
         {&C::white1GPComplete, &C::white2GPComplete, &C::white3GPComplete, &C::white4GPComplete},
         {&C::white1GPCompleteTemp, &C::white2GPCompleteTemp, &C::white3GPCompleteTemp,
          &C::white4GPCompleteTemp},
         {&C::white9BossBattleFirst, &C::white18BossBattleFirst}},
    }};
    return table;
}

// Levels 9 and 18 are left out, as they have stations of their own. The order within a cup is the
// order of its Grand Prix legs, and each cup's number must be its position plus one.
const std::array<Cup, 4> kCups{{{1, "Noob", {1, 2, 3, 4}},
                                {2, "Mediocre", {5, 6, 7, 8}},
                                {3, "Pro", {10, 11, 12, 13}},
                                {4, "Pwn", {14, 15, 16, 17}}}};

}  // namespace

// Out-of-range numbers are clamped, not rejected: 0 gives Red and 7 gives White. The reference
// stays valid, since the table is static.
const FlameCircuit& flameCircuit(int circuit) {
    return circuits()[std::clamp(circuit, 1, 3) - 1];
}
const Cup& cup(int number) {
    return kCups[std::clamp(number, 1, 4) - 1];
}

// A level outside the table and a letter that was never set both read as false, so a short or
// empty table means locked and not done.
bool lockFlag(const std::vector<LockRecord>& table, int level, LockLetter letter) {
    if (level < 1 || level > static_cast<int>(table.size())) return false;
    return (table[level - 1].*letter).value_or(false);
}

// Levels outside 1 to kLevelCount are ignored. A short table is first grown to full length:
// setting level 5 in an empty one adds kLevelCount blank records and writes to index 4. Growing
// can move the records, so hold no reference into the table across this call.
void setLockFlag(std::vector<LockRecord>& table, int level, LockLetter letter, bool value) {
    if (level < 1 || level > kLevelCount) return;
    if (static_cast<int>(table.size()) < kLevelCount) table.resize(kLevelCount);
    table[level - 1].*letter = value;
}

// A null pointer means there is no condition and gives true, while a flag that exists but was
// never set gives false.
bool progressFlag(const CollectTable& t, ProgressFlag flag) {
    return !flag || (t.*flag).value_or(false);
}

// Creates the record on first request, so even a caller that just wants to read can change the
// table. The times are set to 0.0 instead of being left empty, the same state a restart writes.
// The reference points into the table, so writing through it alters the saved progress.
GrandPrixTimes& grandPrixRecord(CollectTable& t, const FlameCircuit& c, int cupNumber) {
    auto& slot = t.*(c.gpRecord[std::clamp(cupNumber, 1, 4) - 1]);
    if (!slot) {
        slot = GrandPrixTimes{};
        GrandPrixTimes::fields(*slot, [](const char*, std::optional<double>& v) { v = 0.0; });
    }
    return *slot;
}

// Red, level 18, pressed and with apexNorm gives images/levelButtons/level18ButtonRedOverNorm.png.
// For other levels apexNorm has no effect.
std::string levelButtonImage(const FlameCircuit& c, int level, bool pressed, bool apexNorm) {
    return "images/levelButtons/level" + std::to_string(level) + "Button" + c.colour +
           (pressed ? "Over" : "") + (apexNorm && level == 18 ? "Norm" : "") + ".png";
}

bool darkLabel(int level) {
    return level == 2 || (level >= 11 && level <= 16);
}

namespace {

// A station's two conditions, without its lock and without the ribbon winning over the check.
Marks rawMarks(const Globals& g, const FlameCircuit& c, int station) {
    // True when each level has the letter set in both the holo and the mode table. The optional
    // third test always looks at the done letter, whichever letter was passed, and stops at the
    // first miss like the others.
    auto all = [&](std::initializer_list<int> levels, LockLetter letter, bool withLevelTable) {
        for (int L : levels) {
            if (!lockFlag(g.holoLockTable, L, letter) || !lockFlag(g.modeLockTable, L, letter)) return false;
            if (withLevelTable && !lockFlag(g.levelLockTable, L, c.done)) return false;
        }
        return true;
    };
    const CollectTable& t = g.collectTable;
    Marks m;
    if (station == 3 || station == 6) {
        const int L = station == 3 ? 9 : 18;
        m.first = all({L}, c.first, false) && progressFlag(t, c.bossFirst[station == 3 ? 0 : 1]);
        // A boss level must also be done in levelLockTable, on top of its holo and mode races.
        m.done = all({L}, c.done, true);
    } else {
        const int n = station < 3 ? station : station - 1;
        const auto& lv = cup(n).levels;
        // A cup needs eight flags, four levels in two tables, plus its Grand Prix flag.
        // levelLockTable is left out, so the done flags that a Grand Prix restart clears do not
        // affect these marks.
        m.first = all({lv[0], lv[1], lv[2], lv[3]}, c.first, false) && progressFlag(t, c.gpFirst[n - 1]);
        m.done = all({lv[0], lv[1], lv[2], lv[3]}, c.done, false) && progressFlag(t, c.gpWon[n - 1]);
    }
    return m;
}

}  // namespace

// The marks to draw on one station, with at most one of the two set. The lock is tested before
// anything else, so a locked station shows nothing even if its conditions are met.
Marks stationMarks(const Globals& g, const FlameCircuit& c, int station) {
    station = std::clamp(station, 1, 6);
    if (!progressFlag(g.collectTable, c.stationFlags[station - 1])) return {};  // a locked station has none
    Marks m = rawMarks(g, c, station);
    if (m.first) m.done = false;  // the ribbon wins
    return m;
}

// The circuit earns a mark when all six stations meet its condition. It has to use rawMarks:
// stationMarks drops the check where a ribbon is shown, so five stations with checks and one with
// both would wrongly lose the circuit its check.
Marks circuitMarks(const Globals& g, const FlameCircuit& c) {
    // Drawn whether or not the circuit is open, so the station locks do not count here.
    Marks m{true, true};
    for (int s = 1; s <= 6; ++s) {
        const Marks sm = rawMarks(g, c, s);
        m.first = m.first && sm.first;
        m.done = m.done && sm.done;
    }
    // Applied after the loop, so that the ribbon replaces the check just when the whole circuit
    // has earned it.
    if (m.first) m.done = false;
    return m;
}

}  // namespace qv::select

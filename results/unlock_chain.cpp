// The unlock chain of holo and mode races: places, the long texts of a first completion, the letters and
// counts each place opens; and the verdicts of own-ghost and practice runs.
#include <algorithm>
#include <string>

#include "results/outcome.hpp"
#include "results/outcome_rules.hpp"

namespace qv::results {

using namespace detail;

namespace {

// Gives the next colour of the table. A missing count is taken as 0, so the first call leaves 1.
// The flag set here is what makes the results view draw the new colour.
void raiseColor(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    // With everything unlocked, neither the count nor the picture flag changes.
    if (on(t.everythingUnlocked)) return;
    // The count names colours of the table: it never runs past its last entry.
    t.colorsUnlocked = std::min(t.colorsUnlocked.value_or(0) + 1, colorTableSize(g));
    // Set even if the count already stood at the table's size.
    v.colorUnlocked = true;
}

// Decal twin of raiseColor, but the cap is tested before the everything-unlocked flag, so a count
// above the table size is pulled back in either case. With a table of 20, a count of 19 becomes
// 20, and 20 or 23 ends at 20.
void raiseDecal(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int size = decalTableSize(g);
    if (t.decalsUnlocked.value_or(0) >= size)
        t.decalsUnlocked = size;
    else if (!on(t.everythingUnlocked))
        t.decalsUnlocked = t.decalsUnlocked.value_or(0) + 1;
    // The picture depends on the everything-unlocked flag, not on whether the count moved.
    if (!on(t.everythingUnlocked)) v.decalUnlocked = true;
}

// Replaces raiseColor for the holo race of level 18 in circuit 3. It runs inside chainStep, before
// firstOrSecond sets this race's done flag, so doneCount is asked with that flag still unset.
void finalColorRule(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    rec(g.holoLockTable, 18).f = true;
    const bool noXtreme = t.extremeLevel.value_or(0) == 0;
    if (!on(t.everythingUnlocked) || doneCount(g) >= 160) {
        // Assigned, not raised by one: the count is 20 afterwards whatever it was before.
        t.colorsUnlocked = 20;
        if (noXtreme) v.colorUnlocked = true;
    }
}

// Replaces raiseDecal for the mode race of level 18 in circuit 3. A count at or above the table
// size is held at that size; otherwise it jumps to 20, except that with everything unlocked it
// waits until doneCount reaches 161.
void finalDecalRule(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    rec(g.modeLockTable, 18).f = true;
    const bool noXtreme = t.extremeLevel.value_or(0) == 0;
    const int size = decalTableSize(g);
    if (t.decalsUnlocked.value_or(0) >= size) {
        t.decalsUnlocked = size;
    } else if (!on(t.everythingUnlocked)) {
        t.decalsUnlocked = 20;
    } else if (doneCount(g) >= 161) {
        t.decalsUnlocked = 20;
        if (noXtreme) v.decalUnlocked = true;
    }
    // Covers the first two branches; the third sets its own flag. An extreme level above 0
    // suppresses the picture in both places.
    if (!on(t.everythingUnlocked) && noXtreme) v.decalUnlocked = true;
}

// The chain step of a first completion (first or second place).
void chainStep(Globals& g, Visit& v, int circuit, bool mode, int level) {
    // The circuit, 1 to 3, picks the lock flag to write; x is a member pointer, so the same steps
    // serve the three circuits.
    const Letter x = kOpen[circuit - 1];
    const int first = firstLevelOfCup(cupOfLevel(level));
    if (!mode) {
        if (isBossLevel(level) || isLastLevelOfCup(level)) {
            // The holo chain crosses over to the mode races here: a cup's last level opens the
            // mode race of that cup's first level, a boss level opens its own mode race.
            rec(g.modeLockTable, isLastLevelOfCup(level) ? first : level).*x = true;
            if (level == 18 && circuit == 3)
                finalColorRule(g, v);
            else
                raiseColor(g, v);
        } else {
            rec(g.holoLockTable, level + 1).*x = true;
        }
        return;
    }
    if (isLastLevelOfCup(level)) {
        rec(g.levelLockTable, first).*x = true;
        // The three entries behind the cup's first one are cleared. For a cup that starts at level
        // 5, entry 5 is set and 6, 7 and 8 are reset.
        for (int k = 1; k <= 3; ++k) rec(g.levelLockTable, first + k).*x = false;
        raiseDecal(g, v);
    } else if (isBossLevel(level)) {
        rec(g.levelLockTable, level).*x = true;
        if (level == 18 && circuit == 3)
            finalDecalRule(g, v);
        else
            raiseDecal(g, v);
    } else {
        rec(g.modeLockTable, level + 1).*x = true;
    }
}

// Must tell the same story as chainStep, so a change to the chain needs a change here. Levels 9
// and 18 are tested on their own because their texts point to a boss battle instead of a next
// level.
std::string unlockText(int circuit, bool mode, int level, bool first) {
    const std::string lead = first ? "Fantastic Job!!!\n\nYou took first place\nand unlocked "
                                   : "Very Nice!!!\n\nYou took second place\nand unlocked ";
    const std::string word = modeWord(circuit);
    // Names the level that chainStep opens on an ordinary step: finishing level 3 announces Level
    // 4.
    const std::string n = std::to_string(level + 1);
    if (!mode) {
        if (level == 9)
            return std::string(first ? "Fantastic Job!!!" : "Very Nice!!!") +
                   "\n\nYou've done well to get this far.\nNow go beat " + word +
                   " Mode to unlock your first Boss Battle." + (first ? "" : "\n\nShe needs you!");
        if (level == 18)
            return std::string(first ? "Fantastic Job!!!" : "Very Nice!!!") +
                   "\n\nYou've come very far.\n\nNow go beat " + word +
                   " Mode to unlock the final Boss Battle.";
        if (isLastLevelOfCup(level)) {
            const std::string to =
                "Level " + std::to_string(firstLevelOfCup(cupOfLevel(level))) + " " + word + " Mode";
            return lead + to + (circuit == 3 ? "!" : ".\n\nKeep up the good work!");
        }
        return lead + "Level " + n;
    }
    if (isLastLevelOfCup(level)) {
        return first ? "Fantastic Job!!!\n\nYou took first place and\nunlocked the " + cupName(level) +
                           " Grand Prix.\n\nKeep up the good work!"
                     : "Very Nice!!!\n\nYou took second place\nand unlocked the " + cupName(level) +
                           " Grand Prix.\n\nKeep up the good work!";
    }
    if (level == 9) {
        const std::string which = circuit == 1   ? "your first Boss Battle"
                                  : circuit == 2 ? "the first Blue Flame Boss Battle"
                                                 : "the first White Flame Boss Battle";
        return "Great!!!\n\nYou've unlocked " + which + ".  But can you save " +
               (first ? "them" : "the princess") + "???\n\nGood Luck!";
    }
    if (level == 18) {
        const std::string end = circuit == 1   ? "finish Red Flame."
                                : circuit == 2 ? "finish Blue Flame."
                                               : "finish the game.";
        return "You're almost there!!!\n\nYou've unlocked the final Boss Battle.\n\nIt's time to " + end;
    }
    return lead + "Level " + n + " " + word + " Mode.";
}

// Pays for a race already completed earlier. The circuit must be 1 to 3 and the place 1 or 2,
// since both index the tables directly. Second place in a mode race of circuit 2 gives 125.
int repeatBonus(int circuit, bool mode, int place) {
    static const int holo[3][2] = {{50, 25}, {100, 75}, {150, 125}};
    static const int modes[3][2] = {{100, 75}, {150, 125}, {200, 175}};
    return (mode ? modes : holo)[circuit - 1][place - 1];
}

void firstOrSecond(Globals& g, Visit& v, int circuit, bool mode) {
    const int level = std::clamp(g.currentLevel, 1, kLevelCount);
    auto& table = mode ? g.modeLockTable : g.holoLockTable;
    g.collectTable.AiWinRecord = g.collectTable.AiWinRecord.value_or(0) + 1;
    if (v.place == 1) {
        rec(table, level).*kFirst[circuit - 1] = true;
        v.ribbon = true;
    }
    // A reference to one of four flags of the visit, so the assignments below write straight into
    // v.
    bool& firstTime = !mode          ? v.holoFirstTime
                      : circuit == 1 ? v.mirrorFirstTime
                      : circuit == 2 ? v.invertFirstTime
                                     : v.rotationFirstTime;
    const Letter y = kDone[circuit - 1];
    if (!on(rec(table, level).*y)) {
        firstTime = true;
        // The done flag has to be read before it is set below, or a first completion would count
        // as a repeat and open nothing.
        chainStep(g, v, circuit, mode, level);
        rec(table, level).*y = true;
    } else {
        rec(table, level).*y = true;
        v.bonusRezur += repeatBonus(circuit, mode, v.place);
        firstTime = false;
    }
    if (firstTime && !on(g.collectTable.everythingUnlocked))
        v.message = unlockText(circuit, mode, level, v.place == 1);
    else
        v.message = v.place == 1 ? "First Place... Very Nice!!!" : "Second Place... Nice Job!!!";
}

void thirdOrFourth(Globals& g, Visit& v, int circuit, bool mode) {
    const int level = std::clamp(g.currentLevel, 1, kLevelCount);
    g.collectTable.AiLossRecord = g.collectTable.AiLossRecord.value_or(0) + 1;
    static const int third[3] = {50, 75, 100};
    // Holo races pay 25 for third and fourth alike. Mode races pay third place 50, 75 or 100 by
    // circuit and fourth place nothing.
    v.bonusRezur += !mode ? 25 : v.place == 3 ? third[circuit - 1] : 0;
    // Lock and done flags are read here but not written, so a loss leaves the chain as it was.
    const bool wonBefore = on(rec(mode ? g.modeLockTable : g.holoLockTable, level).*kDone[circuit - 1]);
    if (v.place == 3)
        v.message = wonBefore
                        ? "Third Place... Not Bad!!!"
                        : "Not bad!!!\n\nYou took third place.\nStrive for second or\nbetter to advance.";
    else
        v.message = wonBefore
                        ? "Fourth Place... Too Bad!!!"
                        : "Too bad!!!\n\nYou took fourth place.\nStrive for second or\nbetter to advance.";
}

}  // namespace

void holoOutcome(Globals& g, Visit& v) {
    const int circuit = holoCircuit(g);
    // Circuit 0 or place 0 leaves the visit untouched; past this point both can be used for
    // indexing.
    if (!g.holoRace || circuit == 0 || v.place == 0) return;
    const bool mode = isModeRace(g);
    if (v.place <= 2)
        firstOrSecond(g, v, circuit, mode);
    else
        thirdOrFourth(g, v, circuit, mode);
}

// A ghost run takes precedence if both flags are set. An old record above 900 is not quoted in the
// text; one of 42 is.
void ghostOrPracticeOutcome(Globals& g, Visit& v) {
    if (g.ghostLevel) {
        if (!v.newRecordBadge())
            v.message =
                "Nice Ghost Run!!!\n\nBut you didn't quite\nbeat your old record.\n\nGive it another try!";
        else if (v.oldRecord > 900)
            v.message = "Nice Ghost Run!!!\n\nYou set a new record!";
        else
            v.message = "Nice Ghost Run!!!\n\nYou beat your old record of " + secondsText(v.oldRecord) + "!";
    } else if (g.soloLevel) {
        // Set for a practice run with or without a new record.
        rec(g.modeLockTable, g.currentLevel).g = true;
        v.message =
            v.newRecordBadge() ? "Nice Practice Run!!!\n\nYou set a new record!!!" : "Nice Practice Run!";
    }
}

}  // namespace qv::results

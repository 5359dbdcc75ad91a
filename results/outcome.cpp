// The results' judgement of a finished race.
#include "results/outcome.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "app/save/save_store.hpp"
#include "app/shell/menu_load.hpp"
#include "app/shell/shell_state.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "race/ghost_file.hpp"
#include "results/challenges.hpp"

namespace qv::results {
namespace {

using Letter = std::optional<bool> LockRecord::*;

// Letters per circuit 1-3: open, done, first place.
constexpr Letter kOpen[] = {&LockRecord::a, &LockRecord::b, &LockRecord::c};
constexpr Letter kDone[] = {&LockRecord::d, &LockRecord::e, &LockRecord::f};
constexpr Letter kFirst[] = {&LockRecord::i, &LockRecord::j, &LockRecord::k};

bool on(const std::optional<bool>& b) {
    return b.value_or(false);
}

LockRecord& rec(std::vector<LockRecord>& table, int level) {
    if (static_cast<int>(table.size()) < kLevelCount) table.resize(kLevelCount);
    return table[static_cast<std::size_t>(std::clamp(level, 1, kLevelCount) - 1)];
}

// The circuit of a holo or mode race: 1 Red, 2 Blue, 3 White, 0 none.
int holoCircuit(const Globals& g) {
    if (g.redHolo) return 1;
    if (g.blueHolo) return 2;
    if (g.whiteHolo) return 3;
    return 0;
}
bool isModeRace(const Globals& g) {
    return g.mirrorLevel || g.invertLevel || g.rotationLevel;
}

const char* modeWord(int circuit) {
    return circuit == 1 ? "Mirror" : circuit == 2 ? "Invert" : "Rotation";
}

RaceStyle recordStyle(const Globals& g) {
    if (g.mirrorLevel) return RaceStyle::Mirror;
    if (g.invertLevel) return RaceStyle::Invert;
    if (g.rotationLevel) return RaceStyle::Rotation;
    return RaceStyle::Normal;
}

double& copyFor(Visit& v, RaceStyle s) {
    switch (s) {
        case RaceStyle::Mirror:
            return v.mirrorRecord;
        case RaceStyle::Invert:
            return v.invertRecord;
        case RaceStyle::Rotation:
            return v.rotationRecord;
        default:
            return v.normalRecord;
    }
}

double timeOr(const std::optional<double>& t, double placeholder) {
    return t && std::isfinite(*t) && *t != 0 ? *t : placeholder;
}

BestTimes& levelRecord(Globals& g) {
    if (static_cast<int>(g.records.size()) < kLevelCount) g.records.resize(kLevelCount);
    return g.records[static_cast<std::size_t>(std::clamp(g.currentLevel, 1, kLevelCount) - 1)];
}

std::string twoDecimalsText(double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", t);
    return buf;
}

int decalTableSize(const Globals& g) {
    return g.decalTable.empty() ? kDecalCount : static_cast<int>(g.decalTable.size());
}
int colorTableSize(const Globals& g) {
    return g.colorTable.empty() ? kColorCount : static_cast<int>(g.colorTable.size());
}

void raiseColor(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    if (on(t.everythingUnlocked)) return;
    // The count names colours of the table: it never runs past its last entry.
    t.colorsUnlocked = std::min(t.colorsUnlocked.value_or(0) + 1, colorTableSize(g));
    v.colorUnlocked = true;
}

void raiseDecal(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int size = decalTableSize(g);
    if (t.decalsUnlocked.value_or(0) >= size)
        t.decalsUnlocked = size;
    else if (!on(t.everythingUnlocked))
        t.decalsUnlocked = t.decalsUnlocked.value_or(0) + 1;
    if (!on(t.everythingUnlocked)) v.decalUnlocked = true;
}

void finalColorRule(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    rec(g.holoLockTable, 18).f = true;
    const bool noXtreme = t.extremeLevel.value_or(0) == 0;
    if (!on(t.everythingUnlocked) || doneCount(g) >= 160) {
        t.colorsUnlocked = 20;
        if (noXtreme) v.colorUnlocked = true;
    }
}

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
    if (!on(t.everythingUnlocked) && noXtreme) v.decalUnlocked = true;
}

// The chain step of a first completion (first or second place).
void chainStep(Globals& g, Visit& v, int circuit, bool mode, int level) {
    const Letter x = kOpen[circuit - 1];
    const int first = firstLevelOfCup(cupOfLevel(level));
    if (!mode) {
        if (isBossLevel(level) || isLastLevelOfCup(level)) {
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

std::string cupName(int level) {
    switch (firstLevelOfCup(cupOfLevel(level))) {
        case 1:
            return "Noob Cup";
        case 5:
            return "Mediocre Cup";
        case 10:
            return "Pro Cup";
        default:
            return "Pwn Cup";
    }
}

// The long text of a first completion in first or second place.
std::string unlockText(int circuit, bool mode, int level, bool first) {
    const std::string lead = first ? "Fantastic Job!!!\n\nYou took first place\nand unlocked "
                                   : "Very Nice!!!\n\nYou took second place\nand unlocked ";
    const std::string word = modeWord(circuit);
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
    bool& firstTime = !mode          ? v.holoFirstTime
                      : circuit == 1 ? v.mirrorFirstTime
                      : circuit == 2 ? v.invertFirstTime
                                     : v.rotationFirstTime;
    const Letter y = kDone[circuit - 1];
    if (!on(rec(table, level).*y)) {
        firstTime = true;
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
    v.bonusRezur += !mode ? 25 : v.place == 3 ? third[circuit - 1] : 0;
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

bool stageComplete(const Globals& g, const std::optional<bool>& flag, int circuit,
                   std::initializer_list<int> levels) {
    if (!on(flag)) return false;
    for (int level : levels) {
        const auto i = static_cast<std::size_t>(level - 1);
        if (i >= g.holoLockTable.size() || i >= g.modeLockTable.size()) return false;
        if (!on(g.holoLockTable[i].*kDone[circuit - 1]) || !on(g.modeLockTable[i].*kDone[circuit - 1]))
            return false;
    }
    return true;
}

// Checked ghost car looks: car 1-5, colour 1-25, wheel 1-20, decal 1-20 (1 when missing).
std::optional<std::array<int, 4>> checkedGhostCar(const Json& car) {
    if (!car.is_array() || car.size() < 3) return std::nullopt;
    std::array<int, 4> out{0, 0, 0, 1};
    const int top[4] = {5, kColorCount, kWheelCount, kDecalCount};
    for (std::size_t k = 0; k < 4 && k < car.size(); ++k) {
        if (!car[k].is_number()) return std::nullopt;
        const double d = car[k].get<double>();
        if (!std::isfinite(d) || d != std::floor(d) || d < 1 || d > top[k]) return std::nullopt;
        out[k] = static_cast<int>(d);
    }
    return out;
}

SetupError runError(const std::string& why) {
    return {"Race Data Missing",
            "The next race's rival run could not be read, so it cannot start.\n\n" + why};
}

// The own record ghost of the style on `level`, checked; the race's ghost fields are set only when it is
// whole.
std::optional<SetupError> loadOwnGhost(Globals& g, int level) {
    const auto style = raceStyleFromName(g.challengeData.raceStyle.value_or("")).value_or(RaceStyle::Normal);
    const SetupError none{"No Ghost Data", "There is no ghost of this style on Level " +
                                               std::to_string(level) + " yet. Set a record there first."};
    auto rows1 = saveStore().readGhostRow(level, GhostPart::Samples);
    auto rows2 = saveStore().readGhostRow(level, GhostPart::Samples2);
    auto rows3 = saveStore().readGhostRow(level, GhostPart::Car);
    if (!rows1 || !rows2 || !rows3) return none;
    auto list1 = ghostFor(rows1.value(), style), list2 = ghostFor(rows2.value(), style),
         car = ghostFor(rows3.value(), style);
    if (!list1 || !list2 || !car) return none;
    auto checked = race::checkGhostLists(*list1, *list2);
    auto looks = checkedGhostCar(*car);
    if (!checked || !looks)
        return SetupError{"No Ghost Data", "The stored ghost of Level " + std::to_string(level) +
                                               " is damaged and cannot be raced."};
    g.challengeData.friendsGhostTable = checked.run->ghostTable;
    g.challengeData.friendsGhostTable2 = checked.run->ghostTable2;
    g.selfGhostCarTable = Json::array({(*looks)[0], (*looks)[1], (*looks)[2], (*looks)[3]});
    g.ghostCarSelection = (*looks)[0];
    g.ghostCarColor = (*looks)[1];
    g.ghostCarWheel = (*looks)[2];
    g.ghostCarDecal = (*looks)[3];
    const BestTimes& r = g.records[static_cast<std::size_t>(level - 1)];
    g.bossTime = g.mirrorLevel ? r.b : g.invertLevel ? r.c : g.rotationLevel ? r.d : r.a;
    return std::nullopt;
}

void holoOrModeFields(Globals& g, int circuit) {
    g.challengeData.friendsGhostTable = Json::array();
    g.challengeData.friendsGhostTable2 = Json::array();
    g.selfGhostCarTable = Json::array();
    g.selfGhostRace = false;
    g.holoRace = true;
    (circuit == 1 ? g.redHolo : circuit == 2 ? g.blueHolo : g.whiteHolo) = true;
}

void modeFields(Globals& g, int circuit) {
    g.challengeData.raceStyle = modeWord(circuit);
    (circuit == 1 ? g.mirrorLevel : circuit == 2 ? g.invertLevel : g.rotationLevel) = true;
    holoOrModeFields(g, circuit);
}

}  // namespace

const std::vector<std::string>& colorNames() {
    static const std::vector<std::string> names = {
        "White",      "Black",       "Red",       "Blue",    "Brown", "NeoPink", "Green",
        "Yellow",     "Lavender",    "Orange",    "Crimson", "Topaz", "Slate",   "Pink",
        "Sky",        "NeoGreen",    "Purple",    "Silver",  "Burnt", "Gold",    "Red Flame",
        "Blue Flame", "White Flame", "Chameleon", "Ghosted"};
    return names;
}

void capSurgeTanks(Globals& g) {
    for (int car = 1; car <= 5; ++car)
        if (auto& t = g.carTable(car).NITRO_TANK; t && *t > kMaxNitroTank) t = kMaxNitroTank;
    for (int car = 1; car <= 5; ++car)
        if (auto& f = g.carTable(car).NITRO_FILL; f && *f > kMaxNitroTank) f = kMaxNitroTank;
}

Visit moduleLoad(Globals& g) {
    Visit v;
    v.levelTime = g.levelTime.value_or(0);
    v.shownCurrency = g.CURRENCY;
    v.startRank = g.rank;
    g.justFinishedRed = g.justFinishedBlue = g.justFinishedWhite = g.justFinishedDeveloper = false;
    g.playingOpp = g.activateSuperColor = g.tutorialOn = g.justRestarted = false;
    g.returnToMenu = false;
    g.activateButtons = nullptr;
    capSurgeTanks(g);
    if (g.currentLevel >= 1 && g.currentLevel <= kLevelCount)
        LevelLibrary::shared({shell::shellState().W, shell::shellState().H}).restoreGravity(g.currentLevel);
    return v;
}

void openVisit(Globals& g, Visit& v) {
    const int level = g.currentLevel;
    if (!on(g.collectTable.firstRaceComplete)) g.collectTable.firstRaceComplete = true;

    const char* circuits[] = {"Red Flame Circuit", "Blue Flame Circuit", "White Flame Circuit"};
    if (g.bossBattle)
        v.circuitTitle = "Battle";
    else if (g.developerRace)
        v.circuitTitle = "Developer Circuit";
    else if (g.bossLevel)
        v.circuitTitle = circuits[std::clamp(g.ghostBossLevel, 1, 3) - 1];
    else if (g.challengeRace)
        v.circuitTitle = "Challenge Circuit";
    else if (g.redHolo)
        v.circuitTitle = circuits[0];
    else if (g.blueHolo)
        v.circuitTitle = circuits[1];
    else if (g.whiteHolo)
        v.circuitTitle = circuits[2];
    else
        v.circuitTitle = "Training";

    if (g.mirrorLevel)
        v.raceKindTitle = "Mirror Race";
    else if (g.invertLevel)
        v.raceKindTitle = "Invert Race";
    else if (g.rotationLevel)
        v.raceKindTitle = "Rotation Race";
    else if (g.holoRace)
        v.raceKindTitle = "Holo Race";
    else if (g.bossBattle)
        v.raceKindTitle = "Boss Battle";
    else if (g.developerRace)
        v.raceKindTitle = "Developer Race";
    else if (g.bossLevel) {
        v.raceKindTitle = "Grand Prix";
        const int track = level >= 1 && level <= 17 && level != 9 ? legOfCup(level) : 0;
        if (track >= 1) v.trackLabel = "Track " + std::to_string(track);
        if (track == 1) v.racesToGo = "3 more races";
        if (track == 2) v.racesToGo = "2 more races";
        if (track == 3) v.racesToGo = "1 more race";
    } else if (g.ghostLevel)
        v.raceKindTitle = "Ghost Race";
    else
        v.raceKindTitle = "Practice Run";

    g.selfGhostRace = false;

    const BestTimes& r = levelRecord(g);
    v.normalRecord = timeOr(r.a, kNoTimeA);
    v.mirrorRecord = timeOr(r.b, kNoTimeB);
    v.invertRecord = timeOr(r.c, kNoTimeC);
    v.rotationRecord = timeOr(r.d, kNoTimeD);
    v.fifthRecord = timeOr(r.e, kNoTimeE);

    // A race whose rivals did not all come is not a race against them: no place, no unlock.
    v.unranked = g.holoRace && !(g.holo1Time && g.holo2Time && g.holo3Time);
    if (v.unranked) v.message = kUnrankedMessage;
    if (g.holoRace && !v.unranked) {
        for (const auto& t : {g.holo1Time, g.holo2Time, g.holo3Time}) v.placingTimes.push_back(*t);
        v.placingTimes.push_back(v.levelTime);
        std::sort(v.placingTimes.begin(), v.placingTimes.end());
        const auto it = std::find(v.placingTimes.begin(), v.placingTimes.end(), v.levelTime);
        v.place = static_cast<int>(it - v.placingTimes.begin()) + 1;
        if (v.place > 4) v.place = 4;
    }

    const bool endLevel = isLastLevelOfCup(level) || isBossLevel(level);
    if (g.holoRace) {
        v.nextRaceState = v.unranked ? 1 : v.place <= 2 ? (isModeRace(g) && endLevel ? 0 : 2) : 1;
        v.tryAgainState = 1;
    } else if (g.soloLevel || g.ghostLevel) {
        v.nextRaceState = level == 18 ? 0 : 2;
        v.tryAgainState = 1;
    } else if (g.bossLevel && g.bossBattle) {
        v.nextRaceState = 0;
        v.tryAgainState = 1;
    } else if (g.bossLevel && g.developerRace) {
        v.nextRaceState = level == 18 ? 0 : 2;
        v.tryAgainState = 1;
    } else if (g.bossLevel) {
        v.nextRaceState = isLastLevelOfCup(level) ? 0 : 2;
        v.tryAgainState = 0;
    } else {
        v.nextRaceState = 0;
        v.tryAgainState = 0;
    }
}

void checkRecord(Globals& g, Visit& v) {
    if (g.bossBattleLost) {
        g.collectTable.AiLossRecord = g.collectTable.AiLossRecord.value_or(0) + 1;
        v.message = "Boss Battle Lost!";
        return;
    }
    const RaceStyle style = recordStyle(g);
    if (!g.bossBattle) {
        double& candidate = copyFor(v, style);
        if (v.levelTime < candidate) {
            v.oldRecord = candidate;
            candidate = v.levelTime;
            v.newRecordTime = v.levelTime;
            v.gotNewRecord = true;
        }
    }
    BestTimes& r = levelRecord(g);
    r.a = v.normalRecord;
    r.b = v.mirrorRecord;
    r.c = v.invertRecord;
    r.d = v.rotationRecord;
    r.e = v.fifthRecord;
    if (v.gotNewRecord && v.levelTime == v.newRecordTime) {
        v.recordBonus = 50;
        // The ghost goes under the style of the record that fell, so the stored ghost is always the
        // run of the stored record; the save writes both together.
        PendingGhost ghost;
        ghost.level = g.currentLevel;
        ghost.style = style;
        ghost.samples = g.ghostTable;
        ghost.samples2 = g.ghostTable2;
        ghost.car = Json::array({g.CAR_SELECTION, g.carColor, g.carWheel, g.carDecal});
        v.ghost = std::move(ghost);
    }
    const int colors = g.collectTable.colorsUnlocked.value_or(0);
    const int size = colorTableSize(g);
    v.nextColor = colors >= size ? size : colors + 1;
}

void holoOutcome(Globals& g, Visit& v) {
    const int circuit = holoCircuit(g);
    if (!g.holoRace || circuit == 0 || v.place == 0) return;
    const bool mode = isModeRace(g);
    if (v.place <= 2)
        firstOrSecond(g, v, circuit, mode);
    else
        thirdOrFourth(g, v, circuit, mode);
}

void ghostOrPracticeOutcome(Globals& g, Visit& v) {
    if (g.ghostLevel) {
        if (!v.newRecordBadge())
            v.message =
                "Nice Ghost Run!!!\n\nBut you didn't quite\nbeat your old record.\n\nGive it another try!";
        else if (v.oldRecord > 900)
            v.message = "Nice Ghost Run!!!\n\nYou set a new record!";
        else {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.2f", v.oldRecord);
            v.message = std::string("Nice Ghost Run!!!\n\nYou beat your old record of ") + buf + "!";
        }
    } else if (g.soloLevel) {
        rec(g.modeLockTable, g.currentLevel).g = true;
        v.message =
            v.newRecordBadge() ? "Nice Practice Run!!!\n\nYou set a new record!!!" : "Nice Practice Run!";
    }
}

void developerOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int level = std::clamp(g.currentLevel, 1, kLevelCount);
    int beaten = 0;
    for (const auto& r : g.holoLockTable) beaten += on(r.h);
    const double boss = g.bossTime.value_or(0);
    const std::string bossText = twoDecimalsText(boss);
    const std::string lv = std::to_string(level);
    if (!(v.levelTime < boss)) {
        t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
        v.bonusRezur += 150;
        v.message = "Sorry!!!\n\nThe Level " + lv + " Developer Ghost beat you with a time of " + bossText +
                    "\n\nPlease try again.";
        return;
    }
    t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
    v.bonusRezur += 300;
    LockRecord& r = rec(g.holoLockTable, level);
    if (on(r.h)) {
        v.message = "You're a Pro!!!\n\nYou beat the Level " + lv + " Developer Ghosts time of " + bossText +
                    " again.";
        return;
    }
    r.h = true;
    const int n = beaten + 1;
    struct Milestone {
        int count, color;
        std::optional<bool> CollectTable::*flag;
        const char* ending;
    };
    static const Milestone milestones[] = {
        {5, 22, &CollectTable::blueFlameUnlocked,
         "!\n\nYou've now beat 5 Developer Ghosts!\n\n13 more to go!\n\nRare Blue Flame Color Unlocked!"},
        {10, 23, &CollectTable::whiteFlameUnlocked,
         "!\n\nYou've now beat 10 Developer Ghosts!\n\n8 more to go!\n\nVery Rare White Flame Color "
         "Unlocked!"},
        {15, 24, nullptr,
         "\n\nYou've now beat 15 Developer Ghosts!\n\n3 more to go!\n\nSuper Rare Chameleon Color Unlocked!"},
        {18, 25, &CollectTable::ghostedUnlocked,
         "\n\nYou've now beat all the Developer Ghosts!\n\nExtemely Rare Ghosted Color Unlocked!"}};
    std::string opening = n <= 4 ? "Impressive!!!" : "Very Impressive!!!", ending = "!";
    for (const auto& m : milestones) {
        if (m.count != n) continue;
        opening = "Extremely Impressive!!!";
        ending = m.ending;
        const int size = colorTableSize(g);
        t.colorsUnlocked = t.colorsUnlocked.value_or(0) >= size ? size : m.color;
        if (t.permColors.value_or(0) < m.color) t.permColors = m.color;
        v.nextColor = m.color;
        v.colorUnlocked = true;
        if (m.flag) t.*m.flag = true;
        if (n >= 15) g.justFinishedDeveloper = true;
    }
    v.message = opening + "\n\nYou beat the Level " + lv + "\nDeveloper Ghosts time of " + bossText + ending;
}

void bossWinOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    const int level = g.currentLevel;
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const char* colour[] = {"Red", "Blue", "White"};
    const std::string word = colour[circuit - 1];
    const bool everything = on(t.everythingUnlocked);
    const bool developerOpen = on(rec(g.holoLockTable, 1).g);
    t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
    LockRecord& battle = rec(g.levelLockTable, level);
    const bool repeat = on(battle.*kDone[circuit - 1]);
    const int wheelSize = g.wheelTable.empty() ? kWheelCount : static_cast<int>(g.wheelTable.size());
    auto raiseWheel = [&] {
        if (t.wheelsUnlocked.value_or(0) >= wheelSize)
            t.wheelsUnlocked = wheelSize;
        else if (!everything)
            t.wheelsUnlocked = t.wheelsUnlocked.value_or(0) + 1;
    };
    auto completeGame = [&] {
        for (int l = 1; l <= kLevelCount; ++l) rec(g.holoLockTable, l).g = true;
        t.firstTimeDeveloper = false;
        t.everythingUnlocked = true;
        g.justFinishedWhite = true;
    };
    std::optional<bool>* allComplete[2][3] = {
        {&t.red9AllComplete, &t.blue9AllComplete, &t.white9AllComplete},
        {&t.red18AllComplete, &t.blue18AllComplete, &t.white18AllComplete}};
    std::optional<bool>* firstAttempt[2][3] = {
        {&t.red9BossBattleFirst, &t.blue9BossBattleFirst, &t.white9BossBattleFirst},
        {&t.red18BossBattleFirst, &t.blue18BossBattleFirst, &t.white18BossBattleFirst}};
    const int which = level == 18 ? 1 : 0;
    const bool whiteFinal = level == 18 && circuit == 3;

    if (repeat) {
        v.bonusRezur += 250;
        v.message = level == 9
                        ? "Congratulations!!!\n\nYou won the Level 9\n" + word + " Flame Boss Battle Again!"
                        : "Congratulations!!!\n\nYou beat the Final Level\n" + word + " Flame Boss Again!";
        if (whiteFinal && everything && doneCount(g) == 162) {
            const bool noXtreme = t.extremeLevel.value_or(0) == 0;
            if (t.wheelsUnlocked.value_or(0) == 19) {
                t.wheelsUnlocked = 20;
                if (noXtreme) v.wheelUnlocked = true;
            }
            if (t.colorsUnlocked.value_or(0) == 19 && noXtreme) {
                t.colorsUnlocked = 21;
                v.nextColor = 21;
                v.colorUnlocked = true;
            }
        }
    } else {
        v.bonusRezur += 500;
        battle.*kDone[circuit - 1] = true;
        *allComplete[which][circuit - 1] = true;
        if (level == 9)
            v.message = "Congratulations!!!\n\nYou beat the Level 9\n" + word +
                        " Flame Boss and rescued the Sisters!" +
                        (everything ? "" : "\n\n" + word + " Flame Pro Cup unlocked!");
        else
            v.message = "Congratulations!!!\n\nYou beat the Final Level\n" + word +
                        " Flame Boss and rescued the Mother!";
        if (!whiteFinal) {
            raiseWheel();
            for (int car = 1; car <= 5; ++car) {
                auto& tank = g.carTable(car).NITRO_TANK;
                tank = tank.value_or(0) + 1;
            }
            v.surgeTankUnlocked = true;
            if (!everything) v.wheelUnlocked = true;
            if (level == 18) {
                if (!everything) {
                    if (circuit == 1) {
                        t.car5Unlock = 1;
                        v.vuzerUnlocked = true;
                    } else {
                        t.car1Unlock = 1;
                        v.quorPodUnlocked = true;
                    }
                }
                v.creditsNext = true;
                (circuit == 1 ? g.justFinishedRed : g.justFinishedBlue) = true;
            }
        } else {
            const bool noXtreme = t.extremeLevel.value_or(0) == 0;
            const int done = doneCount(g);
            if (t.wheelsUnlocked.value_or(0) >= wheelSize) {
                t.wheelsUnlocked = wheelSize;
            } else if (!everything) {
                t.wheelsUnlocked = 20;
                completeGame();
            } else if (done == 162) {
                t.wheelsUnlocked = 20;
                completeGame();
                if (noXtreme) v.wheelUnlocked = true;
            }
            const int colorSize = colorTableSize(g);
            if (t.colorsUnlocked.value_or(0) >= colorSize) {
                t.colorsUnlocked = colorSize;
            } else if (done == 162 && noXtreme) {
                t.colorsUnlocked = 21;
                v.nextColor = 21;
                v.colorUnlocked = true;
            }
            if (!everything) {
                t.car3Unlock = 1;
                v.silhouetteUnlocked = true;
                if (noXtreme) {
                    v.wheelUnlocked = true;
                    v.colorUnlocked = true;
                }
            }
            v.creditsNext = true;
            if (!everything)
                g.justFinishedWhite = true;
            else if (done == 162 && !developerOpen)
                completeGame();
            else
                g.cameFromSettings = true;
        }
    }
    // Every win opens the next block of the circuit.
    if (level == 9) {
        rec(g.holoLockTable, 10).*kOpen[circuit - 1] = true;
        std::optional<bool>* trek3[] = {&t.trek3RedUnlock, &t.trek3BlueUnlock, &t.trek3WhiteUnlock};
        *trek3[circuit - 1] = true;
    } else if (circuit == 1) {
        rec(g.holoLockTable, 1).b = true;
        t.trek1BlueUnlock = true;
    } else if (circuit == 2) {
        rec(g.holoLockTable, 1).c = true;
        t.trek1WhiteUnlock = true;
    }
    if (g.bossBattleFirst) {
        *firstAttempt[which][circuit - 1] = true;
        v.ribbon = true;
    }
}

GrandPrixTimes& grandPrixRecord(Globals& g) {
    auto& t = g.collectTable;
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const int level = g.currentLevel;
    const int cup = cupOfLevel(level);
    std::optional<GrandPrixTimes>* records[3][4] = {{&t.redGP1, &t.redGP2, &t.redGP3, &t.redGP4},
                                                    {&t.blueGP1, &t.blueGP2, &t.blueGP3, &t.blueGP4},
                                                    {&t.whiteGP1, &t.whiteGP2, &t.whiteGP3, &t.whiteGP4}};
    auto& r = *records[circuit - 1][cup - 1];
    if (!r) r = GrandPrixTimes{0, 0, 0, 0, 0, 0, 0, 0, Json::object()};
    return *r;
}

std::pair<int, int> tracksWon(const GrandPrixTimes& r) {
    const std::optional<double> GrandPrixTimes::*mine[] = {&GrandPrixTimes::a, &GrandPrixTimes::b,
                                                           &GrandPrixTimes::c, &GrandPrixTimes::d};
    const std::optional<double> GrandPrixTimes::*boss[] = {&GrandPrixTimes::e, &GrandPrixTimes::f,
                                                           &GrandPrixTimes::g, &GrandPrixTimes::h};
    int player = 0, ghost = 0;
    for (int k = 0; k < 4; ++k) {
        const double p = (r.*mine[k]).value_or(0), b = (r.*boss[k]).value_or(0);
        if (p < b)
            ++player;
        else if (p > b)
            ++ghost;
    }
    return {player, ghost};
}

void grandPrixOutcome(Globals& g, Visit& v) {
    auto& t = g.collectTable;
    v.grandPrix = true;
    const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
    const int level = g.currentLevel;
    const int first = firstLevelOfCup(cupOfLevel(level));
    const int cup = cupOfLevel(level);
    const int track = std::clamp(legOfCup(level), 1, 4);
    const double boss = g.bossTime.value_or(0);
    GrandPrixTimes& r = grandPrixRecord(g);
    std::optional<double> GrandPrixTimes::*mine[] = {&GrandPrixTimes::a, &GrandPrixTimes::b,
                                                     &GrandPrixTimes::c, &GrandPrixTimes::d};
    std::optional<double> GrandPrixTimes::*ghost[] = {&GrandPrixTimes::e, &GrandPrixTimes::f,
                                                      &GrandPrixTimes::g, &GrandPrixTimes::h};
    r.*mine[track - 1] = v.levelTime;
    r.*ghost[track - 1] = boss;
    std::optional<bool>* complete[3][4] = {
        {&t.red1GPComplete, &t.red2GPComplete, &t.red3GPComplete, &t.red4GPComplete},
        {&t.blue1GPComplete, &t.blue2GPComplete, &t.blue3GPComplete, &t.blue4GPComplete},
        {&t.white1GPComplete, &t.white2GPComplete, &t.white3GPComplete, &t.white4GPComplete}};
    std::optional<bool>* temp[3][4] = {
        {&t.red1GPCompleteTemp, &t.red2GPCompleteTemp, &t.red3GPCompleteTemp, &t.red4GPCompleteTemp},
        {&t.blue1GPCompleteTemp, &t.blue2GPCompleteTemp, &t.blue3GPCompleteTemp, &t.blue4GPCompleteTemp},
        {&t.white1GPCompleteTemp, &t.white2GPCompleteTemp, &t.white3GPCompleteTemp, &t.white4GPCompleteTemp}};
    std::optional<bool>* firsts[3][4] = {
        {&t.redGP1First, &t.redGP2First, &t.redGP3First, &t.redGP4First},
        {&t.blueGP1First, &t.blueGP2First, &t.blueGP3First, &t.blueGP4First},
        {&t.whiteGP1First, &t.whiteGP2First, &t.whiteGP3First, &t.whiteGP4First}};
    std::optional<bool>* stations[3][4] = {
        {&t.trek2RedUnlock, &t.level9RedUnlock, &t.trek4RedUnlock, &t.level18RedUnlock},
        {&t.trek2BlueUnlock, &t.level9BlueUnlock, &t.trek4BlueUnlock, &t.level18BlueUnlock},
        {&t.trek2WhiteUnlock, &t.level9WhiteUnlock, &t.trek4WhiteUnlock, &t.level18WhiteUnlock}};
    static const int holoOpened[4] = {5, 9, 14, 18};
    static const char* nextStation[4] = {"the Mediocre Cup", "Level 9", "the Pwn Cup", "the Apex"};
    static const char* rounds[3] = {"the 2nd round", "round 3", "the final round"};
    const char* colour[] = {"Red", "Blue", "White"};
    const std::string word = colour[circuit - 1], name = cupName(level);
    const bool firstWin = !on(*complete[circuit - 1][cup - 1]);
    const auto [player, bossTracks] = tracksWon(r);
    if (track == 4 && (r.d.value_or(0) < r.h.value_or(0))) t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;

    if (track < 4) {
        if (v.levelTime < boss) {
            t.AiWinRecord = t.AiWinRecord.value_or(0) + 1;
            v.message = "\n\n\nGreat Job!!!\n\nYou beat the " + name + "\n" + word +
                        " Flame Boss.\n\nBut there's still " + v.racesToGo + " to go.  Keep it up on " +
                        rounds[track - 1] + " of the Grand Prix!";
        } else {
            t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
            v.message = "\n\n\nToo Bad!!!\n\nYou lost to the " + name + "\n" + word +
                        " Flame Boss\n\nBut the Grand Prix isn't over yet.  You can still catch up on " +
                        rounds[track - 1] + "!";
        }
        rec(g.levelLockTable, level + 1).*kOpen[circuit - 1] = true;
        return;
    }
    const double playerTotal = r.a.value_or(0) + r.b.value_or(0) + r.c.value_or(0) + r.d.value_or(0);
    const double bossTotal = r.e.value_or(0) + r.f.value_or(0) + r.g.value_or(0) + r.h.value_or(0);
    const bool won = player == bossTracks ? playerTotal < bossTotal : player > bossTracks;
    if (player == 4) {
        *firsts[circuit - 1][cup - 1] = true;
        v.ribbon = true;
    }
    const bool everything = on(t.everythingUnlocked);
    if (won) {
        if (everything) {
            v.message = "Congratulations!!!\n\nYou won the " + word + " Flame " + name + " Grand Prix!";
        } else if (firstWin) {
            v.message = "Congratulations!!!\n\nYou won the " + word + " Flame " + name +
                        " Grand Prix and unlocked " + nextStation[cup - 1] + "!";
            const int wheelSize = g.wheelTable.empty() ? kWheelCount : static_cast<int>(g.wheelTable.size());
            t.wheelsUnlocked =
                t.wheelsUnlocked.value_or(0) >= wheelSize ? wheelSize : t.wheelsUnlocked.value_or(0) + 1;
            v.wheelUnlocked = true;
        } else {
            v.message = "Nice!!!\n\nYou won the " + word + " Flame " + name + " Grand Prix again!";
        }
        *complete[circuit - 1][cup - 1] = true;
        *temp[circuit - 1][cup - 1] = true;
        *stations[circuit - 1][cup - 1] = true;
        rec(g.holoLockTable, holoOpened[cup - 1]).*kOpen[circuit - 1] = true;
        for (int k = 0; k < 4; ++k) rec(g.levelLockTable, first + k).*kDone[circuit - 1] = true;
    } else {
        t.AiLossRecord = t.AiLossRecord.value_or(0) + 1;
        if (everything || !firstWin)
            v.message = "Too bad...\n\nYou lost the " + word + " Flame " + name +
                        " Grand Prix.\n\nGive it another try!";
        else
            v.message = "That's a rough go of it...\n\nYou lost the " + word + " Flame " + name +
                        " Grand Prix.\n\nGive it another try to unlock " + nextStation[cup - 1] + "!";
    }
}

void raisePermanentCounts(Globals& g) {
    auto& t = g.collectTable;
    if (t.permColors.value_or(0) < t.colorsUnlocked.value_or(0)) t.permColors = t.colorsUnlocked;
    if (t.permDecals.value_or(0) < t.decalsUnlocked.value_or(0)) t.permDecals = t.decalsUnlocked;
    if (t.permWheels.value_or(0) < t.wheelsUnlocked.value_or(0)) t.permWheels = t.wheelsUnlocked;
}

void judge(Globals& g, Visit& v) {
    checkRecord(g, v);
    if (!g.bossBattleLost) {
        if (g.holoRace)
            holoOutcome(g, v);
        else
            ghostOrPracticeOutcome(g, v);
        if (g.bossLevel) {
            if (g.developerRace)
                developerOutcome(g, v);
            else if (isBossLevel(g.currentLevel))
                bossWinOutcome(g, v);
            else
                grandPrixOutcome(g, v);
        }
        settleOutcome(g, v);
    }
    raisePermanentCounts(g);
}

int doneCount(const Globals& g) {
    int n = 0;
    for (const auto* table : {&g.levelLockTable, &g.modeLockTable, &g.holoLockTable})
        for (const auto& r : *table) n += on(r.d) + on(r.e) + on(r.f);
    return n;
}

int computedRank(const Globals& g) {
    const auto& t = g.collectTable;
    const std::optional<bool>* cups[3][4] = {
        {&t.red1GPComplete, &t.red2GPComplete, &t.red3GPComplete, &t.red4GPComplete},
        {&t.blue1GPComplete, &t.blue2GPComplete, &t.blue3GPComplete, &t.blue4GPComplete},
        {&t.white1GPComplete, &t.white2GPComplete, &t.white3GPComplete, &t.white4GPComplete}};
    const std::optional<bool>* nine[3] = {&t.red9AllComplete, &t.blue9AllComplete, &t.white9AllComplete};
    const std::optional<bool>* eighteen[3] = {&t.red18AllComplete, &t.blue18AllComplete,
                                              &t.white18AllComplete};
    int stages = 0;
    for (int c = 1; c <= 3; ++c) {
        stages += stageComplete(g, *cups[c - 1][0], c, {1, 2, 3, 4});
        stages += stageComplete(g, *cups[c - 1][1], c, {5, 6, 7, 8});
        stages += stageComplete(g, *cups[c - 1][2], c, {10, 11, 12, 13});
        stages += stageComplete(g, *cups[c - 1][3], c, {14, 15, 16, 17});
        stages += stageComplete(g, *nine[c - 1], c, {9});
        stages += stageComplete(g, *eighteen[c - 1], c, {18});
    }
    return 1 + stages;
}

int firstPlaceCount(const Globals& g) {
    int n = 0;
    for (const auto* table : {&g.holoLockTable, &g.modeLockTable})
        for (const auto& r : *table) n += on(r.i) + on(r.j) + on(r.k);
    const auto& t = g.collectTable;
    for (const auto* f :
         {&t.redGP1First, &t.redGP2First, &t.redGP3First, &t.redGP4First, &t.blueGP1First, &t.blueGP2First,
          &t.blueGP3First, &t.blueGP4First, &t.whiteGP1First, &t.whiteGP2First, &t.whiteGP3First,
          &t.whiteGP4First, &t.red9BossBattleFirst, &t.red18BossBattleFirst, &t.blue9BossBattleFirst,
          &t.blue18BossBattleFirst, &t.white9BossBattleFirst, &t.white18BossBattleFirst})
        n += on(*f);
    return n;
}

std::vector<double> starThresholds(const Globals& g) {
    const auto i = static_cast<std::size_t>(g.currentLevel - 1);
    if (g.currentLevel < 1 || i >= g.recordStarTable.size()) return {};
    const StarThresholds& s = g.recordStarTable[i];
    const bool mode = isModeRace(g);
    const std::optional<double> loose = mode ? s.f : s.c, middle = mode ? s.e : s.b, tight = mode ? s.d : s.a;
    std::vector<double> out;
    for (const auto& t : {loose, middle, tight}) out.push_back(t.value_or(0));
    return out;
}

int starsEarned(const Globals& g, double levelTime) {
    int n = 0;
    for (double t : starThresholds(g)) n += levelTime < t;
    return n;
}

RefillOffer refillOffer(const Globals& g, bool refilled) {
    const CarStats& car = const_cast<Globals&>(g).carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    const int tank = car.NITRO_TANK.value_or(0), fill = car.NITRO_FILL.value_or(0);
    const long long missing = tank - fill, affordable = g.CURRENCY / 100;
    RefillOffer o;
    if (missing <= affordable) {
        o.fillAfter = tank;
        o.cost = 100 * missing;
    } else {
        o.fillAfter = fill + static_cast<int>(affordable);
        o.cost = 100 * affordable;
    }
    if (refilled)
        o.label = "Refill Surge";
    else if (fill >= tank)
        o.label = "Surge Full";
    else if (g.CURRENCY > 100 && o.cost != 0) {
        o.live = true;
        o.label = "Refill Surge\n  Cost: " + std::to_string(o.cost) + " ";
    } else
        o.label = "Refill Surge";
    return o;
}

std::optional<SetupError> loadRivalRun(Globals& g, int level, const std::string& kind, int run) {
    auto got = race::readAiGhostFile(level, kind, run);
    if (!got) return runError(got.error);
    g.bossTime = *got.run->timeComplete * g.collectTable.extremeMode.value_or(1);
    g.challengeData.friendsGhostTable = got.run->ghostTable;
    g.challengeData.friendsGhostTable2 = got.run->ghostTable2;
    return std::nullopt;
}

std::optional<SetupError> setUpNextRace(Globals& g) {
    // Worked on a copy of the race fields: a next race without its opponent changes nothing.
    const RaceSetupFields before = g;
    const int level = g.currentLevel;
    std::optional<SetupError> error;
    if (g.ghostLevel) {
        g.currentLevel = level + 1;
        error = loadOwnGhost(g, g.currentLevel);
    } else if (g.soloLevel) {
        g.currentLevel = level + 1;
    } else if (g.developerRace) {
        g.currentLevel = level + 1;
        g.ghostCarSelection = 3;
        g.ghostCarColor = 1;
        g.ghostCarWheel = 20;
        g.ghostCarDecal = 1;
        g.bossLevel = g.developerRace = g.selfGhostRace = true;
        g.challengeData.raceStyle = "Normal";
        error = loadRivalRun(g, level + 1, "developer", 1);
    } else if (g.holoRace && !isModeRace(g)) {
        const int circuit = std::max(1, holoCircuit(g));
        if (isLastLevelOfCup(level) || isBossLevel(level)) {
            g.currentLevel = isLastLevelOfCup(level) ? firstLevelOfCup(cupOfLevel(level)) : level;
            modeFields(g, circuit);
        } else {
            g.currentLevel = level + 1;
            g.challengeData.raceStyle = "Normal";
            (circuit == 1 ? g.mirrorLevel : circuit == 2 ? g.invertLevel : g.rotationLevel) = false;
            holoOrModeFields(g, circuit);
        }
    } else if (isModeRace(g)) {
        const int circuit = g.mirrorLevel ? 1 : g.invertLevel ? 2 : 3;
        g.currentLevel = level + 1;
        modeFields(g, circuit);
    } else if (g.bossLevel) {
        const int circuit = std::clamp(g.ghostBossLevel, 1, 3);
        static const int cars[3][4] = {{5, 3, 8, 1}, {1, 4, 14, 1}, {3, 17, 20, 1}};
        static const char* kinds[3] = {"bossRed", "bossBlue", "bossWhite"};
        g.currentLevel = level + 1;
        g.ghostCarSelection = cars[circuit - 1][0];
        g.ghostCarColor = cars[circuit - 1][1];
        g.ghostCarWheel = cars[circuit - 1][2];
        g.ghostCarDecal = cars[circuit - 1][3];
        g.mirrorLevel = g.invertLevel = g.rotationLevel = false;
        g.holoRace = g.redHolo = g.blueHolo = g.whiteHolo = false;
        g.bossLevel = g.selfGhostRace = true;
        g.challengeData.raceStyle = "Normal";
        error = loadRivalRun(g, level + 1, kinds[circuit - 1], shell::randomInt(1, 4));
    }
    if (g.currentLevel < 1 || g.currentLevel > kLevelCount)
        error =
            SetupError{"Race Data Missing", "There is no level after Level " + std::to_string(level) + "."};
    if (error) static_cast<RaceSetupFields&>(g) = before;
    return error;
}

bool choiceApplies(const Globals& g, int level) {
    return on(g.collectTable.gotAllFirst) && on(g.collectTable.choiceChecked) && !isBossLevel(level);
}

void resetChallengeData(Globals& g) {
    g.challengeData = ChallengeData{};
}

namespace {
bool continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::string utf8Prefix(const std::string& s, int chars) {
    if (chars <= 0) return {};
    std::size_t i = 0;
    int n = 0;
    while (i < s.size()) {
        if (!continuation(static_cast<unsigned char>(s[i]))) {
            if (n == chars) break;
            ++n;
        }
        ++i;
    }
    return s.substr(0, i);
}

int utf8Chars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s) n += !continuation(c);
    return n;
}

}  // namespace qv::results
